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

    // The doubled x interval [lo, hi] the shape covers on the line y = qy; lo > hi when none.
    void span(double qy, double& lo, double& hi) const {
        lo = std::numeric_limits<double>::infinity();
        hi = -lo;
        const double rr = static_cast<double>(r);
        auto disc = [&](double cx, double cy) {
            const double e = qy - cy;
            if (e * e <= rr * rr) {
                const double h = std::sqrt(rr * rr - e * e);
                lo = std::min(lo, cx - h);
                hi = std::max(hi, cx + h);
            }
        };
        disc(static_cast<double>(ax), static_cast<double>(ay));
        disc(static_cast<double>(bx), static_cast<double>(by));
        const double dx = static_cast<double>(bx - ax), dy = static_cast<double>(by - ay);
        if (dx == 0 && dy == 0) return;
        const double e = qy - static_cast<double>(ay);
        const double len2 = dx * dx + dy * dy, rl = rr * std::sqrt(len2);
        double a = -std::numeric_limits<double>::infinity(), b = -a;
        // Within the radius of the line: |(qx - ax) dy - e dx| <= r |d|.
        if (dy != 0) {
            double u = (e * dx - rl) / dy, v = (e * dx + rl) / dy;
            if (u > v) std::swap(u, v);
            a = std::max(a, u);
            b = std::min(b, v);
        } else if (std::fabs(e * dx) > rl) {
            return;
        }
        // Projecting inside the segment: 0 <= (qx - ax) dx + e dy <= |d|^2.
        if (dx != 0) {
            double u = (-e * dy) / dx, v = (len2 - e * dy) / dx;
            if (u > v) std::swap(u, v);
            a = std::max(a, u);
            b = std::min(b, v);
        } else if (e * dy < 0 || e * dy > len2) {
            return;
        }
        if (a > b) return;
        const double cx = static_cast<double>(ax);
        lo = std::min(lo, cx + a);
        hi = std::max(hi, cx + b);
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
    for (std::int64_t y = top; y <= bottom; ++y) {
        double lo, hi;
        pen.span(static_cast<double>(2 * y + 1), lo, hi);
        if (!(lo <= hi)) continue;
        // Centres 2x + 1 within [lo, hi]; then settle the borders with the exact test.
        std::int64_t xl = static_cast<std::int64_t>(std::ceil((lo - 1) / 2));
        std::int64_t xr = static_cast<std::int64_t>(std::floor((hi - 1) / 2));
        while (xl <= xr && !pen.covers(xl, y)) ++xl;
        if (xl > xr) continue;
        while (pen.covers(xl - 1, y)) --xl;
        while (!pen.covers(xr, y)) --xr;
        while (pen.covers(xr + 1, y)) ++xr;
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
