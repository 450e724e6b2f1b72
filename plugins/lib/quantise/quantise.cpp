// SPDX-License-Identifier: GPL-3.0-or-later
#include "quantise.h"

#include <dlfcn.h>
#include <libimagequant.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace quantise {

namespace {

// libimagequant's speed (1 slowest .. 10 fastest), chosen by bench/quality.py. Its time grows with
// the number of distinct colours: an image of few (pixel art, even with anti-aliased edges) gets
// speed 4, the best it has; one of many (a photograph and its grain) speed 8, which posterises the
// input a little, at a sixth of the time for an error still below Pillow's and ImageMagick's.
constexpr int kCarefulSpeed = 4;
constexpr int kFastSpeed = 8;
constexpr std::size_t kManyColours = 1u << 15;

inline std::uint32_t packed(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// Every fully transparent pixel is the same colour, whatever its red, green and blue.
inline std::uint32_t colourKey(const std::uint8_t* p) { return p[3] == 0 ? 0 : packed(p); }

void putEntry(std::uint8_t* palette, int index, std::uint8_t r, std::uint8_t g, std::uint8_t b,
              std::uint8_t a) {
    std::uint8_t* e = palette + 4 * index;
    e[0] = b;
    e[1] = g;
    e[2] = r;
    e[3] = static_cast<std::uint8_t>(255 - a);
}

// libimagequant runs on OpenMP, whose idle worker threads outlive the call: its runtime must stay
// loaded when a host unloads this plug-in (and libimagequant with it), or those threads would run
// in unmapped code.
void keepOpenMpLoaded() {
    if (void* h = dlopen("libgomp.so.1", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(h);
}
// From the moment the plug-in is loaded: the runtime's own start-up allocations then stay reachable
// instead of being left behind, unmapped, when a host unloads a plug-in that never reduced.
[[maybe_unused]] const bool g_openMpKept = (keepOpenMpLoaded(), true);

struct AttrFree {
    void operator()(liq_attr* a) const { liq_attr_destroy(a); }
};
struct ImageFree {
    void operator()(liq_image* i) const { liq_image_destroy(i); }
};
struct ResultFree {
    void operator()(liq_result* r) const { liq_result_destroy(r); }
};

// OKLab of an sRGB colour, and alpha (0 .. 1), for the nearest-entry search of ordered dithering.
struct Lab {
    float L, a, b, alpha;
};

float linearOf(int v) {
    const float c = float(v) / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

struct LinearTable {
    float v[256];
    LinearTable() {
        for (int i = 0; i < 256; ++i) v[i] = linearOf(i);
    }
};

Lab labOf(int r, int g, int b, int alpha) {
    static const LinearTable lin;
    const float lr = lin.v[r], lg = lin.v[g], lb = lin.v[b];
    const float l = std::cbrt(0.4122214708f * lr + 0.5363325363f * lg + 0.0514459929f * lb);
    const float m = std::cbrt(0.2119034982f * lr + 0.6806995451f * lg + 0.1073969566f * lb);
    const float s = std::cbrt(0.0883024619f * lr + 0.2817188376f * lg + 0.6299787005f * lb);
    return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
            1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
            0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s, float(alpha) / 255.0f};
}

// The 8 x 8 Bayer threshold matrix, 0 .. 63.
constexpr std::uint8_t kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                       {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                       {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                       {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

// Ordered dithering onto a given palette: each colour is taken as a mix of its nearest entry and a
// second one on the far side of it (the nearest to the colour mirrored through the first), in the
// proportion that lands closest; the 8 x 8 Bayer matrix decides per pixel which of the two it shows.
// A colour the palette holds exactly mixes nothing, so flat areas stay flat; everything in OKLab,
// alpha counted alike. Fully transparent pixels are left alone (the caller gives them their entry).
void orderedDither(const std::uint8_t* rgba, std::int32_t width, std::int32_t height, const liq_palette& pal,
                   std::uint8_t* bits) {
    const int count = static_cast<int>(pal.count);
    std::vector<Lab> labs(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        labs[std::size_t(i)] = labOf(pal.entries[i].r, pal.entries[i].g, pal.entries[i].b, pal.entries[i].a);
    // The entries by lightness: a search walks out from the colour's lightness and stops where the
    // lightness alone is farther than the best entry found.
    std::vector<int> byL;
    for (int i = 0; i < count; ++i)
        if (labs[std::size_t(i)].alpha != 0.0f)
            byL.push_back(i);  // the transparent entry is for transparent pixels
    std::sort(byL.begin(), byL.end(),
              [&](int x, int y) { return labs[std::size_t(x)].L < labs[std::size_t(y)].L; });
    std::vector<float> sortedL(byL.size());
    for (std::size_t i = 0; i < byL.size(); ++i) sortedL[i] = labs[std::size_t(byL[i])].L;
    auto nearest = [&](const Lab& c, int except) {
        int best = -1;
        float bestDistance = 3.4e38f;
        auto consider = [&](std::size_t k) {
            const int i = byL[k];
            if (i == except) return;
            const Lab& e = labs[std::size_t(i)];
            const float dL = c.L - e.L, da = c.a - e.a, db = c.b - e.b, dA = c.alpha - e.alpha;
            const float dist = dL * dL + da * da + db * db + dA * dA;
            if (dist < bestDistance) {
                bestDistance = dist;
                best = i;
            }
        };
        const std::size_t start =
            static_cast<std::size_t>(std::lower_bound(sortedL.begin(), sortedL.end(), c.L) - sortedL.begin());
        std::size_t up = start, down = start;
        bool goUp = up<sortedL.size(), goDown = down> 0;
        while (goUp || goDown) {
            if (goUp) {
                const float dL = sortedL[up] - c.L;
                if (dL * dL > bestDistance) {
                    goUp = false;
                } else {
                    consider(up);
                    goUp = ++up < sortedL.size();
                }
            }
            if (goDown) {
                const float dL = c.L - sortedL[down - 1];
                if (dL * dL > bestDistance) {
                    goDown = false;
                } else {
                    consider(down - 1);
                    goDown = --down > 0;
                }
            }
        }
        return best;
    };
    // Each colour's pair and its share of the second, found once: a direct-mapped memo.
    struct Mix {
        std::uint32_t key = 0;
        std::int16_t first = -1, second = -1;
        std::uint8_t share = 0;  // the second entry's share in 64ths
    };
    constexpr std::size_t kMemo = 1u << 16;
    std::vector<Mix> memo(kMemo);
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* px = rgba + std::size_t(y) * std::size_t(width) * 4;
        std::uint8_t* out = bits + std::size_t(y) * std::size_t(width);
        for (std::int32_t x = 0; x < width; ++x, px += 4) {
            if (px[3] == 0) continue;
            const std::uint32_t key = packed(px);
            Mix& m = memo[(key * 0x9E3779B1u) >> 16];
            if (m.first < 0 || m.key != key) {
                const Lab c = labOf(px[0], px[1], px[2], px[3]);
                m.key = key;
                m.first = static_cast<std::int16_t>(std::max(0, nearest(c, -1)));
                m.second = m.first;
                m.share = 0;
                const Lab& a = labs[std::size_t(m.first)];
                const Lab mirrored{2 * c.L - a.L, 2 * c.a - a.a, 2 * c.b - a.b, 2 * c.alpha - a.alpha};
                const int second = nearest(mirrored, m.first);
                if (second >= 0) {
                    const Lab& b = labs[std::size_t(second)];
                    const float eL = b.L - a.L, ea = b.a - a.a, eb = b.b - a.b, eA = b.alpha - a.alpha;
                    const float span = eL * eL + ea * ea + eb * eb + eA * eA;
                    const float t = span > 0 ? ((c.L - a.L) * eL + (c.a - a.a) * ea + (c.b - a.b) * eb +
                                                (c.alpha - a.alpha) * eA) /
                                                   span
                                             : 0.0f;
                    m.second = static_cast<std::int16_t>(second);
                    m.share = static_cast<std::uint8_t>(std::lround(std::clamp(t, 0.0f, 1.0f) * 64.0f));
                }
            }
            out[x] = static_cast<std::uint8_t>(kBayer[y & 7][x & 7] < m.share ? m.second : m.first);
        }
    }
}

}  // namespace

const char* ditherName(Dither dither) {
    switch (dither) {
        case Dither::FloydSteinberg:
            return "fs";
        case Dither::Ordered:
            return "ordered";
        default:
            return "none";
    }
}

std::size_t countColours(const std::uint8_t* rgba, std::size_t pixels) {
    if (!rgba) return 0;
    // Opaque colours in a bit per RGB value (2 MiB); the translucent ones, usually few, sorted.
    std::unique_ptr<std::uint64_t[]> seen(new (std::nothrow) std::uint64_t[(1u << 24) / 64]());
    if (!seen) return 0;
    std::vector<std::uint32_t> translucent;
    bool transparent = false;
    std::size_t count = 0;
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* p = rgba + 4 * i;
        if (p[3] == 255) {
            const std::uint32_t rgb = packed(p) & 0xFFFFFFu;
            std::uint64_t& word = seen[rgb >> 6];
            const std::uint64_t bit = std::uint64_t{1} << (rgb & 63);
            count += (word & bit) == 0;
            word |= bit;
        } else if (p[3] == 0) {
            transparent = true;
        } else {
            translucent.push_back(packed(p));
        }
    }
    std::sort(translucent.begin(), translucent.end());
    count +=
        static_cast<std::size_t>(std::unique(translucent.begin(), translucent.end()) - translucent.begin());
    return count + (transparent ? 1 : 0);
}

bool indexExactly(const std::uint8_t* rgba, std::size_t pixels, std::uint8_t* palette, std::uint8_t* bits) {
    if (!rgba || !palette || !bits) return false;
    constexpr int kBits = 10;
    constexpr std::uint32_t kSlots = 1u << kBits;
    std::int16_t slot[kSlots];
    std::fill(std::begin(slot), std::end(slot), std::int16_t(-1));
    std::uint32_t colour[256];
    int count = 0;
    std::uint32_t lastKey = 0;
    int lastIndex = -1;
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint32_t key = colourKey(rgba + 4 * i);
        if (key == lastKey && lastIndex >= 0) {
            bits[i] = static_cast<std::uint8_t>(lastIndex);
            continue;
        }
        std::uint32_t h = (key * 0x9E3779B1u) >> (32 - kBits);
        while (slot[h] >= 0 && colour[slot[h]] != key) h = (h + 1) & (kSlots - 1);
        if (slot[h] < 0) {
            if (count == 256) return false;
            slot[h] = static_cast<std::int16_t>(count);
            colour[count++] = key;
        }
        lastKey = key;
        lastIndex = slot[h];
        bits[i] = static_cast<std::uint8_t>(lastIndex);
    }
    std::memset(palette, 0, 1024);
    for (int i = 0; i < count; ++i) {
        const std::uint32_t c = colour[i];
        putEntry(palette, i, std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16),
                 std::uint8_t(c >> 24));
    }
    return true;
}

bool reduce(const std::uint8_t* rgba, std::int32_t width, std::int32_t height, int colours, Dither dither,
            std::uint8_t* palette, std::uint8_t* bits) {
    if (!rgba || !palette || !bits || width < 1 || height < 1 || colours < kMinColours ||
        colours > kMaxColours)
        return false;
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    if (pixels > kMaxPixels) return false;

    keepOpenMpLoaded();
    const int speed = countColours(rgba, pixels) > kManyColours ? kFastSpeed : kCarefulSpeed;
    std::unique_ptr<liq_attr, AttrFree> attr(liq_attr_create());
    if (!attr || liq_set_max_colors(attr.get(), colours) != LIQ_OK ||
        liq_set_speed(attr.get(), speed) != LIQ_OK || liq_set_quality(attr.get(), 0, 100) != LIQ_OK)
        return false;
    std::unique_ptr<liq_image, ImageFree> image(liq_image_create_rgba(attr.get(), rgba, width, height, 0));
    if (!image) return false;
    liq_result* raw = nullptr;
    if (liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK || !raw) return false;
    std::unique_ptr<liq_result, ResultFree> result(raw);
    if (liq_set_dithering_level(result.get(), dither == Dither::FloydSteinberg ? 1.0f : 0.0f) != LIQ_OK)
        return false;
    // The remap refines the palette as well: even ordered dithering starts from the palette it leaves.
    if (liq_write_remapped_image(result.get(), image.get(), bits, pixels) != LIQ_OK) return false;
    const liq_palette* pal = liq_get_palette(result.get());
    if (!pal || pal->count < 1 || pal->count > 256) return false;
    liq_palette entries = *pal;
    if (dither == Dither::Ordered) orderedDither(rgba, width, height, entries, bits);

    // One entry for every fully transparent pixel, fourth byte 255 as the contract has it.
    int clear = -1;
    for (unsigned i = 0; i < entries.count && clear < 0; ++i)
        if (entries.entries[i].a == 0) clear = static_cast<int>(i);
    std::memset(palette, 0, 1024);
    for (unsigned i = 0; i < entries.count; ++i) {
        const liq_color& c = entries.entries[i];
        putEntry(palette, static_cast<int>(i), c.r, c.g, c.b, c.a);
    }
    if (clear < 0 && entries.count < 256) {
        for (std::size_t i = 0; i < pixels; ++i) {
            if (rgba[4 * i + 3] == 0) {
                clear = static_cast<int>(entries.count);
                putEntry(palette, clear, 0, 0, 0, 0);
                break;
            }
        }
    }
    if (clear >= 0) {
        for (std::size_t i = 0; i < pixels; ++i) {
            if (rgba[4 * i + 3] == 0) {
                bits[i] = static_cast<std::uint8_t>(clear);
            } else if (entries.entries[bits[i]].a == 0 && bits[i] != clear) {
                bits[i] = static_cast<std::uint8_t>(clear);  // another transparent entry: the same colour
            }
        }
    }
    return true;
}

}  // namespace quantise
