// SPDX-License-Identifier: GPL-3.0-or-later
// Colours to palette entries: the nearest entry by OKLab against a full scan, exact colours and ties,
// blocks between palettes, and truecolour pixels exactly or onto a target palette.
#include "document/colourmap.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "document/pixelblock.h"

namespace {

using document::BlockPalette;
using document::PixelBlock;

BlockPalette paletteOf(const std::vector<std::uint32_t>& rgb, std::uint32_t rest = 0) {
    BlockPalette p{};
    for (int i = 0; i < 256; ++i)
        document::setEntryRgb(p, i, i < int(rgb.size()) ? rgb[std::size_t(i)] : rest);
    return p;
}

// The nearest entry by a full scan in index order, the first of equal distances kept.
struct FullScan {
    explicit FullScan(const BlockPalette& palette) : p(palette) {
        for (int i = 0; i < 256; ++i) lab[std::size_t(i)] = document::oklabOf(document::entryRgb(p, i));
    }
    int operator()(std::uint32_t rgb) const {
        for (int i = 0; i < 256; ++i)
            if (document::entryRgb(p, i) == (rgb & 0xFFFFFF)) return i;
        const document::Oklab q = document::oklabOf(rgb);
        int best = -1;
        float bestD = 0;
        for (int i = 0; i < 256; ++i) {
            const document::Oklab& e = lab[std::size_t(i)];
            const float dL = e.L - q.L, da = e.a - q.a, db = e.b - q.b;
            const float d = dL * dL + da * da + db * db;
            if (best < 0 || d < bestD) best = i, bestD = d;
        }
        return best;
    }
    const BlockPalette& p;
    std::array<document::Oklab, 256> lab;
};

TEST(ColourMap, OklabOfKnownColours) {
    const document::Oklab white = document::oklabOf(0xFFFFFF), black = document::oklabOf(0);
    EXPECT_NEAR(white.L, 1.0, 1e-3);
    EXPECT_NEAR(white.a, 0.0, 1e-3);
    EXPECT_NEAR(black.L, 0.0, 1e-6);
    const document::Oklab red = document::oklabOf(0xFF0000);  // published: 0.6280, 0.2249, 0.1258
    EXPECT_NEAR(red.L, 0.6280, 1e-3);
    EXPECT_NEAR(red.a, 0.2249, 1e-3);
    EXPECT_NEAR(red.b, 0.1258, 1e-3);
}

TEST(ColourMap, OklabOfEveryColourIsTheFormulaWithTheLibraryCubeRoot) {
    // The same float steps as oklabOf, with std::cbrt in place of its own cube root.
    float linear[256];
    for (int i = 0; i < 256; ++i) {
        const double c = i / 255.0;
        linear[i] = float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    std::int64_t differ = 0;
    std::uint32_t firstDiffering = 0;
    for (std::uint32_t rgb = 0; rgb < 1u << 24; ++rgb) {
        const float r = linear[rgb >> 16], g = linear[rgb >> 8 & 0xFF], b = linear[rgb & 0xFF];
        const float l = float(std::cbrt(double(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b)));
        const float m = float(std::cbrt(double(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b)));
        const float s = float(std::cbrt(double(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b)));
        const document::Oklab want = {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
                                      1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
                                      0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
        const document::Oklab got = document::oklabOf(rgb);
        if (got.L != want.L || got.a != want.a || got.b != want.b) {
            if (!differ++) firstDiffering = rgb;
        }
    }
    EXPECT_EQ(differ, 0) << "first at " << std::hex << firstDiffering;
}

TEST(ColourMap, ExactColoursAndTiesGoToTheLowestIndex) {
    // 1 and 4 are the same red; 2 and 5 the same green, 3 and 6 the same grey; the rest white.
    const BlockPalette p =
        paletteOf({0x000000, 0xFF0000, 0x00FF00, 0x808080, 0xFF0000, 0x00FF00, 0x808080}, 0xFFFFFF);
    const document::PaletteMatcher m(p);
    const struct {
        std::uint32_t rgb;
        int index;
        bool exact;
    } cases[] = {
        {0xFF0000, 1, true},    // equal entries: the lowest
        {0x00FF00, 2, true},    //
        {0xFFFFFF, 7, true},    // the lowest of 249 equal entries
        {0xFE0000, 1, false},   // nearest, tied with entry 4: the lowest
        {0x818181, 3, false},   // nearest grey, tied with 6
        {0x010101, 0, false},   //
        {0xAB000000, 0, true},  // the top byte is not part of the colour
    };
    for (const auto& c : cases) {
        bool exact = !c.exact;
        EXPECT_EQ(m.nearest(c.rgb, &exact), c.index) << std::hex << c.rgb;
        EXPECT_EQ(exact, c.exact) << std::hex << c.rgb;
        EXPECT_EQ(m.exact(c.rgb), c.exact ? c.index : -1) << std::hex << c.rgb;
    }
}

TEST(ColourMap, NearestAgreesWithAFullScan) {
    std::mt19937 rng(5);
    for (int round = 0; round < 6; ++round) {
        std::vector<std::uint32_t> colours(256);
        for (auto& c : colours) c = rng() & 0xFFFFFF;
        if (round == 1)  // a grey ramp: many entries alike in hue
            for (int i = 0; i < 256; ++i) colours[std::size_t(i)] = std::uint32_t(i) * 0x010101;
        if (round == 2)  // a few colours, each many times
            for (int i = 0; i < 256; ++i) colours[std::size_t(i)] = colours[std::size_t(i % 5)];
        const BlockPalette p = paletteOf(colours);
        const document::PaletteMatcher m(p);
        const FullScan fullScan(p);
        for (int i = 0; i < 4000; ++i) {
            const std::uint32_t q = rng() & 0xFFFFFF;
            ASSERT_EQ(m.nearest(q), fullScan(q)) << "round " << round << " colour " << std::hex << q;
        }
    }
}

// --- blocks between palettes ---

TEST(ColourMap, BlocksKeepIndicesOrColours) {
    PixelBlock b;
    b.width = 4;
    b.height = 1;
    b.indices = {0, 1, 2, 3};
    b.palette = paletteOf({0x000000, 0xFF0000, 0x00FF00, 0x0000FE});
    b.transparent = 0;
    // The target has red at 9, green at 4 and 7, nothing quite blue (near at 5), its background at 8.
    const BlockPalette target = paletteOf(
        {0x101010, 0x202020, 0x303030, 0x404040, 0x00FF00, 0x0000F0, 0x505050, 0x00FF00, 0x000000, 0xFF0000},
        0xFFFFFF);
    EXPECT_FALSE(document::sameColours(b, target));

    const document::MappedBlock kept = document::mapBlock(b, target, document::PasteMapping::KeepIndices, 8);
    EXPECT_EQ(kept.block.indices, (std::vector<std::uint8_t>{0, 1, 2, 3}));
    EXPECT_EQ(kept.block.transparent, 0);
    EXPECT_EQ(kept.block.palette, target);

    const document::MappedBlock colours =
        document::mapBlock(b, target, document::PasteMapping::KeepColours, 8);
    EXPECT_EQ(colours.block.indices, (std::vector<std::uint8_t>{8, 9, 4, 5}));
    EXPECT_EQ(colours.block.transparent, 8);
    EXPECT_EQ(colours.notExact, 1);  // the blue; the transparent entry's colour does not count
    EXPECT_TRUE(document::sameColours(colours.block, target));

    // Without a target background the transparent entry goes by its colour.
    EXPECT_EQ(document::mapBlock(b, target, document::PasteMapping::KeepColours, -1).block.transparent, 8);
}

// --- truecolour ---

TEST(ColourMap, UpTo256ColoursStayExactInTheOrderMet) {
    const BlockPalette target = paletteOf({}, 0x123456);
    // 2 x 3: red, transparent (any colour bits), red / green, transparent, blue.
    const std::vector<std::uint32_t> argb = {0xFFFF0000, 0x00ABCDEF, 0xFFFF0000,
                                             0xFF00FF00, 0x00000000, 0x800000FF};
    const document::ForeignBlock f = document::blockFromArgb(argb.data(), 3, 2, 3, target, 5);
    ASSERT_EQ(f.fault, document::BlockFault::None);
    EXPECT_EQ(f.block.indices, (std::vector<std::uint8_t>{0, 1, 0, 2, 1, 3}));
    EXPECT_EQ(f.block.transparent, 1);
    EXPECT_EQ(document::entryRgb(f.block.palette, 0), 0xFF0000u);
    EXPECT_EQ(document::entryRgb(f.block.palette, 2), 0x00FF00u);
    EXPECT_EQ(document::entryRgb(f.block.palette, 3), 0x0000FFu);  // half alpha is opaque
    EXPECT_EQ(f.colours, 4);
    EXPECT_EQ(f.mapped, 0);

    // Exactly 256 colours, transparent among them, in rows of a wider store: still exact.
    std::vector<std::uint32_t> wide(2 * 200, 0xFFFFFFFF);
    for (int i = 0; i < 256; ++i)
        wide[std::size_t(i / 128 * 200 + i % 128)] = i == 77 ? 0 : 0xFF000000u | std::uint32_t(i) << 8;
    const document::ForeignBlock g = document::blockFromArgb(wide.data(), 128, 2, 200, target, 5);
    ASSERT_EQ(g.fault, document::BlockFault::None);
    EXPECT_EQ(g.colours, 256);
    EXPECT_EQ(g.block.transparent, 77);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(g.block.indices[std::size_t(i)], i);
}

TEST(ColourMap, The257thColourTurnsEverythingToTheTarget) {
    // The target: greys 0, 16, ..., 240 at 0 .. 15, then pure blue at 16; white elsewhere.
    std::vector<std::uint32_t> greys;
    for (int i = 0; i < 16; ++i) greys.push_back(std::uint32_t(i * 16) * 0x010101);
    greys.push_back(0x0000FF);
    const BlockPalette target = paletteOf(greys, 0xFFFFFF);
    // 300 colours: the 16 target greys exactly, transparent, blue, then 282 near-greys.
    std::vector<std::uint32_t> argb;
    for (int i = 0; i < 16; ++i) argb.push_back(0xFF000000u | greys[std::size_t(i)]);
    argb.push_back(0x00FF00FF);
    argb.push_back(0xFF0000FF);
    for (int i = 0; argb.size() < 300; ++i)
        argb.push_back(0xFF000000u | ((std::uint32_t(i % 240 + 1) * 0x010101) ^ std::uint32_t(i / 240 + 1)));
    argb.push_back(0xFF000000u | greys[3]);  // a colour met before the turn over, met again after it
    for (const int clear : {200, -1}) {
        SCOPED_TRACE(clear);
        const document::ForeignBlock f =
            document::blockFromArgb(argb.data(), int(argb.size()), 1, argb.size(), target, clear);
        ASSERT_EQ(f.fault, document::BlockFault::None);
        EXPECT_EQ(f.colours, 300);
        EXPECT_EQ(f.mapped, 300 - 16 - 1 - 1);  // all but the greys, blue and transparent
        EXPECT_EQ(f.block.palette, target);
        EXPECT_EQ(f.block.transparent, clear);
        const document::PaletteMatcher m(target);
        for (std::size_t i = 0; i < argb.size(); ++i) {
            const int want = argb[i] >> 24 == 0 ? (clear >= 0 ? clear : m.nearest(0)) : m.nearest(argb[i]);
            ASSERT_EQ(f.block.indices[i], want) << i;
        }
        EXPECT_EQ(f.block.indices[3], 3);
        EXPECT_EQ(f.block.indices[17], 16);
    }
}

TEST(ColourMap, PixelsFedOutOfOrderAreRenumberedWhereverTheyWent) {
    // As interlaced rows come: every other pixel first, then the rest; the turn over comes late.
    const BlockPalette target = paletteOf({0x000000, 0xFFFFFF});
    std::vector<std::uint32_t> even, odd;
    for (int i = 0; i < 300; ++i) (i % 2 ? odd : even).push_back(0xFF000000u | std::uint32_t(i) * 0x000101);
    std::vector<std::uint8_t> out(300, 0xEE);
    document::TruecolourMapper mapper(target, -1, out.data(), out.size());
    ASSERT_TRUE(mapper.ready());
    mapper.map(even.data(), even.size(), 0, 2);
    EXPECT_TRUE(mapper.exact());
    mapper.map(odd.data(), odd.size(), 1, 2);
    EXPECT_FALSE(mapper.exact());
    const document::PaletteMatcher m(target);
    for (int i = 0; i < 300; ++i) EXPECT_EQ(out[std::size_t(i)], m.nearest(std::uint32_t(i) * 0x000101)) << i;
}

TEST(ColourMap, ManyColoursGoWhereAFullScanPutsThem) {
    // Every red and green at two blues: enough colours, each cell of nearby colours met many times,
    // for the mapping's own ways with many colours to decide them.
    std::vector<std::uint32_t> cube;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                cube.push_back(std::uint32_t(r * 51) << 16 | std::uint32_t(g * 51) << 8 |
                               std::uint32_t(b * 51));
    for (int k = 0; k < 40; ++k) cube.push_back(std::uint32_t(k * 255 / 39) * 0x010101);
    std::mt19937 rng(8);
    std::vector<std::uint32_t> random(256), greys(256), few(256);
    for (auto& c : random) c = rng() & 0xFFFFFF;
    for (int i = 0; i < 256; ++i) greys[std::size_t(i)] = std::uint32_t(i) * 0x010101;
    for (int i = 0; i < 256; ++i) few[std::size_t(i)] = random[std::size_t(i % 5)];
    const struct {
        const char* name;
        std::vector<std::uint32_t> colours;
        std::uint32_t blue;
    } cases[] = {{"cube", cube, 51},
                 {"cube", cube, 200},
                 {"random", random, 0},
                 {"greys", greys, 127},
                 {"few", few, 90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BlockPalette target = paletteOf(c.colours);
        // Every colour once, then all again backwards: the second time they are looked up.
        std::vector<std::uint32_t> argb;
        for (std::uint32_t rg = 0; rg < 0x10000; ++rg)
            for (std::uint32_t b = c.blue; b < c.blue + 2; ++b) argb.push_back(0xFF000000u | rg << 8 | b);
        const std::size_t n = argb.size();
        argb.insert(argb.end(), argb.rbegin(), argb.rend());
        const document::ForeignBlock f =
            document::blockFromArgb(argb.data(), 512, int(argb.size() / 512), 512, target, 0);
        ASSERT_EQ(f.fault, document::BlockFault::None);
        EXPECT_EQ(f.colours, std::int64_t(n));
        const FullScan fullScan(target);
        std::int64_t notExact = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const int want = fullScan(argb[i]);
            ASSERT_EQ(f.block.indices[i], want) << std::hex << argb[i];
            ASSERT_EQ(f.block.indices[2 * n - 1 - i], want) << std::hex << argb[i];
            notExact += document::entryRgb(target, want) != (argb[i] & 0xFFFFFF);
        }
        EXPECT_EQ(f.mapped, notExact);
    }
}

TEST(ColourMap, ForeignSizesAreChecked) {
    const BlockPalette target{};
    const std::uint32_t one = 0xFF000000;
    EXPECT_EQ(document::blockFromArgb(&one, 0, 1, 1, target, 0).fault, document::BlockFault::TooLarge);
    EXPECT_EQ(document::blockFromArgb(&one, 16384, 4097, 16384, target, 0).fault,
              document::BlockFault::TooLarge);
    EXPECT_EQ(document::blockFromArgb(&one, 2, 1, 1, target, 0).fault,
              document::BlockFault::Damaged);  // stride
    EXPECT_EQ(document::blockFromArgb(nullptr, 1, 1, 1, target, 0).fault, document::BlockFault::Damaged);
}

}  // namespace
