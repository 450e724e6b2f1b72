// SPDX-License-Identifier: GPL-3.0-or-later
// The pen: pixel rules of the line, and the plug-in driven through the tool host.
#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <random>
#include <set>
#include <utility>

#include "plugins/inkline/penline.h"
#include "tests/support/tooldoc.h"

using testing_support::ToolDoc;

namespace {

// Everything the pen covers inside a w x h image, by testing every pixel.
std::vector<std::uint8_t> bruteForce(int w, int h, int x0, int y0, int x1, int y1, int size) {
    // Builds the reference one pixel at a time from penCovers alone, so it shares none of
    // drawPenLine's row-span shortcuts; covered pixels get 1 and all others stay 0, which is why
    // callers draw with ink 1 before comparing.
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (inkline::penCovers(x0, y0, x1, y1, size, x, y)) px[static_cast<std::size_t>(y * w + x)] = 1;
    return px;
}

// One tool host serves every test in the suite, so the pen's private block, and any Size or
// PixelPerfect a test writes into it, carries over to later tests; that is why several tests end
// by putting the size back to 1.
class PenTool : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_host = new ZPlgtl;
        // Loads the tool plug-ins from the build output folder once per suite rather than once per
        // test.
        s_host->Search(ZUBO_OUT);
    }
    static void TearDownTestSuite() {
        delete s_host;
        s_host = nullptr;
    }
    void SetUp() override {
        // The pen is found by the name it lists; the assertion ends the test before the index -1
        // could be passed to the host.
        m_pen = testing_support::toolIndex(*s_host, "鉛筆ツール");
        ASSERT_GE(m_pen, 0) << "inkline.zbt not loaded from " << ZUBO_OUT;
    }
    // The pen's private block, reachable once the document has called the pen.
    static inkline::PenState& state(ToolDoc& doc) {
        // Precondition: the document has made at least one call to the pen, or Private has not
        // been set; the cast treats the block as an inkline::PenState.
        return *static_cast<inkline::PenState*>(*doc.context.Private);
    }
    void setSize(ToolDoc& doc, int size) {
        doc.call(*s_host, m_pen, 2);  // Up: does nothing, but points Private at the pen's slot
        // Written straight into the shared block, so the size lasts until another setSize, even
        // across tests.
        state(doc).Size = size;
    }

    static ZPlgtl* s_host;
    int m_pen = -1;
};
ZPlgtl* PenTool::s_host = nullptr;

}  // namespace

// Each line seeds its own generator (7 + i), so a failing case can be rerun alone; every third
// line takes a size from 1 to 100 and the rest from 1 to 9.
TEST(PenLine, RowSpansMatchTheCoverageRule) {
    // Small images with end points near them, and larger ones crossed by long lines, whose middle
    // rows are stepped rather than worked out one by one.
    struct Area {
        int w, h, lo, hi, lines;
    };
    // Coordinates run past the image on every side: from -12 to 40 around the 29 x 23 image and
    // from -40 to 200 around the 160 x 120 one.
    for (const Area a : {Area{29, 23, -12, 40, 400}, Area{160, 120, -40, 200, 150}})
        for (int i = 0; i < a.lines; ++i) {
            std::mt19937 rng(7 + i);
            std::uniform_int_distribution<int> coord(a.lo, a.hi), sizes(1, 100), small(1, 9);
            const int w = a.w, h = a.h;
            const int x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
            const int size = i % 3 ? small(rng) : sizes(rng);
            std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h), 0);
            inkline::drawPenLine(px.data(), w, h, x0, y0, x1, y1, size, 1);
            ASSERT_EQ(px, bruteForce(w, h, x0, y0, x1, y1, size))
                << "(" << x0 << "," << y0 << ")-(" << x1 << "," << y1 << ") size " << size;
        }
}

TEST(PenLine, LinesFromFarAwayMatchTheCoverageRule) {
    // One end in the image, the other hundreds of thousands to millions of pixels away: borders
    // there are worked out at a precision that needs every one settled exactly.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> inside(-5, 40), far(500000, 8000000), sign(0, 1), sizes(1, 100);
    for (int i = 0; i < 120; ++i) {
        const int w = 37, h = 31;
        const int x0 = inside(rng), y0 = inside(rng), size = sizes(rng);
        // x1 is always far away; y1 is far too, except when i is a multiple of 4, when it stays
        // near the image and the line runs almost level across it.
        const int x1 = sign(rng) ? far(rng) : -far(rng),
                  y1 = i % 4 ? (sign(rng) ? far(rng) : -far(rng)) : inside(rng);
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h), 0);
        inkline::drawPenLine(px.data(), w, h, x0, y0, x1, y1, size, 1);
        ASSERT_EQ(px, bruteForce(w, h, x0, y0, x1, y1, size))
            << "(" << x0 << "," << y0 << ")-(" << x1 << "," << y1 << ") size " << size;
    }
}

// The band runs from x 60 to 180 along row 120, and column 120 lies in its middle, so counting
// painted rows there gives the pen's width; for size 4 that is 4 rows, 2 pixels past the left end
// and 1 past the right.
TEST(PenLine, EveryWidthCoversThatManyRowsAcrossAHorizontalLine) {
    for (int size = 1; size <= 100; ++size) {
        SCOPED_TRACE(size);
        const int w = 240, h = 240;
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h), 0);
        inkline::drawPenLine(px.data(), w, h, 60, 120, 180, 120, size, 1);
        int rows = 0;
        for (int y = 0; y < h; ++y) rows += px[static_cast<std::size_t>(y * w + 120)];
        EXPECT_EQ(rows, size);
        // Round ends reach half the width beyond the end points; an even pen, centred on the
        // pixels' corner, reaches one pixel less to the right than to the left.
        int right = 0, left = 0;
        // Counts only pixels beyond the end points, from x 181 rightwards and below x 60
        // leftwards.
        for (int x = 181; x < w; ++x) right += px[static_cast<std::size_t>(120 * w + x)];
        for (int x = 0; x < 60; ++x) left += px[static_cast<std::size_t>(120 * w + x)];
        EXPECT_EQ(right, (size - 1) / 2);
        EXPECT_EQ(left, size / 2);
    }
}

TEST(PenLine, FarEndPointsAreClipped) {
    // The extremes of int32, so the end points lie as far outside the image as the type allows.
    const int lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
    struct Case {
        int x0, y0, x1, y1, size;
        int row, expectRows;
    };
    // A horizontal band through rows row - size/2 ... whose end points lie far outside.
    const Case cases[] = {
        {lo, 5, hi, 5, 3, 5, 3}, {-1000000000, 9, 1000000000, 9, 1, 9, 1}, {hi, 3, lo, 3, 4, 3, 4}};
    for (const auto& c : cases) {
        const int w = 17, h = 13;
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h), 0);
        inkline::drawPenLine(px.data(), w, h, c.x0, c.y0, c.x1, c.y1, c.size, 1);
        int painted = 0;
        for (auto v : px) painted += v;
        EXPECT_EQ(painted, w * c.expectRows);
        for (int x = 0; x < w; ++x) EXPECT_EQ(px[static_cast<std::size_t>(c.row * w + x)], 1);
    }
    std::vector<std::uint8_t> px(17 * 13, 0);
    // The end points differ by more than int32 can hold, yet not one pixel of the image may
    // change.
    inkline::drawPenLine(px.data(), 17, 13, lo, lo, lo + 5, hi, 100, 1);  // passes far to the left
    for (auto v : px) EXPECT_EQ(v, 0);
}

// As the table reads: code 0 lowers the size by 1 and code 1 raises it by 1; codes 2 and 3 move it
// by 20, clamped to 1 and 100 (30 gives 10, 90 gives 100); code 4 takes the position; code 5 gives
// 1 for either position; codes 6, 8 and -1 leave the size alone.
TEST(PenLine, SliderNotifications) {
    struct Case {
        int size, code, position, expect;
    };
    const Case cases[] = {
        {5, 0, 0, 4},     {1, 0, 0, 1},   {5, 1, 0, 6},    {100, 1, 0, 100}, {10, 2, 0, 1}, {30, 2, 0, 10},
        {90, 3, 0, 100},  {50, 3, 0, 70}, {80, 3, 0, 100}, {7, 4, 42, 42},   {7, 5, 0, 1},  {7, 5, 1, 1},
        {7, 4, 100, 100}, {7, 6, 3, 7},   {7, 8, 3, 7},    {7, -1, 3, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inkline::sizeAfterNotification(c.size, c.code, c.position), c.expect)
            << "size " << c.size << " code " << c.code << " position " << c.position;
}

TEST_F(PenTool, InfoGivesTheDefaults) {
    ToolDoc doc(3, 3);
    // An Up is the only call made, so these are the values the block holds before the pen has
    // drawn anything.
    doc.call(*s_host, m_pen, 2);
    const auto& s = state(doc);
    EXPECT_EQ(s.Size, 1);
    EXPECT_EQ(s.SliderMin, 1);
    EXPECT_EQ(s.SliderMax, 100);
    EXPECT_EQ(s.SliderPage, 20);
    EXPECT_EQ(s.SliderPos, 1);
}

// A press paints only the pressed pixel, even at size 100, and refreshes the one-pixel box from
// (4,3) to (5,4).
TEST_F(PenTool, ClickSetsOnePixelWhateverTheSize) {
    for (int size : {1, 10, 100}) {
        SCOPED_TRACE(size);
        ToolDoc doc(7, 5);
        doc.colour = 9;
        setSize(doc, size);
        doc.down(*s_host, m_pen, 4, 3);
        doc.call(*s_host, m_pen, 2);
        EXPECT_EQ(doc.art(), ".......|.......|.......|....9..|.......");
        ASSERT_EQ(doc.refreshes.size(), 1u);
        EXPECT_EQ(doc.refreshes[0], (ToolRect{4, 3, 5, 4}));
        EXPECT_TRUE(doc.guardsIntact());
    }
}

TEST_F(PenTool, ZeroLengthDragPaintsADiscAndRefreshesAroundIt) {
    ToolDoc doc(11, 10);
    doc.colour = 3;
    setSize(doc, 3);
    doc.down(*s_host, m_pen, 5, 5);
    // Clears the press's refresh so that only the drag's box is checked.
    doc.refreshes.clear();
    doc.drag(*s_host, m_pen, 5, 5);
    EXPECT_EQ(doc.art(),
              "...........|...........|...........|...........|....333....|"
              "....333....|....333....|...........|...........|...........");
    ASSERT_EQ(doc.refreshes.size(), 1u);
    // The box reaches the full size past the point on each side: 5 - 3 = 2 and 5 + 3 = 8, the same
    // rule the wide-line test checks.
    EXPECT_EQ(doc.refreshes[0], (ToolRect{2, 2, 8, 8}));
    // Puts the size in the shared block back to 1 for the tests that follow.
    setSize(doc, 1);
}

TEST_F(PenTool, StrokeDrawsConnectedSegmentsAndRefreshesEachBox) {
    ToolDoc doc(9, 6);
    doc.colour = 2;
    setSize(doc, 1);
    doc.down(*s_host, m_pen, 1, 1);
    doc.drag(*s_host, m_pen, 6, 1);
    doc.drag(*s_host, m_pen, 6, 4);
    doc.call(*s_host, m_pen, 2);
    EXPECT_EQ(doc.art(), ".........|.222222..|......2..|......2..|......2..|.........");
    ASSERT_EQ(doc.refreshes.size(), 3u);
    // Entry 0 is the press. The first drag, (1,1) to (6,1) at size 1, is boxed one pixel beyond
    // its ends: 0 to 7 across and 0 to 2 down; the second, (6,1) to (6,4), gives 5 to 7 and 0 to
    // 5.
    EXPECT_EQ(doc.refreshes[1], (ToolRect{0, 0, 7, 2}));
    EXPECT_EQ(doc.refreshes[2], (ToolRect{5, 0, 7, 5}));
}

TEST_F(PenTool, OutsideTheImageNothingIsSetButTheStrokeStartsThere) {
    ToolDoc doc(5, 4);
    doc.colour = 7;
    setSize(doc, 1);
    doc.down(*s_host, m_pen, -3, 2);
    EXPECT_EQ(doc.art(), ".....|.....|.....|.....");
    // The press outside paints nothing but still reports its one-pixel box and becomes the start
    // of the next segment.
    EXPECT_EQ(doc.refreshes.back(), (ToolRect{-3, 2, -2, 3}));
    doc.drag(*s_host, m_pen, 1, 2);  // the segment coming back in starts at the point outside
    EXPECT_EQ(doc.art(), ".....|.....|77...|.....");
    // The segment from (-3,2) to (1,2) paints only x 0 and 1 inside the image; its box, grown by
    // the size 1, is -4 to 2 across.
    EXPECT_EQ(doc.refreshes.back(), (ToolRect{-4, 1, 2, 3}));
    EXPECT_TRUE(doc.guardsIntact());
}

TEST_F(PenTool, ThinLinesHaveNoGaps) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> coord(-5, 35);
    for (int i = 0; i < 200; ++i) {
        ToolDoc doc(31, 27);
        setSize(doc, 1);
        const int x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
        doc.down(*s_host, m_pen, x0, y0);
        // Clears the press pixel so that the checks below see only what the drag painted.
        std::fill(doc.pixels(), doc.pixels() + 31 * 27, 0);  // the drag alone
        doc.drag(*s_host, m_pen, x1, y1);
        // Walking along the segment, the line is never more than a pixel away.
        const int steps = 4 * (std::abs(x1 - x0) + std::abs(y1 - y0)) + 1;
        for (int k = 0; k <= steps; ++k) {
            const double t = static_cast<double>(k) / steps;
            const int x = static_cast<int>(std::lround(x0 + t * (x1 - x0)));
            const int y = static_cast<int>(std::lround(y0 + t * (y1 - y0)));
            if (x < 0 || y < 0 || x >= 31 || y >= 27) continue;
            bool near = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (x + dx >= 0 && y + dy >= 0 && x + dx < 31 && y + dy < 27 &&
                        doc.at(x + dx, y + dy) == 1)
                        near = true;
            ASSERT_TRUE(near) << "(" << x0 << "," << y0 << ")-(" << x1 << "," << y1 << ") at " << x << ","
                              << y;
        }
        // Connectivity: every painted pixel reaches the others through its eight neighbours.
        std::set<std::pair<int, int>> painted, seen;
        for (int y = 0; y < 27; ++y)
            for (int x = 0; x < 31; ++x)
                if (doc.at(x, y)) painted.insert({x, y});
        // A segment that misses the image paints nothing, and that case passes here.
        if (painted.empty()) continue;
        // A depth-first walk over the eight neighbours from one painted pixel; if it reaches fewer
        // pixels than were painted, the line is broken.
        std::vector<std::pair<int, int>> todo{*painted.begin()};
        seen.insert(*painted.begin());
        while (!todo.empty()) {
            auto [x, y] = todo.back();
            todo.pop_back();
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (painted.count({x + dx, y + dy}) && seen.insert({x + dx, y + dy}).second)
                        todo.push_back({x + dx, y + dy});
        }
        ASSERT_EQ(seen.size(), painted.size()) << "(" << x0 << "," << y0 << ")-(" << x1 << "," << y1 << ")";
        if (x0 >= 0 && y0 >= 0 && x0 < 31 && y0 < 27) {
            EXPECT_EQ(doc.at(x0, y0), 1);
        }
        if (x1 >= 0 && y1 >= 0 && x1 < 31 && y1 < 27) {
            EXPECT_EQ(doc.at(x1, y1), 1);
        }
    }
}

TEST_F(PenTool, WideLinesStayInsideTheImage) {
    std::mt19937 rng(5);
    // Coordinates up to 150 pixels outside a 13 x 9 image, so most strokes start, end or pass
    // outside; the guards catch any write past the pixels.
    std::uniform_int_distribution<int> coord(-150, 150), sizes(1, 100);
    for (int i = 0; i < 60; ++i) {
        ToolDoc doc(13, 9);
        const int size = sizes(rng), x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
        setSize(doc, size);
        doc.down(*s_host, m_pen, x0, y0);
        std::fill(doc.pixels(), doc.pixels() + 13 * 9, 0);
        doc.drag(*s_host, m_pen, x1, y1);
        ASSERT_TRUE(doc.guardsIntact());
        const auto expect = bruteForce(13, 9, x0, y0, x1, y1, size);
        ASSERT_TRUE(std::equal(expect.begin(), expect.end(), doc.pixels()));
        // The last refresh is the stroke's bounding box grown by the full size on every side:
        // (0,0) to (10,5) at size 4 gives -4, -4, 14, 9.
        EXPECT_EQ(doc.refreshes.back(), (ToolRect{std::min(x0, x1) - size, std::min(y0, y1) - size,
                                                  std::max(x0, x1) + size, std::max(y0, y1) + size}));
    }
    ToolDoc doc(13, 9);
    // Puts the shared size back to 1.
    setSize(doc, 1);
}

TEST(PenLine, PenStateKeepsItsOldLayout) {
    // The block only grew at its end: fields of older builds keep their places.
    EXPECT_EQ(offsetof(inkline::PenState, LastX), 0u);
    EXPECT_EQ(offsetof(inkline::PenState, Size), 8u);
    EXPECT_EQ(offsetof(inkline::PenState, SliderPos), 24u);
    EXPECT_EQ(offsetof(inkline::PenState, PixelPerfect), 28u);
}

TEST(PenLine, LCorners) {
    struct Case {
        int ax, ay, bx, by, cx, cy;
        bool corner;
    };
    // A corner is two single orthogonal steps at right angles, a to b and then b to c; a straight
    // run, a diagonal step or a step back is not one.
    const Case cases[] = {
        {0, 0, 1, 0, 1, 1, true},  {0, 0, 0, 1, 1, 1, true},
        {2, 2, 1, 2, 1, 1, true},  {0, 0, 1, 0, 2, 0, false},  // straight on
        {0, 0, 1, 1, 2, 1, false},                             // a diagonal step first
        {0, 0, 1, 0, 0, 0, false},                             // back where it came from
        {0, 0, 1, 0, 2, 1, false},                             // b and c only diagonal
    };
    for (const Case& c : cases)
        EXPECT_EQ(inkline::isLCorner(c.ax, c.ay, c.bx, c.by, c.cx, c.cy), c.corner)
            << c.ax << "," << c.ay << " " << c.bx << "," << c.by << " " << c.cx << "," << c.cy;
}

namespace {

// Art strings give one row per field between the '|' separators, with digits as palette indices.
struct PerfectCase {
    const char* name;
    int w, h;
    const char* before;
    std::vector<std::pair<int, int>> stroke;  // the press, then each cursor of the drag
    const char* normal;                       // the stroke as the pen draws it
    const char* perfect;                      // with pixel-perfect on
};

const PerfectCase kPerfectCases[] = {
    {"one L", 4, 3, "....|....|....", {{1, 0}, {2, 0}, {2, 1}}, ".99.|..9.|....", ".9..|..9.|...."},
    {"a staircase step by step",
     5,
     3,
     ".....|.....|.....",
     {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}},
     "99...|.99..|..99.",
     "9....|.9...|..99."},
    {"the corner gets its old index back",
     4,
     3,
     "1234|5678|1234",
     {{0, 0}, {1, 0}, {1, 1}},
     "9934|5978|1234",
     "9234|5978|1234"},
    {"a bend between two straight drags",
     9,
     6,
     ".........|.........|.........|.........|.........|.........",
     {{1, 1}, {6, 1}, {6, 4}},
     ".........|.999999..|......9..|......9..|......9..|.........",
     ".........|.99999...|......9..|......9..|......9..|........."},
    {"one long drag keeps one cell a step",
     5,
     2,
     ".....|.....",
     {{0, 0}, {4, 1}},
     "999..|..999",
     "99...|..999"},
    {"and so does a steeper one",
     5,
     4,
     ".....|.....|.....|.....",
     {{0, 0}, {4, 3}},
     "9....|.99..|..99.|....9",
     "9....|.9...|..99.|....9"},
    {"straight strokes stay whole",
     5,
     2,
     ".....|.....",
     {{0, 1}, {2, 1}, {4, 1}},
     ".....|99999",
     ".....|99999"},
    {"leaving the image and coming back",
     4,
     3,
     "....|....|....",
     {{1, 1}, {1, -1}, {2, -1}, {2, 1}},
     ".99.|.99.|....",
     ".99.|.99.|...."},
};

// Drives the pen's line code without the host, the way the tool does: the press pixel is painted 9
// and the trail starts there, then each later point is drawn from LastX/LastY, as a one-pixel line
// or through drawPixelPerfect, before Last moves on.
std::string perfectArt(const PerfectCase& c, bool perfect) {
    ToolDoc doc(c.w, c.h);
    doc.setArt(c.before);
    inkline::PenState s{};
    inkline::setDefaults(s);
    auto [x0, y0] = c.stroke.front();
    const bool in = x0 >= 0 && y0 >= 0 && x0 < c.w && y0 < c.h;
    // A press outside the image has no pixel whose index could be kept, so -1 is passed.
    inkline::startTrail(s, x0, y0, in ? doc.at(x0, y0) : -1);
    if (in) doc.at(x0, y0) = 9;
    s.LastX = x0;
    s.LastY = y0;
    for (std::size_t i = 1; i < c.stroke.size(); ++i) {
        auto [x, y] = c.stroke[i];
        if (perfect)
            inkline::drawPixelPerfect(doc.pixels(), c.w, c.h, s, x, y, 9);
        else
            inkline::drawPenLine(doc.pixels(), c.w, c.h, s.LastX, s.LastY, x, y, 1, 9);
        s.LastX = x;
        s.LastY = y;
    }
    return doc.art();
}

}  // namespace

TEST(PenLine, PixelPerfectStrokes) {
    for (const PerfectCase& c : kPerfectCases) {
        // Both modes are checked for every case, so the normal result shows what pixel-perfect
        // takes away.
        EXPECT_EQ(perfectArt(c, false), c.normal) << c.name;
        EXPECT_EQ(perfectArt(c, true), c.perfect) << c.name;
    }
}

// penCells must give exactly the pixels a size-1 pen covers, each once, starting at the first end
// point, with each cell one of the eight neighbours of the one before; the -7 to 27 window covers
// every cell for end points between -5 and 25.
TEST(PenLine, PenCellsInOrderAreThePensCells) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> coord(-5, 25);
    for (int i = 0; i < 500; ++i) {
        const int x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
        const std::vector<inkline::Cell> cells = inkline::penCells(x0, y0, x1, y1);
        std::set<std::pair<int, int>> got, expect;
        for (const auto& c : cells) got.insert({c.x, c.y});
        for (int y = -7; y < 28; ++y)
            for (int x = -7; x < 28; ++x)
                if (inkline::penCovers(x0, y0, x1, y1, 1, x, y)) expect.insert({x, y});
        ASSERT_EQ(got, expect) << x0 << "," << y0 << " " << x1 << "," << y1;
        // Equal sizes of the set and the list mean that no cell is listed twice.
        ASSERT_EQ(got.size(), cells.size());
        ASSERT_EQ(cells.front().x, x0);
        ASSERT_EQ(cells.front().y, y0);
        for (std::size_t k = 1; k < cells.size(); ++k) {  // each cell touches the one before
            ASSERT_LE(std::abs(cells[k].x - cells[k - 1].x), 1);
            ASSERT_LE(std::abs(cells[k].y - cells[k - 1].y), 1);
        }
    }
}

TEST_F(PenTool, PixelPerfectStrokesThroughTheTool) {
    for (const PerfectCase& c : kPerfectCases)
        for (bool perfect : {false, true}) {
            ToolDoc doc(c.w, c.h);
            doc.setArt(c.before);
            doc.colour = 9;
            setSize(doc, 1);
            // Set in the shared block after setSize, and reset to 0 after each run, since the
            // block outlives the document.
            state(doc).PixelPerfect = perfect;
            doc.down(*s_host, m_pen, c.stroke[0].first, c.stroke[0].second);
            for (std::size_t i = 1; i < c.stroke.size(); ++i)
                doc.drag(*s_host, m_pen, c.stroke[i].first, c.stroke[i].second);
            doc.call(*s_host, m_pen, 2);
            EXPECT_EQ(doc.art(), perfect ? c.perfect : c.normal) << c.name;
            EXPECT_TRUE(doc.guardsIntact());
            state(doc).PixelPerfect = 0;
        }
    // Wider pens draw as always.
    ToolDoc doc(9, 6);
    doc.colour = 2;
    setSize(doc, 3);
    state(doc).PixelPerfect = 1;
    doc.down(*s_host, m_pen, 1, 1);
    doc.drag(*s_host, m_pen, 6, 1);
    // The expected image has the press as a single pixel at (1,1), since a press paints one pixel
    // whatever the size, plus the size-3 line from the drag; the match shows pixel-perfect leaves
    // wider pens alone.
    std::vector<std::uint8_t> pen(doc.size(), 0);
    pen[static_cast<std::size_t>(1 * 9 + 1)] = 2;
    inkline::drawPenLine(pen.data(), 9, 6, 1, 1, 6, 1, 3, 2);
    EXPECT_EQ(doc.snapshot(), pen);
    state(doc).PixelPerfect = 0;
    // Returns the shared block to size 1 with pixel-perfect off, as later tests expect.
    setSize(doc, 1);
}
