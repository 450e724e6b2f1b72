// SPDX-License-Identifier: GPL-3.0-or-later
// The display colour: red + green x 256 + blue x 65536 (0x00BBGGRR), as the palette view, the colour
// dialogs and the grid colours hold it, and where it meets a palette entry (blue, green, red,
// reserved) and a surface pixel (0xAARRGGBB). The one place that knows these layouts.
#pragma once

#include <cstdint>

namespace colour {

constexpr std::uint32_t red(std::uint32_t c) { return c & 0xFF; }
constexpr std::uint32_t green(std::uint32_t c) { return (c >> 8) & 0xFF; }
constexpr std::uint32_t blue(std::uint32_t c) { return (c >> 16) & 0xFF; }

constexpr std::uint32_t display(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16;
}

// A palette entry's colour; its fourth byte (transparency) is not part of it.
inline std::uint32_t fromEntry(const std::uint8_t* entry) { return display(entry[2], entry[1], entry[0]); }

// Writes `c` into a palette entry; the fourth byte becomes 0, an opaque entry.
inline void toEntry(std::uint32_t c, std::uint8_t* entry) {
    entry[0] = static_cast<std::uint8_t>(blue(c));
    entry[1] = static_cast<std::uint8_t>(green(c));
    entry[2] = static_cast<std::uint8_t>(red(c));
    entry[3] = 0;
}

// An opaque surface pixel 0xFFRRGGBB (the toolkit's QRgb).
constexpr std::uint32_t toPixel(std::uint32_t c) {
    return 0xFF000000u | red(c) << 16 | green(c) << 8 | blue(c);
}

// Transparency: an entry's fourth byte is 255 - alpha (0: opaque, 255: fully transparent), as PNG's
// tRNS reads into it. Views draw such an entry over a checkerboard of these two greys.
constexpr std::uint32_t kCheckerLight = 0xCC;
constexpr std::uint32_t kCheckerDark = 0x99;
constexpr std::uint32_t alphaOf(const std::uint8_t* entry) { return 255u - entry[3]; }

// The surface pixel of an entry over a checker square of grey `grey`: the entry's colour mixed by
// its alpha, rounded to nearest.
constexpr std::uint32_t overChecker(const std::uint8_t* entry, std::uint32_t grey) {
    const std::uint32_t a = alphaOf(entry);
    const auto mix = [&](std::uint32_t c) { return (c * a + grey * (255 - a) + 127) / 255; };
    return 0xFF000000u | mix(entry[2]) << 16 | mix(entry[1]) << 8 | mix(entry[0]);
}

// The checker square a view pixel lies in: squares of `side` pixels anchored at the image's top-left
// corner, so they scroll with it. True: the light grey.
constexpr bool lightSquare(std::int64_t vx, std::int64_t vy, std::int64_t side) {
    const auto floorDiv = [](std::int64_t v, std::int64_t d) { return v >= 0 ? v / d : -((-v + d - 1) / d); };
    return ((floorDiv(vx, side) + floorDiv(vy, side)) & 1) == 0;
}

}  // namespace colour
