// SPDX-License-Identifier: GPL-3.0-or-later
// The fill: the plug-in driven through the tool host, against a plain reference fill.
#include "plugins/pourkit/fill.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "tests/support/tooldoc.h"

using testing_support::ToolDoc;

namespace {

std::uint32_t colourOf(const std::uint8_t* pal, int i) {
    return pal[4 * i] | (pal[4 * i + 1] << 8) | (pal[4 * i + 2] << 16);
}

// Breadth first, one pixel at a time, with a visited map: slow and obviously right.
void referenceFill(std::vector<std::uint8_t>& px, int w, int h, const std::uint8_t* pal, int sx, int sy,
                   int ink) {
    if (sx < 0 || sy < 0 || sx >= w || sy >= h) return;
    const std::uint32_t target = colourOf(pal, px[static_cast<std::size_t>(sy * w + sx)]);
    if (target == colourOf(pal, ink)) return;
    std::vector<bool> seen(px.size());
    std::deque<std::pair<int, int>> todo{{sx, sy}};
    seen[static_cast<std::size_t>(sy * w + sx)] = true;
    while (!todo.empty()) {
        auto [x, y] = todo.front();
        todo.pop_front();
        px[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(ink);
        const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
        for (int k = 0; k < 4; ++k) {
            if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h) continue;
            const std::size_t i = static_cast<std::size_t>(ny[k] * w + nx[k]);
            if (!seen[i] && colourOf(pal, px[i]) == target) {
                seen[i] = true;
                todo.push_back({nx[k], ny[k]});
            }
        }
    }
}

class FillTool : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_host = new ZPlgtl;
        s_host->Search(ZUBO_OUT);
    }
    static void TearDownTestSuite() {
        delete s_host;
        s_host = nullptr;
    }
    void SetUp() override {
        m_fill = testing_support::toolIndex(*s_host, "フィルツール");
        ASSERT_GE(m_fill, 0) << "pourkit.zbt not loaded from " << ZUBO_OUT;
    }
    // Entries 1 and 2 share one colour, as do 4 and 5; every other entry has a colour of its own.
    static void twinPalette(ToolDoc& doc) {
        for (int i = 0; i < 256; ++i) doc.setEntry(i, static_cast<std::uint8_t>(i), 10, 20);
        doc.setEntry(2, 1, 10, 20);
        doc.setEntry(5, 4, 10, 20);
        doc.palette[4 * 5 + 3] = 99;  // the reserved byte plays no part
    }
    static ZPlgtl* s_host;
    int m_fill = -1;
};
ZPlgtl* FillTool::s_host = nullptr;

}  // namespace

TEST_F(FillTool, Cases) {
    struct Case {
        const char* name;
        int w, h;
        const char* before;
        int x, y, ink;
        const char* after;
    };
    const Case cases[] = {
        {"diagonal neighbours stay apart", 2, 2, "1.|.1", 0, 0, 3, "3.|.1"},
        {"fills round a hole", 3, 3, "...|.1.|...", 0, 0, 3, "333|313|333"},
        {"indices of one colour are one area", 5, 2, "12.21|3121.", 0, 0, 6, "66.66|3666."},
        {"the fill colour of another index changes nothing", 3, 2, "11.|.1.", 1, 0, 2, "11.|.1."},
        {"twins with a differing reserved byte", 3, 1, "454", 2, 0, 7, "777"},
        {"a seed outside the image fills nothing", 2, 1, "..", -1, 0, 3, ".."},
        {"a seed below the image fills nothing", 2, 1, "..", 0, 1, 3, ".."},
        {"a comb is filled tooth by tooth", 7, 4, ".1.1.1.|.1.1.1.|.1.1.1.|.......", 6, 0, 8,
         "8181818|8181818|8181818|8888888"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolDoc doc(c.w, c.h);
        twinPalette(doc);
        doc.setArt(c.before);
        doc.colour = c.ink;
        doc.down(*s_host, m_fill, c.x, c.y);
        EXPECT_EQ(doc.art(), c.after);
        EXPECT_EQ(doc.wholeRefreshes, 1);
        EXPECT_TRUE(doc.refreshes.empty());
        doc.call(*s_host, m_fill, 1);  // Drag and Up do nothing
        doc.call(*s_host, m_fill, 2);
        EXPECT_EQ(doc.art(), c.after);
        EXPECT_EQ(doc.wholeRefreshes, 1);
    }
}

TEST_F(FillTool, MatchesTheReferenceOnRandomImages) {
    std::mt19937 rng(3);
    for (int i = 0; i < 400; ++i) {
        std::uniform_int_distribution<int> wd(1, 23), hd(1, 17), index(0, 5);
        const int w = wd(rng), h = hd(rng);
        ToolDoc doc(w, h);
        twinPalette(doc);
        // Few indices, so that areas meet at corners and twins share areas.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                doc.at(x, y) = static_cast<std::uint8_t>(index(rng) % (i % 2 ? 3 : 6));
        std::vector<std::uint8_t> expect(doc.pixels(), doc.pixels() + w * h);
        const int x = std::uniform_int_distribution<int>(0, w - 1)(rng),
                  y = std::uniform_int_distribution<int>(0, h - 1)(rng);
        doc.colour = index(rng);
        referenceFill(expect, w, h, doc.palette, x, y, doc.colour);
        doc.down(*s_host, m_fill, x, y);
        ASSERT_TRUE(std::equal(expect.begin(), expect.end(), doc.pixels())) << "case " << i;
        ASSERT_TRUE(doc.guardsIntact());
    }
}

TEST(FillArea, AHugeOneColourImageFillsWithoutDeepRecursion) {
    const int side = 16384;
    std::vector<std::uint8_t> px(static_cast<std::size_t>(side) * side, 4);
    std::uint8_t pal[1024] = {};
    pal[4 * 9] = 255;
    std::vector<pourkit::Span> stack;
    EXPECT_EQ(pourkit::fillArea(px.data(), side, side, pal, side / 2, side / 3, 9, stack),
              std::int64_t{side} * side);
    EXPECT_EQ(px.front(), 9);
    EXPECT_EQ(px.back(), 9);
    EXPECT_LT(stack.capacity(), 1000u);  // a one-colour image keeps the span stack short
}

TEST(FillArea, BlocksAndCorridorsMatchTheReference) {
    // Wide images of overlapping rectangles (long runs, searched many pixels at a time) in indices
    // that are one colour alone or two indices of one colour, and corridors one pixel wide.
    std::uint8_t pal[1024] = {};
    for (int i = 0; i < 256; ++i) pal[4 * i] = static_cast<std::uint8_t>(i);
    pal[4 * 3] = 2;  // 2 and 3 are twins
    std::mt19937 rng(5);
    std::vector<pourkit::Span> stack;
    for (int i = 0; i < 300; ++i) {
        const int w = 40 + static_cast<int>(rng() % 60), h = 20 + static_cast<int>(rng() % 40);
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h), 0);
        for (int r = 0; r < 12; ++r) {
            const int x0 = static_cast<int>(rng() % w), y0 = static_cast<int>(rng() % h);
            const int x1 = std::min(w, x0 + 1 + static_cast<int>(rng() % 40)),
                      y1 = std::min(h, y0 + 1 + static_cast<int>(rng() % 20));
            const auto v = static_cast<std::uint8_t>(rng() % 4);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)  // twins mixed pixel by pixel
                    px[static_cast<std::size_t>(y * w + x)] =
                        v >= 2 ? static_cast<std::uint8_t>(2 + rng() % 2) : v;
        }
        if (i % 3 == 0)  // one-pixel columns in a wall, joined here and there
            for (int x = 1; x < w; x += 2)
                for (int y = 0; y < h; ++y)
                    if (rng() % 16) px[static_cast<std::size_t>(y * w + x)] = 1;
        const int sx = static_cast<int>(rng() % w), sy = static_cast<int>(rng() % h);
        auto expect = px;
        referenceFill(expect, w, h, pal, sx, sy, 7);
        pourkit::fillArea(px.data(), w, h, pal, sx, sy, 7, stack);
        ASSERT_EQ(px, expect) << "case " << i;
    }
}

TEST(FillArea, MazeMatchesTheReference) {
    // A serpentine corridor: the worst shape for a span fill's stack.
    const int w = 101, h = 99;
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h), 0);
    for (int y = 1; y < h; y += 2)
        for (int x = 0; x < w; ++x)
            if ((y / 2) % 2 ? x != 0 : x != w - 1) px[static_cast<std::size_t>(y * w + x)] = 1;
    std::uint8_t pal[1024] = {};
    pal[4 * 1] = 1;
    pal[4 * 2] = 2;
    auto expect = px;
    referenceFill(expect, w, h, pal, 50, 0, 2);
    std::vector<pourkit::Span> stack;
    pourkit::fillArea(px.data(), w, h, pal, 50, 0, 2, stack);
    EXPECT_EQ(px, expect);
}

TEST(FillArea, LongCorridorsWithLoopsMatchTheReference) {
    // Long one-pixel corridors, walked up and down, some joined into loops so that a corridor can
    // be reached from both ends; the count returned is the number of pixels painted. Past a few
    // rings the corridors are read from bits made in one pass over the image (rows across words of
    // 64, a width no multiple of 8 or 64), for a class of one index or of twins.
    const int w = 97, h = 203;
    struct Case {
        const char* name;
        int holes;  // openings punched in the walls
        int sx, sy;
        bool twins;  // corridors carved in indices 0 and 3, which are one colour
    };
    const Case cases[] = {
        {"spiral from the outside", 0, 0, 0, false},
        {"spiral from its middle", 0, w / 2, h / 2, false},
        {"spiral with loops", 25, 0, 0, false},
        {"spiral with loops from inside a corridor", 40, w - 1, h / 3, false},
        {"spiral of twins with loops", 30, 0, 0, true},
    };
    std::uint8_t pal[1024] = {};
    pal[4 * 1] = 1;
    pal[4 * 2] = 2;
    std::mt19937 rng(11);
    std::vector<pourkit::Span> stack;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h), 1);
        auto carve = [&](int x, int y) {
            px[static_cast<std::size_t>(y * w + x)] = c.twins && rng() % 2 ? 3 : 0;
        };
        for (int l = 0, t = 0, r = w - 1, b = h - 1; l <= r && t <= b; l += 2, t += 2, r -= 2, b -= 2) {
            for (int x = l; x <= r; ++x) carve(x, t);
            for (int y = t; y <= b; ++y) carve(r, y);
            for (int x = r; x >= l; --x) carve(x, b);
            for (int y = b; y >= t + 2; --y) carve(l, y);
            if (l + 1 <= r && t + 2 <= b) carve(l + 1, t + 2);
        }
        for (int i = 0; i < c.holes; ++i)
            carve(1 + static_cast<int>(rng() % (w - 2)), 1 + static_cast<int>(rng() % (h - 2)));
        carve(c.sx, c.sy);
        auto expect = px;
        referenceFill(expect, w, h, pal, c.sx, c.sy, 2);
        std::int64_t changed = 0;
        for (std::size_t i = 0; i < px.size(); ++i) changed += px[i] != expect[i];
        EXPECT_EQ(pourkit::fillArea(px.data(), w, h, pal, c.sx, c.sy, 2, stack), changed);
        EXPECT_EQ(px, expect);
    }
}
