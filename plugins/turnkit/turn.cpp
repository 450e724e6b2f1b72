// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugins/turnkit/turn.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/plugin/toolchange.h"

namespace turnkit {

// Worked example: width 10, height 8, selection {2, 3, 12, 5} gives y0 3 ≠ y1 5, so the area is
// {2, 3, 12, 5}, then clamped to {2, 3, 10, 5}. Selection {4, 6, 9, 6} has y0 = y1 and gives the
// whole image {0, 0, 10, 8}.
Area commandArea(std::int32_t width, std::int32_t height, const std::int32_t selection[4]) {
    Area a{0, 0, width, height};
    if (selection[1] != selection[3]) a = {selection[0], selection[1], selection[2], selection[3]};
    // Limited to the image before any pixel is addressed, so that no formula reads outside it.
    a.L = std::clamp(a.L, 0, std::max(width, 0));
    // The upper bound is max(size, 0), so a negative width or height still gives std::clamp a high
    // bound no smaller than its low one; the area then collapses to zero size.
    a.R = std::clamp(a.R, 0, std::max(width, 0));
    a.T = std::clamp(a.T, 0, std::max(height, 0));
    a.B = std::clamp(a.B, 0, std::max(height, 0));
    return a;
}

void applyCommand(std::uint8_t* bits, std::int32_t width, std::int32_t height, const Area& area,
                  int command) {
    const std::int32_t L = area.L, T = area.T, R = area.R, B = area.B;
    // Past this guard every offset below is non-negative and inside the image, so the size_t casts
    // and the reads and writes stay in range.
    if (!bits || width <= 0 || height <= 0 || R <= L || B <= T || L < 0 || T < 0 || R > width || B > height)
        return;
    if (command < kMirrorLeftRight || command > kTurnClockwise) return;
    const std::size_t w = static_cast<std::size_t>(width), aw = static_cast<std::size_t>(R - L);
    // C: a copy of the area alone; P: the image.
    std::vector<std::uint8_t> copy(aw * static_cast<std::size_t>(B - T));
    for (std::int32_t y = T; y < B; ++y)
        std::memcpy(&copy[static_cast<std::size_t>(y - T) * aw], bits + static_cast<std::size_t>(y) * w + L,
                    aw);
    auto C = [&](std::int32_t y, std::int32_t x) {
        return copy[static_cast<std::size_t>(y - T) * aw + static_cast<std::size_t>(x - L)];
    };
    auto P = [&](std::int32_t y, std::int32_t x) -> std::uint8_t& {
        return bits[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)];
    };
    // Turns only touch the top-left n x n square, and the rest of the area is left as it was. For
    // a 4-wide, 3-high area, n is 3, so column L+3 is unchanged.
    const std::int32_t n = std::min(R - L, B - T);
    switch (command) {
        case kMirrorLeftRight:
            for (std::int32_t y = T; y < B; ++y)
                for (std::int32_t x = L; x < R; ++x) P(y, x) = C(y, L + R - 1 - x);
            break;
        case kMirrorTopBottom:
            for (std::int32_t y = T; y < B; ++y)
                for (std::int32_t x = L; x < R; ++x) P(y, x) = C(T + B - 1 - y, x);
            break;
        case kShiftLeft:
            for (std::int32_t y = T; y < B; ++y)
                for (std::int32_t x = L; x < R; ++x) P(y, x) = x < R - 1 ? C(y, x + 1) : C(y, L);
            break;
        case kShiftRight:
            for (std::int32_t y = T; y < B; ++y)
                for (std::int32_t x = L; x < R; ++x) P(y, x) = x > L ? C(y, x - 1) : C(y, R - 1);
            break;
        case kShiftDown:
            // The top row wraps round and takes the area's bottom row.
            for (std::int32_t y = T; y < B; ++y)
                for (std::int32_t x = L; x < R; ++x) P(y, x) = y > T ? C(y - 1, x) : C(B - 1, x);
            break;
        case kShiftUp:
            for (std::int32_t y = T; y < B; ++y)
                for (std::int32_t x = L; x < R; ++x) P(y, x) = y < B - 1 ? C(y + 1, x) : C(T, x);
            break;
        case kTurnAnticlockwise:
            for (std::int32_t i = 0; i < n; ++i)
                for (std::int32_t j = 0; j < n; ++j) P(T + i, L + j) = C(T + j, L + n - 1 - i);
            break;
        case kTurnClockwise:
            for (std::int32_t i = 0; i < n; ++i)
                for (std::int32_t j = 0; j < n; ++j) P(T + i, L + j) = C(T + n - 1 - j, L + i);
            break;
        default:
            break;
    }
}

void runCommand(ToolContext* c, int command) {
    if (!c || !c->Target || !c->Host) return;
    ToolCallbacks* h = c->Host;
    // Switches to the active document first, so that the refill, the undo step and the refresh
    // below all address the same document.
    if (h->GetActive) {
        if (void* d = h->GetActive(h->Document)) h->Document = d;
    }
    // The image is refilled before the area is worked out, so the command acts on the document's
    // current pixels and selection.
    if (h->Refill) h->Refill(h->Document, c->Target);
    ToolImage& img = *c->Target;
    const Area a = commandArea(img.Width, img.Height, img.Selection);
    // Each command that changes pixels is an undo step of its own; one that changes none takes none.
    if (img.Bits && a.R > a.L && a.B > a.T && command >= kMirrorLeftRight && command <= kTurnClockwise)
        platform::plugin::hostBeginChange(h->Document);
    applyCommand(img.Bits, img.Width, img.Height, a, command);
    if (h->Refresh) {
        // The refresh is sent even when the command changed nothing.
        const ToolRect rect{a.L, a.T, a.R + 1, a.B + 1};
        h->Refresh(h->Document, &rect);
    }
}

}  // namespace turnkit
