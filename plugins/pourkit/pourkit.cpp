// SPDX-License-Identifier: GPL-3.0-or-later
// The fill tool: a click paints the area of the clicked pixel's colour with the current colour.
#define ZBT_DECLARE_EXPORTS
#include <cstring>
#include <vector>

#include "platform/plugin/toolchange.h"
#include "platform/plugin/toolwidgets.h"
#include "plugins/pourkit/fill.h"
#include "zbt.h"
#include "zhost.h"

extern "C" {
// The one body behind Drag and Up: a stroke's later steps do nothing.
static void ZBT_CALL pourkitNothing(ToolContext*) {}
}

ZBT_EXPORT void ZBT_CALL Info(char* name, void**) {
    if (name) std::memcpy(name, "\x83\x74\x83\x42\x83\x8b\x83\x63\x81\x5b\x83\x8b", 13);  // フィルツール
}

ZBT_EXPORT void ZBT_CALL Down(ToolContext* c) {
    if (!c || !c->Target || !c->Host) return;
    const ToolImage& img = *c->Target;
    // The stroke's undo step; the host has usually taken it at the press already.
    platform::plugin::hostBeginChange(c->Host->Document);
    try {
        // Kept between calls so that a small fill allocates nothing; a huge stack is let go.
        static std::vector<pourkit::Span> stack;  // every call comes from the one UI thread
        pourkit::fillArea(img.Bits, img.Width, img.Height, img.Palette, img.CursorX, img.CursorY,
                          static_cast<std::uint8_t>(img.ColourIndex), stack);
        if (stack.capacity() > (std::size_t{1} << 16)) std::vector<pourkit::Span>().swap(stack);
    } catch (...) {
        // Out of memory for the stack: the area stays partly painted, which the redraw shows.
    }
    if (c->Host->Refresh) c->Host->Refresh(c->Host->Document, nullptr);
}

ZBT_EXPORT void ZBT_CALL Drag(ToolContext*) __attribute__((alias("pourkitNothing")));
ZBT_EXPORT void ZBT_CALL Up(ToolContext*) __attribute__((alias("pourkitNothing")));

ZBT_EXPORT void ZBT_CALL Dialog(ToolContext* c) {
    if (!c || !c->Host) return;
    try {
        platform::plugin::toolMessageBox(c->Host->Window, "設定はありません。", "フィルツール",
                                         ZHOST_ICON_WARNING, ZHOST_BUTTONS_OK);
    } catch (...) {
    }
}
