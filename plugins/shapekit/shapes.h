// SPDX-License-Identifier: GPL-3.0-or-later
// The shapes' pixel rules, apart from any widget or tool call, so tests and benchmarks can reach them.
#pragma once

#include <cstdint>
#include <vector>

namespace shapekit {

enum Kind : std::int32_t { kLine = 0, kRect = 1, kFilledRect = 2, kEllipse = 3, kFilledEllipse = 4 };
constexpr std::int32_t kKindCount = 5;
constexpr std::int32_t kMinWidth = 1;
constexpr std::int32_t kMaxWidth = 100;

struct Point {
    std::int32_t x, y;
    bool operator==(const Point&) const = default;
};

// A rectangle of cells, right and bottom excluded; 64-bit so that a shape's margin never overflows.
struct Box {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
};

// Where a drag from `start` to `end` ends once Shift constrains it: a line to the nearest of 0, 45 and
// 90 degrees (the boundaries at 22.5 and 67.5 degrees, decided exactly), a rectangle or an ellipse to
// a square or circle. A diagonal, a square and a circle take the longer of the two spans, in the
// direction of the cursor. Without `shift`, `end` as it stands.
Point constrain(std::int32_t kind, Point start, Point end, bool shift);

// The width-1 line from a to b, one pixel per step along its longer axis (no doubled steps), in order
// from a. Column (row) i of the longer axis gets the pixel nearest the exact line; a tie (the line
// passing midway between two pixels) goes to the pixel on the side of the nearer end, and at the very
// middle to the side of the end with the smaller coordinate along the longer axis. So the pixels are
// the same whichever end the line is drawn from, and point-symmetric about the middle except for that
// one middle tie.
std::vector<Point> plotLine(Point a, Point b);

// The ellipse inscribed in the box whose corner cells are a and b (inclusive, either order): the curve
// through the centres of the box's outermost cells (semi-axes (w - 1) / 2 and (h - 1) / 2). Its
// outline takes, in every column, the cell nearest the curve above and below the centre, and in every
// row the cell nearest it left and right of the centre; a tie goes to the cell nearer the centre, and
// where the curve meets the box's edge midway between two cells, both. Every row and every column of
// the box is reached, and the outline is symmetric in both axes. Filled: each row from its leftmost to
// its rightmost outline cell. Cells in rows from top, left to right.
std::vector<Point> plotEllipse(Point a, Point b, bool filled);

// The cells a shape of `width` covers with corners (ends) a and b, written with `index` into the image
// and clipped to it. Width 1: the rules above; a rectangle's outline is the box's border. Wider: a
// band of the pen's rule (inkline's round caps) along the line, along the rectangle's four sides, or
// around every cell of the ellipse's width-1 outline; a filled shape adds its width-1 interior.
void drawShape(std::uint8_t* bits, std::int32_t imageWidth, std::int32_t imageHeight, std::int32_t kind,
               Point a, Point b, std::int32_t width, std::uint8_t index);

// Every cell drawShape may write for these arguments lies in this box (before clipping to the image).
Box shapeBox(std::int32_t kind, Point a, Point b, std::int32_t width);

// The width-1 line and ellipse, clipped: what drawShape does for them.
void drawLine(std::uint8_t* bits, std::int32_t imageWidth, std::int32_t imageHeight, Point a, Point b,
              std::uint8_t index);
void drawEllipse(std::uint8_t* bits, std::int32_t imageWidth, std::int32_t imageHeight, Point a, Point b,
                 bool filled, std::uint8_t index);

}  // namespace shapekit

namespace shapekit {

// The tool's private block (malloc()ed in Info, free()d by the host): the settings and the stroke,
// followed by the cells the preview covers, so that the block grows (realloc) with the largest shape
// of a stroke and shrinks after it. One for the whole program.
struct ShapeState {
    std::int32_t Kind;    // a Kind
    std::int32_t Width;   // 1..100
    std::int32_t StartX;  // the press of the current stroke
    std::int32_t StartY;
    std::int32_t Active;     // 1 between Down and Up
    std::int32_t KeptWidth;  // the image's size when the cells were kept
    std::int32_t KeptHeight;
    std::int32_t Reserved;
    std::int64_t KeptLeft;  // the kept rectangle inside the image, right and bottom excluded
    std::int64_t KeptTop;
    std::int64_t KeptRight;
    std::int64_t KeptBottom;
    std::uint64_t Capacity;  // bytes of cells the block has room for after this header
};

// The most cells a preview keeps (64 MiB): a larger shape shows no preview until its release.
constexpr std::uint64_t kMaxKept = std::uint64_t{1} << 26;

void setDefaults(ShapeState& s);

}  // namespace shapekit
