// SPDX-License-Identifier: GPL-3.0-or-later
// Truecolour to at most 256 colours, for the image-file plug-ins that read truecolour files: built
// into each of them statically, so the image-file contract stays 8-bit and the program never sees
// a truecolour pixel. No file access, no message boxes: tests, benches and fuzzers call it directly.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quantise {

enum class Dither {
    None,
    FloydSteinberg,  // error diffusion: smooth gradients, noisy texture
    Ordered,         // an 8 x 8 Bayer pattern: the regular cross-hatch of pixel art
};

constexpr int kMinColours = 2;
constexpr int kMaxColours = 256;
constexpr int kDefaultColours = 256;
// The largest image reduced (8192 x 8192): its RGBA copy and the quantiser's own tables stay within
// a few hundred megabytes. Larger truecolour images are refused.
constexpr std::size_t kMaxPixels = std::size_t{1} << 26;

// Colours of `pixels` RGBA pixels (red, green, blue, alpha), every fully transparent pixel counted
// as one colour. 0 when there is no memory for counting.
std::size_t countColours(const std::uint8_t* rgba, std::size_t pixels);

// Numbers the colours of an image of at most 256 (counted as countColours does) in the order they
// first appear, row by row:
// `bits` gets one index per pixel, `palette` 256 entries of blue, green, red, 255 - alpha (entries
// past the last colour black and opaque). False (and both buffers unspecified) when there are more.
bool indexExactly(const std::uint8_t* rgba, std::size_t pixels, std::uint8_t* palette, std::uint8_t* bits);

// Reduces a width x height RGBA image to at most `colours` (kMinColours .. kMaxColours) colours with
// the least visible error: `bits` gets width x height indices, `palette` 256 entries as above.
// Fully transparent pixels all take one entry whose fourth byte is 255; partial alpha is kept in
// each entry's fourth byte. False for bad arguments, a size over kMaxPixels or no memory.
bool reduce(const std::uint8_t* rgba, std::int32_t width, std::int32_t height, int colours, Dither dither,
            std::uint8_t* palette, std::uint8_t* bits);

// The name of a dithering for messages and the command line: "none", "fs", "ordered".
const char* ditherName(Dither dither);

}  // namespace quantise
