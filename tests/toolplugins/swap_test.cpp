// SPDX-License-Identifier: GPL-3.0-or-later
// The colour replace tool: its area rule and pixel functions against plain references, and the
// built library loaded through the tool host as the program loads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "plugins/swapkit/replace.h"
#include "tests/support/tooldoc.h"

using testing_support::ToolDoc;

namespace {

// One pixel at a time, obviously right: the area is the sorted, clipped rectangle.
void referenceReplace(std::vector<std::uint8_t>& px, int w, int h, ToolRect r, int from, int to) {
    // Each pair of corners is sorted with min and max before clamping to [0, w] or [0, h], so
    // corners may come in any order. For example, Left 4 and Right 1 on a width of 6 give l 1 and
    // rr 4, and a Left of -5 becomes 0.
    const int l = std::clamp(std::min(r.Left, r.Right), 0, w),
              rr = std::clamp(std::max(r.Left, r.Right), 0, w);
    const int t = std::clamp(std::min(r.Top, r.Bottom), 0, h),
              b = std::clamp(std::max(r.Top, r.Bottom), 0, h);
    // The ranges are half-open: row b and column rr are left out, so equal corners touch no pixel.
    for (int y = t; y < b; ++y)
        for (int x = l; x < rr; ++x) {
            std::uint8_t& p = px[static_cast<std::size_t>(y * w + x)];
            // Only pixels equal to `from` change, so when `from` equals `to` the write leaves
            // every value as it was.
            if (p == from) p = static_cast<std::uint8_t>(to);
        }
}

// This uses the same clipping as referenceReplace but exchanges a and b in one pass. The else
// stops a pixel just turned into b from being turned back; when a equals b the first branch
// rewrites the same value.
void referenceSwap(std::vector<std::uint8_t>& px, int w, int h, ToolRect r, int a, int b) {
    const int l = std::clamp(std::min(r.Left, r.Right), 0, w),
              rr = std::clamp(std::max(r.Left, r.Right), 0, w);
    const int t = std::clamp(std::min(r.Top, r.Bottom), 0, h),
              bb = std::clamp(std::max(r.Top, r.Bottom), 0, h);
    for (int y = t; y < bb; ++y)
        for (int x = l; x < rr; ++x) {
            std::uint8_t& p = px[static_cast<std::size_t>(y * w + x)];
            if (p == a)
                p = static_cast<std::uint8_t>(b);
            else if (p == b)
                p = static_cast<std::uint8_t>(a);
        }
}

}  // namespace

// The expectations mean the whole image is used when the selection has no width or no height, or
// inSelection is false; otherwise it is the sorted selection clipped to the 6 x 4 image.
TEST(SwapArea, SelectionRule) {
    struct Case {
        const char* name;
        // These are two corners as x1, y1, x2, y2 in any order: {4, 3, 1, 1} is expected to give
        // {1, 1, 4, 3}.
        std::int32_t selection[4];
        bool inSelection;
        ToolRect expect;
    };
    // A 6 x 4 image.
    const Case cases[] = {
        {"never selected", {0, 0, 0, 0}, true, {0, 0, 6, 4}},
        {"a click without a drag", {2, 1, 2, 1}, true, {0, 0, 6, 4}},
        {"no width", {2, 1, 2, 3}, true, {0, 0, 6, 4}},
        {"no height", {1, 2, 4, 2}, true, {0, 0, 6, 4}},
        {"dragged down and right", {1, 1, 4, 3}, true, {1, 1, 4, 3}},
        {"dragged up and left", {4, 3, 1, 1}, true, {1, 1, 4, 3}},
        {"dragged up and right", {1, 3, 4, 1}, true, {1, 1, 4, 3}},
        {"beyond every edge", {-5, -2, 9, 7}, true, {0, 0, 6, 4}},
        {"beyond the right and bottom", {3, 2, 20, 20}, true, {3, 2, 6, 4}},
        {"wholly outside", {7, 1, 9, 3}, true, {6, 1, 6, 3}},
        {"whole image chosen", {1, 1, 4, 3}, false, {0, 0, 6, 4}},
    };
    for (const Case& c : cases) {
        const ToolRect r = swapkit::replaceArea(6, 4, c.selection, c.inSelection);
        EXPECT_EQ(r, c.expect) << c.name;
    }
    // The wholly outside selection has width before clipping, so it is not taken as "nothing
    // selected". Clipping moves both its Left and Right to 6, and rectEmpty must report that empty
    // result rather than the area falling back to the whole image.
    EXPECT_TRUE(swapkit::rectEmpty(swapkit::replaceArea(6, 4, cases[9].selection, true)));
}

TEST(SwapPixels, ReplaceTable) {
    struct Case {
        const char* name;
        const char* before;
        ToolRect rect;
        int from, to;
        const char* after;
    };
    // In "corners unsorted", {3, 2, 1, 0} covers columns 1 and 2 of rows 0 and 1, so only those
    // four 1s become 5. In "beyond the edges", {-3, 1, 9, 8} clips to rows 1 and 2 across every
    // column.
    const Case cases[] = {
        {"whole image", "1213|3111|2221", {0, 0, 4, 3}, 1, 5, "5253|3555|2225"},
        {"corners unsorted", "1111|1111|1111", {3, 2, 1, 0}, 1, 5, "1551|1551|1111"},
        {"beyond the edges", "1111|1111|1111", {-3, 1, 9, 8}, 1, 5, "1111|5555|5555"},
        {"from equals to", "1212|2121|1212", {0, 0, 4, 3}, 2, 2, "1212|2121|1212"},
        {"empty rectangle", "1111|1111|1111", {2, 0, 2, 3}, 1, 5, "1111|1111|1111"},
        {"index 0", ".1.1|1.1.|....", {0, 0, 4, 3}, 0, 9, "9191|1919|9999"},
        {"the current index stays", "1515|5151|1111", {0, 0, 4, 2}, 1, 5, "5555|5555|1111"},
    };
    for (const Case& c : cases) {
        ToolDoc doc(4, 3);
        doc.setArt(c.before);
        swapkit::replaceIndex(doc.pixels(), 4, 3, c.rect, static_cast<std::uint8_t>(c.from),
                              static_cast<std::uint8_t>(c.to));
        EXPECT_EQ(doc.art(), c.after) << c.name;
        // Each check carries the case name, so a failure says which row of the table broke.
        EXPECT_TRUE(doc.guardsIntact()) << c.name;
    }
}

TEST(SwapPixels, SwapTableAndEntries) {
    ToolDoc doc(4, 3);
    doc.setArt("1213|3121|2221");
    // A whole-image swap of 1 and 2 turns the row "1213" into "2123"; the 3s are untouched.
    swapkit::swapIndices(doc.pixels(), 4, 3, {0, 0, 4, 3}, 1, 2);
    EXPECT_EQ(doc.art(), "2123|3212|1112");
    // {4, 3, 1, 1} sorts to columns 1 to 3 of rows 1 and 2. There 1 and 3 swap, so "3212" becomes
    // "3232" and "1112" becomes "1332".
    swapkit::swapIndices(doc.pixels(), 4, 3, {4, 3, 1, 1}, 1, 3);  // corners unsorted
    EXPECT_EQ(doc.art(), "2123|3232|1332");
    // Swapping an index with itself must leave every pixel as it was.
    swapkit::swapIndices(doc.pixels(), 4, 3, {0, 0, 4, 3}, 3, 3);
    EXPECT_EQ(doc.art(), "2123|3232|1332");
    EXPECT_TRUE(doc.guardsIntact());

    std::uint8_t pal[ZBT_PALETTE_SIZE];
    // i * 7, wrapping at 256, makes neighbouring bytes differ, so moving the wrong bytes would
    // show in the compare.
    for (int i = 0; i < ZBT_PALETTE_SIZE; ++i) pal[i] = static_cast<std::uint8_t>(i * 7);
    std::uint8_t expect[ZBT_PALETTE_SIZE];
    std::memcpy(expect, pal, sizeof pal);
    // The expected result swaps four bytes at 4 * 3 and 4 * 250, so swapEntries must exchange
    // whole four-byte entries 3 and 250.
    for (int k = 0; k < 4; ++k) std::swap(expect[4 * 3 + k], expect[4 * 250 + k]);
    swapkit::swapEntries(pal, 3, 250);
    EXPECT_EQ(0, std::memcmp(pal, expect, sizeof pal));
    // Swapping an entry with itself must leave the palette unchanged.
    swapkit::swapEntries(pal, 7, 7);
    EXPECT_EQ(0, std::memcmp(pal, expect, sizeof pal));
}

TEST(SwapPixels, BoundsOfAnIndex) {
    ToolDoc doc(6, 4);
    doc.setArt("......|..3...|....3.|.3....");
    // The 3s sit at (2, 1), (4, 2) and (1, 3); their half-open bounds are {1, 1, 5, 4}.
    EXPECT_EQ(swapkit::boundsOf(doc.pixels(), 6, 4, {0, 0, 6, 4}, 3), (ToolRect{1, 1, 5, 4}));
    // {6, 3, 2, 0} sorts to columns 2 to 5 and rows 0 to 2. Only (2, 1) and (4, 2) fall inside,
    // giving {2, 1, 5, 3}.
    EXPECT_EQ(swapkit::boundsOf(doc.pixels(), 6, 4, {6, 3, 2, 0}, 3), (ToolRect{2, 1, 5, 3}));
    EXPECT_TRUE(swapkit::rectEmpty(swapkit::boundsOf(doc.pixels(), 6, 4, {0, 0, 6, 4}, 9)));
    // No 3 lies in columns 0 to 1 of rows 0 to 1, so the bounds are empty.
    EXPECT_TRUE(swapkit::rectEmpty(swapkit::boundsOf(doc.pixels(), 6, 4, {0, 0, 2, 2}, 3)));
}

// Widths around the sixteen- and sixty-four-pixel steps and odd rectangles, against the references.
TEST(SwapPixels, RandomRectanglesMatchTheReferences) {
    // A fixed seed makes a failing round repeat on every run.
    std::mt19937 rng(2718);
    for (int round = 0; round < 400; ++round) {
        // Widths from 1 to 150 cross the sixteen- and sixty-four-pixel steps, and heights run from
        // 1 to 9.
        const int w = 1 + static_cast<int>(rng() % 150), h = 1 + static_cast<int>(rng() % 9);
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h));
        // About a quarter of the pixels are 200 and a sixth of the rest are 17, so both swap
        // values are common. Any other pixel is the low byte of a draw.
        for (auto& p : px) p = static_cast<std::uint8_t>(rng() % 4 == 0 ? 200 : rng() % 6 == 0 ? 17 : rng());
        // Corners range from -10 to w + 9 and from -2 to h + 1, so rectangles often stick out past
        // the edges, arrive unsorted or are empty.
        const ToolRect r{static_cast<int>(rng() % (w + 20)) - 10, static_cast<int>(rng() % (h + 4)) - 2,
                         static_cast<int>(rng() % (w + 20)) - 10, static_cast<int>(rng() % (h + 4)) - 2};
        auto ours = px, ref = px;
        swapkit::replaceIndex(ours.data(), w, h, r, 200, 17);
        referenceReplace(ref, w, h, r, 200, 17);
        // ASSERT stops at the first failing round, so the round number locates it.
        ASSERT_EQ(ours, ref) << "replace, round " << round;
        ours = px;
        ref = px;
        swapkit::swapIndices(ours.data(), w, h, r, 200, 17);
        referenceSwap(ref, w, h, r, 200, 17);
        ASSERT_EQ(ours, ref) << "swap, round " << round;
    }
}

// The built library, as the program loads it: its name, its private block, and a press that picks A.
TEST(SwapTool, LoadedPressPicksTheIndexUnderTheCursor) {
    ZPlgtl host;
    host.Search(ZUBO_OUT);
    const int swap = testing_support::toolIndex(host, "色置換ツール");
    // The assertion message expects swapkit.zbt to be loaded from the ZUBO_OUT directory.
    ASSERT_GE(swap, 0) << "swapkit.zbt not loaded from " << ZUBO_OUT;
    ToolDoc doc(5, 3);
    doc.setArt("12345|6789a|bcdef");
    // Colour 9 is under neither press, so A matching the pixel shows it comes from the cursor and
    // not from the current colour.
    doc.colour = 9;
    doc.call(host, swap, 2);  // any call: the context reaches the tool's private slot
    ASSERT_NE(doc.context.Private, nullptr);
    ASSERT_NE(*doc.context.Private, nullptr);
    const auto* a = static_cast<const std::int32_t*>(*doc.context.Private);  // SwapState: A first
    // A starts at 0 before any press.
    EXPECT_EQ(*a, 0);

    doc.down(host, swap, 4, 1);
    // (4, 1) holds 'a', which is index 10.
    EXPECT_EQ(*a, 0xa);
    doc.drag(host, swap, 0, 2);  // only the press picks
    EXPECT_EQ(*a, 0xa);
    doc.call(host, swap, 2);
    // x 5 equals the width of 5, so it is just past the right edge.
    doc.down(host, swap, 5, 1);  // outside the image: A stays
    EXPECT_EQ(*a, 0xa);
    doc.down(host, swap, -1, 0);
    EXPECT_EQ(*a, 0xa);
    doc.down(host, swap, 4, 2);
    // (4, 2) holds 'f', which is index 15.
    EXPECT_EQ(*a, 0xf);

    // A press only picks: the pixels, refreshes and palette are left untouched.
    EXPECT_EQ(doc.art(), "12345|6789a|bcdef");
    EXPECT_TRUE(doc.refreshes.empty());
    EXPECT_EQ(doc.wholeRefreshes, 0);
    EXPECT_EQ(doc.paletteApplies, 0);
    EXPECT_TRUE(doc.guardsIntact());
}
