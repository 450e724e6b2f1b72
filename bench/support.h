// SPDX-License-Identifier: GPL-3.0-or-later
// What several benchmarks share: the silent dialog seam of the tests, scratch folders, test images and
// the row spans that the tool benchmarks' limits paint.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/harness.h"
#include "image/zimage.h"
#include "plugin-host/zplgin.h"
#include "tests/support/silent_dialogs.h"

namespace bench {

// Every box answered without showing it, and said on stderr: a bench should raise none.
struct QuietDialogs : testing_support::SilentDialogs {
    QuietDialogs() : SilentDialogs(true) {}
};

// An empty folder `name` under the build's scratch folder (on the disk the build lives on).
inline std::string scratchFolder(const std::string& name) {
    const std::filesystem::path p = std::filesystem::path(ZUBO_BENCH_SCRATCH) / name;
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p.string();
}

// A w x h image of random indices with a grey ramp, owned by `window` (any non-null handle).
inline std::unique_ptr<ZImage> randomImage(WindowHandle window, int w, int h, unsigned seed) {
    auto img = std::make_unique<ZImage>();
    if (!img->Create(window, w, h, 8)) return nullptr;
    std::uint8_t pal[1024];
    for (int i = 0; i < 256; ++i) {
        pal[4 * i] = static_cast<std::uint8_t>(i);
        pal[4 * i + 1] = static_cast<std::uint8_t>(255 - i);
        pal[4 * i + 2] = static_cast<std::uint8_t>(i * 7);
        pal[4 * i + 3] = 0;
    }
    img->SetPalette(0, 256, pal);
    std::mt19937 rng(seed);
    const std::size_t n = std::size_t(w) * std::size_t(h);
    for (std::size_t i = 0; i < n; i += 4) {
        const std::uint32_t r = rng();
        for (std::size_t k = 0; k < 4 && i + k < n; ++k)
            img->Bits[i + k] = static_cast<std::uint8_t>(r >> (8 * k));
    }
    return img;
}

// Row spans where `after` differs from `before`: (offset, length) pairs in one flat image.
struct Span {
    std::uint32_t offset;
    std::uint32_t length;
};
inline std::vector<Span> changedSpans(const std::vector<std::uint8_t>& before,
                                      const std::vector<std::uint8_t>& after, std::int32_t width) {
    std::vector<Span> spans;
    const std::size_t n = before.size();
    for (std::size_t row = 0; row < n; row += std::size_t(width)) {
        std::size_t x = 0;
        while (x < std::size_t(width)) {
            if (before[row + x] == after[row + x]) {
                ++x;
                continue;
            }
            const std::size_t start = x;
            while (x < std::size_t(width) && before[row + x] != after[row + x]) ++x;
            spans.push_back({static_cast<std::uint32_t>(row + start), static_cast<std::uint32_t>(x - start)});
        }
    }
    return spans;
}

// The limit: one memset per span.
inline void paintSpans(std::uint8_t* bits, const std::vector<Span>& spans, std::uint8_t ink) {
    for (const Span& s : spans) std::memset(bits + s.offset, ink, s.length);
}

// Puts the spans of `from` back into `bits`: undoes a run without touching the rest of the image,
// so that the caches hold what they would hold between two clicks.
inline void restoreSpans(std::uint8_t* bits, const std::uint8_t* from, const std::vector<Span>& spans) {
    for (const Span& s : spans) std::memcpy(bits + s.offset, from + s.offset, s.length);
}

// The time of one LoadImage of `path`, as the program opens a file; a load that fails or gives
// other pixels than `expected` ends the benchmark, since its time would mean nothing.
inline double timedLoad(ZPlgin& host, WindowHandle window, const std::string& path, const ZImage& expected) {
    std::unique_ptr<ZImage> loaded;
    const double t = timed([&] { loaded = host.LoadImage(window, path); });
    if (!loaded || std::memcmp(loaded->Bits, expected.Bits,
                               std::size_t(expected.Width) * std::size_t(expected.Height)) != 0) {
        std::fprintf(stderr, "LoadImage gave other pixels\n");
        std::exit(1);
    }
    return t;
}

}  // namespace bench
