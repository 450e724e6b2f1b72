// SPDX-License-Identifier: GPL-3.0-or-later
// The fill's pixel rule, apart from the plug-in's entry points, so tests can reach it.
#pragma once

#include <cstdint>
#include <vector>

namespace pourkit {

// A run of pixels on row `y` that was painted; row y + dy is still to be looked at beside it.
struct Span {
    std::int32_t y;
    std::int32_t xl;
    std::int32_t xr;
    std::int32_t dy;
};

// Paints the 4-connected area around (x, y) whose pixels show the seed's colour with `ink`.
// Pixels are compared by palette colour (red, green, blue of the 1024-byte `palette`), not by
// index: two entries with one colour are one area. Nothing happens when the seed lies outside the
// image or already shows the colour of `ink`. `stack` is scratch space, kept by the caller so that
// small fills allocate nothing. Returns the number of pixels painted.
std::int64_t fillArea(std::uint8_t* bits, std::int32_t width, std::int32_t height,
                      const std::uint8_t* palette, std::int32_t x, std::int32_t y, std::uint8_t ink,
                      std::vector<Span>& stack);

}  // namespace pourkit
