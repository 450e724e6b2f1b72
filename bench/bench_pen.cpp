// SPDX-License-Identifier: GPL-3.0-or-later
// The pen (inkline's Drag) in a 1024 x 1024 document, called through the document's tool call as
// the edit window calls it: long random segments and a stroke of short steps. The limit is the least
// work of each call: refilling the 1 KiB palette buffer that every tool call is lent (a tool may have
// scribbled on it, and each call must see the image's colours), then one memset per row span the pen
// covers. No view listens, so a redraw is not part of the figure.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "bench/harness.h"
#include "bench/support.h"
#include "document/zdocument.h"
#include "plugin-host/zplgtl.h"
#include "plugins/inkline/penline.h"
#include "tests/support/tooldoc.h"
#include "zbt.h"

namespace {

constexpr int kSide = 1024;
constexpr int kSteps = 100000;
const char* const kPenName = "\xe9\x89\x9b\xe7\xad\x86\xe3\x83\x84\xe3\x83\xbc\xe3\x83\xab";  // 鉛筆ツール

// The row spans of a round-ended band of width `size` from (x0, y0) to (x1, y1), clipped to the
// image: a centre-within-radius test per row, in doubled coordinates as the pen draws. The limit
// needs only their rows and lengths, so the border pixels are not settled exactly.
void bandSpans(int x0, int y0, int x1, int y1, int size, std::vector<bench::Span>& out) {
    const double off = size % 2 ? 1 : 0;
    const double ax = 2.0 * x0 + off, ay = 2.0 * y0 + off, bx = 2.0 * x1 + off, by = 2.0 * y1 + off, r = size;
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy, len = std::sqrt(len2);
    const int top = std::max(0, int(std::floor((std::min(ay, by) - r - 1) / 2)));
    const int bottom = std::min(kSide - 1, int(std::ceil((std::max(ay, by) + r - 1) / 2)));
    for (int y = top; y <= bottom; ++y) {
        const double qy = 2.0 * y + 1;
        double lo = INFINITY, hi = -INFINITY;
        for (const double* c : {&ax, &bx}) {
            const double cy = c == &ax ? ay : by, e = qy - cy;
            if (e * e <= r * r) {
                const double h = std::sqrt(r * r - e * e);
                lo = std::min(lo, *c - h);
                hi = std::max(hi, *c + h);
            }
        }
        if (dy != 0) {
            // Where the line through the row meets the band's two edges, limited to the segment.
            const double e = qy - ay;
            double u = (e * dx - r * len) / dy, v = (e * dx + r * len) / dy;
            if (u > v) std::swap(u, v);
            double p = dx != 0 ? -e * dy / dx : -INFINITY, q = dx != 0 ? (len2 - e * dy) / dx : INFINITY;
            if (p > q) std::swap(p, q);
            if (dx == 0 && (e * dy < 0 || e * dy > len2)) p = 1, q = 0;
            const double a = std::max(u, p), b = std::min(v, q);
            if (a <= b) lo = std::min(lo, ax + a), hi = std::max(hi, ax + b);
        } else if (std::fabs(qy - ay) <= r) {
            lo = std::min(lo, std::min(ax, bx)), hi = std::max(hi, std::max(ax, bx));
        }
        if (!(lo <= hi)) continue;
        const int xl = std::max(0, int(std::ceil((lo - 1) / 2)));
        const int xr = std::min(kSide - 1, int(std::floor((hi - 1) / 2)));
        if (xl <= xr) out.push_back({std::uint32_t(y * kSide + xl), std::uint32_t(xr - xl + 1)});
    }
}

}  // namespace

int main() {
    ZPlgtl host;
    host.Search(ZUBO_OUT);
    const int pen = testing_support::toolIndex(host, kPenName);
    if (pen < 0) {
        std::fprintf(stderr, "inkline.zbt not found in %s\n", ZUBO_OUT);
        return 1;
    }
    const int reps = bench::reps(5);
    static int window;  // any non-null owner: the images only keep it
    auto image = std::make_unique<ZImage>();
    if (!image->Create(&window, kSide, kSide, 8)) return 1;
    EditOptions options;
    options.UNDO = 0;
    ZDocument doc(&host, nullptr, std::move(image), &options, "pen.bmp", &window);
    std::uint8_t* const bits = doc.CurrentImage()->Bits;
    std::uint8_t table[ZBT_PALETTE_SIZE], lent[ZBT_PALETTE_SIZE];
    // The C library's copy, as the document's refill uses: inlined, the compiler would pick a string
    // instruction that is slower on some processors.
    void* (*volatile const refill)(void*, const void*, std::size_t) = std::memcpy;
    doc.CurrentImage()->GetPalette(0, 256, table);
    ZDocument::ToolCursor at;
    doc.CallTool(pen, ZDocument::kUp, &at);  // Up does nothing but points Private at the pen's block
    auto* state = static_cast<inkline::PenState*>(*doc.ToolCallContext()->Private);

    std::mt19937 rng(777);
    // Long segments: end points anywhere in the image. A stroke: steps of 1-8 pixels in any direction.
    std::vector<std::pair<int, int>> segments, stroke;
    for (int i = 0; i <= kSteps; ++i) segments.push_back({int(rng() % kSide), int(rng() % kSide)});
    {
        int x = kSide / 2, y = kSide / 2;
        stroke.push_back({x, y});
        for (int i = 0; i < kSteps; ++i) {
            const double a = (rng() % 3600) * (M_PI / 1800), len = 1 + rng() % 8;
            x = std::clamp(x + int(std::lround(len * std::cos(a))), 0, kSide - 1);
            y = std::clamp(y + int(std::lround(len * std::sin(a))), 0, kSide - 1);
            stroke.push_back({x, y});
        }
    }
    struct Case {
        std::string name;
        const std::vector<std::pair<int, int>>* points;
        int size;
        double goal;
    };
    const Case cases[] = {
        {"pen 1024^2 100k long segments, width 1", &segments, 1, 2},
        {"pen 1024^2 100k long segments, width 3", &segments, 3, 2},
        {"pen 1024^2 100k long segments, width 10", &segments, 10, 2},
        {"pen 1024^2 100k long segments, width 40", &segments, 40, 2},
        {"pen 1024^2 stroke of 100k 1-8 px steps, width 1", &stroke, 1, 4},
        {"pen 1024^2 stroke of 100k 1-8 px steps, width 10", &stroke, 10, 4},
    };
    for (const Case& c : cases) {
        if (!bench::wanted(c.name)) continue;
        const auto& pts = *c.points;
        std::vector<bench::Span> spans;
        std::vector<std::size_t> stepEnds;  // where each call's spans end
        for (std::size_t i = 1; i < pts.size(); ++i) {
            bandSpans(pts[i - 1].first, pts[i - 1].second, pts[i].first, pts[i].second, c.size, spans);
            stepEnds.push_back(spans.size());
        }
        state->Size = c.size;
        int ink = 0;
        const bench::Pair p = bench::measure(
            reps,
            [&] {
                doc.SetColourIndex(++ink & 0xFF);
                return bench::timed([&] {
                    at.x = pts[0].first;
                    at.y = pts[0].second;
                    doc.CallTool(pen, ZDocument::kDown, &at);
                    for (std::size_t i = 1; i < pts.size(); ++i) {
                        at.x = pts[i].first;
                        at.y = pts[i].second;
                        doc.CallTool(pen, ZDocument::kDrag, &at);
                    }
                    doc.CallTool(pen, ZDocument::kUp, &at);
                });
            },
            [&] {
                const auto colour = static_cast<std::uint8_t>(++ink);
                return bench::timed([&] {
                    const bench::Span* span = spans.data();
                    for (const std::size_t end : stepEnds) {
                        refill(lent, table, sizeof lent);
                        bench::keep(lent[0]);
                        for (const bench::Span* last = spans.data() + end; span != last; ++span)
                            std::memset(bits + span->offset, colour, span->length);
                    }
                });
            });
        bench::row(c.name, p, 1e3, "ms", c.goal);
        // The spans alone, for the share of the refill in the limit.
        std::vector<double> alone;
        for (int i = 0; i < reps; ++i)
            alone.push_back(
                bench::timed([&] { bench::paintSpans(bits, spans, static_cast<std::uint8_t>(++ink)); }));
        char text[200];
        std::snprintf(text, sizeof text, "%s: %zu row spans; the spans alone %.4g ms (ratio %.2f)",
                      c.name.c_str(), spans.size(), bench::median(alone) * 1e3,
                      p.ours / bench::median(alone));
        bench::note(text);
    }
    return 0;
}
