// SPDX-License-Identifier: GPL-3.0-or-later
// The quantiser the truecolour readers build in, for bench/quality.py, which sets it beside Pillow and
// ImageMagick on the same images:
//   bench_quantise reduce IN.rgba W H COLOURS none|fs|ordered REPS OUT.rgba   prints the median seconds
//   bench_quantise error A.rgba B.rgba W H                                prints mean and worst-1 % error
// .rgba files hold W x H pixels of red, green, blue, alpha. The error is the distance in OKLab of each
// pixel of B from the same pixel of A: the mean over the image, and the mean over its worst 1 %.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "quantise.h"

namespace {

// True only if the file holds exactly size bytes; a missing file reads as empty and fails, since w
// and h are at least 1.
bool readAll(const char* path, std::vector<std::uint8_t>& out, std::size_t size) {
    std::ifstream f(path, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return out.size() == size;
}

double linear(int v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

struct Lab {
    double L, a, b;
};

Lab labOf(const std::uint8_t* p) {
    // The 256 decoded values are built on the first call and reused for every pixel after.
    static double lin[256];
    static bool ready = false;
    if (!ready) {
        for (int i = 0; i < 256; ++i) lin[i] = linear(i);
        ready = true;
    }
    const double r = lin[p[0]], g = lin[p[1]], b = lin[p[2]];
    // Alpha, p[3], plays no part; the three mixes are cube-rooted, then combined into L, a and b
    // below.
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

int reduce(char** argv) {
    // The operands in the order of the usage line: argv[2] the input, then W, H, colours, dither,
    // reps and argv[8] the output.
    const int w = std::atoi(argv[3]), h = std::atoi(argv[4]), colours = std::atoi(argv[5]);
    const std::string how = argv[6];
    const int reps = std::max(1, std::atoi(argv[7]));
    // Any word other than fs or ordered, none included, means no dither.
    const quantise::Dither dither = how == "fs"        ? quantise::Dither::FloydSteinberg
                                    : how == "ordered" ? quantise::Dither::Ordered
                                                       : quantise::Dither::None;
    const std::size_t pixels = std::size_t(w) * std::size_t(h);
    std::vector<std::uint8_t> rgba;
    if (w < 1 || h < 1 || !readAll(argv[2], rgba, pixels * 4)) {
        std::fprintf(stderr, "bench_quantise: cannot read %s\n", argv[2]);
        return 1;
    }
    // 1024 bytes: 256 palette entries of four bytes each.
    std::vector<std::uint8_t> bits(pixels), palette(1024);
    std::vector<double> times;
    for (int i = 0; i < reps; ++i) {
        const auto t = std::chrono::steady_clock::now();
        // Each repetition quantises the same pixels afresh into the same buffers, so the image
        // written is the last one's.
        if (!quantise::reduce(rgba.data(), w, h, colours, dither, palette.data(), bits.data())) {
            std::fprintf(stderr, "bench_quantise: reduce failed\n");
            return 1;
        }
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
    }
    std::sort(times.begin(), times.end());
    std::vector<std::uint8_t> out(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* e = &palette[4 * std::size_t(bits[i])];
        // Entries are read as blue, green, red and a fourth byte whose complement out of 255 is
        // written as alpha, so 0 there becomes opaque.
        out[4 * i] = e[2];
        out[4 * i + 1] = e[1];
        out[4 * i + 2] = e[0];
        out[4 * i + 3] = static_cast<std::uint8_t>(255 - e[3]);
    }
    std::ofstream(argv[8], std::ios::binary)
        .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // With an even count this takes the upper of the two middle times: 4 reps give times[2].
    std::printf("%.6f\n", times[times.size() / 2]);
    return 0;
}

int error(char** argv) {
    const int w = std::atoi(argv[4]), h = std::atoi(argv[5]);
    const std::size_t pixels = std::size_t(w) * std::size_t(h);
    std::vector<std::uint8_t> a, b;
    if (w < 1 || h < 1 || !readAll(argv[2], a, pixels * 4) || !readAll(argv[3], b, pixels * 4)) {
        std::fprintf(stderr, "bench_quantise: cannot read the images\n");
        return 1;
    }
    std::vector<double> err(pixels);
    double sum = 0;
    for (std::size_t i = 0; i < pixels; ++i) {
        const Lab x = labOf(&a[4 * i]), y = labOf(&b[4 * i]);
        err[i] = std::sqrt((x.L - y.L) * (x.L - y.L) + (x.a - y.a) * (x.a - y.a) + (x.b - y.b) * (x.b - y.b));
        sum += err[i];
    }
    // A hundredth of the pixels but at least one: 1000 x 1000 gives 10,000, 50 pixels give 1.
    const std::size_t worst = std::max<std::size_t>(1, pixels / 100);
    // Moves the worst largest errors into the last places, unsorted among themselves, which is all
    // their sum needs.
    std::nth_element(err.begin(), err.begin() + static_cast<std::ptrdiff_t>(pixels - worst), err.end());
    double worstSum = 0;
    for (std::size_t i = pixels - worst; i < pixels; ++i) worstSum += err[i];
    std::printf("%.6f %.6f\n", sum / double(pixels), worstSum / double(worst));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // argc counts the program and the word: reduce takes seven operands, error four.
    if (argc == 9 && std::strcmp(argv[1], "reduce") == 0) return reduce(argv);
    if (argc == 6 && std::strcmp(argv[1], "error") == 0) return error(argv);
    std::fprintf(stderr,
                 "usage: bench_quantise reduce IN.rgba W H COLOURS none|fs|ordered REPS OUT.rgba\n"
                 "       bench_quantise error A.rgba B.rgba W H\n");
    // Usage errors return 2, failed reads or reductions 1.
    return 2;
}
