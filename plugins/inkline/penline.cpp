// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugins/inkline/penline.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace inkline {

namespace {

__extension__ typedef __int128 Wide;

// End points far outside any image are clipped first, so that exact integer tests cannot overflow.
constexpr std::int64_t kCoordLimit = std::int64_t{1} << 24;

// The pen in doubled coordinates: pixel (x, y) has its centre at (2x + 1, 2y + 1), and `r` is the
// doubled radius, which is `size`.
struct Shape {
    std::int64_t ax, ay, bx, by, r;

    Shape(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, std::int64_t size) {
        const std::int64_t off = (size % 2) ? 1 : 0;
        ax = 2 * x0 + off;
        ay = 2 * y0 + off;
        bx = 2 * x1 + off;
        by = 2 * y1 + off;
        r = size;
    }

    // Exact: the pixel's centre lies within the radius of the segment.
    bool covers(std::int64_t x, std::int64_t y) const {
        const std::int64_t qx = 2 * x + 1, qy = 2 * y + 1;
        const std::int64_t dx = bx - ax, dy = by - ay, vx = qx - ax, vy = qy - ay;
        const std::int64_t dot = vx * dx + vy * dy, len2 = dx * dx + dy * dy;
        const std::int64_t r2 = r * r;
        if (dot <= 0) return vx * vx + vy * vy <= r2;
        if (dot >= len2) {
            const std::int64_t wx = qx - bx, wy = qy - by;
            return wx * wx + wy * wy <= r2;
        }
        const Wide cross = static_cast<Wide>(vx) * dy - static_cast<Wide>(vy) * dx;
        return cross * cross <= static_cast<Wide>(r2) * len2;
    }
};

// Liang-Barsky: clips the segment to the box; false when it misses it.
bool clipSegment(double& x0, double& y0, double& x1, double& y1, double left, double top, double right,
                 double bottom) {
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    const double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy, nx1 = x0 + t1 * dx, ny1 = y0 + t1 * dy;
    x0 = nx0;
    y0 = ny0;
    x1 = nx1;
    y1 = ny1;
    return true;
}

bool far(std::int64_t v) { return v < -kCoordLimit || v > kCoordLimit; }

// The shape's left and right borders row by row, in doubled coordinates, with A the upper end
// (ay <= by, and ax <= bx when the band is level). Walking down the left side, the border is A's
// circle down to the point where the band's left edge touches it, then that edge, then B's circle;
// the right side likewise with the other edge. Choosing the piece by row replaces a union of three
// spans per row.
struct Borders {
    double ax, ay, bx, by, dx, rl, invDy;
    double leftA, leftB, rightA, rightB;  // rows where the pieces change
    std::int64_t iay, iby, r;
    const double* circle;  // circle[e]: half the circle's width e rows (doubled) from its centre

    Borders(const Shape& s, const double* circleRows)
        : ax(double(s.ax)),
          ay(double(s.ay)),
          bx(double(s.bx)),
          by(double(s.by)),
          dx(double(s.bx - s.ax)),
          iay(s.ay),
          iby(s.by),
          r(s.r),
          circle(circleRows) {
        const double dy = by - ay, len = std::sqrt(dx * dx + dy * dy);
        rl = double(s.r) * len;
        invDy = dy > 0 ? 1 / dy : 0;
        if (len == 0) {  // a dot: A's circle on both sides
            leftA = leftB = rightA = rightB = std::numeric_limits<double>::infinity();
            return;
        }
        // The tangent points lie at A and B moved by the radius along the normals (-dy, dx) / len
        // (left) and (dy, -dx) / len (right); a level band (dy 0) never uses its edges.
        const double shift = double(s.r) * dx / len;
        leftA = ay + shift;
        leftB = by + shift;
        rightA = ay - shift;
        rightB = by - shift;
    }

    double halfWidth(std::int64_t e) const { return circle[std::min(e < 0 ? -e : e, r)]; }

    // The doubled border positions of the row whose centre is at qy. NearA / nearB say whether the
    // row may be within reach of that end's circle.
    template <bool nearA, bool nearB>
    void at(std::int64_t qy, double& lo, double& hi) const {
        const double q = static_cast<double>(qy);
        const double ha = nearA ? halfWidth(qy - iay) : 0, hb = nearB ? halfWidth(qy - iby) : 0;
        const double cross = (q - ay) * dx;
        const double edgeL = ax + (cross - rl) * invDy, edgeR = ax + (cross + rl) * invDy;
        lo = nearA && q < leftA ? ax - ha : !nearB || q <= leftB ? edgeL : bx - hb;
        hi = nearA && q < rightA ? ax + ha : !nearB || q <= rightB ? edgeR : bx + hb;
    }
};

// sqrt(r² - e²) for e = 0 ... r, for the last radius asked for: a stroke keeps its size, and a
// table spares a square root per row. Tools are called on the program's one UI thread.
const double* circleRows(std::int64_t r) {
    static std::int64_t s_radius = 0;
    static double s_rows[kMaxSize + 1];
    if (s_radius != r) {
        for (std::int64_t e = 0; e <= r; ++e) s_rows[e] = std::sqrt(double(r * r - e * e));
        s_radius = r;
    }
    return s_rows;
}

// Within an image's reach the doubled coordinates stay below this, so the rounding of Borders
// stays far below kSureMargin and a border that far from a pixel centre needs no exact test.
constexpr std::int64_t kFastCoord = std::int64_t{1} << 20;
constexpr double kSureMargin = 1e-6;

// Borders are moved right by kShift, which keeps them positive within a fast band, so that
// truncation is the floor; the shift costs far less precision than kSureMargin allows for.
constexpr std::int64_t kShiftInt = std::int64_t{1} << 22;
constexpr double kShift = static_cast<double>(kShiftInt);
static_assert(kShiftInt > kFastCoord, "borders within reach of a fast band must stay positive once shifted");

// Floor and ceiling of a finite value well inside the 64-bit range, without a call into the maths library.
std::int64_t floorToInt(double t) {
    const auto i = static_cast<std::int64_t>(t);
    return i - (t < static_cast<double>(i));
}
std::int64_t ceilToInt(double t) {
    const auto i = static_cast<std::int64_t>(t);
    return i + (t > static_cast<double>(i));
}

// Pixel borders in 32.32 fixed point, and how close to a pixel centre a stepped one may come
// before it is settled exactly (2^-12 of a pixel).
constexpr std::uint32_t kFixedMargin = 1u << 20;
constexpr std::uint32_t kFixedSpan =
    0xFFFFFFFFu - 2 * kFixedMargin;  // fractions from kFixedMargin on, unsigned
constexpr std::int64_t kFixedRun = 4096;
std::int64_t toFixed(double pixels) {
    const double scaled = pixels * 4294967296.0;
    return static_cast<std::int64_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
}

// Settles the covered pixels [xl, xr] of row y exactly, starting from an estimate that is at most a
// pixel or so off; false when the row has none.
[[gnu::noinline]] bool settle(const Shape& pen, std::int64_t y, std::int64_t& xl, std::int64_t& xr) {
    while (xl <= xr && !pen.covers(xl, y)) ++xl;
    if (xl > xr) return false;
    while (pen.covers(xl - 1, y)) --xl;
    while (!pen.covers(xr, y)) --xr;
    while (pen.covers(xr + 1, y)) ++xr;
    return true;
}

// Spans of up to a few dozen pixels are the common case; a few overlapping stores beat a call to
// memset, whose cost is that of the whole span at these lengths.
inline void fillSpan(std::uint8_t* p, std::size_t n, std::uint8_t v) {
    if (n > 64) {
        std::memset(p, v, n);
        return;
    }
    const std::uint64_t w = 0x0101010101010101ull * v;
    if (n >= 16) {
        std::uint8_t block[16];
        std::memcpy(block, &w, 8);
        std::memcpy(block + 8, &w, 8);
        for (std::size_t i = 0; i + 16 < n; i += 16) std::memcpy(p + i, block, 16);
        std::memcpy(p + n - 16, block, 16);
    } else if (n >= 8) {
        std::memcpy(p, &w, 8);
        std::memcpy(p + n - 8, &w, 8);
    } else if (n >= 4) {
        const auto u = static_cast<std::uint32_t>(w);
        std::memcpy(p, &u, 4);
        std::memcpy(p + n - 4, &u, 4);
    } else if (n >= 2) {
        const auto u = static_cast<std::uint16_t>(w);
        std::memcpy(p, &u, 2);
        std::memcpy(p + n - 2, &u, 2);
    } else {
        *p = v;
    }
}

// Turns a row's doubled borders into its covered pixels [xl, xr] (pixel x is covered when its
// centre 2x + 1 lies between them) and hands them to `sink(y, xl, xr)`, unclipped.
template <class Sink>
class RowSpans {
public:
    RowSpans(const Shape& pen, Sink& sink) : m_pen(pen), m_sink(sink) {}

    // Within a fast band: truncation of the shifted border is its floor, and a border close to a
    // centre is settled exactly.
    [[gnu::always_inline]] void fast(std::int64_t y, double lo, double hi) const {
        const double u = (lo - 1) * 0.5 + kShift, v = (hi - 1) * 0.5 + kShift;
        const auto iu = static_cast<std::int64_t>(u), iv = static_cast<std::int64_t>(v);
        const double fu = u - static_cast<double>(iu), fv = v - static_cast<double>(iv);
        std::int64_t xl = iu + 1 - kShiftInt, xr = iv - kShiftInt;
        if (__builtin_expect(fu < kSureMargin || fu > 1 - kSureMargin || fv < kSureMargin ||
                                 fv > 1 - kSureMargin || xl > xr,
                             0) &&
            !settle(m_pen, y, xl, xr))
            return;
        m_sink(y, xl, xr);
    }

    // Anywhere else every border is settled exactly.
    void exact(std::int64_t y, double lo, double hi) const {
        std::int64_t xl = ceilToInt((lo - 1) * 0.5), xr = floorToInt((hi - 1) * 0.5);
        if (settle(m_pen, y, xl, xr)) m_sink(y, xl, xr);
    }

private:
    const Shape& m_pen;
    Sink& m_sink;
};

std::int64_t floorHalf(std::int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }
std::int64_t ceilHalf(std::int64_t v) { return -floorHalf(-v); }

// Rows whose centre 2y + 1 lies within the radius of the segment's rows (A the upper end).
std::int64_t firstRow(const Shape& pen) { return ceilHalf(pen.ay - pen.r - 1); }
std::int64_t lastRow(const Shape& pen) { return floorHalf(pen.by + pen.r - 1); }

// Every covered row span of rows top ... bottom, in order, to `sink(y, xl, xr)`.
template <class Sink>
void forEachSpan(const Shape& pen, std::int64_t top, std::int64_t bottom, Sink& sink) {
    if (top > bottom) return;
    const Borders borders(pen, circleRows(pen.r));
    const RowSpans<Sink> row(pen, sink);
    double lo, hi;
    if (std::max({std::abs(pen.ax), std::abs(pen.ay), std::abs(pen.bx), std::abs(pen.by)}) >= kFastCoord) {
        for (std::int64_t y = top; y <= bottom; ++y) {
            borders.at<true, true>(2 * y + 1, lo, hi);
            row.exact(y, lo, hi);
        }
        return;
    }
    // Rows more than the radius away from both end points meet only the band's two long edges.
    const std::int64_t midTop = std::clamp(floorHalf(pen.ay + pen.r - 1) + 1, top, bottom + 1);
    const std::int64_t midBottom = std::clamp(ceilHalf(pen.by - pen.r - 1) - 1, midTop - 1, bottom);
    auto ends = [&](auto nearA, auto nearB, std::int64_t from, std::int64_t to) {
        for (std::int64_t y = from; y <= to; ++y) {
            borders.at<nearA(), nearB()>(2 * y + 1, lo, hi);
            row.fast(y, lo, hi);
        }
    };
    using Yes = std::true_type;
    using No = std::false_type;
    if (midTop > midBottom) {
        ends(Yes(), Yes(), top, bottom);
        return;
    }
    // With a middle, rows above it are out of B's reach and rows below it out of A's.
    ends(Yes(), No(), top, midTop - 1);
    // There the pixel borders (lo - 1) / 2 and (hi - 1) / 2 move by dx / dy a row: they are stepped in
    // 32.32 fixed point, from values worked out afresh every kFixedRun rows. Within a run the steps'
    // rounding adds up to less than 2^-18 of a pixel, well inside kFixedMargin; a border closer than
    // that to a pixel centre is settled exactly.
    const double centre = (borders.ax - 1) / 2, halfInvDy = borders.invDy / 2;
    const std::int64_t step = toFixed(borders.dx * borders.invDy);
    for (std::int64_t from = midTop; from <= midBottom; from += kFixedRun) {
        const double cross = (static_cast<double>(2 * from + 1) - borders.ay) * borders.dx;
        std::int64_t left = toFixed(centre + (cross - borders.rl) * halfInvDy);
        std::int64_t right = toFixed(centre + (cross + borders.rl) * halfInvDy);
        const std::int64_t to = std::min(midBottom, from + kFixedRun - 1);
        for (std::int64_t y = from; y <= to; ++y, left += step, right += step) {
            std::int64_t xl = (left >> 32) + 1, xr = right >> 32;
            const auto fl = static_cast<std::uint32_t>(left), fr = static_cast<std::uint32_t>(right);
            if (__builtin_expect(static_cast<std::uint32_t>(fl - kFixedMargin) > kFixedSpan ||
                                     static_cast<std::uint32_t>(fr - kFixedMargin) > kFixedSpan || xl > xr,
                                 0)) {
                std::int64_t a = xl, b = xr;
                if (!settle(pen, y, a, b)) continue;
                xl = a;
                xr = b;
            }
            sink(y, xl, xr);
        }
    }
    ends(No(), Yes(), midBottom + 1, bottom);
}

// Writes spans into the image, clipped to its columns (rows are clipped by the caller).
struct ImageSink {
    std::uint8_t* bits;
    std::int64_t width;
    std::uint8_t index;

    [[gnu::always_inline]] void operator()(std::int64_t y, std::int64_t xl, std::int64_t xr) const {
        xl = std::max<std::int64_t>(xl, 0);
        xr = std::min<std::int64_t>(xr, width - 1);
        if (xl <= xr) fillSpan(bits + y * width + xl, static_cast<std::size_t>(xr - xl + 1), index);
    }
};

// The spans of short steps, relative to the step's first point and kept for the pen's current size
// and the image's width: a stroke is mostly steps of a few pixels, each drawn many times over, and
// the same step of the same pen always covers the same pixels around its start.
class Stamps {
public:
    static constexpr std::int64_t kReach = 16;  // steps up to this many pixels across and down

    struct Span {
        std::int32_t y, xl, xr;
    };
    // A span of a step wholly inside the image: its distance in bytes from the first point's pixel.
    struct Run {
        std::int64_t offset;
        std::int64_t length;
    };
    // One step: where its spans and runs start in the pools, how many there are, and the box around them.
    struct Stamp {
        std::uint32_t first = 0, count = 0;
        std::int32_t top = 0, bottom = 0, left = 0, right = 0;
        std::int64_t reach =
            0;                // bytes from the first point's pixel to the end of the last run's 16-byte word
        bool narrow = false;  // every run at most 16 pixels long
        bool made = false;
    };

    // The step (dx, dy) (both within kReach) of a pen of doubled radius r in an image `width`
    // pixels wide; null when out of reach or out of memory.
    [[gnu::always_inline]] const Stamp* find(std::int64_t r, std::int64_t width, std::int64_t dx,
                                             std::int64_t dy) noexcept {
        if (dy < -kReach || dy > kReach || dx < -kReach || dx > kReach) return nullptr;
        const Stamp* stamp = &m_stamps[static_cast<std::size_t>((dy + kReach) * kSide + dx + kReach)];
        if (__builtin_expect(r == m_radius && width == m_width && stamp->made, 1)) return stamp;
        return make(r, width, dx, dy);
    }

    const Span* spans(const Stamp& s) const { return m_spans.data() + s.first; }
    const Run* runs(const Stamp& s) const { return m_runs.data() + s.first; }

private:
    [[gnu::noinline]] const Stamp* make(std::int64_t r, std::int64_t width, std::int64_t dx,
                                        std::int64_t dy) noexcept {
        try {
            if (r != m_radius || width != m_width || m_spans.size() > kPoolLimit) {
                m_stamps.fill(Stamp());
                m_spans.clear();
                m_runs.clear();
                m_radius = r;
                m_width = width;
            }
            Stamp& stamp = m_stamps[static_cast<std::size_t>((dy + kReach) * kSide + dx + kReach)];
            stamp = Stamp();
            stamp.first = static_cast<std::uint32_t>(m_spans.size());
            // The band's rows are walked from its upper end.
            const bool down = dy > 0 || (dy == 0 && dx >= 0);
            const Shape pen = down ? Shape(0, 0, dx, dy, r) : Shape(dx, dy, 0, 0, r);
            auto store = [this](std::int64_t y, std::int64_t xl, std::int64_t xr) {
                m_spans.push_back({static_cast<std::int32_t>(y), static_cast<std::int32_t>(xl),
                                   static_cast<std::int32_t>(xr)});
            };
            forEachSpan(pen, firstRow(pen), lastRow(pen), store);
            stamp.count = static_cast<std::uint32_t>(m_spans.size() - stamp.first);
            stamp.top = stamp.left = std::numeric_limits<std::int32_t>::max();
            stamp.bottom = stamp.right = std::numeric_limits<std::int32_t>::min();
            for (std::size_t i = stamp.first; i < m_spans.size(); ++i) {
                const Span& sp = m_spans[i];
                stamp.top = std::min(stamp.top, sp.y);
                stamp.bottom = std::max(stamp.bottom, sp.y);
                stamp.left = std::min(stamp.left, sp.xl);
                stamp.right = std::max(stamp.right, sp.xr);
                m_runs.push_back({std::int64_t{sp.y} * width + sp.xl, std::int64_t{sp.xr} - sp.xl + 1});
            }
            stamp.narrow = true;
            stamp.reach = std::numeric_limits<std::int64_t>::min();
            for (std::size_t i = stamp.first; i < m_runs.size(); ++i) {
                stamp.narrow = stamp.narrow && m_runs[i].length <= 16;
                stamp.reach = std::max(stamp.reach, m_runs[i].offset + 16);
            }
            stamp.made = true;
            return &stamp;
        } catch (...) {
            m_radius = 0;
            return nullptr;
        }
    }

    static constexpr std::int64_t kSide = 2 * kReach + 1;
    static constexpr std::size_t kPoolLimit = std::size_t{1} << 20;  // spans; far above all steps of one pen
    std::int64_t m_radius = 0, m_width = 0;
    std::array<Stamp, kSide * kSide> m_stamps{};
    std::vector<Span> m_spans;
    std::vector<Run> m_runs;
};

// Byte masks selecting the first n of 16 bytes (n = 0 ... 16), as two words in memory order.
struct BlendMask {
    std::uint64_t low, high;
};
constexpr bool kBlend = std::endian::native == std::endian::little;
constexpr std::uint64_t firstBytes(int n) {
    return n <= 0 ? 0 : n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
}
constexpr auto kBlendMasks = [] {
    std::array<BlendMask, 17> masks{};
    for (int n = 0; n <= 16; ++n) masks[static_cast<std::size_t>(n)] = {firstBytes(n), firstBytes(n - 8)};
    return masks;
}();

// Tools are called on the program's one UI thread.
Stamps s_stamps;

// Draws a short step from its stamp; false when it has none.
[[gnu::always_inline]] inline bool drawStamp(std::uint8_t* bits, std::int64_t width, std::int64_t height,
                                             std::int64_t x0, std::int64_t y0, std::int64_t x1,
                                             std::int64_t y1, std::int64_t r, std::uint8_t index) {
    const Stamps::Stamp* stamp = s_stamps.find(r, width, x1 - x0, y1 - y0);
    if (!stamp) return false;
    if (x0 + stamp->left >= 0 && x0 + stamp->right < width && y0 + stamp->top >= 0 &&
        y0 + stamp->bottom < height) {
        std::uint8_t* const origin = bits + y0 * width + x0;
        const Stamps::Run* run = s_stamps.runs(*stamp);
        const Stamps::Run* const end = run + stamp->count;
        if (kBlend && stamp->narrow && y0 * width + x0 + stamp->reach <= width * height) {
            // Runs of a thin pen, each as a 16-byte read, blend and write with no branch on its
            // length; the bytes past a run are written back as they were.
            const std::uint64_t ink = 0x0101010101010101ull * index;
            for (; run != end; ++run) {
                std::uint8_t* p = origin + run->offset;
                const BlendMask& m = kBlendMasks[run->length];
                std::uint64_t a, b;
                std::memcpy(&a, p, 8);
                std::memcpy(&b, p + 8, 8);
                a = (a & ~m.low) | (ink & m.low);
                b = (b & ~m.high) | (ink & m.high);
                std::memcpy(p, &a, 8);
                std::memcpy(p + 8, &b, 8);
            }
            return true;
        }
        for (; run != end; ++run)
            fillSpan(origin + run->offset, static_cast<std::size_t>(run->length), index);
        return true;
    }
    const ImageSink sink{bits, width, index};
    const Stamps::Span* span = s_stamps.spans(*stamp);
    for (const Stamps::Span* end = span + stamp->count; span != end; ++span) {
        const std::int64_t y = y0 + span->y;
        if (y >= 0 && y < height) sink(y, x0 + span->xl, x0 + span->xr);
    }
    return true;
}

// Any segment, worked out row by row.
[[gnu::noinline]] void drawRows(std::uint8_t* bits, std::int32_t width, std::int32_t height, const Shape& pen,
                                std::uint8_t index) {
    const std::int64_t top = std::max<std::int64_t>(0, firstRow(pen));
    const std::int64_t bottom = std::min<std::int64_t>(height - 1, lastRow(pen));
    ImageSink sink{bits, width, index};
    forEachSpan(pen, top, bottom, sink);
}

}  // namespace

void setDefaults(PenState& s) {
    s.Size = kMinSize;
    s.SliderMin = kMinSize;
    s.SliderMax = kMaxSize;
    s.SliderPage = kPageStep;
    s.SliderPos = kMinSize;
    s.PixelPerfect = 0;
    s.TrailCount = 0;
}

bool penCovers(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t size,
               std::int32_t x, std::int32_t y) {
    return Shape(x0, y0, x1, y1, std::clamp(size, kMinSize, kMaxSize)).covers(x, y);
}

void drawPenLine(std::uint8_t* bits, std::int32_t width, std::int32_t height, std::int32_t x0,
                 std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t size, std::uint8_t index) {
    if (!bits || width <= 0 || height <= 0 || width > kCoordLimit / 4 || height > kCoordLimit / 4) return;
    size = std::clamp(size, kMinSize, kMaxSize);
    std::int64_t ax = x0, ay = y0, bx = x1, by = y1;
    if (far(ax) || far(ay) || far(bx) || far(by)) {
        // Only the part of the segment within reach of the image matters; a pen end placed on the
        // margin of the box is too far away to touch the image.
        const double m = size + 2.0;
        double fx0 = ax, fy0 = ay, fx1 = bx, fy1 = by;
        if (!clipSegment(fx0, fy0, fx1, fy1, -m, -m, width + m, height + m)) return;
        ax = std::llround(fx0);
        ay = std::llround(fy0);
        bx = std::llround(fx1);
        by = std::llround(fy1);
    }
    if (drawStamp(bits, width, height, ax, ay, bx, by, size, index)) return;
    // The band is symmetric in its ends; A is made the upper one (the left one of a level band).
    if (ay > by || (ay == by && ax > bx)) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    drawRows(bits, width, height, Shape(ax, ay, bx, by, size), index);
}

bool isLCorner(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by, std::int32_t cx,
               std::int32_t cy) {
    auto side = [](std::int64_t px, std::int64_t py, std::int64_t qx, std::int64_t qy) {
        return std::llabs(px - qx) + std::llabs(py - qy) == 1;
    };
    return side(ax, ay, bx, by) && side(bx, by, cx, cy) && std::llabs(std::int64_t{ax} - cx) == 1 &&
           std::llabs(std::int64_t{ay} - cy) == 1;
}

std::vector<Cell> penCells(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    std::vector<Cell> out;
    const std::int64_t dx = std::int64_t{x1} - x0, dy = std::int64_t{y1} - y0;
    const bool steep = std::llabs(dy) > std::llabs(dx);
    const std::int64_t d = steep ? dy : dx, n = steep ? dx : dy;  // along the longer axis, across it
    const std::int64_t steps = std::llabs(d), dir = d < 0 ? -1 : 1;
    for (std::int64_t i = 0; i <= steps; ++i) {
        // The band is at most two cells across a step; look one further on each side.
        const double across =
            steps ? static_cast<double>(n) * static_cast<double>(i) / static_cast<double>(steps) : 0;
        const std::int64_t mid = static_cast<std::int64_t>(std::floor(across + 0.5));
        for (std::int64_t k = mid - 2; k <= mid + 2; ++k) {
            const std::int64_t along = (steep ? y0 : x0) + dir * i, other = (steep ? x0 : y0) + k;
            const std::int64_t x = steep ? other : along, y = steep ? along : other;
            if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) continue;
            if (Shape(x0, y0, x1, y1, 1).covers(x, y))
                out.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
        }
    }
    // In order along the segment: by the distance of each cell's projection from the start.
    std::stable_sort(out.begin(), out.end(), [&](const Cell& a, const Cell& b) {
        return (a.x - std::int64_t{x0}) * dx + (a.y - std::int64_t{y0}) * dy <
               (b.x - std::int64_t{x0}) * dx + (b.y - std::int64_t{y0}) * dy;
    });
    return out;
}

// Steps longer than this come only from a cursor far outside the image.
constexpr std::int64_t kLongestTrailStep = std::int64_t{1} << 16;

void startTrail(PenState& s, std::int32_t x, std::int32_t y, std::int32_t value) {
    s.TrailCount = 1;
    s.TrailX[1] = x;
    s.TrailY[1] = y;
    s.TrailValue[1] = value;
}

void drawPixelPerfect(std::uint8_t* bits, std::int32_t width, std::int32_t height, PenState& s,
                      std::int32_t x1, std::int32_t y1, std::uint8_t index) {
    auto inside = [&](std::int64_t x, std::int64_t y) {
        return bits && x >= 0 && y >= 0 && x < width && y < height;
    };
    auto at = [&](std::int64_t x, std::int64_t y) -> std::uint8_t& { return bits[y * width + x]; };
    if (s.TrailCount < 1 || s.TrailCount > 2) s.TrailCount = 0;
    if (std::max(std::llabs(std::int64_t{x1} - s.LastX), std::llabs(std::int64_t{y1} - s.LastY)) >
        kLongestTrailStep) {
        // A step from far outside: drawn as the pen draws it, the trail starting afresh at its end.
        drawPenLine(bits, width, height, s.LastX, s.LastY, x1, y1, 1, index);
        startTrail(s, x1, y1, -1);
        return;
    }
    for (const Cell& c : penCells(s.LastX, s.LastY, x1, y1)) {
        if (s.TrailCount > 0 && c.x == s.TrailX[1] && c.y == s.TrailY[1]) continue;
        const std::int32_t value = inside(c.x, c.y) ? at(c.x, c.y) : -1;
        if (s.TrailCount == 2 && isLCorner(s.TrailX[0], s.TrailY[0], s.TrailX[1], s.TrailY[1], c.x, c.y)) {
            if (s.TrailValue[1] >= 0 && inside(s.TrailX[1], s.TrailY[1]))
                at(s.TrailX[1], s.TrailY[1]) = static_cast<std::uint8_t>(s.TrailValue[1]);
        } else {
            s.TrailX[0] = s.TrailX[1];
            s.TrailY[0] = s.TrailY[1];
            s.TrailValue[0] = s.TrailValue[1];
            s.TrailCount = std::min(s.TrailCount + 1, 2);
        }
        s.TrailX[1] = c.x;
        s.TrailY[1] = c.y;
        s.TrailValue[1] = value;
        if (inside(c.x, c.y)) at(c.x, c.y) = index;
    }
}

std::int32_t sizeAfterNotification(std::int32_t size, int code, std::int32_t position) {
    switch (code) {
        case 0:
            return size > kMinSize ? size - 1 : size;
        case 1:
            return size < kMaxSize ? size + 1 : size;
        case 2:
            return size - kPageStep < kMinSize ? kMinSize : size - kPageStep;
        case 3:
            return size + kPageStep >= kMaxSize ? kMaxSize : size + kPageStep;
        case 4:
        case 5:
            return std::clamp(position, kMinSize, kMaxSize);
        default:
            return size;
    }
}

}  // namespace inkline
