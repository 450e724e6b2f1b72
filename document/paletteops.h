// SPDX-License-Identifier: GPL-3.0-or-later
// Palette operations over an image's 256 entries and its pixels, without any document: sorting,
// moving and swapping entries, merging duplicates, removing unused entries, reducing to fewer colours
// and ramps. Each one yields a PaletteChange — the new entries and one 256-byte table that every
// pixel goes through — which ZDocument applies as one history step.
//
// Entries are 4 bytes (blue, green, red, reserved = 255 - alpha) as ZImage keeps them. In every move
// the whole entry travels, the fourth byte with it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "document/colourmap.h"

namespace document {

// What a move of entries does to the picture: KeepPicture renumbers the pixels so that every pixel
// shows the colour it showed; KeepIndices leaves the pixels alone, so they show the colours that now
// sit at their indices.
enum class PaletteMode { KeepPicture, KeepIndices };

enum class SortKey {
    Lightness,   // OKLab L, dark first
    Hue,         // OKLCh hue from 0 degrees (greys, which have none, first)
    Saturation,  // OKLCh chroma, greyest first
    UseCount,    // pixels of the entry, most used first
};

enum class RampSpace { Rgb, Hsv, Oklab };

struct RampSpec {
    RampSpace space = RampSpace::Rgb;
    // Degrees the in-between entries' hue bends by at most: toward blue on the darker half of the
    // ramp, toward yellow on the lighter half, nothing at either end or in the middle. Negative
    // values bend the other way.
    double hueShift = 0;
    int bits = 8;  // per channel, 1 .. 8 (the ramp dialog offers 3, 4, 5, 6 and 8); others count as 8
};

using UseCounts = std::array<std::uint64_t, kBlockPaletteEntries>;
// A renumbering of the entries: new entry i is old entry from[i].
using EntryOrder = std::array<std::uint8_t, kBlockPaletteEntries>;
// What each pixel value becomes.
using PixelMap = std::array<std::uint8_t, kBlockPaletteEntries>;

struct PaletteChange {
    BlockPalette palette{};
    PixelMap pixels{};          // identity when the pixels stay
    bool pixelsChange = false;  // whether `pixels` is other than the identity
};

// How many pixels use each entry.
UseCounts useCounts(const std::uint8_t* pixels, std::size_t n);
// Every pixel through `map`, one pass.
void remapPixels(std::uint8_t* pixels, std::size_t n, const PixelMap& map);

// The entries of the cells x0 .. x1 by y0 .. y1 (corners in either order, clamped to the 16 x 16
// grid) in reading order.
std::vector<std::uint8_t> blockEntries(int x0, int y0, int x1, int y1);

EntryOrder identityOrder();
PixelMap identityMap();

// The entries listed (any subset, in reading order) sorted among their own places by `key`, stable:
// entries of equal key keep their order, reversed or not. `counts` is read for UseCount only.
EntryOrder sortOrder(const BlockPalette& palette, const UseCounts& counts,
                     const std::vector<std::uint8_t>& entries, SortKey key, bool reverse);
// The entries listed taken out and put back as one run starting at index `to` (limited so the run
// fits); the others keep their order around it, so those in between shift.
EntryOrder moveOrder(const std::vector<std::uint8_t>& entries, int to);
EntryOrder swapOrder(int a, int b);
// Used entries first in their order, then the unused ones in theirs.
EntryOrder usedFirstOrder(const UseCounts& counts);

// The palette renumbered by `order`; with KeepPicture the pixels follow their entries.
PaletteChange reorder(const BlockPalette& palette, const EntryOrder& order, PaletteMode mode);
// Entries equal in all four bytes become one: the pixels of each go to the lowest of its equals. The
// palette stays as it is; an entry so freed keeps its colour and no pixel uses it any more (remove
// unused then gathers the used entries in front).
PaletteChange mergeDuplicates(const BlockPalette& palette, const UseCounts& counts);
// At most `colours` (1 .. 256) of the used entries stay in use, chosen to keep the error in OKLab,
// weighted by each entry's pixels, small; every pixel goes to the nearest of them. The palette stays
// as it is: the others keep their colours, unused. Nothing changes when no more are used.
PaletteChange reduceColours(const BlockPalette& palette, const UseCounts& counts, int colours);
// Σ over the used entries of its pixels × the squared OKLab distance (transparency counted as a
// fourth axis) to the entry its pixels go to: what reduceColours keeps small.
double reduceError(const BlockPalette& palette, const UseCounts& counts, const PixelMap& map);

// `count` colours 0xRRGGBB from `first` to `last`. RGB without hue shift is the gradient's ramp
// exactly (32-bit float steps, halves rounded up); HSV goes the shorter way round the hue; OKLab
// runs straight through OKLab. The ends are `first` and `last` themselves. Every colour, the ends
// included, is then quantised to spec.bits per channel (the nearest of 2^bits levels spread over
// 0 .. 255).
std::vector<std::uint32_t> rampColours(std::uint32_t first, std::uint32_t last, int count,
                                       const RampSpec& spec);
// A component 0 .. 255 to the nearest of 2^bits levels over 0 .. 255 (bits 1 .. 8).
std::uint8_t quantiseChannel(int value, int bits);

// sRGB 0xRRGGBB of an OKLab colour, clipped to the sRGB cube.
std::uint32_t rgbOfOklab(const Oklab& lab);

}  // namespace document
