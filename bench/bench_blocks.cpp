// SPDX-License-Identifier: GPL-3.0-or-later
// A truecolour paste from another program mapped onto a document's 256-entry palette (every distinct
// colour found, each given its nearest entry in OKLab, then an index per pixel), set beside a table
// lookup per pixel once the colours are known (a ready 16 MiB table from colour to index), and
// beside Pillow's quantize onto the same palette without dithering (timed inside its own process).
// Two pastes of 1024 x 1024: a screenshot of pixel art (flat areas, soft edges: a few thousand
// colours) and a photograph-like one (smooth shading with noise: most pixels a colour of their own).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/harness.h"
#include "document/pixelblock.h"

namespace {

constexpr int kSide = 1024;

// 216 colours of a 6 x 6 x 6 cube and 40 greys between its levels: a palette many images use.
document::BlockPalette cubePalette() {
    document::BlockPalette p{};
    int i = 0;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                document::setEntryRgb(
                    p, i++, std::uint32_t(r * 51) << 16 | std::uint32_t(g * 51) << 8 | std::uint32_t(b * 51));
    for (int k = 0; k < 40; ++k) document::setEntryRgb(p, i++, std::uint32_t(k * 255 / 39) * 0x010101);
    return p;
}

// Tiles of 32 x 32 with a few flat colours each, their edges blended with the neighbour.
std::vector<std::uint32_t> screenshot() {
    std::vector<std::uint32_t> px(std::size_t(kSide) * kSide);
    std::mt19937 rng(11);
    std::vector<std::uint32_t> tileColour(32 * 32 * 4);
    for (auto& c : tileColour) c = rng() & 0xFFFFFF;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const int t = (y / 32) * 32 + x / 32;
            const int dx = x % 32 - 16, dy = y % 32 - 16;
            const int ring = (dx * dx + dy * dy) / 64;  // 0 .. 8: four bands per tile
            std::uint32_t c = tileColour[std::size_t(t * 4 + std::min(ring, 3))];
            if (x % 32 == 0 || y % 32 == 0) c = (c >> 1) & 0x7F7F7F;  // a darker, blended edge
            px[std::size_t(y) * kSide + std::size_t(x)] = 0xFF000000u | c;
        }
    }
    return px;
}

// Smooth shading over the whole image with a little noise on every pixel.
std::vector<std::uint32_t> photograph() {
    std::vector<std::uint32_t> px(std::size_t(kSide) * kSide);
    std::mt19937 rng(12);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const std::uint32_t n = rng();
            const std::uint32_t r = std::min<std::uint32_t>(255, std::uint32_t(x) / 4 + (n & 7));
            const std::uint32_t g = std::min<std::uint32_t>(255, std::uint32_t(y) / 4 + (n >> 3 & 7));
            const std::uint32_t b = std::min<std::uint32_t>(255, std::uint32_t(x + y) / 8 + (n >> 6 & 15));
            px[std::size_t(y) * kSide + std::size_t(x)] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
    return px;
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
    const document::BlockPalette target = cubePalette();
    const std::string folder = std::string(ZUBO_BENCH_SCRATCH) + "/blocks";
    std::system(("mkdir -p '" + folder + "'").c_str());
    std::vector<std::uint8_t> paletteRgb;
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t c = document::entryRgb(target, i);
        paletteRgb.insert(paletteRgb.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
    }
    const std::string palettePath = folder + "/palette.rgb";
    if (!writeFile(palettePath, paletteRgb.data(), paletteRgb.size())) return 1;

    struct Paste {
        const char* name;
        std::vector<std::uint32_t> pixels;
    };
    const Paste pastes[] = {{"screenshot", screenshot()}, {"photograph", photograph()}};
    for (const Paste& paste : pastes) {
        const std::string name = std::string("paste map 1024^2 ") + paste.name;
        if (!bench::wanted(name)) continue;
        const std::uint32_t* px = paste.pixels.data();
        const std::size_t n = paste.pixels.size();

        // The answer for every colour the paste holds, as a table from colour to index.
        const document::ForeignBlock answer = document::blockFromArgb(px, kSide, kSide, kSide, target, 0);
        if (answer.fault != document::BlockFault::None || answer.block.palette != target) {
            std::fprintf(stderr, "%s: the paste was not mapped onto the palette\n", paste.name);
            return 1;
        }
        std::unique_ptr<std::uint8_t[]> table(new std::uint8_t[std::size_t{1} << 24]());
        for (std::size_t i = 0; i < n; ++i) table[px[i] & 0xFFFFFF] = answer.block.indices[i];
        std::vector<std::uint8_t> out(n);

        const bench::Pair p = bench::measure(
            reps,
            [&] {
                document::ForeignBlock f;
                const double t =
                    bench::timed([&] { f = document::blockFromArgb(px, kSide, kSide, kSide, target, 0); });
                if (f.block.indices != answer.block.indices) std::exit(1);
                return t;
            },
            [&] {
                return bench::timed([&] {
                    for (std::size_t i = 0; i < n; ++i) out[i] = table[px[i] & 0xFFFFFF];
                    bench::keep(out[n / 2]);
                });
            });
        bench::row(name + " vs table lookup per pixel", p, 1e3, "ms", 3);

        // Pillow, in its own process, on the same pixels.
        std::vector<std::uint8_t> rgb;
        rgb.reserve(n * 3);
        for (std::size_t i = 0; i < n; ++i)
            rgb.insert(rgb.end(), {std::uint8_t(px[i] >> 16), std::uint8_t(px[i] >> 8), std::uint8_t(px[i])});
        const std::string rgbPath = folder + "/" + paste.name + ".rgb";
        if (!writeFile(rgbPath, rgb.data(), rgb.size())) return 1;
        double pillow = 0;
        const std::string command =
            std::string(ZUBO_PIL_PYTHON " " ZUBO_SOURCE_DIR "/bench/pillow_quantize.py ") + rgbPath + " " +
            std::to_string(kSide) + " " + std::to_string(kSide) + " " + palettePath + " " +
            std::to_string(reps);
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe || std::fscanf(pipe, "%lf", &pillow) != 1) {
            std::fprintf(stderr, "could not time Pillow: %s\n", command.c_str());
            return 1;
        }
        pclose(pipe);
        // Pillow repeats its quantize on pixels its last run left in the caches; ours is timed the
        // same way for this row, without the lookup table's 16 MiB passing through between runs.
        std::vector<double> alone;
        for (int i = 0; i < reps; ++i)
            alone.push_back(bench::timed([&] {
                const document::ForeignBlock f = document::blockFromArgb(px, kSide, kSide, kSide, target, 0);
                bench::keep(f.block.indices[0]);
            }));
        bench::row(name + " vs Pillow quantize", {bench::median(alone), pillow}, 1e3, "ms", 1);
        bench::note(std::string(paste.name) + ": " + std::to_string(answer.colours) + " colours, " +
                    std::to_string(answer.mapped) + " not in the palette");
    }
    return 0;
}
