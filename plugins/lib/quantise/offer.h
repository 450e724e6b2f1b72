// SPDX-License-Identifier: GPL-3.0-or-later
// What an image-file plug-in does with a truecolour image once it is decoded: an image of at most
// 256 colours is numbered exactly; one of more is offered for reduction through the host's dialog
// (zhost.h), reduced as the user chose and reported to the host as a reduced image.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quantise {

enum class Offered {
    Exact,     // at most 256 colours: numbered as they are
    Reduced,   // reduced as the user (or the default) chose; the host was told
    Declined,  // the user cancelled; the host was told, and Load returns 0 with no box
    TooLarge,  // more than 256 colours on more than kMaxPixels pixels: refused
    Failed,    // no memory
};

// `rgba` holds width x height pixels of the file at `path` (the path of the Load in progress).
// Fills `palette` (the contract's 1024 bytes) and `bits` (width x height indices).
Offered offerReduction(const char* path, const std::uint8_t* rgba, std::int32_t width, std::int32_t height,
                       std::uint8_t* palette, std::uint8_t* bits);

}  // namespace quantise
