// SPDX-License-Identifier: GPL-3.0-or-later
// The shape tool's width-1 lines and ellipses on a 1024 x 1024 image: 100,000 lines and 10,000
// ellipses of random sizes, against one memset per row span of the same shapes' cells, and beside
// OpenCV (cv::line, cv::ellipse on a CV_8UC1 Mat) and cairo (an A8 surface, no antialiasing) drawing
// the same shapes when the bench was built with them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/harness.h"
#include "plugins/shapekit/shapes.h"

#ifdef ZUBO_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#ifdef ZUBO_BENCH_CAIRO
#include <cairo.h>

#include <cmath>
#endif

namespace {

constexpr int kSide = 1024;
constexpr int kLines = 100000;
constexpr int kEllipses = 10000;
// Shapes are timed in batches, so that the limit's spans of one batch at a time are held.
constexpr int kLineBatch = 2000;
// 100,000 / 2000 and 10,000 / 200 both make 50 batches per repetition.
constexpr int kEllipseBatch = 200;

using shapekit::Point;

struct Shape {
    Point a, b;
};

// One run of cells on a row: offset is y * kSide + x into the image bytes, length the number of
// cells.
struct Span {
    std::uint32_t offset;
    std::uint32_t length;
};

// The row spans of a shape's cells, given sorted by row and column.
void addSpans(const std::vector<Point>& cells, std::vector<Span>& out) {
    for (std::size_t i = 0; i < cells.size();) {
        std::size_t j = i + 1;
        while (j < cells.size() && cells[j].y == cells[i].y && cells[j].x == cells[j - 1].x + 1) ++j;
        out.push_back(
            {static_cast<std::uint32_t>(cells[i].y * kSide + cells[i].x), static_cast<std::uint32_t>(j - i)});
        i = j;
    }
}

void paint(std::uint8_t* px, const std::vector<Span>& spans, std::uint8_t v) {
    for (const Span& s : spans) std::memset(px + s.offset, v, s.length);
}

struct Totals {
    std::vector<double> ours, limit, cv, cairo;
};

// One repetition over every batch: ours, the limit and the peers in turn on each batch, the order
// turning with the batch so that noise falls on all.
template <class Ours, class Spans, class Cv, class Cairo>
void repetition(const std::vector<Shape>& shapes, int batch, std::uint8_t* px, Totals& t, Ours&& ours,
                Spans&& spansOf, Cv&& cv, Cairo&& cairo) {
    // Time of ours, the limit, OpenCV and cairo summed over the batches; each is pushed once at
    // the end, one figure per repetition.
    double o = 0, l = 0, c = 0, k = 0;
    std::vector<Span> spans;
    for (std::size_t first = 0, n = 0; first < shapes.size(); first += static_cast<std::size_t>(batch), ++n) {
        const std::size_t last = std::min(shapes.size(), first + static_cast<std::size_t>(batch));
        // The batch's spans are built before and outside any timing, so the limit times only the
        // memsets.
        spans.clear();
        for (std::size_t i = first; i < last; ++i) spansOf(shapes[i], spans);
        auto runOurs = [&] {
            o += bench::timed([&] {
                for (std::size_t i = first; i < last; ++i) ours(shapes[i]);
            });
        };
        auto runLimit = [&] { l += bench::timed([&] { paint(px, spans, 1); }); };
        auto runCv = [&] {
            c += bench::timed([&] {
                for (std::size_t i = first; i < last; ++i) cv(shapes[i]);
            });
        };
        auto runCairo = [&] {
            k += bench::timed([&] {
                for (std::size_t i = first; i < last; ++i) cairo(shapes[i]);
            });
        };
        // Odd batches run the limit, cairo, ours, then OpenCV; even ones ours, OpenCV, the limit,
        // then cairo, so none holds one place in the order throughout.
        if (n % 2) {
            runLimit();
            runCairo();
            runOurs();
            runCv();
        } else {
            runOurs();
            runCv();
            runLimit();
            runCairo();
        }
        // Read so that the painting is not dropped as unused.
        bench::keep(px[0]);
    }
    t.ours.push_back(o);
    t.limit.push_back(l);
    t.cv.push_back(c);
    t.cairo.push_back(k);
}

}  // namespace

int main() {
    const int reps = bench::reps(5);
    std::mt19937 rng(2718);
    std::uniform_int_distribution<int> coord(0, kSide - 1);
    std::vector<Shape> lines(kLines), ellipses(kEllipses);
    // Ellipses take two opposite corners of their bounding box, as lines take their end points.
    for (Shape& s : lines) s = {{coord(rng), coord(rng)}, {coord(rng), coord(rng)}};
    for (Shape& s : ellipses) s = {{coord(rng), coord(rng)}, {coord(rng), coord(rng)}};

    std::vector<std::uint8_t> px(std::size_t(kSide) * kSide, 0);
#ifdef ZUBO_BENCH_OPENCV
    // OpenCV and cairo draw into their own buffers, never into px.
    cv::Mat mat(kSide, kSide, CV_8UC1, cv::Scalar(0));
#endif
#ifdef ZUBO_BENCH_CAIRO
    std::vector<std::uint8_t> surfacePixels(std::size_t(kSide) * kSide, 0);
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, kSide);
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(surfacePixels.data(), CAIRO_FORMAT_A8, kSide, kSide, stride);
    cairo_t* cr = cairo_create(surface);
    // No antialiasing and width 1, so cairo sets whole pixels as the other drawers do.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1.0);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
#endif

    struct Case {
        const char* name;
        const std::vector<Shape>* shapes;
        int batch;
        bool ellipse;
    };
    const Case cases[] = {{"shapes: 100000 lines 1024^2 width 1", &lines, kLineBatch, false},
                          {"shapes: 10000 ellipses 1024^2 width 1", &ellipses, kEllipseBatch, true}};
    for (const Case& c : cases) {
        if (!bench::wanted(c.name)) continue;
        auto ours = [&](const Shape& s) {
            if (c.ellipse)
                shapekit::drawEllipse(px.data(), kSide, kSide, s.a, s.b, false, 1);
            else
                shapekit::drawLine(px.data(), kSide, kSide, s.a, s.b, 1);
        };
        auto spansOf = [&](const Shape& s, std::vector<Span>& out) {
            std::vector<Point> cells =
                c.ellipse ? shapekit::plotEllipse(s.a, s.b, false) : shapekit::plotLine(s.a, s.b);
            if (!c.ellipse)
                std::sort(cells.begin(), cells.end(),
                          [](Point p, Point q) { return p.y != q.y ? p.y < q.y : p.x < q.x; });
            addSpans(cells, out);
        };
        // Without OpenCV this does nothing, so its times are of empty calls and are never
        // reported; the same holds for cairo below.
        auto cvDraw = [&](const Shape& s) {
#ifdef ZUBO_BENCH_OPENCV
            if (c.ellipse) {
                // Centre and half-axes from the box in whole pixels: l = 10, r = 15 give centre 12
                // and half-width 2.
                const int l = std::min(s.a.x, s.b.x), r = std::max(s.a.x, s.b.x);
                const int t = std::min(s.a.y, s.b.y), b = std::max(s.a.y, s.b.y);
                cv::ellipse(mat, cv::Point((l + r) / 2, (t + b) / 2), cv::Size((r - l) / 2, (b - t) / 2), 0,
                            0, 360, cv::Scalar(1), 1, cv::LINE_8);
            } else {
                cv::line(mat, cv::Point(s.a.x, s.a.y), cv::Point(s.b.x, s.b.y), cv::Scalar(1), 1, cv::LINE_8);
            }
#else
            (void)s;
#endif
        };
        auto cairoDraw = [&](const Shape& s) {
#ifdef ZUBO_BENCH_CAIRO
            if (c.ellipse) {
                const double l = std::min(s.a.x, s.b.x), r = std::max(s.a.x, s.b.x);
                const double t = std::min(s.a.y, s.b.y), b = std::max(s.a.y, s.b.y);
                cairo_save(cr);
                // The 0.5 puts the path through pixel centres, so a width-1 stroke without
                // antialiasing lands on single pixels.
                cairo_translate(cr, (l + r) / 2 + 0.5, (t + b) / 2 + 0.5);
                // The 0.5 floor keeps a flat box from scaling by zero, which would leave cairo a
                // matrix it cannot invert.
                cairo_scale(cr, std::max((r - l) / 2, 0.5), std::max((b - t) / 2, 0.5));
                cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
                // Restoring before the stroke keeps the path but strokes it with the unscaled
                // matrix, so the line stays 1 pixel wide rather than stretched with the ellipse.
                cairo_restore(cr);
            } else {
                cairo_move_to(cr, s.a.x + 0.5, s.a.y + 0.5);
                cairo_line_to(cr, s.b.x + 0.5, s.b.y + 0.5);
            }
            cairo_stroke(cr);
#else
            (void)s;
#endif
        };
        Totals t;
        // A full pass whose totals are thrown away, so the first touches of the buffers and caches
        // count for no one.
        repetition(*c.shapes, c.batch, px.data(), t, ours, spansOf, cvDraw, cairoDraw);  // warm-up
        t = Totals();
        for (int i = 0; i < reps; ++i)
            repetition(*c.shapes, c.batch, px.data(), t, ours, spansOf, cvDraw, cairoDraw);
        const double o = bench::median(t.ours);
        // Ours beside the median of the bare memsets of the same cells.
        bench::row(c.name, {o, bench::median(t.limit)}, 1e3, "ms", 2);
#ifdef ZUBO_BENCH_OPENCV
        bench::row(std::string(c.name) + " vs OpenCV", {o, bench::median(t.cv)}, 1e3, "ms", 1);
#endif
#ifdef ZUBO_BENCH_CAIRO
        bench::row(std::string(c.name) + " vs cairo", {o, bench::median(t.cairo)}, 1e3, "ms", 1);
#endif
    }
#ifndef ZUBO_BENCH_OPENCV
    bench::note("shapes: built without OpenCV (libopencv-dev): no cv::line/cv::ellipse rows");
#endif
#ifdef ZUBO_BENCH_CAIRO
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
#else
    bench::note("shapes: built without cairo (libcairo2-dev): no cairo rows");
#endif
    return 0;
}
