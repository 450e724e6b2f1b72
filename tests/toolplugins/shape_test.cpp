// SPDX-License-Identifier: GPL-3.0-or-later
// The shape tool: pixel rules of its lines, rectangles and ellipses against slow references, and the
// plug-in driven through the tool host as the program drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "plugins/inkline/penline.h"
#include "plugins/shapekit/shapes.h"
#include "tests/support/tooldoc.h"

using shapekit::Point;
using testing_support::ToolDoc;

namespace {

__extension__ typedef __int128 Wide;

using Cells = std::set<std::pair<std::int64_t, std::int64_t>>;  // (x, y)

// The documented line rule, cell by cell: along the longer axis from P (the end with the smaller
// coordinate on it), step i takes the cell whose offset n on the other axis is nearest e * i / D,
// a tie going to P's side in the first half (2i <= D) and to Q's in the second.
bool refLineCovers(Point a, Point b, std::int64_t x, std::int64_t y) {
    std::int64_t dx = std::int64_t{b.x} - a.x, dy = std::int64_t{b.y} - a.y;
    const bool steep = std::llabs(dy) > std::llabs(dx);
    std::int64_t am = steep ? a.y : a.x, an = steep ? a.x : a.y, bm = steep ? b.y : b.x,
                 bn = steep ? b.x : b.y;
    const std::int64_t cm = steep ? y : x, cn = steep ? x : y;
    if (bm < am) {
        std::swap(am, bm);
        std::swap(an, bn);
    }
    const std::int64_t d = bm - am, i = cm - am;
    if (i < 0 || i > d) return false;
    if (d == 0) return cn == an;
    const std::int64_t s = bn >= an ? 1 : -1, e = std::llabs(bn - an), n = s * (cn - an);
    const Wide t = Wide{2} * d * n - Wide{2} * e * i;  // 2D times (cell - exact line)
    if (t < d && t > -d) return true;
    return (t == -d && 2 * i <= d) || (t == d && 2 * i > d);
}

// The documented ellipse rule, cell by cell, in doubled offsets from the box's centre (u, v) with
// doubled semi-axes A = W - 1, B = H - 1: a cell is on the outline when, in its column, it is the
// cell nearest the curve's point (|v| - 1 < dv <= |v| + 1, where dv² A² = B² (A² - u²)), or in its row
// likewise with the axes swapped; both comparisons exact, squared.
bool nearest(std::int64_t cell, Wide s, std::int64_t scale) {
    const bool lower = cell <= 1 || Wide(cell - 1) * scale * (Wide(cell - 1) * scale) < s;
    const bool upper = s <= Wide(cell + 1) * scale * (Wide(cell + 1) * scale);
    return lower && upper;
}
bool refEllipseOutline(std::int64_t w, std::int64_t h, std::int64_t x, std::int64_t y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return false;
    const std::int64_t a = w - 1, b = h - 1, u = std::llabs(2 * x - a), v = std::llabs(2 * y - b);
    if (a == 0 && b == 0) return true;
    if (a > 0 && nearest(v, Wide(b) * b * (Wide(a) * a - Wide(u) * u), a)) return true;
    if (b > 0 && nearest(u, Wide(a) * a * (Wide(b) * b - Wide(v) * v), b)) return true;
    return false;
}

// The reference ellipse of the box with corners a, b, as cells; filled: each row between its
// outermost outline cells.
Cells refEllipse(Point p, Point q, bool filled) {
    const std::int64_t l = std::min(p.x, q.x), t = std::min(p.y, q.y);
    const std::int64_t w = std::int64_t{std::max(p.x, q.x)} - l + 1,
                       h = std::int64_t{std::max(p.y, q.y)} - t + 1;
    Cells out;
    for (std::int64_t y = 0; y < h; ++y) {
        std::int64_t lo = w, hi = -1;
        for (std::int64_t x = 0; x < w; ++x)
            if (refEllipseOutline(w, h, x, y)) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
                if (!filled) out.insert({l + x, t + y});
            }
        if (filled)
            for (std::int64_t x = lo; x <= hi; ++x) out.insert({l + x, t + y});
    }
    return out;
}

Cells cellsOf(const std::vector<Point>& points) {
    Cells out;
    for (Point p : points) out.insert({p.x, p.y});
    return out;
}

// The cells of `cells` inside a w x h image, as an image.
std::vector<std::uint8_t> imageOf(const Cells& cells, int w, int h) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h), 0);
    for (auto [x, y] : cells)
        if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<std::size_t>(y * w + x)] = 1;
    return px;
}

// One character per cell, '|' between rows: '#' drawn, '.' not.
std::string art(const std::vector<std::uint8_t>& px, int w, int h) {
    std::string s;
    for (int y = 0; y < h; ++y) {
        if (y) s += '|';
        for (int x = 0; x < w; ++x) s += px[static_cast<std::size_t>(y * w + x)] ? '#' : '.';
    }
    return s;
}

std::string drawn(std::int32_t kind, int w, int h, Point a, Point b, int width = 1) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h), 0);
    shapekit::drawShape(px.data(), w, h, kind, a, b, width, 1);
    return art(px, w, h);
}

}  // namespace

TEST(ShapePixels, SmallShapes) {
    struct Case {
        std::int32_t kind;
        int w, h;
        Point a, b;
        const char* expect;
    };
    using namespace shapekit;
    const Case cases[] = {
        // Lines: one cell per column (row); the middle tie goes to the left (upper) end's side,
        // others to the nearer end's side, whichever end the line starts from.
        {kLine, 5, 2, {0, 0}, {4, 1}, "###..|...##"},
        {kLine, 5, 2, {4, 1}, {0, 0}, "###..|...##"},
        {kLine, 6, 2, {0, 0}, {5, 1}, "###...|...###"},
        {kLine, 9, 3, {8, 2}, {0, 0}, "###......|...###...|......###"},  // ties at 2 (to P) and 6 (to Q)
        {kLine, 7, 3, {0, 0}, {6, 2}, "##.....|..###..|.....##"},
        {kLine, 7, 3, {6, 0}, {0, 2}, ".....##|..###..|##....."},
        {kLine, 3, 6, {0, 0}, {1, 5}, "#..|#..|#..|.#.|.#.|.#."},
        {kLine, 4, 4, {3, 0}, {0, 3}, "...#|..#.|.#..|#..."},
        {kLine, 3, 1, {2, 0}, {2, 0}, "..#"},
        // Rectangles: the box's border; filled, all of it.
        {kRect, 5, 4, {0, 0}, {4, 3}, "#####|#...#|#...#|#####"},
        {kRect, 5, 4, {3, 2}, {1, 1}, ".....|.###.|.###.|....."},
        {kFilledRect, 5, 4, {4, 3}, {1, 0}, ".####|.####|.####|.####"},
        // Circles of odd and even diameter, and ellipses.
        {kEllipse, 1, 1, {0, 0}, {0, 0}, "#"},
        {kEllipse, 2, 2, {0, 0}, {1, 1}, "##|##"},
        {kEllipse, 3, 3, {0, 0}, {2, 2}, ".#.|#.#|.#."},
        {kEllipse, 4, 4, {0, 0}, {3, 3}, ".##.|#..#|#..#|.##."},
        {kEllipse, 5, 5, {0, 0}, {4, 4}, ".###.|#...#|#...#|#...#|.###."},
        {kEllipse, 6, 6, {0, 0}, {5, 5}, "..##..|.#..#.|#....#|#....#|.#..#.|..##.."},
        {kEllipse, 7, 7, {6, 6}, {0, 0}, "..###..|.#...#.|#.....#|#.....#|#.....#|.#...#.|..###.."},
        {kEllipse,
         8,
         8,
         {0, 0},
         {7, 7},
         "..####..|.#....#.|#......#|#......#|#......#|#......#|.#....#.|..####.."},
        {kFilledEllipse, 7, 7, {0, 0}, {6, 6}, "..###..|.#####.|#######|#######|#######|.#####.|..###.."},
        {kEllipse, 9, 4, {0, 0}, {8, 3}, "..#####..|##.....##|##.....##|..#####.."},
        {kFilledEllipse, 9, 4, {8, 3}, {0, 0}, "..#####..|#########|#########|..#####.."},
        {kEllipse, 3, 9, {0, 0}, {2, 8}, ".#.|#.#|#.#|#.#|#.#|#.#|#.#|#.#|.#."},
        {kEllipse, 5, 1, {0, 0}, {4, 0}, "#####"},
        {kEllipse, 1, 4, {0, 0}, {0, 3}, "#|#|#|#"},
        // Clipped by the image.
        {kEllipse, 4, 3, {-2, -2}, {2, 2}, "..#.|..#.|##.."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drawn(c.kind, c.w, c.h, c.a, c.b), c.expect)
            << "kind " << c.kind << " (" << c.a.x << "," << c.a.y << ")-(" << c.b.x << "," << c.b.y << ")";
}

TEST(ShapePixels, LinesMatchTheReference) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> coord(-12, 44), far(-3000000, 3000000);
    const int w = 32, h = 30;
    for (int i = 0; i < 4000; ++i) {
        Point a{coord(rng), coord(rng)}, b{coord(rng), coord(rng)};
        if (i % 10 == 0) b = {far(rng), coord(rng)};  // long, nearly level lines reaching far out
        if (i % 10 == 1) b = {coord(rng), far(rng)};
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h), 0), expect = px;
        shapekit::drawShape(px.data(), w, h, shapekit::kLine, a, b, 1, 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                expect[static_cast<std::size_t>(y * w + x)] = refLineCovers(a, b, x, y);
        ASSERT_EQ(art(px, w, h), art(expect, w, h))
            << "(" << a.x << "," << a.y << ")-(" << b.x << "," << b.y << ")";
        if (i % 10 < 2) continue;
        // The whole line in order: one step along the longer axis each, the same cells both ways.
        const std::vector<Point> line = shapekit::plotLine(a, b);
        std::vector<Point> back = shapekit::plotLine(b, a);
        std::reverse(back.begin(), back.end());
        ASSERT_EQ(line, back);
        ASSERT_EQ(line.front(), a);
        ASSERT_EQ(line.back(), b);
        const std::int64_t dx = std::llabs(std::int64_t{b.x} - a.x), dy = std::llabs(std::int64_t{b.y} - a.y);
        ASSERT_EQ(static_cast<std::int64_t>(line.size()), std::max(dx, dy) + 1);
        for (std::size_t k = 1; k < line.size(); ++k) {
            ASSERT_LE(std::abs(line[k].x - line[k - 1].x), 1);
            ASSERT_LE(std::abs(line[k].y - line[k - 1].y), 1);
            ASSERT_TRUE(refLineCovers(a, b, line[k].x, line[k].y));
        }
    }
}

TEST(ShapePixels, EllipsesMatchTheReference) {
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> coord(-20, 50), kind(0, 1);
    const int w = 33, h = 31;
    for (int i = 0; i < 3000; ++i) {
        const Point a{coord(rng), coord(rng)}, b{coord(rng), coord(rng)};
        const bool filled = kind(rng);
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h), 0);
        shapekit::drawShape(px.data(), w, h, filled ? shapekit::kFilledEllipse : shapekit::kEllipse, a, b, 1,
                            1);
        const Cells expect = refEllipse(a, b, filled);
        ASSERT_EQ(art(px, w, h), art(imageOf(expect, w, h), w, h))
            << (filled ? "filled " : "") << "(" << a.x << "," << a.y << ")-(" << b.x << "," << b.y << ")";
        if (i % 8 == 0) {
            ASSERT_EQ(cellsOf(shapekit::plotEllipse(a, b, filled)), expect);
        }
    }
    // Boxes too large for 64-bit products take the wide path: the same rule.
    for (const auto& [a, b] : {std::pair<Point, Point>{{-40000, 5}, {40060, 25}},
                               {{3, -50000}, {28, 50030}},
                               {{-70000, -60000}, {70030, 60020}}}) {
        for (bool filled : {false, true}) {
            std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h), 0);
            shapekit::drawEllipse(px.data(), w, h, a, b, filled, 1);
            std::vector<std::uint8_t> expect(px.size(), 0);
            const std::int64_t l = std::min(a.x, b.x), t = std::min(a.y, b.y);
            const std::int64_t bw = std::int64_t{std::max(a.x, b.x)} - l + 1,
                               bh = std::int64_t{std::max(a.y, b.y)} - t + 1;
            for (int y = 0; y < h; ++y) {
                // Filled: between the row's outermost outline cells.
                std::int64_t lo = bw, hi = -1;
                if (filled)
                    for (std::int64_t x = 0; x < bw; ++x)
                        if (refEllipseOutline(bw, bh, x, y - t)) {
                            lo = std::min(lo, x);
                            hi = std::max(hi, x);
                        }
                for (int x = 0; x < w; ++x)
                    expect[static_cast<std::size_t>(y * w + x)] =
                        filled ? (x - l >= lo && x - l <= hi) : refEllipseOutline(bw, bh, x - l, y - t);
            }
            ASSERT_EQ(art(px, w, h), art(expect, w, h)) << (filled ? "filled " : "") << a.x << "," << a.y;
        }
    }
}

TEST(ShapePixels, EllipsesAreSymmetricAndReachEveryRowAndColumnOfTheirBox) {
    for (int w = 1; w <= 40; ++w)
        for (int h = 1; h <= 40; ++h) {
            const Cells outline = cellsOf(shapekit::plotEllipse({0, 0}, {w - 1, h - 1}, false));
            const Cells filled = cellsOf(shapekit::plotEllipse({w - 1, h - 1}, {0, 0}, true));
            for (const Cells* c : {&outline, &filled}) {
                std::set<std::int64_t> rows, columns;
                for (auto [x, y] : *c) {
                    ASSERT_TRUE(c->count({w - 1 - x, y})) << w << "x" << h << " at " << x << "," << y;
                    ASSERT_TRUE(c->count({x, h - 1 - y})) << w << "x" << h << " at " << x << "," << y;
                    rows.insert(y);
                    columns.insert(x);
                }
                ASSERT_EQ(rows.size(), static_cast<std::size_t>(h)) << w << "x" << h;
                ASSERT_EQ(columns.size(), static_cast<std::size_t>(w)) << w << "x" << h;
            }
            // Filled: exactly the outline and what it encloses, row by row.
            for (auto cell : outline) ASSERT_TRUE(filled.count(cell));
            for (auto [x, y] : filled)
                if (!outline.count({x, y})) {
                    bool left = false, right = false;
                    for (auto [ox, oy] : outline)
                        if (oy == y) (ox < x ? left : right) |= ox != x;
                    ASSERT_TRUE(left && right) << w << "x" << h << " at " << x << "," << y;
                }
        }
}

TEST(ShapePixels, FilledRectangleIsTheOutlineAndItsInterior) {
    for (const auto& [a, b] : {std::pair<Point, Point>{{1, 1}, {6, 4}}, {{6, 4}, {1, 1}}, {{3, 0}, {3, 5}}}) {
        const std::string outline = drawn(shapekit::kRect, 8, 6, a, b),
                          filled = drawn(shapekit::kFilledRect, 8, 6, a, b);
        for (std::size_t i = 0; i < outline.size(); ++i) {
            if (outline[i] == '#') {
                EXPECT_EQ(filled[i], '#');
            }
            const int x = static_cast<int>(i % 9), y = static_cast<int>(i / 9);  // 8 cells and '|' a row
            const bool inside = x >= std::min(a.x, b.x) && x <= std::max(a.x, b.x) &&
                                y >= std::min(a.y, b.y) && y <= std::max(a.y, b.y);
            if (filled[i] != '|') {
                EXPECT_EQ(filled[i] == '#', inside) << i;
            }
        }
    }
}

TEST(ShapePixels, ShiftConstrains) {
    using namespace shapekit;
    struct Case {
        std::int32_t kind;
        Point end;
        Point expect;
    };
    const Point s{10, 10};
    const Case cases[] = {
        {kLine, {20, 14}, {20, 10}},  // 21.8 degrees: level
        {kLine, {20, 15}, {20, 20}},  // 26.6 degrees: diagonal, the longer span
        {kLine, {5, 23}, {10, 23}},   // 21 degrees from upright: upright
        {kLine, {14, 20}, {10, 20}},  // 21.8 degrees from upright
        {kLine, {15, 20}, {20, 20}},  // 26.6 from upright: diagonal
        {kLine, {3, 6}, {3, 3}},      // up and left
        {kLine, {0, 14}, {0, 10}},    // 21.8 degrees, left
        {kLine, {10, 10}, {10, 10}},  // no move
        {kRect, {14, 4}, {16, 4}},    // a square toward the cursor, the longer span
        {kFilledRect, {7, 17}, {3, 17}},
        {kEllipse, {10, 3}, {17, 3}},  // no horizontal move: to the right
        {kFilledEllipse, {2, 12}, {2, 18}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(constrain(c.kind, s, c.end, true), c.expect) << c.kind << " " << c.end.x << "," << c.end.y;
        EXPECT_EQ(constrain(c.kind, s, c.end, false), c.end);
    }
    // 22.5 degrees lies between 41/99 and 42/100: decided exactly on either side.
    EXPECT_EQ(constrain(kLine, {0, 0}, {100, 41}, true), (Point{100, 0}));
    EXPECT_EQ(constrain(kLine, {0, 0}, {100, 42}, true), (Point{100, 100}));
}

TEST(ShapePixels, WideShapesUseThePensRule) {
    const int w = 24, h = 20;
    std::vector<std::uint8_t> pen(static_cast<std::size_t>(w * h), 0);
    inkline::drawPenLine(pen.data(), w, h, 2, 3, 19, 12, 5, 1);
    EXPECT_EQ(drawn(shapekit::kLine, w, h, {2, 3}, {19, 12}, 5), art(pen, w, h));
    // A wide rectangle is the pen along its four sides; a wide ellipse the pen around its outline.
    std::fill(pen.begin(), pen.end(), 0);
    for (auto [a, b] : {std::pair<Point, Point>{{3, 3}, {18, 3}},
                        {{18, 3}, {18, 15}},
                        {{18, 15}, {3, 15}},
                        {{3, 15}, {3, 3}}})
        inkline::drawPenLine(pen.data(), w, h, a.x, a.y, b.x, b.y, 4, 1);
    EXPECT_EQ(drawn(shapekit::kRect, w, h, {3, 3}, {18, 15}, 4), art(pen, w, h));
    std::fill(pen.begin(), pen.end(), 0);
    for (Point p : shapekit::plotEllipse({-2, 4}, {17, 25}, false))
        inkline::drawPenLine(pen.data(), w, h, p.x, p.y, p.x, p.y, 3, 1);
    EXPECT_EQ(drawn(shapekit::kEllipse, w, h, {-2, 4}, {17, 25}, 3), art(pen, w, h));
    shapekit::drawShape(pen.data(), w, h, shapekit::kFilledEllipse, {-2, 4}, {17, 25}, 1, 1);
    EXPECT_EQ(drawn(shapekit::kFilledEllipse, w, h, {-2, 4}, {17, 25}, 3), art(pen, w, h));
}

namespace {

class ShapeTool : public ::testing::Test {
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
        m_tool = testing_support::toolIndex(*s_host, "図形ツール");
        ASSERT_GE(m_tool, 0) << "shapekit.zbt not loaded from " << ZUBO_OUT;
    }
    static shapekit::ShapeState& state(ToolDoc& doc) {
        return *static_cast<shapekit::ShapeState*>(*doc.context.Private);
    }
    void choose(ToolDoc& doc, std::int32_t kind, std::int32_t width = 1) {
        doc.call(*s_host, m_tool, 2);  // Up outside a stroke: does nothing, but points Private at the slot
        state(doc).Kind = kind;
        state(doc).Width = width;
    }
    // A patterned image without the tool's colour, and the same pattern with one shape over it.
    static std::vector<std::uint8_t> pattern(int w, int h) {
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h));
        for (std::size_t i = 0; i < px.size(); ++i)
            px[i] = static_cast<std::uint8_t>(10 + (i * 7 + i / 5) % 40);
        return px;
    }
    static std::vector<std::uint8_t> withShape(std::vector<std::uint8_t> px, int w, int h, std::int32_t kind,
                                               Point a, Point b, int width, std::uint8_t colour) {
        shapekit::drawShape(px.data(), w, h, kind, a, b, width, colour);
        return px;
    }

    static ZPlgtl* s_host;
    int m_tool = -1;
};
ZPlgtl* ShapeTool::s_host = nullptr;

}  // namespace

TEST_F(ShapeTool, InfoGivesTheDefaults) {
    ToolDoc doc(4, 4);
    doc.call(*s_host, m_tool, 2);
    EXPECT_EQ(state(doc).Kind, shapekit::kLine);
    EXPECT_EQ(state(doc).Width, 1);
    EXPECT_EQ(state(doc).Active, 0);
}

TEST_F(ShapeTool, DragShowsTheShapeAndPutsBackWhatItCovered) {
    const int w = 24, h = 20;
    for (std::int32_t kind = 0; kind < shapekit::kKindCount; ++kind)
        for (int width : {1, 3}) {
            ToolDoc doc(w, h);
            choose(doc, kind, width);
            const std::vector<std::uint8_t> before = pattern(w, h);
            doc.load(before);
            doc.colour = 3;
            doc.down(*s_host, m_tool, 5, 6);
            EXPECT_EQ(doc.snapshot(), withShape(before, w, h, kind, {5, 6}, {5, 6}, width, 3));
            doc.drag(*s_host, m_tool, 18, 15);
            EXPECT_EQ(doc.snapshot(), withShape(before, w, h, kind, {5, 6}, {18, 15}, width, 3));
            const shapekit::Box big = shapekit::shapeBox(kind, {5, 6}, {18, 15}, width);
            doc.refreshes.clear();
            doc.drag(*s_host, m_tool, 2, 30);  // back across the press and out of the image
            EXPECT_EQ(doc.snapshot(), withShape(before, w, h, kind, {5, 6}, {2, 30}, width, 3))
                << "kind " << kind << " width " << width;
            // One refresh over both previews, inside the image.
            ASSERT_EQ(doc.refreshes.size(), 1u);
            const shapekit::Box small = shapekit::shapeBox(kind, {5, 6}, {2, 30}, width);
            EXPECT_EQ(
                doc.refreshes[0],
                (ToolRect{
                    static_cast<std::int32_t>(std::max<std::int64_t>(0, std::min(big.left, small.left))),
                    static_cast<std::int32_t>(std::max<std::int64_t>(0, std::min(big.top, small.top))),
                    static_cast<std::int32_t>(std::min<std::int64_t>(w, std::max(big.right, small.right))),
                    static_cast<std::int32_t>(
                        std::min<std::int64_t>(h, std::max(big.bottom, small.bottom)))}));
            doc.cursorX = 20;
            doc.cursorY = 3;
            doc.call(*s_host, m_tool, 2);
            EXPECT_EQ(doc.snapshot(), withShape(before, w, h, kind, {5, 6}, {20, 3}, width, 3));
            EXPECT_EQ(state(doc).Active, 0);
            EXPECT_TRUE(doc.guardsIntact());
            // A drag after the stroke draws nothing.
            const std::vector<std::uint8_t> done = doc.snapshot();
            doc.drag(*s_host, m_tool, 1, 1);
            EXPECT_EQ(doc.snapshot(), done);
        }
}

TEST_F(ShapeTool, AClickLeavesOneCell) {
    ToolDoc doc(6, 5);
    choose(doc, shapekit::kEllipse);
    doc.down(*s_host, m_tool, 2, 3);
    doc.call(*s_host, m_tool, 2);
    EXPECT_EQ(doc.art(), "......|......|......|..1...|......");
    EXPECT_EQ(doc.refreshes.back(), (ToolRect{2, 3, 3, 4}));
}

TEST_F(ShapeTool, AShapeTooLargeToKeepShowsAtTheRelease) {
    // One row more than the preview may keep.
    const int w = 8192, h = 8193;
    ToolDoc doc(w, h);
    choose(doc, shapekit::kRect);
    doc.colour = 9;
    doc.down(*s_host, m_tool, 0, 0);
    doc.drag(*s_host, m_tool, 100, 100);
    EXPECT_EQ(doc.at(100, 50), 9);
    doc.drag(*s_host, m_tool, w - 1, h - 1);  // no preview: the last one is taken back
    EXPECT_EQ(doc.at(100, 50), 0);
    EXPECT_EQ(doc.at(w - 1, h - 1), 0);
    doc.cursorX = w - 1;
    doc.cursorY = h - 1;
    doc.call(*s_host, m_tool, 2);
    EXPECT_EQ(doc.at(w - 1, h - 1), 9);
    EXPECT_EQ(doc.at(w / 2, 0), 9);
    EXPECT_EQ(doc.at(0, h / 2), 9);
    EXPECT_EQ(doc.at(w / 2, h / 2), 0);
    EXPECT_EQ(doc.at(100, 50), 0);
    EXPECT_EQ(doc.refreshes.back(), (ToolRect{0, 0, w, h}));
    EXPECT_TRUE(doc.guardsIntact());
}
