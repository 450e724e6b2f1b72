// SPDX-License-Identifier: GPL-3.0-or-later
// Records shared by the document and its views.
#pragma once

#include <cstdint>

// The nine editing options; the order is the layout a document copies.
struct EditOptions {
    std::int32_t BG_N = 0;      // background palette index
    std::int32_t MG_C = 65535;  // main grid colour, 0x00BBGGRR
    std::int32_t MG_X = 1;
    std::int32_t MG_Y = 1;
    std::int32_t SG_C = 255;  // sub grid colour, 0x00BBGGRR
    std::int32_t SG_X = 16;
    std::int32_t SG_Y = 16;
    std::int32_t UNDO = 50;  // undo steps; the histories' memory budget bounds them all together
    std::int32_t LAYER = 1;
};
static_assert(sizeof(EditOptions) == 36);

// The largest grid spacing a document takes. The views step and multiply spacings by the
// magnification in 32 bits, and no image is wider or taller than this, so a larger spacing would
// draw no more than this one does.
constexpr std::int32_t kMaxGridSpacing = 16384;

// Cells x0..x1-1 by y0..y1-1, corners in either order.
struct CellRect {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
};
