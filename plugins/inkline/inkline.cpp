// SPDX-License-Identifier: GPL-3.0-or-later
// The pen tool: a click sets one pixel, a drag draws round-ended lines of the pen's width.
#define ZBT_DECLARE_EXPORTS
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/plugin/toolchange.h"
#include "plugins/inkline/pendialog.h"
#include "plugins/inkline/penline.h"
#include "zbt.h"

using inkline::PenState;

namespace {

// The pen's state lives behind the private slot that Info fills; this is null when the context or
// its slot is missing, so Drag and Dialog return early without it, while Down still sets its
// pixel.
PenState* stateOf(ToolContext* c) {
    return (c && c->Private) ? static_cast<PenState*>(*c->Private) : nullptr;
}

// Each exported entry point checks this first; Target's Bits may still be null, which Down checks
// on its own.
bool usable(const ToolContext* c) { return c && c->Target && c->Host; }

// Refresh rectangles are worked out in 64 bits from cursor positions widened by the pen size, and
// are then pinned to the 32-bit range instead of wrapping. For example, x = 2147483647 with size 3
// gives a right edge of 2147483650, which is clamped to 2147483647.
std::int32_t clampToInt32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Right and bottom lie one past the changed area: Down passes x + 1 and y + 1 for its single
// pixel. A host without Refresh gets no call.
void refresh(ToolContext* c, std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) {
    if (!c->Host->Refresh) return;
    const ToolRect rect{clampToInt32(l), clampToInt32(t), clampToInt32(r), clampToInt32(b)};
    c->Host->Refresh(c->Host->Document, &rect);
}

}  // namespace

ZBT_EXPORT void ZBT_CALL Info(char* name, void** privateSlot) {
    if (name) std::memcpy(name, "\x89\x94\x95\x4d\x83\x63\x81\x5b\x83\x8b", 11);  // 鉛筆ツール
    if (!privateSlot) return;
    // The state is allocated zeroed only when the slot is empty, but defaults are applied on every
    // Info call. If calloc fails, the slot stays null and Drag and Dialog do nothing.
    if (!*privateSlot) *privateSlot = std::calloc(1, sizeof(PenState));
    if (*privateSlot) inkline::setDefaults(*static_cast<PenState*>(*privateSlot));
}

ZBT_EXPORT void ZBT_CALL Down(ToolContext* c) {
    if (!usable(c)) return;
    ToolImage& img = *c->Target;
    const std::int32_t x = img.CursorX, y = img.CursorY;
    // The stroke's undo step; the host has usually taken it at the press already.
    platform::plugin::hostBeginChange(c->Host->Document);
    // This stays -1 when there are no bits or the cursor is off the image; otherwise it holds the
    // old index, 0 to 255. startTrail receives it either way.
    std::int32_t before = -1;
    if (img.Bits && x >= 0 && y >= 0 && x < img.Width && y < img.Height) {
        // Rows are Width bytes apart; size_t keeps y times Width from overflowing int.
        std::uint8_t& cell = img.Bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(img.Width) +
                                      static_cast<std::size_t>(x)];
        before = cell;
        cell = static_cast<std::uint8_t>(img.ColourIndex);
    }
    if (PenState* s = stateOf(c)) {
        s->LastX = x;
        s->LastY = y;
        inkline::startTrail(*s, x, y, before);
    }
    refresh(c, x, y, std::int64_t{x} + 1, std::int64_t{y} + 1);
}

ZBT_EXPORT void ZBT_CALL Drag(ToolContext* c) {
    PenState* s = stateOf(c);
    if (!usable(c) || !s) return;
    ToolImage& img = *c->Target;
    // The stored size is clamped before use, and the refresh margin below uses the clamped value
    // too.
    const std::int32_t size = std::clamp(s->Size, inkline::kMinSize, inkline::kMaxSize);
    platform::plugin::hostBeginChange(c->Host->Document);
    // Pixel-perfect drawing applies only to 1-pixel strokes and works from the trail that Down
    // started, not from LastX and LastY.
    if (size == 1 && s->PixelPerfect)
        inkline::drawPixelPerfect(img.Bits, img.Width, img.Height, *s, img.CursorX, img.CursorY,
                                  static_cast<std::uint8_t>(img.ColourIndex));
    else
        inkline::drawPenLine(img.Bits, img.Width, img.Height, s->LastX, s->LastY, img.CursorX, img.CursorY,
                             size, static_cast<std::uint8_t>(img.ColourIndex));
    // This is the segment's bounding box grown by size on every side. For example, last (10,10),
    // cursor (4,12) and size 3 give (1,7)–(13,15).
    refresh(c, std::int64_t{std::min(s->LastX, img.CursorX)} - size,
            std::int64_t{std::min(s->LastY, img.CursorY)} - size,
            std::int64_t{std::max(s->LastX, img.CursorX)} + size,
            std::int64_t{std::max(s->LastY, img.CursorY)} + size);
    // Updated after drawing and refreshing, so the next Drag continues from this point.
    s->LastX = img.CursorX;
    s->LastY = img.CursorY;
}

// Nothing is kept to finish; the next Down starts a new trail.
ZBT_EXPORT void ZBT_CALL Up(ToolContext*) {}

ZBT_EXPORT void ZBT_CALL Dialog(ToolContext* c) {
    PenState* s = stateOf(c);
    if (!usable(c) || !s) return;
    try {
        inkline::openPenDialog(c, s);
    } catch (...) {
        // Nothing may cross the boundary; without memory there is simply no dialog.
    }
}
