// SPDX-License-Identifier: GPL-3.0-or-later
// The colour replace (swapkit's replaceIndex) on a 4096 x 4096 image, against one pass of a byte
// lookup table that maps the same index over the same image.
#include <cstring>
#include <random>
#include <vector>

#include "bench/harness.h"
#include "plugins/swapkit/replace.h"

namespace {

constexpr int kSide = 4096;
constexpr std::uint8_t kFrom = 3, kTo = 200;

}  // namespace

int main() {
    const int reps = bench::reps(15);
    const std::size_t n = std::size_t(kSide) * kSide;
    // Sixteen indices at random: one pixel in sixteen holds the one replaced.
    std::vector<std::uint8_t> start(n), image(n);
    std::mt19937 rng(4096);
    for (auto& p : start) p = static_cast<std::uint8_t>(rng() & 15);
    std::uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(i);
    table[kFrom] = kTo;
    const ToolRect whole{0, 0, kSide, kSide};

    auto limit = [&] {
        std::memcpy(image.data(), start.data(), n);
        return bench::timed([&] {
            std::uint8_t* p = image.data();
            for (std::size_t i = 0; i < n; ++i) p[i] = table[p[i]];
            bench::keep(p[n / 2]);
        });
    };
    if (bench::wanted("replace 4096^2 one index")) {
        const bench::Pair p = bench::measure(
            reps,
            [&] {
                std::memcpy(image.data(), start.data(), n);
                return bench::timed([&] {
                    swapkit::replaceIndex(image.data(), kSide, kSide, whole, kFrom, kTo);
                    bench::keep(image[n / 2]);
                });
            },
            limit);
        bench::row("replace 4096^2 one index", p, 1e3, "ms", 2);
    }
    if (bench::wanted("replace 4096^2 one index, as the dialog does")) {
        // The dialog's command: the bounds of the index first (to redraw and step no more), then the
        // replace within them.
        const bench::Pair p = bench::measure(
            reps,
            [&] {
                std::memcpy(image.data(), start.data(), n);
                return bench::timed([&] {
                    const ToolRect r = swapkit::boundsOf(image.data(), kSide, kSide, whole, kFrom);
                    swapkit::replaceIndex(image.data(), kSide, kSide, r, kFrom, kTo);
                    bench::keep(image[n / 2]);
                });
            },
            limit);
        bench::row("replace 4096^2 one index, as the dialog does", p, 1e3, "ms", 2);
    }
    // The two must agree, or the figure says nothing.
    std::vector<std::uint8_t> ours(start), byTable(start);
    swapkit::replaceIndex(ours.data(), kSide, kSide, whole, kFrom, kTo);
    for (auto& p : byTable) p = table[p];
    if (ours != byTable) {
        std::fprintf(stderr, "bench_replace: the replace and the table disagree\n");
        return 1;
    }
    return 0;
}
