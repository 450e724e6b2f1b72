// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugins/shapekit/shapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "plugins/inkline/penline.h"

namespace shapekit {

namespace {

__extension__ typedef __int128 Wide;

// Corners of rectangles and ellipses further out than this are taken as lying on it: no image comes
// near, and the ellipse's exact products stay far inside 128 bits.
constexpr std::int64_t kCornerLimit = std::int64_t{1} << 20;

std::int64_t clampCorner(std::int64_t v) { return std::clamp(v, -kCornerLimit, kCornerLimit); }

// ---- Lines ----------------------------------------------------------------------------------------

// A line seen along its longer axis: from P (the end with the smaller coordinate on that axis) D
// steps to Q, rising e (0 <= e <= D) on the other axis in direction s. Step i's offset on the other
// axis is m(i), e * i / D rounded to nearest, ties toward P in the first half (2i <= D) and toward Q
// in the second.
struct Line {
    bool steep;            // the longer axis is y
    std::int64_t pm, pn;   // P on the longer and the other axis
    std::int64_t d, e, s;  // steps, rise, direction of the rise (+1 or -1)

    Line(Point a, Point b) {
        const std::int64_t dx = std::int64_t{b.x} - a.x, dy = std::int64_t{b.y} - a.y;
        steep = (dy < 0 ? -dy : dy) > (dx < 0 ? -dx : dx);
        std::int64_t am = steep ? a.y : a.x, an = steep ? a.x : a.y;
        std::int64_t bm = steep ? b.y : b.x, bn = steep ? b.x : b.y;
        if (bm < am) {
            std::swap(am, bm);
            std::swap(an, bn);
        }
        pm = am;
        pn = an;
        d = bm - am;
        e = bn >= an ? bn - an : an - bn;
        s = bn >= an ? 1 : -1;
    }

    bool firstHalf(std::int64_t i) const { return 2 * i <= d; }
    // The numerator whose quotient by 2D is m(i); never negative.
    Wide numerator(std::int64_t i) const { return Wide{2} * e * i + d - (firstHalf(i) ? 1 : 0); }
    std::int64_t m(std::int64_t i) const {
        return d == 0 ? 0 : static_cast<std::int64_t>(numerator(i) / (Wide{2} * d));
    }

    // The first step in [lo, hi] with m(i) >= k (m never falls), or hi + 1.
    std::int64_t firstAtLeast(std::int64_t lo, std::int64_t hi, std::int64_t k) const {
        while (lo <= hi) {
            const std::int64_t mid = lo + (hi - lo) / 2;
            if (m(mid) >= k)
                hi = mid - 1;
            else
                lo = mid + 1;
        }
        return lo;
    }

    // Calls put(i, m) for steps lo..hi in order, by the integer walk.
    template <class Put>
    void walk(std::int64_t lo, std::int64_t hi, Put&& put) const {
        if (lo > hi) return;
        if (d == 0) {
            put(lo, 0);
            return;
        }
        const std::int64_t twoD = 2 * d, twoE = 2 * e;
        auto run = [&](std::int64_t from, std::int64_t to) {
            if (from > to) return;
            const Wide n = numerator(from);
            std::int64_t mm = static_cast<std::int64_t>(n / twoD), r = static_cast<std::int64_t>(n % twoD);
            for (std::int64_t i = from;; ++i) {
                put(i, mm);
                if (i == to) break;
                r += twoE;
                if (r >= twoD) {
                    r -= twoD;
                    ++mm;
                }
            }
        };
        const std::int64_t half = d / 2;  // the last step of the first half
        run(lo, std::min(hi, half));
        run(std::max(lo, half + 1), hi);
    }
};

// ---- Ellipses -------------------------------------------------------------------------------------

// The ellipse of a box in doubled offsets from its centre: cell (x, y) is at u = 2x - (L + R),
// v = 2y - (T + B); the curve is u² / A² + v² / B² = 1 with A = W - 1 and B = H - 1 (the doubled
// semi-axes). Offsets of one axis all have one parity: that of A (of B). T is wide enough for the
// products of the exact tests: 64 bits when A and B stay below 2^15.
template <class T>
struct Ellipse {
    T a, b, aa, bb;
    std::int64_t pu, pv;  // smallest offset of each axis: 0 for an odd size, 1 for an even one

    Ellipse(std::int64_t A, std::int64_t B) : a(A), b(B), aa(a * a), bb(b * b), pu(A & 1), pv(B & 1) {}

    // Row sampling: in the row at |v| = V, the cell left and right of the centre nearest the curve,
    // ties toward the centre: the smallest u with A²(B² - V²) <= ((u + 1) B)².
    std::int64_t rowCell(std::int64_t V) const {
        if (b == 0) return pu;
        const T s = aa * (bb - T(V) * V);
        auto fits = [&](std::int64_t u) {
            const T k = T(u + 1) * b;
            return s <= k * k;
        };
        std::int64_t u =
            static_cast<std::int64_t>(std::sqrt(static_cast<double>(s)) / static_cast<double>(b));
        u = std::max<std::int64_t>(pu, u - 1);
        if ((u - pu) & 1) ++u;
        while (u - 2 >= pu && fits(u - 2)) u -= 2;
        while (!fits(u)) u += 2;
        return u;
    }

    // Column sampling: the largest |u| <= A whose column's curve point lies beyond |v| = V - 1, so
    // that its nearest cell (ties toward the centre) is at V or further out: B² u² < A² (B² - (V - 1)²).
    // pu - 2 when none; A when V <= 1. The column cells of row V are those from
    // columnReach(V + 2) + 2 to columnReach(V).
    std::int64_t columnReach(std::int64_t V) const {
        if (V <= 1) return static_cast<std::int64_t>(a);
        const T w = T(V - 1);
        const T rhs = aa * (bb - w * w);
        if (rhs <= 0) return pu - 2;
        auto fits = [&](std::int64_t u) {
            const T k = T(u) * b;
            return k * k < rhs;
        };
        std::int64_t u =
            static_cast<std::int64_t>(std::sqrt(static_cast<double>(rhs)) / static_cast<double>(b));
        u = std::min<std::int64_t>(u + 1, static_cast<std::int64_t>(a));
        if ((u - pu) & 1) --u;
        while (u >= pu && !fits(u)) u -= 2;
        while (u + 2 <= static_cast<std::int64_t>(a) && fits(u + 2)) u += 2;
        return u < pu ? pu - 2 : u;
    }

    // rowCell(V) from rowCell(V + 2) = u, by steps: it only grows toward the centre.
    std::int64_t rowCellAfter(std::int64_t V, std::int64_t u) const {
        if (b == 0) return pu;
        const T s = aa * (bb - T(V) * V);
        for (;; u += 2) {
            const T k = T(u + 1) * b;
            if (s <= k * k) return u;
        }
    }

    // columnReach(V) from columnReach(V + 2) = u, by steps.
    std::int64_t columnReachAfter(std::int64_t V, std::int64_t u) const {
        if (V <= 1) return static_cast<std::int64_t>(a);
        const T w = T(V - 1);
        const T rhs = aa * (bb - w * w);
        while (u + 2 <= static_cast<std::int64_t>(a)) {
            const T k = T(u + 2) * b;
            if (!(k * k < rhs)) break;
            u += 2;
        }
        return u;
    }
};

struct Sorted {
    std::int64_t l, t, r, b;
    Sorted(Point p, Point q) {
        l = clampCorner(std::min(p.x, q.x));
        r = clampCorner(std::max(p.x, q.x));
        t = clampCorner(std::min(p.y, q.y));
        b = clampCorner(std::max(p.y, q.y));
    }
};

// Calls span(y, x0, x1) for every run of the ellipse's cells in rows [rowLo, rowHi] (each row's runs
// left to right; the centre cell of an odd row may come twice).
template <class T, class Span>
void ellipseRows(const Sorted& box, bool filled, std::int64_t rowLo, std::int64_t rowHi, Span&& span) {
    rowLo = std::max(rowLo, box.t);
    rowHi = std::min(rowHi, box.b);
    if (rowLo > rowHi) return;
    const Ellipse<T> el(box.r - box.l, box.b - box.t);
    const std::int64_t cx = box.l + box.r, cy = box.t + box.b;  // doubled centre
    // The rows come in pairs at +-V; V runs over those with a row inside [rowLo, rowHi].
    const std::int64_t vLo = 2 * rowLo - cy, vHi = 2 * rowHi - cy;
    std::int64_t first = vLo > 0 ? vLo : vHi < 0 ? -vHi : el.pv;
    const std::int64_t last = std::max(vLo < 0 ? -vLo : vLo, vHi < 0 ? -vHi : vHi);
    // From the outermost pair inwards, each row's cells follow from the last row's by a few exact
    // steps: both the row cell and the column reach only grow toward the centre.
    std::int64_t cell = el.rowCell(last), hi = el.columnReach(last), outer = el.columnReach(last + 2);
    for (std::int64_t V = last;; V -= 2) {
        const std::int64_t lo = outer + 2;
        const std::int64_t ys[2] = {(cy - V) / 2, (cy + V) / 2};
        for (int k = 0; k < (V == 0 ? 1 : 2); ++k) {
            const std::int64_t y = ys[k];
            if (y < rowLo || y > rowHi) continue;
            if (filled) {
                const std::int64_t reach = el.a > 0 ? std::max(cell, hi) : cell;
                span(y, (cx - reach) / 2, (cx + reach) / 2);
                continue;
            }
            if (el.a > 0 && lo <= hi) {
                // The column cells on each side, with the row cell joined to them when it touches them.
                const bool joins = cell + 2 >= lo && cell <= hi + 2;
                const std::int64_t from = joins ? std::min(lo, cell) : lo,
                                   to = joins ? std::max(hi, cell) : hi;
                if (from == 0) {
                    span(y, (cx - to) / 2, (cx + to) / 2);
                } else {
                    span(y, (cx - to) / 2, (cx - from) / 2);
                    span(y, (cx + from) / 2, (cx + to) / 2);
                }
                if (joins) continue;
            }
            span(y, (cx - cell) / 2, (cx - cell) / 2);
            if (cell != 0) span(y, (cx + cell) / 2, (cx + cell) / 2);
        }
        if (V - 2 < first) break;
        outer = hi;
        hi = el.columnReachAfter(V - 2, hi);
        cell = el.rowCellAfter(V - 2, cell);
    }
}

template <class Span>
void forEllipse(const Sorted& box, bool filled, std::int64_t rowLo, std::int64_t rowHi, Span&& span) {
    constexpr std::int64_t kNarrow = std::int64_t{1} << 15;
    if (box.r - box.l < kNarrow && box.b - box.t < kNarrow)
        ellipseRows<std::int64_t>(box, filled, rowLo, rowHi, span);
    else
        ellipseRows<Wide>(box, filled, rowLo, rowHi, span);
}

// Spans into the image, clipped on x (rows are chosen inside it).
struct ImageSpans {
    std::uint8_t* bits;
    std::int64_t width;
    std::uint8_t index;
    [[gnu::always_inline]] void operator()(std::int64_t y, std::int64_t x0, std::int64_t x1) const {
        x0 = std::max<std::int64_t>(x0, 0);
        x1 = std::min<std::int64_t>(x1, width - 1);
        if (x0 > x1) return;
        std::uint8_t* p = bits + y * width + x0;
        const std::int64_t n = x1 - x0 + 1;
        if (n > 16) {
            std::memset(p, index, static_cast<std::size_t>(n));
            return;
        }
        for (std::int64_t i = 0; i < n; ++i) p[i] = index;  // most runs are a cell or two
    }
};

bool usableImage(const std::uint8_t* bits, std::int32_t w, std::int32_t h) { return bits && w > 0 && h > 0; }

void fillBox(std::uint8_t* bits, std::int32_t w, std::int32_t h, std::int64_t l, std::int64_t t,
             std::int64_t r, std::int64_t b, std::uint8_t index) {
    l = std::max<std::int64_t>(l, 0);
    t = std::max<std::int64_t>(t, 0);
    r = std::min<std::int64_t>(r, w - 1);
    b = std::min<std::int64_t>(b, h - 1);
    for (std::int64_t y = t; y <= b && l <= r; ++y)
        std::memset(bits + y * w + l, index, static_cast<std::size_t>(r - l + 1));
}

std::int32_t clampWidth(std::int32_t width) { return std::clamp(width, kMinWidth, kMaxWidth); }

}  // namespace

Point constrain(std::int32_t kind, Point start, Point end, bool shift) {
    if (!shift) return end;
    const std::int64_t dx = std::int64_t{end.x} - start.x, dy = std::int64_t{end.y} - start.y;
    const std::int64_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    const std::int64_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    const std::int64_t m = std::max(ax, ay);
    auto at = [&](std::int64_t x, std::int64_t y) {
        return Point{static_cast<std::int32_t>(std::clamp<std::int64_t>(x, INT32_MIN, INT32_MAX)),
                     static_cast<std::int32_t>(std::clamp<std::int64_t>(y, INT32_MIN, INT32_MAX))};
    };
    if (kind == kLine) {
        // Below 22.5 degrees from an axis: tan 22.5 = sqrt 2 - 1, so ay < (sqrt 2 - 1) ax exactly when
        // (ax + ay)² < 2 ax².
        const Wide sum = Wide{ax} + ay;
        if (sum * sum < Wide{2} * ax * ax) return at(end.x, start.y);
        if (sum * sum < Wide{2} * ay * ay) return at(start.x, end.y);
    }
    return at(start.x + sx * m, start.y + sy * m);
}

std::vector<Point> plotLine(Point a, Point b) {
    const Line line(a, b);
    std::vector<Point> out;
    out.reserve(static_cast<std::size_t>(line.d + 1));
    line.walk(0, line.d, [&](std::int64_t i, std::int64_t m) {
        const std::int64_t major = line.pm + i, minor = line.pn + line.s * m;
        out.push_back(line.steep ? Point{static_cast<std::int32_t>(minor), static_cast<std::int32_t>(major)}
                                 : Point{static_cast<std::int32_t>(major), static_cast<std::int32_t>(minor)});
    });
    if (out.front() != a) std::reverse(out.begin(), out.end());
    return out;
}

std::vector<Point> plotEllipse(Point a, Point b, bool filled) {
    std::vector<Point> out;
    const Sorted box(a, b);
    forEllipse(box, filled, box.t, box.b, [&](std::int64_t y, std::int64_t x0, std::int64_t x1) {
        for (std::int64_t x = x0; x <= x1; ++x)
            out.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
    });
    // Rows come in pairs from the centre outwards, a cell may come twice: top first, left to right, once.
    std::sort(out.begin(), out.end(), [](Point p, Point q) { return p.y != q.y ? p.y < q.y : p.x < q.x; });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void drawLine(std::uint8_t* bits, std::int32_t w, std::int32_t h, Point a, Point b, std::uint8_t index) {
    if (!usableImage(bits, w, h)) return;
    const Line line(a, b);
    const std::int64_t sizeM = line.steep ? h : w, sizeN = line.steep ? w : h;
    std::int64_t lo = std::max<std::int64_t>(0, -line.pm),
                 hi = std::min<std::int64_t>(line.d, sizeM - 1 - line.pm);
    if (lo > hi) return;
    // The other axis inside the image: m in [mlo, mhi].
    const std::int64_t mlo = line.s > 0 ? -line.pn : line.pn - (sizeN - 1);
    const std::int64_t mhi = line.s > 0 ? sizeN - 1 - line.pn : line.pn;
    lo = line.firstAtLeast(lo, hi, mlo);
    hi = line.firstAtLeast(lo, hi, mhi + 1) - 1;
    if (lo > hi) return;
    const std::int64_t stepM = line.steep ? w : 1, stepN = line.steep ? line.s : line.s * w;
    // P itself may lie outside the image: offsets from it stay integers until they land inside.
    const std::int64_t origin = line.steep ? line.pm * w + line.pn : line.pn * w + line.pm;
    line.walk(lo, hi, [&](std::int64_t i, std::int64_t m) { bits[origin + i * stepM + m * stepN] = index; });
}

void drawEllipse(std::uint8_t* bits, std::int32_t w, std::int32_t h, Point a, Point b, bool filled,
                 std::uint8_t index) {
    if (!usableImage(bits, w, h)) return;
    forEllipse(Sorted(a, b), filled, 0, h - 1, ImageSpans{bits, w, index});
}

Box shapeBox(std::int32_t kind, Point a, Point b, std::int32_t width) {
    width = clampWidth(width);
    const std::int64_t margin = width > 1 ? width : 0;
    Box box;
    if (kind == kLine) {
        box = {std::min(a.x, b.x), std::min(a.y, b.y), std::int64_t{std::max(a.x, b.x)} + 1,
               std::int64_t{std::max(a.y, b.y)} + 1};
    } else {
        const Sorted s(a, b);
        box = {s.l, s.t, s.r + 1, s.b + 1};
    }
    box.left -= margin;
    box.top -= margin;
    box.right += margin;
    box.bottom += margin;
    return box;
}

void drawShape(std::uint8_t* bits, std::int32_t w, std::int32_t h, std::int32_t kind, Point a, Point b,
               std::int32_t width, std::uint8_t index) {
    if (!usableImage(bits, w, h)) return;
    width = clampWidth(width);
    const bool thin = width == 1;
    switch (kind) {
        case kLine:
            if (thin)
                drawLine(bits, w, h, a, b, index);
            else
                inkline::drawPenLine(bits, w, h, a.x, a.y, b.x, b.y, width, index);
            break;
        case kRect:
        case kFilledRect: {
            const Sorted s(a, b);
            if (kind == kFilledRect) fillBox(bits, w, h, s.l, s.t, s.r, s.b, index);
            if (thin) {
                if (kind == kRect) {
                    fillBox(bits, w, h, s.l, s.t, s.r, s.t, index);
                    fillBox(bits, w, h, s.l, s.b, s.r, s.b, index);
                    fillBox(bits, w, h, s.l, s.t, s.l, s.b, index);
                    fillBox(bits, w, h, s.r, s.t, s.r, s.b, index);
                }
                break;
            }
            const auto l = static_cast<std::int32_t>(s.l), t = static_cast<std::int32_t>(s.t);
            const auto r = static_cast<std::int32_t>(s.r), bo = static_cast<std::int32_t>(s.b);
            inkline::drawPenLine(bits, w, h, l, t, r, t, width, index);
            inkline::drawPenLine(bits, w, h, r, t, r, bo, width, index);
            inkline::drawPenLine(bits, w, h, r, bo, l, bo, width, index);
            inkline::drawPenLine(bits, w, h, l, bo, l, t, width, index);
            break;
        }
        case kEllipse:
        case kFilledEllipse: {
            const Sorted s(a, b);
            if (kind == kFilledEllipse || thin) drawEllipse(bits, w, h, a, b, kind == kFilledEllipse, index);
            if (thin) break;
            // A disc of the pen around every outline cell within its reach of the image.
            const std::int64_t reach = width;
            forEllipse(
                s, false, -reach, h - 1 + reach, [&](std::int64_t y, std::int64_t x0, std::int64_t x1) {
                    for (std::int64_t x = std::max(x0, -reach); x <= std::min(x1, w - 1 + reach); ++x)
                        inkline::drawPenLine(bits, w, h, static_cast<std::int32_t>(x),
                                             static_cast<std::int32_t>(y), static_cast<std::int32_t>(x),
                                             static_cast<std::int32_t>(y), width, index);
                });
            break;
        }
        default:
            break;
    }
}

}  // namespace shapekit

namespace shapekit {

void setDefaults(ShapeState& s) {
    s.Kind = kLine;
    s.Width = kMinWidth;
    s.Active = 0;
    s.KeptLeft = s.KeptTop = s.KeptRight = s.KeptBottom = 0;
}

}  // namespace shapekit
