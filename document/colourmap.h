// SPDX-License-Identifier: GPL-3.0-or-later
// Colours to palette entries: the nearest entry of a palette by distance in OKLab, exact colours to
// their own entry, and truecolour pixels (another program's image) to indices, either exactly over a
// palette of their own (up to 256 colours) or onto the nearest entries of a target palette.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace document {

constexpr int kBlockPaletteEntries = 256;
// 256 entries of blue, green, red, reserved, as ZImage keeps its colour table. The reserved byte is
// not part of an entry's colour.
using BlockPalette = std::array<std::uint8_t, 4 * kBlockPaletteEntries>;

// 0xRRGGBB of entry `index` (0 .. 255).
inline std::uint32_t entryRgb(const BlockPalette& palette, int index) {
    const std::uint8_t* e = palette.data() + 4 * index;
    return std::uint32_t{e[2]} << 16 | std::uint32_t{e[1]} << 8 | e[0];
}
void setEntryRgb(BlockPalette& palette, int index, std::uint32_t rgb);

struct Oklab {
    float L, a, b;
};
// The OKLab coordinates of an sRGB colour 0xRRGGBB (the top byte is ignored).
Oklab oklabOf(std::uint32_t rgb);

// One palette prepared for many look-ups.
class PaletteMatcher {
public:
    explicit PaletteMatcher(const BlockPalette& palette);

    // The lowest index whose colour is `rgb` exactly, or -1.
    int exact(std::uint32_t rgb) const;
    // The entry for `rgb`: its exact entry when there is one (the lowest index of equal entries),
    // else the entry nearest in OKLab, ties to the lowest index. `wasExact` says which.
    std::uint8_t nearest(std::uint32_t rgb, bool* wasExact = nullptr) const;

private:
    std::uint8_t scan(const Oklab& q) const;  // the nearest of all entries, ties to the lowest index
    std::uint8_t scanAvx2(const Oklab& q) const;
    static constexpr int kExactSlots = 1024;
    std::array<std::uint32_t, kExactSlots> m_exactKey;  // colour | 1 << 24 for a used slot
    std::array<std::uint8_t, kExactSlots> m_exactIndex;
    // The entries' OKLab coordinates, one array each, in index order.
    alignas(32) std::array<float, kBlockPaletteEntries> m_L;
    alignas(32) std::array<float, kBlockPaletteEntries> m_a;
    alignas(32) std::array<float, kBlockPaletteEntries> m_b;
};

class NearestGrid;

// Truecolour pixels, 0xAARRGGBB (Qt's ARGB32, not premultiplied), to indices, fed in any number of
// runs. A fully transparent pixel (alpha 0) counts as one colour of its own, "transparent"; any other
// alpha is opaque. While at most 256 colours have been met, each colour gets the next index of the
// block's own palette in the order it is first met (exact). The 257th colour turns the mapping over
// to `target`: every colour then goes to its nearest entry there (exact colours to their own entry),
// what was already written is renumbered, and transparent pixels take `targetTransparent` (when it is
// -1, the entry nearest black).
class TruecolourMapper {
public:
    // `out` holds `outSize` indices: every one written so far is renumbered at the turn over.
    // `target` stays the caller's and must outlive the mapper.
    TruecolourMapper(const BlockPalette& target, int targetTransparent, std::uint8_t* out,
                     std::size_t outSize);
    ~TruecolourMapper();
    TruecolourMapper(const TruecolourMapper&) = delete;
    TruecolourMapper& operator=(const TruecolourMapper&) = delete;

    // False once the table of colours met could not be allocated or grow: the indices are then
    // incomplete and the mapping stops.
    bool ready() const { return !m_failed; }
    // n pixels to out[offset], out[offset + step], ...; a call that would write past outSize writes
    // nothing.
    void map(const std::uint32_t* argb, std::size_t n, std::size_t offset, std::size_t step = 1);

    // Whether every colour is exact over the block's own palette (at most 256 colours were met).
    bool exact() const { return !m_toTarget; }
    // The palette the indices refer to: the colours in the order met (the rest black) while exact,
    // else the target.
    const BlockPalette& palette() const { return m_toTarget ? m_target : m_own; }
    // The transparent index: while exact, that of the transparent colour when one was met; else
    // `targetTransparent` when a transparent pixel was met. -1: none.
    int transparent() const;
    // Distinct colours met, transparent counted as one.
    std::int64_t colours() const { return m_colours; }
    // Distinct opaque colours put on an entry of the target that is not their own colour.
    std::int64_t notExact() const { return m_notExact; }

private:
    static constexpr std::uint32_t kClear = 0xFF000000u;  // the transparent colour among m_ownColours

    std::uint8_t add(std::uint32_t argb);
    std::uint8_t clearIndex();
    std::uint8_t targetClear() const;
    std::uint8_t toTarget(std::uint32_t rgb, bool* exact);
    void turnOver();

    const BlockPalette& m_target;
    PaletteMatcher m_matcher;
    static constexpr std::int64_t kGridFrom = 8192;  // colours met
    std::unique_ptr<NearestGrid> m_grid;             // the nearest entries cell by cell, once many colours
    bool m_noGrid = false;                           // no room for it
    int m_targetTransparent;
    std::uint8_t* m_out;
    std::size_t m_outSize;
    std::size_t m_written = 0;  // one past the highest index written
    // The colours met and their indices: open addressing over a power of two of slots, at most half
    // of them used; a slot's key is 0 when free, else the colour | kUsed.
    static constexpr std::uint32_t kUsed = 1u << 24;
    static constexpr std::size_t kDirectFrom = std::size_t{1} << 14;  // colours met
    bool goDirect();
    int metIndex(std::uint32_t rgb) const;                 // from goDirect on: the colour's index, or -1
    bool remember(std::uint32_t rgb, std::uint8_t index);  // false: no room to grow
    std::vector<std::uint32_t> m_keys;
    std::vector<std::uint8_t> m_values;
    std::size_t m_mask = 0;
    int m_shift = 64;
    std::size_t m_used = 0;
    // Once many colours are met onto the target, in place of the slots: per cell of 8 x 8 x 8
    // colours, when one of them was met, a block of a bit per colour and each one's index. Colours
    // near each other share a block, as they mostly lie near each other in an image.
    std::unique_ptr<std::uint32_t[]> m_metCells;  // 1 + the cell's block, or 0
    std::unique_ptr<std::uint8_t[]> m_metBlocks;
    std::uint32_t m_metBlocksUsed = 0;
    bool m_failed = false;
    BlockPalette m_own{};
    std::array<std::uint32_t, kBlockPaletteEntries> m_ownColours{};  // what each own index was met as
    bool m_clearMet = false;                                         // a transparent pixel was met
    std::uint8_t m_clearIndex = 0;                                   // the index transparent pixels take
    std::int64_t m_colours = 0;
    std::int64_t m_notExact = 0;
    bool m_toTarget = false;
};

}  // namespace document
