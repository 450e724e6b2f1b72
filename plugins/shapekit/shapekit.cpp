// SPDX-License-Identifier: GPL-3.0-or-later
// The shape tool: a line, rectangle or ellipse from the press to the release, shown while dragging.
// Each Drag puts back the cells the last preview covered (kept in the private block) before drawing
// the shape to the new cursor, so only the shape at the release stays.
#define ZBT_DECLARE_EXPORTS
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/plugin/toolchange.h"
#include "plugins/shapekit/shapedialog.h"
#include "plugins/shapekit/shapes.h"
#include "zbt.h"

using shapekit::Box;
using shapekit::ShapeState;

namespace {

ShapeState* stateOf(ToolContext* c) {
    return (c && c->Private) ? static_cast<ShapeState*>(*c->Private) : nullptr;
}

bool usable(const ToolContext* c) {
    const ToolImage* img = c ? c->Target : nullptr;
    return img && c->Host && img->Bits && img->Width > 0 && img->Height > 0;
}

std::uint8_t* keptCells(ShapeState* s) { return reinterpret_cast<std::uint8_t*>(s + 1); }

Box clipped(Box b, const ToolImage& img) {
    b.left = std::max<std::int64_t>(b.left, 0);
    b.top = std::max<std::int64_t>(b.top, 0);
    b.right = std::min<std::int64_t>(b.right, img.Width);
    b.bottom = std::min<std::int64_t>(b.bottom, img.Height);
    if (b.empty()) b = Box{};
    return b;
}

Box kept(const ShapeState& s) { return {s.KeptLeft, s.KeptTop, s.KeptRight, s.KeptBottom}; }

void forgetKept(ShapeState& s) { s.KeptLeft = s.KeptTop = s.KeptRight = s.KeptBottom = 0; }

// Puts back the cells of the last preview.
void restoreKept(ShapeState& s, ToolImage& img) {
    const Box k = kept(s);
    if (!k.empty() && s.KeptWidth == img.Width && s.KeptHeight == img.Height) {
        const std::size_t w = static_cast<std::size_t>(k.right - k.left);
        const std::uint8_t* from = keptCells(&s);
        for (std::int64_t y = k.top; y < k.bottom; ++y, from += w)
            std::memcpy(img.Bits + y * img.Width + k.left, from, w);
    }
    forgetKept(s);
}

// Keeps the cells of `box` (inside the image) in the block, growing it as needed; false when the
// box is too large or memory runs out (the block is then unchanged).
bool keep(ToolContext* c, ShapeState*& s, const Box& box, const ToolImage& img) {
    if (box.empty()) return true;
    const auto w = static_cast<std::uint64_t>(box.right - box.left);
    const std::uint64_t n = w * static_cast<std::uint64_t>(box.bottom - box.top);
    if (n > shapekit::kMaxKept) return false;
    if (s->Capacity < n) {
        void* grown = std::realloc(s, sizeof(ShapeState) + n);
        if (!grown) return false;
        *c->Private = grown;
        s = static_cast<ShapeState*>(grown);
        s->Capacity = n;
    }
    std::uint8_t* to = keptCells(s);
    for (std::int64_t y = box.top; y < box.bottom; ++y, to += w)
        std::memcpy(to, img.Bits + y * img.Width + box.left, w);
    s->KeptLeft = box.left;
    s->KeptTop = box.top;
    s->KeptRight = box.right;
    s->KeptBottom = box.bottom;
    s->KeptWidth = img.Width;
    s->KeptHeight = img.Height;
    return true;
}

// Takes back the last preview and draws the shape to the cursor: kept for the next Drag, or for
// good at the release. Refreshes what the two covered.
void show(ToolContext* c, ShapeState* s, bool release) {
    ToolImage& img = *c->Target;
    const Box before = kept(*s);
    restoreKept(*s, img);
    const shapekit::Point a{s->StartX, s->StartY};
    const shapekit::Point b =
        shapekit::constrain(s->Kind, a, {img.CursorX, img.CursorY}, shapekit::shiftHeld());
    const Box now = clipped(shapekit::shapeBox(s->Kind, a, b, s->Width), img);
    if (release || keep(c, s, now, img))
        shapekit::drawShape(img.Bits, img.Width, img.Height, s->Kind, a, b, s->Width,
                            static_cast<std::uint8_t>(img.ColourIndex));
    Box both = now;
    if (before.empty())
        both = now;
    else if (!now.empty())
        both = {std::min(before.left, now.left), std::min(before.top, now.top),
                std::max(before.right, now.right), std::max(before.bottom, now.bottom)};
    else
        both = before;
    if (both.empty() || !c->Host->Refresh) return;
    const ToolRect rect{static_cast<std::int32_t>(both.left), static_cast<std::int32_t>(both.top),
                        static_cast<std::int32_t>(both.right), static_cast<std::int32_t>(both.bottom)};
    c->Host->Refresh(c->Host->Document, &rect);
}

// The block gives back what a large shape made it take once its stroke is over.
void shrink(ToolContext* c, ShapeState* s) {
    constexpr std::uint64_t kKeepAfterStroke = std::uint64_t{1} << 20;
    if (s->Capacity <= kKeepAfterStroke) return;
    if (void* small = std::realloc(s, sizeof(ShapeState))) {
        *c->Private = small;
        static_cast<ShapeState*>(small)->Capacity = 0;
    }
}

}  // namespace

ZBT_EXPORT void ZBT_CALL Info(char* name, void** privateSlot) {
    if (name) std::memcpy(name, "\x90\x7d\x8c\x60\x83\x63\x81\x5b\x83\x8b", 11);  // 図形ツール
    if (!privateSlot) return;
    if (!*privateSlot) *privateSlot = std::calloc(1, sizeof(ShapeState));
    if (*privateSlot) shapekit::setDefaults(*static_cast<ShapeState*>(*privateSlot));
}

ZBT_EXPORT void ZBT_CALL Down(ToolContext* c) {
    ShapeState* s = stateOf(c);
    if (!usable(c) || !s) return;
    // The stroke's undo step; the host has usually taken it at the press already.
    platform::plugin::hostBeginChange(c->Host->Document);
    // A second press within a stroke (the tool key repeating) keeps what the first one drew.
    forgetKept(*s);
    s->StartX = c->Target->CursorX;
    s->StartY = c->Target->CursorY;
    s->Active = 1;
    show(c, s, false);
}

ZBT_EXPORT void ZBT_CALL Drag(ToolContext* c) {
    ShapeState* s = stateOf(c);
    if (!usable(c) || !s || !s->Active) return;
    platform::plugin::hostBeginChange(c->Host->Document);
    show(c, s, false);
}

ZBT_EXPORT void ZBT_CALL Up(ToolContext* c) {
    ShapeState* s = stateOf(c);
    if (!usable(c) || !s || !s->Active) return;
    platform::plugin::hostBeginChange(c->Host->Document);
    show(c, s, true);
    s = stateOf(c);
    s->Active = 0;
    forgetKept(*s);
    shrink(c, s);
}

ZBT_EXPORT void ZBT_CALL Dialog(ToolContext* c) {
    if (!c || !c->Host || !c->Private || !*c->Private) return;
    try {
        shapekit::openShapeDialog(c, c->Private);
    } catch (...) {
        // Nothing may cross the boundary; without memory there is simply no dialog.
    }
}
