// The pen's pixel rules, apart from any widget, so tests can reach them.
#pragma once

#include <cstdint>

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

// The size after a slider notification: 0/1 one step down/up, 2/3 one page down/up, 4 thumb
// released at `position`, 5 thumb dragged to `position`; any other code leaves it.
std::int32_t sizeAfterNotification(std::int32_t size, int code, std::int32_t position);

}  // namespace inkline
