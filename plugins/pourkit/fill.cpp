#include "plugins/pourkit/fill.h"

#include <cstring>

namespace pourkit {

namespace {

std::uint32_t colourOf(const std::uint8_t* palette, unsigned index) {
    const std::uint8_t* e = palette + 4 * index;
    return e[0] | (std::uint32_t{e[1]} << 8) | (std::uint32_t{e[2]} << 16);
}

}  // namespace

// A scanline fill with an explicit stack of painted spans. Painting moves a pixel out of the seed's
// colour class, so a painted pixel is never taken twice and no visited map is needed.
std::int64_t fillArea(std::uint8_t* bits, std::int32_t width, std::int32_t height, const std::uint8_t* palette,
                      std::int32_t x, std::int32_t y, std::uint8_t ink, std::vector<Span>& stack) {
    if (!bits || !palette || width <= 0 || height <= 0 || x < 0 || y < 0 || x >= width || y >= height) return 0;
    const std::size_t w = static_cast<std::size_t>(width);
    const std::uint32_t target = colourOf(palette, bits[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)]);
    if (target == colourOf(palette, ink)) return 0;
    bool match[256];
    for (unsigned i = 0; i < 256; ++i) match[i] = colourOf(palette, i) == target;

    std::int64_t painted = 0;
    stack.clear();
    auto push = [&](std::int32_t row, std::int32_t xl, std::int32_t xr, std::int32_t dy) {
        const std::int32_t next = row + dy;
        if (next >= 0 && next < height) stack.push_back({row, xl, xr, dy});
    };
    push(y, x, x, 1);
    push(y + 1, x, x, -1);  // popped first: the seed's own row
    while (!stack.empty()) {
        const Span s = stack.back();
        stack.pop_back();
        const std::int32_t dy = s.dy, row = s.y + dy, x1 = s.xl, x2 = s.xr;
        std::uint8_t* line = bits + static_cast<std::size_t>(row) * w;
        // The next row this way is most likely the next one looked at: ask for it now, since a
        // row is a page of its own in a wide image and the wait dominates narrow areas.
        const std::int32_t ahead = row + dy;
        if (ahead >= 0 && ahead < height) __builtin_prefetch(line + static_cast<std::ptrdiff_t>(dy) * width + x1);
        // Row `row - dy` is painted over x1..x2; look at row `row` beside it.
        std::int32_t cx = x1, left = x1;
        bool inRun = match[line[x1]];
        if (inRun) {
            while (left > 0 && match[line[left - 1]]) --left;
            if (left < x1) push(row, left, x1 - 1, -dy);  // leaks back round the left end
            cx = x1 + 1;
        }
        for (;;) {
            if (inRun) {
                while (cx < width && match[line[cx]]) ++cx;
                std::memset(line + left, ink, static_cast<std::size_t>(cx - left));
                painted += cx - left;
                push(row, left, cx - 1, dy);
                if (cx > x2 + 1) push(row, x2 + 1, cx - 1, -dy);  // leaks back round the right end
            }
            ++cx;  // cx is known not to match (or lies beyond the row)
            while (cx <= x2 && !match[line[cx]]) ++cx;
            if (cx > x2) break;
            left = cx;
            inRun = true;
        }
    }
    return painted;
}

}  // namespace pourkit
