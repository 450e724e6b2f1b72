// SPDX-License-Identifier: GPL-3.0-or-later
// The pen's pixel rules, apart from any widget, so tests can reach them.
#pragma once

#include <cstdint>
#include <vector>

namespace inkline {

// The tool's private block (malloc()ed in Info, free()d by the host). One for the whole program.
struct PenState {
    std::int32_t LastX;  // last point of the current stroke
    std::int32_t LastY;
    std::int32_t Size;  // pen width, 1..100
    std::int32_t SliderMin;
    std::int32_t SliderMax;
    std::int32_t SliderPage;
    std::int32_t SliderPos;  // kept equal to Size
    // Added later; the fields above keep their places.
    std::int32_t PixelPerfect;  // 1: a 1-pixel stroke drops the corner cell of each L-shaped step
    std::int32_t TrailCount;    // cells of the stroke in the trail below, 0..2
    std::int32_t TrailX[2];     // the stroke's last two cells, the newest last,
    std::int32_t TrailY[2];
    std::int32_t TrailValue[2];  // and what each held before the stroke reached it (-1: outside)
};

constexpr std::int32_t kMinSize = 1;
constexpr std::int32_t kMaxSize = 100;
constexpr std::int32_t kPageStep = 20;

void setDefaults(PenState& s);

// True when the pen of width `size` drawn from (x0, y0) to (x1, y1) covers pixel (x, y): the
// pixel's centre lies within size / 2 of the segment (a band with round ends). An odd pen is
// centred on the end points' pixel centres, an even one on their top-left corners, so every width
// covers exactly `size` pixels across a horizontal line.
bool penCovers(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t size,
               std::int32_t x, std::int32_t y);

// Writes `index` into every pixel of the image the pen covers (clipped to the image). Each covered
// pixel is written once, row span by row span. Sizes outside 1..100 are taken as the nearest one.
void drawPenLine(std::uint8_t* bits, std::int32_t width, std::int32_t height, std::int32_t x0,
                 std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t size, std::uint8_t index);

// True when b is the corner of an L-shaped step a, b, c: a beside b and b beside c (sharing a side),
// a and c diagonal neighbours.
bool isLCorner(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by, std::int32_t cx,
               std::int32_t cy);

// The cells the 1-pixel pen covers from (x0, y0) to (x1, y1), in order from (x0, y0).
struct Cell {
    std::int32_t x, y;
};
std::vector<Cell> penCells(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);

// A pixel-perfect 1-pixel step of the stroke from (LastX, LastY) to (x1, y1): the pen's cells in
// order, each written with `index`; whenever the last three cells of the stroke form an L, the
// corner goes back to what it held before the stroke reached it, and the stroke goes on from the
// other two. Starts from and updates the trail of `s` (set by startTrail at the press).
void drawPixelPerfect(std::uint8_t* bits, std::int32_t width, std::int32_t height, PenState& s,
                      std::int32_t x1, std::int32_t y1, std::uint8_t index);

// The trail of a stroke pressed at (x, y), whose cell held `value` (-1: outside the image).
void startTrail(PenState& s, std::int32_t x, std::int32_t y, std::int32_t value);

// The size after a slider notification: 0/1 one step down/up, 2/3 one page down/up, 4 thumb
// released at `position`, 5 thumb dragged to `position`; any other code leaves it.
std::int32_t sizeAfterNotification(std::int32_t size, int code, std::int32_t position);

}  // namespace inkline
