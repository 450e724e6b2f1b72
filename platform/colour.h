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

}  // namespace colour
