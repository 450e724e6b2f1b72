#include "plugins/inkline/penline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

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
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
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

// The doubled x interval [lo, hi] the shape covers on the line y = qy (lo > hi when none), with
// what does not change from row to row worked out once per line.
struct RowSpans {
    double ax, ay, bx, by, r2, dx, dy, len2, rl, invDy, invDx;

    explicit RowSpans(const Shape& s)
        : ax(double(s.ax)), ay(double(s.ay)), bx(double(s.bx)), by(double(s.by)), r2(double(s.r) * double(s.r)),
          dx(double(s.bx - s.ax)), dy(double(s.by - s.ay)), len2(dx * dx + dy * dy), rl(double(s.r) * std::sqrt(len2)),
          invDy(dy != 0 ? 1 / dy : 0), invDx(dx != 0 ? 1 / dx : 0) {}

    void span(double qy, double& lo, double& hi) const {
        lo = std::numeric_limits<double>::infinity();
        hi = -lo;
        const double ea = qy - ay, eb = qy - by;
        if (ea * ea <= r2) {
            const double h = std::sqrt(r2 - ea * ea);
            lo = ax - h;
            hi = ax + h;
        }
        if (eb * eb <= r2) {
            const double h = std::sqrt(r2 - eb * eb);
            lo = std::min(lo, bx - h);
            hi = std::max(hi, bx + h);
        }
        if (len2 == 0) return;
        double a = -std::numeric_limits<double>::infinity(), b = -a;
        if (dy != 0) {
            double u = (ea * dx - rl) * invDy, v = (ea * dx + rl) * invDy;
            if (u > v) std::swap(u, v);
            a = u;
            b = v;
        } else if (std::fabs(ea * dx) > rl) {
            return;
        }
        if (dx != 0) {
            double u = (-ea * dy) * invDx, v = (len2 - ea * dy) * invDx;
            if (u > v) std::swap(u, v);
            a = std::max(a, u);
            b = std::min(b, v);
        } else if (ea * dy < 0 || ea * dy > len2) {
            return;
        }
        if (a > b) return;
        lo = std::min(lo, ax + a);
        hi = std::max(hi, ax + b);
    }
};

// Within an image's reach the doubled coordinates stay below this, so the rounding of RowSpans
// stays far below kSureMargin and a border that far from a pixel centre needs no exact test.
constexpr std::int64_t kFastCoord = std::int64_t{1} << 20;
constexpr double kSureMargin = 1e-6;

// Floor and ceiling of a finite value well inside the 64-bit range, without a call into the maths library.
std::int64_t floorToInt(double t) {
    const auto i = static_cast<std::int64_t>(t);
    return i - (t < static_cast<double>(i));
}
std::int64_t ceilToInt(double t) {
    const auto i = static_cast<std::int64_t>(t);
    return i + (t > static_cast<double>(i));
}

// Whether the pixel index ceil(t) (or floor(t)) is certain despite rounding: t is not near an integer.
bool sure(double t) {
    const double f = t - static_cast<double>(floorToInt(t));
    return f > kSureMargin && f < 1 - kSureMargin;
}

std::int64_t floorHalf(std::int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }
std::int64_t ceilHalf(std::int64_t v) { return -floorHalf(-v); }

}  // namespace

void setDefaults(PenState& s) {
    s.Size = kMinSize;
    s.SliderMin = kMinSize;
    s.SliderMax = kMaxSize;
    s.SliderPage = kPageStep;
    s.SliderPos = kMinSize;
}

bool penCovers(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t size,
               std::int32_t x, std::int32_t y) {
    return Shape(x0, y0, x1, y1, std::clamp(size, kMinSize, kMaxSize)).covers(x, y);
}

void drawPenLine(std::uint8_t* bits, std::int32_t width, std::int32_t height, std::int32_t x0, std::int32_t y0,
                 std::int32_t x1, std::int32_t y1, std::int32_t size, std::uint8_t index) {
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
    const Shape pen(ax, ay, bx, by, size);
    // Rows whose centre 2y + 1 lies within the radius of the segment's rows.
    const std::int64_t top = std::max<std::int64_t>(0, ceilHalf(std::min(pen.ay, pen.by) - pen.r - 1));
    const std::int64_t bottom = std::min<std::int64_t>(height - 1, floorHalf(std::max(pen.ay, pen.by) + pen.r - 1));
    const RowSpans rows(pen);
    const bool fast = std::max({std::abs(pen.ax), std::abs(pen.ay), std::abs(pen.bx), std::abs(pen.by)}) < kFastCoord;
    for (std::int64_t y = top; y <= bottom; ++y) {
        double lo, hi;
        rows.span(static_cast<double>(2 * y + 1), lo, hi);
        if (!(lo <= hi)) continue;
        // Centres 2x + 1 within [lo, hi]; a border close to a centre is settled with the exact test.
        const double tl = (lo - 1) / 2, tr = (hi - 1) / 2;
        std::int64_t xl = ceilToInt(tl);
        std::int64_t xr = floorToInt(tr);
        if (!fast || !sure(tl) || !sure(tr) || xl > xr) {
            while (xl <= xr && !pen.covers(xl, y)) ++xl;
            if (xl > xr) continue;
            while (pen.covers(xl - 1, y)) --xl;
            while (!pen.covers(xr, y)) --xr;
            while (pen.covers(xr + 1, y)) ++xr;
        }
        xl = std::max<std::int64_t>(xl, 0);
        xr = std::min<std::int64_t>(xr, width - 1);
        if (xl > xr) continue;
        std::memset(bits + y * width + xl, index, static_cast<std::size_t>(xr - xl + 1));
    }
}

std::int32_t sizeAfterNotification(std::int32_t size, int code, std::int32_t position) {
    switch (code) {
    case 0: return size > kMinSize ? size - 1 : size;
    case 1: return size < kMaxSize ? size + 1 : size;
    case 2: return size - kPageStep < kMinSize ? kMinSize : size - kPageStep;
    case 3: return size + kPageStep >= kMaxSize ? kMaxSize : size + kPageStep;
    case 4:
    case 5: return std::clamp(position, kMinSize, kMaxSize);
    default: return size;
    }
}

}  // namespace inkline
