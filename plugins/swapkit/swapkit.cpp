// SPDX-License-Identifier: GPL-3.0-or-later
// The colour replace tool: a click picks index A; its dialog replaces A with the current index or
// swaps the two in pixels and palette.
#define ZBT_DECLARE_EXPORTS
#include <cstdlib>
#include <cstring>

#include "plugins/swapkit/apply.h"
#include "plugins/swapkit/swapdialog.h"
#include "zbt.h"

using swapkit::SwapState;

namespace {

SwapState* stateOf(ToolContext* c) {
    return (c && c->Private) ? static_cast<SwapState*>(*c->Private) : nullptr;
}

}  // namespace

extern "C" {
// The one body behind Drag and Up: only the press picks.
static void ZBT_CALL swapkitNothing(ToolContext*) {}
}

ZBT_EXPORT void ZBT_CALL Info(char* name, void** privateSlot) {
    if (name) std::memcpy(name, "\x90\x46\x92\x75\x8a\xb7\x83\x63\x81\x5b\x83\x8b", 13);  // 色置換ツール
    if (!privateSlot) return;
    if (!*privateSlot) *privateSlot = std::malloc(sizeof(SwapState));
    if (*privateSlot) swapkit::setDefaults(*static_cast<SwapState*>(*privateSlot));
}

ZBT_EXPORT void ZBT_CALL Down(ToolContext* c) {
    SwapState* s = stateOf(c);
    if (!s || !c->Target) return;
    if (!swapkit::pickAtCursor(*c->Target, *s)) return;
    try {
        swapkit::showPicked(*c->Target);
    } catch (...) {
        // Nothing may cross the boundary; the dialog shows A at its next command.
    }
}

ZBT_EXPORT void ZBT_CALL Drag(ToolContext*) __attribute__((alias("swapkitNothing")));
ZBT_EXPORT void ZBT_CALL Up(ToolContext*) __attribute__((alias("swapkitNothing")));

ZBT_EXPORT void ZBT_CALL Dialog(ToolContext* c) {
    SwapState* s = stateOf(c);
    if (!s || !c->Target || !c->Host) return;
    try {
        swapkit::openSwapDialog(c, s);
    } catch (...) {
        // Without memory there is simply no dialog.
    }
}
