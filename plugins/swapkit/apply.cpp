// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugins/swapkit/apply.h"

#include <cstddef>
#include <cstring>

#include "platform/plugin/toolchange.h"
#include "plugins/swapkit/replace.h"

namespace swapkit {

namespace {

// The dialog's first steps on every command: work on the document activated last, described afresh.
ToolImage* followActiveDocument(ToolContext* c) {
    if (!c || !c->Target || !c->Host) return nullptr;
    ToolCallbacks* h = c->Host;
    if (h->GetActive) {
        if (void* d = h->GetActive(h->Document)) h->Document = d;
    }
    if (h->Refill) h->Refill(h->Document, c->Target);
    ToolImage* img = c->Target;
    if (!img->Bits || img->Width <= 0 || img->Height <= 0) return nullptr;
    return img;
}

bool validIndex(std::int32_t i) { return i >= 0 && i <= 255; }

}  // namespace

void setDefaults(SwapState& state) {
    state.A = 0;
    state.WholeImage = 0;
}

bool pickAtCursor(const ToolImage& image, SwapState& state) {
    const std::int32_t x = image.CursorX, y = image.CursorY;
    if (!image.Bits || x < 0 || y < 0 || x >= image.Width || y >= image.Height) return false;
    state.A = image.Bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.Width) +
                         static_cast<std::size_t>(x)];
    return true;
}

bool runReplace(ToolContext* c, std::int32_t a, bool inSelection) {
    ToolImage* img = followActiveDocument(c);
    if (!img || !validIndex(a) || !validIndex(img->ColourIndex) || a == img->ColourIndex) return false;
    const ToolRect area = replaceArea(img->Width, img->Height, img->Selection, inSelection);
    // Only the pixels of A move: the step, the writing and the redraw stay within their bounds.
    ToolRect changed = boundsOf(img->Bits, img->Width, img->Height, area, static_cast<std::uint8_t>(a));
    if (rectEmpty(changed)) return false;
    platform::plugin::hostBeginChange(c->Host->Document);
    // The step may have put down a block that floated over the image, with pixels of A of its own.
    changed = boundsOf(img->Bits, img->Width, img->Height, area, static_cast<std::uint8_t>(a));
    replaceIndex(img->Bits, img->Width, img->Height, changed, static_cast<std::uint8_t>(a),
                 static_cast<std::uint8_t>(img->ColourIndex));
    if (c->Host->Refresh) c->Host->Refresh(c->Host->Document, &changed);
    return true;
}

bool runSwap(ToolContext* c, std::int32_t a) {
    ToolImage* img = followActiveDocument(c);
    if (!img || !img->Palette || !validIndex(a) || !validIndex(img->ColourIndex) || a == img->ColourIndex)
        return false;
    const auto ia = static_cast<std::uint8_t>(a), ib = static_cast<std::uint8_t>(img->ColourIndex);
    const std::size_t size = static_cast<std::size_t>(img->Width) * static_cast<std::size_t>(img->Height);
    const bool inPixels = std::memchr(img->Bits, ia, size) || std::memchr(img->Bits, ib, size);
    const bool sameEntries = std::memcmp(img->Palette + 4 * ia, img->Palette + 4 * ib, 4) == 0;
    if (!inPixels && sameEntries) return false;
    platform::plugin::hostBeginChange(c->Host->Document);
    // The palette is one for the whole image, so the pixels swap everywhere, whatever is selected.
    swapIndices(img->Bits, img->Width, img->Height, ToolRect{0, 0, img->Width, img->Height}, ia, ib);
    swapEntries(img->Palette, ia, ib);
    if (c->Host->ApplyPalette) c->Host->ApplyPalette(c->Host->Document);
    if (c->Host->Refresh) c->Host->Refresh(c->Host->Document, nullptr);
    return true;
}

}  // namespace swapkit
