// SPDX-License-Identifier: GPL-3.0-or-later
// Palette operations on a 4096 x 4096 image, each as the editor runs it (ZDocument: the history step
// included). A sort that keeps the picture renumbers every pixel through a table: set beside one
// pass of a 256-byte lookup table over the same pixels. A reduction from 256 colours to 16 (every
// pixel on its nearest survivor): set beside Pillow's quantize of the same picture, as RGB, to 16
// colours (timed inside its own process).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/harness.h"
#include "document/paletteops.h"
#include "document/zdocument.h"

namespace {

constexpr int kSide = 4096;
int g_tag = 0;

// A photograph-like picture over 256 entries: smooth shading in index order with a little noise, so
// every entry is used and neighbours differ; the entries a few ramps of varied hue.
std::unique_ptr<ZImage> picture() {
    auto img = std::make_unique<ZImage>();
    if (!img->Create(&g_tag, kSide, kSide, 8)) return nullptr;
    std::uint8_t pal[1024];
    for (int i = 0; i < 256; ++i) {
        const int ramp = i / 32, step = i % 32;
        pal[4 * i + 0] = static_cast<std::uint8_t>((ramp * 97 + step * 5) & 255);
        pal[4 * i + 1] = static_cast<std::uint8_t>((ramp * 53 + step * 7) & 255);
        pal[4 * i + 2] = static_cast<std::uint8_t>((ramp * 31 + step * 8) & 255);
        pal[4 * i + 3] = 0;
    }
    img->SetPalette(0, 256, pal);
    std::mt19937 rng(3);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            img->Bits[std::size_t(y) * kSide + std::size_t(x)] =
                static_cast<std::uint8_t>(((x / 64) * 32 + (y / 128) + (rng() & 3)) & 255);
    return img;
}

bool writeFile(const std::string& path, const void* data, std::size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main() {
    const int reps = bench::reps(9);
    EditOptions options;
    options.UNDO = 2;
    ZDocument doc(nullptr, nullptr, picture(), &options, "bench.bmp", &g_tag);
    const std::size_t n = std::size_t(kSide) * kSide;

    const std::string sortName = "palette sort keep the picture 4096^2";
    if (bench::wanted(sortName)) {
        std::vector<std::uint8_t> pixels(doc.CurrentImage()->Bits, doc.CurrentImage()->Bits + n);
        document::PixelMap table{};
        for (int i = 0; i < 256; ++i) table[std::size_t(i)] = static_cast<std::uint8_t>(255 - i);
        bool reverse = false;
        const bench::Pair p = bench::measure(
            reps,
            [&] {
                reverse = !reverse;  // each run a real renumbering of every pixel
                bool changed = false;
                const double t = bench::timed([&] {
                    changed = doc.SortPalette(nullptr, document::SortKey::Lightness, reverse,
                                              document::PaletteMode::KeepPicture);
                });
                if (!changed) std::exit(1);
                return t;
            },
            [&] {
                return bench::timed([&] {
                    std::uint8_t* px = pixels.data();
                    for (std::size_t i = 0; i < n; ++i) px[i] = table[px[i]];
                    bench::keep(px[n / 2]);
                });
            });
        bench::row(sortName + " vs one byte-table pass", p, 1e3, "ms", 2);
    }

    const std::string reduceName = "palette reduce 256 -> 16 4096^2";
    if (bench::wanted(reduceName)) {
        // The same picture as RGB for Pillow.
        const std::string folder = std::string(ZUBO_BENCH_SCRATCH) + "/palette";
        std::system(("mkdir -p '" + folder + "'").c_str());
        std::vector<std::uint8_t> rgb(n * 3);
        {
            std::uint8_t pal[1024];
            doc.CurrentImage()->GetPalette(0, 256, pal);
            const std::uint8_t* px = doc.CurrentImage()->Bits;
            for (std::size_t i = 0; i < n; ++i) {
                rgb[3 * i] = pal[4 * px[i] + 2];
                rgb[3 * i + 1] = pal[4 * px[i] + 1];
                rgb[3 * i + 2] = pal[4 * px[i]];
            }
        }
        const std::string rgbPath = folder + "/picture.rgb";
        if (!writeFile(rgbPath, rgb.data(), rgb.size())) return 1;

        // Mean and worst-1 % OKLab distance of each pixel from the picture, over the RGB pixels.
        const auto error = [&](const std::vector<std::uint8_t>& got) {
            std::vector<float> d(n);
            for (std::size_t i = 0; i < n; ++i) {
                const auto at = [](const std::uint8_t* p) {
                    return document::oklabOf(std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]);
                };
                const document::Oklab a = at(&rgb[3 * i]), b = at(&got[3 * i]);
                d[i] = std::sqrt((a.L - b.L) * (a.L - b.L) + (a.a - b.a) * (a.a - b.a) +
                                 (a.b - b.b) * (a.b - b.b));
            }
            double sum = 0;
            for (const float v : d) sum += v;
            std::nth_element(d.begin(), d.begin() + std::ptrdiff_t(n - n / 100), d.end());
            char text[96];
            std::snprintf(text, sizeof text, "mean %.4f, worst 1 %% from %.4f", sum / double(n),
                          double(d[n - n / 100]));
            return std::string(text);
        };

        std::vector<double> ours;
        std::string status;
        for (int i = 0; i <= reps; ++i) {
            bool changed = false;
            const double t = bench::timed([&] { changed = doc.ReducePalette(16); });
            if (!changed) return 1;
            if (i > 0) ours.push_back(t);  // the first run warms up
            if (i == reps) {
                std::uint8_t pal[1024];
                doc.CurrentImage()->GetPalette(0, 256, pal);
                const std::uint8_t* px = doc.CurrentImage()->Bits;
                std::vector<std::uint8_t> got(n * 3);
                for (std::size_t k = 0; k < n; ++k) {
                    got[3 * k] = pal[4 * px[k] + 2];
                    got[3 * k + 1] = pal[4 * px[k] + 1];
                    got[3 * k + 2] = pal[4 * px[k]];
                }
                bench::note("reduce 256 -> 16, OKLab error, ours (16 of the entries): " + error(got));
            }
            doc.Undo(status);
        }
        double pillow = 0;
        const std::string command =
            std::string(ZUBO_PIL_PYTHON " " ZUBO_SOURCE_DIR "/bench/pillow_reduce.py ") + rgbPath + " " +
            std::to_string(kSide) + " " + std::to_string(kSide) + " 16 " + std::to_string(reps) + " " +
            folder + "/pillow16.rgb";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe || std::fscanf(pipe, "%lf", &pillow) != 1) {
            std::fprintf(stderr, "could not time Pillow: %s\n", command.c_str());
            return 1;
        }
        pclose(pipe);
        bench::row(reduceName + " vs Pillow quantize 16", {bench::median(ours), pillow}, 1e3, "ms", 1);
        {
            std::vector<std::uint8_t> got(n * 3);
            FILE* f = std::fopen((folder + "/pillow16.rgb").c_str(), "rb");
            const bool read = f && std::fread(got.data(), 1, got.size(), f) == got.size();
            if (f) std::fclose(f);
            if (read)
                bench::note("reduce 256 -> 16, OKLab error, Pillow (median cut, new colours): " + error(got));
        }
    }
    return 0;
}
