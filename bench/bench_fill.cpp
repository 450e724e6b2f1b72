// SPDX-License-Identifier: GPL-3.0-or-later
// Flood fill (pourkit's Down) on 4096 x 4096 images, against one memset per row span of the area it
// painted.
#include <cstdio>
#include <random>

#include "bench/harness.h"
#include "bench/support.h"
#include "tests/support/tooldoc.h"

namespace {

constexpr int kSide = 4096;
constexpr int kFills = 1024;
const char* const kFillName =
    "\xe3\x83\x95\xe3\x82\xa3\xe3\x83\xab\xe3\x83\x84\xe3\x83\xbc\xe3\x83\xab";  // フィルツール

// A 1-pixel-wide corridor (index 0) winding inwards between 1-pixel walls (index 1).
void makeSpiral(std::vector<std::uint8_t>& px, int w, int h) {
    // Every pixel starts as wall; carve writes index 0 at y * w + x in the row-major buffer.
    std::fill(px.begin(), px.end(), 1);
    auto carve = [&](int x, int y) { px[std::size_t(y) * w + x] = 0; };
    int l = 0, t = 0, r = w - 1, b = h - 1;
    // Each pass carves one ring: the top row, the right column, the bottom row, then the left
    // column only up to t + 2, so (l, t + 1) stays wall and the ring does not close on itself.
    while (l <= r && t <= b) {
        for (int x = l; x <= r; ++x) carve(x, t);
        for (int y = t; y <= b; ++y) carve(r, y);
        for (int x = r; x >= l; --x) carve(x, b);
        for (int y = b; y >= t + 2; --y) carve(l, y);
        // This joins the left column's end at (l, t + 2) to the inner ring's top-left corner at (l
        // + 2, t + 2), so the corridor stays one connected path.
        if (l + 1 <= r && t + 2 <= b) carve(l + 1, t + 2);  // the step into the next ring
        // Rings sit two cells apart, one for the corridor and one for the wall, so a 4096 side
        // gives about 1024 rings.
        l += 2, t += 2, r -= 2, b -= 2;
    }
}

// perFill picks the report: a per-fill absolute goal when true, or a ratio against the limit when
// false.
struct Case {
    const char* name;
    std::vector<std::uint8_t> start;
    std::vector<std::pair<int, int>> seeds;
    bool perFill;          // goal in microseconds per fill
    double goal;           // ratio, or seconds per fill
    const char* goalText;  // for per-fill goals
};

}  // namespace

int main() {
    ZPlgtl host;
    host.Search(ZUBO_OUT);
    // A negative index means the fill tool was not found among the plug-ins Search loaded.
    const int fill = testing_support::toolIndex(host, kFillName);
    if (fill < 0) {
        std::fprintf(stderr, "pourkit.zbt not found in %s\n", ZUBO_OUT);
        return 1;
    }
    const int reps = bench::reps(7);
    // The fixed seed makes the noise picture and the seed points the same on every run.
    std::mt19937 rng(12345);
    const std::size_t n = std::size_t(kSide) * kSide;

    std::vector<Case> cases;
    {
        Case c{"fill 4096^2 one colour",
               std::vector<std::uint8_t>(n, 0),
               {{kSide / 2, kSide / 3}},
               false,
               10,
               nullptr};
        cases.push_back(std::move(c));
    }
    {
        Case c{"fill 4096^2 spiral corridor", std::vector<std::uint8_t>(n), {{0, 0}}, false, 4, nullptr};
        makeSpiral(c.start, kSide, kSide);
        cases.push_back(std::move(c));
    }
    {
        Case c{"fill 4096^2 2-colour noise, 1024 fills",
               std::vector<std::uint8_t>(n),
               {},
               true,
               3e-6,
               "<= 3 us/fill"};
        for (auto& p : c.start) p = static_cast<std::uint8_t>(rng() & 1);
        // Each seed is taken modulo kSide, so both coordinates fall in 0..4095.
        for (int i = 0; i < kFills; ++i) c.seeds.push_back({int(rng() % kSide), int(rng() % kSide)});
        cases.push_back(std::move(c));
    }
    {
        Case c{"fill 4096^2 checkerboard, 1024 fills",
               std::vector<std::uint8_t>(n),
               {},
               true,
               1e-6,
               "<= 1 us/fill"};
        // Because the index is (x + y) & 1, no two horizontal or vertical neighbours share an
        // index.
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                c.start[std::size_t(y) * kSide + x] = static_cast<std::uint8_t>((x + y) & 1);
        for (int i = 0; i < kFills; ++i) c.seeds.push_back({int(rng() % kSide), int(rng() % kSide)});
        cases.push_back(std::move(c));
    }
    {
        // Indices 10..13 share one colour: one area, though no two neighbours need share an index.
        Case c{"fill 4096^2 indices of equal colour",
               std::vector<std::uint8_t>(n),
               {{7, 5}},
               false,
               10,
               nullptr};
        for (auto& p : c.start) p = static_cast<std::uint8_t>(10 + rng() % 4);
        cases.push_back(std::move(c));
    }

    testing_support::ToolDoc doc(kSide, kSide, nullptr, testing_support::ToolDoc::Mode::Timed);
    // Entries 10..13 get the same RGB, which is what makes the noisy picture one area.
    for (int i = 10; i < 14; ++i) doc.setEntry(i, 40, 80, 120);
    // No start image uses index 200 (they use only 0, 1 and 10..13), so every pixel the fill
    // paints differs from its start and shows up in changedSpans.
    doc.colour = 200;
    for (const Case& c : cases) {
        if (!bench::wanted(c.name)) continue;
        // The spans our fill paints, found once, outside the clock.
        doc.load(c.start);
        // This untimed run finds the spans; restoring only those spans afterwards is cheaper than
        // reloading the whole image.
        for (auto [x, y] : c.seeds) doc.down(host, fill, x, y);
        const std::vector<bench::Span> spans = bench::changedSpans(c.start, doc.snapshot(), kSide);
        bench::restoreSpans(doc.pixels(), c.start.data(), spans);
        std::size_t painted = 0;
        for (const auto& s : spans) painted += s.length;

        const bench::Pair p = bench::measure(
            reps,
            [&] {
                // Each run restores the start first, outside the clock, so every timed fill
                // repaints the same area.
                bench::restoreSpans(doc.pixels(), c.start.data(), spans);
                return bench::timed([&] {
                    for (auto [x, y] : c.seeds) doc.down(host, fill, x, y);
                });
            },
            [&] {
                bench::restoreSpans(doc.pixels(), c.start.data(), spans);
                // The limit writes index 200 over exactly the spans the fill painted, with no
                // search.
                return bench::timed([&] { bench::paintSpans(doc.pixels(), spans, 200); });
            });
        if (c.perFill) {
            // Both times are divided by the seed count, so 1024 fills report microseconds per fill
            // after the 1e6 scale.
            const double k = double(c.seeds.size());
            bench::rowAbsolute(c.name, {p.ours / k, p.limit / k}, 1e6, "us/fill", c.goal, c.goalText);
        } else {
            bench::row(c.name, p, 1e3, "ms", c.goal);
        }
        char text[160];
        std::snprintf(text, sizeof text, "%s: %zu pixels in %zu row spans (%.1f pixels per fill)", c.name,
                      painted, spans.size(), double(painted) / double(c.seeds.size()));
        bench::note(text);
    }
    return 0;
}
