// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/colourmap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace document {

namespace {

constexpr int kFirstBits = 12;
constexpr std::size_t kFirstSlots = std::size_t{1} << kFirstBits;

// The first slot to look at for a colour: the top bits of a multiplicative hash.
std::size_t slotOf(std::uint32_t rgb, int shift) {
    return static_cast<std::size_t>((std::uint64_t{rgb} * 0x9E3779B97F4A7C15ull) >> shift);
}

// The cube root of x >= 0 to double precision: a first guess from the exponent, then two Halley
// steps (each triples the correct digits). Several times faster than the library's, and the same
// on every machine.
double cubeRoot(double x) {
    if (x <= 0) return 0;
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits = bits / 3 + 0x2A9F7893782DA1CEull;  // about one third of the exponent, within 6 %
    double y;
    std::memcpy(&y, &bits, sizeof y);
    for (int i = 0; i < 2; ++i) {
        const double y3 = y * y * y;
        y *= (y3 + 2 * x) / (2 * y3 + x);
    }
    return y;
}

// sRGB component 0 .. 255 to linear light.
struct LinearTable {
    float v[256];
    LinearTable() {
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            v[i] = static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
    }
};
const LinearTable g_linear;

std::uint32_t exactHash(std::uint32_t rgb) { return (rgb * 0x9E3779B1u) >> 22; }  // 10 bits

}  // namespace

void setEntryRgb(BlockPalette& palette, int index, std::uint32_t rgb) {
    std::uint8_t* e = palette.data() + 4 * index;
    e[0] = static_cast<std::uint8_t>(rgb);
    e[1] = static_cast<std::uint8_t>(rgb >> 8);
    e[2] = static_cast<std::uint8_t>(rgb >> 16);
    e[3] = 0;
}

namespace {

// Linear sRGB to the cone responses, each through its cube root (l', m', s').
struct Lms {
    float l, m, s;
};
Lms lmsScalar(double l, double m, double s) {
    return {static_cast<float>(cubeRoot(l)), static_cast<float>(cubeRoot(m)),
            static_cast<float>(cubeRoot(s))};
}

#if defined(__x86_64__) || defined(__i386__)
// The same three cube roots side by side, step for step as cubeRoot takes them (no fused
// multiply-add), so every result is the scalar one to the bit.
__attribute__((target("avx"))) Lms lmsAvx(double l, double m, double s) {
    const auto start = [](double x) {
        std::uint64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        bits = bits / 3 + 0x2A9F7893782DA1CEull;
        double y;
        std::memcpy(&y, &bits, sizeof y);
        return y;
    };
    const __m256d x = _mm256_setr_pd(l, m, s, 1.0);
    __m256d y = _mm256_setr_pd(start(l), start(m), start(s), 1.0);
    const __m256d two = _mm256_set1_pd(2.0);
    for (int i = 0; i < 2; ++i) {
        const __m256d y3 = _mm256_mul_pd(_mm256_mul_pd(y, y), y);
        y = _mm256_mul_pd(y, _mm256_div_pd(_mm256_add_pd(y3, _mm256_mul_pd(two, x)),
                                           _mm256_add_pd(_mm256_mul_pd(two, y3), x)));
    }
    y = _mm256_and_pd(y, _mm256_cmp_pd(x, _mm256_setzero_pd(), _CMP_GT_OQ));  // cubeRoot's 0 for x <= 0
    alignas(32) double root[4];
    _mm256_store_pd(root, y);
    return {static_cast<float>(root[0]), static_cast<float>(root[1]), static_cast<float>(root[2])};
}
#endif

Lms lmsOf(float r, float g, float b) {
    const double l = 0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b;
    const double m = 0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b;
    const double s = 0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b;
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx) return lmsAvx(l, m, s);
#endif
    return lmsScalar(l, m, s);
}
Oklab labOf(const Lms& v) {
    return {0.2104542553f * v.l + 0.7936177850f * v.m - 0.0040720468f * v.s,
            1.9779984951f * v.l - 2.4285922050f * v.m + 0.4505937099f * v.s,
            0.0259040371f * v.l + 0.7827717662f * v.m - 0.8086757660f * v.s};
}

}  // namespace

Oklab oklabOf(std::uint32_t rgb) {
    return labOf(
        lmsOf(g_linear.v[(rgb >> 16) & 0xFF], g_linear.v[(rgb >> 8) & 0xFF], g_linear.v[rgb & 0xFF]));
}

PaletteMatcher::PaletteMatcher(const BlockPalette& palette) {
    m_exactKey.fill(0);
    m_exactIndex.fill(0);
    for (int i = 0; i < kBlockPaletteEntries; ++i) {
        const std::uint32_t rgb = entryRgb(palette, i);
        for (std::uint32_t h = exactHash(rgb);; h = (h + 1) & (kExactSlots - 1)) {
            if (m_exactKey[h] == (rgb | 1u << 24)) break;  // an equal, lower entry is there already
            if (m_exactKey[h] == 0) {
                m_exactKey[h] = rgb | 1u << 24;
                m_exactIndex[h] = static_cast<std::uint8_t>(i);
                break;
            }
        }
    }
    for (int i = 0; i < kBlockPaletteEntries; ++i) {
        const Oklab e = oklabOf(entryRgb(palette, i));
        m_L[static_cast<std::size_t>(i)] = e.L;
        m_a[static_cast<std::size_t>(i)] = e.a;
        m_b[static_cast<std::size_t>(i)] = e.b;
    }
}

int PaletteMatcher::exact(std::uint32_t rgb) const {
    rgb &= 0xFFFFFF;
    for (std::uint32_t h = exactHash(rgb);; h = (h + 1) & (kExactSlots - 1)) {
        if (m_exactKey[h] == (rgb | 1u << 24)) return m_exactIndex[h];
        if (m_exactKey[h] == 0) return -1;
    }
}

std::uint8_t PaletteMatcher::nearest(std::uint32_t rgb, bool* wasExact) const {
    if (const int e = exact(rgb); e >= 0) {
        if (wasExact) *wasExact = true;
        return static_cast<std::uint8_t>(e);
    }
    if (wasExact) *wasExact = false;
    const Oklab q = oklabOf(rgb);
    return scan(q);
}

#if defined(__x86_64__) || defined(__i386__)
// The same scan eight entries to an instruction, for processors that have AVX2 (no fused
// multiply-add: every distance is rounded as the SSE2 and the scalar scans round it).
__attribute__((target("avx2"))) std::uint8_t PaletteMatcher::scanAvx2(const Oklab& q) const {
    const __m256 qL = _mm256_set1_ps(q.L), qa = _mm256_set1_ps(q.a), qb = _mm256_set1_ps(q.b);
    __m256 least[2] = {_mm256_set1_ps(INFINITY), _mm256_set1_ps(INFINITY)};
    __m256i at[2] = {_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                     _mm256_setr_epi32(8, 9, 10, 11, 12, 13, 14, 15)};
    __m256i first[2] = {at[0], at[1]};
    const __m256i step = _mm256_set1_epi32(16);
    for (std::size_t k = 0; k < kBlockPaletteEntries; k += 16) {
        for (int h = 0; h < 2; ++h) {
            const std::size_t e = k + 8 * static_cast<std::size_t>(h);
            const __m256 dL = _mm256_sub_ps(_mm256_loadu_ps(&m_L[e]), qL);
            const __m256 da = _mm256_sub_ps(_mm256_loadu_ps(&m_a[e]), qa);
            const __m256 db = _mm256_sub_ps(_mm256_loadu_ps(&m_b[e]), qb);
            const __m256 d = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dL, dL), _mm256_mul_ps(da, da)),
                                           _mm256_mul_ps(db, db));
            const __m256i nearer = _mm256_castps_si256(_mm256_cmp_ps(d, least[h], _CMP_LT_OQ));
            least[h] = _mm256_min_ps(d, least[h]);
            first[h] = _mm256_blendv_epi8(first[h], at[h], nearer);
            at[h] = _mm256_add_epi32(at[h], step);
        }
    }
    alignas(32) float lane[16];
    alignas(32) std::int32_t laneIndex[16];
    _mm256_store_ps(lane, least[0]);
    _mm256_store_ps(lane + 8, least[1]);
    _mm256_store_si256(reinterpret_cast<__m256i*>(laneIndex), first[0]);
    _mm256_store_si256(reinterpret_cast<__m256i*>(laneIndex + 8), first[1]);
    int best = 0;
    for (int j = 1; j < 16; ++j)
        if (lane[j] < lane[best] || (lane[j] == lane[best] && laneIndex[j] < laneIndex[best])) best = j;
    return static_cast<std::uint8_t>(laneIndex[best]);
}
#endif

// Every entry: a full scan of 256 costs less than any pruning's branches. Each lane keeps its least
// distance and the first index with it; the lanes' distances are the scalar formula's.
std::uint8_t PaletteMatcher::scan(const Oklab& q) const {
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return scanAvx2(q);
#endif
#if defined(__SSE2__)
    const __m128 qL = _mm_set1_ps(q.L), qa = _mm_set1_ps(q.a), qb = _mm_set1_ps(q.b);
    __m128 least[2] = {_mm_set1_ps(INFINITY), _mm_set1_ps(INFINITY)};
    __m128i at[2] = {_mm_setr_epi32(0, 1, 2, 3), _mm_setr_epi32(4, 5, 6, 7)};
    __m128i first[2] = {at[0], at[1]};
    const __m128i step = _mm_set1_epi32(8);
    for (std::size_t k = 0; k < kBlockPaletteEntries; k += 8) {
        for (int h = 0; h < 2; ++h) {
            const std::size_t e = k + 4 * static_cast<std::size_t>(h);
            const __m128 dL = _mm_sub_ps(_mm_loadu_ps(&m_L[e]), qL);
            const __m128 da = _mm_sub_ps(_mm_loadu_ps(&m_a[e]), qa);
            const __m128 db = _mm_sub_ps(_mm_loadu_ps(&m_b[e]), qb);
            const __m128 d =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(dL, dL), _mm_mul_ps(da, da)), _mm_mul_ps(db, db));
            const __m128i nearer = _mm_castps_si128(_mm_cmplt_ps(d, least[h]));
            least[h] = _mm_min_ps(d, least[h]);
            first[h] = _mm_or_si128(_mm_and_si128(nearer, at[h]), _mm_andnot_si128(nearer, first[h]));
            at[h] = _mm_add_epi32(at[h], step);
        }
    }
    alignas(16) float lane[8];
    alignas(16) std::int32_t laneIndex[8];
    _mm_store_ps(lane, least[0]);
    _mm_store_ps(lane + 4, least[1]);
    _mm_store_si128(reinterpret_cast<__m128i*>(laneIndex), first[0]);
    _mm_store_si128(reinterpret_cast<__m128i*>(laneIndex + 4), first[1]);
    int best = 0;
    for (int j = 1; j < 8; ++j)
        if (lane[j] < lane[best] || (lane[j] == lane[best] && laneIndex[j] < laneIndex[best])) best = j;
    return static_cast<std::uint8_t>(laneIndex[best]);
#else
    float least = INFINITY;
    int best = 0;
    for (std::size_t k = 0; k < kBlockPaletteEntries; ++k) {
        const float dL = m_L[k] - q.L, da = m_a[k] - q.a, db = m_b[k] - q.b;
        const float d = dL * dL + da * da + db * db;
        if (d < least) least = d, best = static_cast<int>(k);
    }
    return static_cast<std::uint8_t>(best);
#endif
}

// --- the nearest entries cell by cell ---

namespace {

constexpr int kCells = 1 << 15;  // 32 x 32 x 32 cells of 8 x 8 x 8 colours

std::uint32_t cellOf(std::uint32_t rgb) {
    return (rgb >> 9 & 0x7C00) | (rgb >> 6 & 0x3E0) | (rgb >> 3 & 0x1F);
}
// A colour's place within its cell.
std::uint32_t inCell(std::uint32_t rgb) { return (rgb >> 10 & 0x1C0) | (rgb >> 5 & 0x38) | (rgb & 7); }

// Per cell of colours met: 512 bits, then 512 indices.
constexpr std::size_t kMetBlockBytes = 64 + 512;

// lmsOf's and labOf's matrices.
constexpr double kLms[3][3] = {{0.4122214708f, 0.5363325363f, 0.0514459929f},
                               {0.2119034982f, 0.6806995451f, 0.1073969566f},
                               {0.0883024619f, 0.2817188376f, 0.6299787005f}};
constexpr double kLab[3][3] = {{0.2104542553f, 0.7936177850f, -0.0040720468f},
                               {1.9779984951f, -2.4285922050f, 0.4505937099f},
                               {0.0259040371f, 0.7827717662f, -0.8086757660f}};

}  // namespace

// The entries that can be nearest to some colour of a cell of 8 x 8 x 8 colours, found once the cell
// has been met often enough, so that most colours are decided among a few entries and some without
// their OKLab at all. A cell is a box in linear light; its OKLab lies within a parallelepiped (the
// first-order map about the box's centre) grown by a ball that bounds the cube root's curvature over
// the box (see fill). An entry is a candidate unless even its least distance from that region
// exceeds the least over all entries of the greatest distance. The margin holds the float rounding
// of oklabOf and of the distances, so the entry the full scan finds (the lowest index of the least
// float distance) is always among the candidates, which are compared by the very same float formula
// in index order.
class NearestGrid {
public:
    NearestGrid(const BlockPalette& palette, const PaletteMatcher& matcher) : m_matcher(matcher) {
        for (int i = 0; i < kBlockPaletteEntries; ++i) {
            const Oklab e = oklabOf(entryRgb(palette, i));
            m_L[static_cast<std::size_t>(i)] = e.L;
            m_a[static_cast<std::size_t>(i)] = e.a;
            m_b[static_cast<std::size_t>(i)] = e.b;
        }
        m_cells.assign(kCells, 0);
        m_candidates.reserve(std::size_t{kCells} * kBlockPaletteEntries);  // never grows: no throw later
    }

    // The nearest entry of a colour that is none of the entries' exactly.
    std::uint8_t nearest(std::uint32_t rgb) {
        const std::uint32_t cell = cellOf(rgb);
        std::uint32_t c = m_cells[cell];
        if ((c & 0x1FF) == 0) {
            // A cell pays for its candidates once several of its colours are met: scattered colours
            // are cheaper scanned in full.
            if (c >> 9 < kScansBeforeFill) {
                m_cells[cell] = c + (1u << 9);
                return m_matcher.nearest(rgb);
            }
            c = fill(cell);
        }
        const std::uint32_t count = c & 0x1FF;
        const std::uint8_t* candidate = m_candidates.data() + (c >> 9);
        if (count == 1) return candidate[0];
        const Oklab q = oklabOf(rgb);
        float least = INFINITY;
        std::uint8_t best = 0;
        for (std::uint32_t k = 0; k < count; ++k) {
            const std::size_t i = candidate[k];
            const float dL = m_L[i] - q.L, da = m_a[i] - q.a, db = m_b[i] - q.b;
            const float d = dL * dL + da * da + db * db;
            if (d < least) least = d, best = candidate[k];
        }
        return best;
    }

private:
    // The candidates of a cell, in index order.
    std::uint32_t fill(std::uint32_t cell) {
        const int r = static_cast<int>(cell >> 10) << 3, g = static_cast<int>(cell >> 5 & 31) << 3,
                  b = static_cast<int>(cell & 31) << 3;
        // The cell in linear light: a box, centre c and half sides h.
        const double low[3] = {g_linear.v[r], g_linear.v[g], g_linear.v[b]};
        const double high[3] = {g_linear.v[r + 7], g_linear.v[g + 7], g_linear.v[b + 7]};
        double c[3], h[3];
        for (int j = 0; j < 3; ++j) c[j] = (low[j] + high[j]) / 2, h[j] = (high[j] - low[j]) / 2;
        // Each cone response u_k = (M1 y)_k spans [uLow, uHigh] over the cell; between two of its
        // values the cube root's slope lies between its slopes at the ends. So OKLab(y) - OKLab(c) =
        // M2 diag(g) M1 (y - c) with each g_k within [slope(uHigh), slope(uLow)]: the middle slopes
        // give a parallelepiped B s (s in [-1, 1]^3), the spread of the slopes a ball of radius rho
        // around it.
        double uLow[3], uHigh[3], uMid[3], spread[3];
        for (int k = 0; k < 3; ++k) {
            uLow[k] = uHigh[k] = uMid[k] = spread[k] = 0;
            for (int j = 0; j < 3; ++j) {
                uLow[k] += kLms[k][j] * low[j];
                uHigh[k] += kLms[k][j] * high[j];
                uMid[k] += kLms[k][j] * c[j];
                spread[k] += kLms[k][j] * h[j];  // the most u_k strays from its value at c
            }
        }
        if (std::min({uLow[0], uLow[1], uLow[2]}) <= 0) return keep(cell, [](std::size_t) { return true; });
        const auto slope = [](double u) { return 1 / (3 * std::cbrt(u) * std::cbrt(u)); };
        double centre[3], B[3][3], rho = 0;
        for (int k = 0; k < 3; ++k) {
            centre[k] = 0;
            for (int j = 0; j < 3; ++j) centre[k] += kLab[k][j] * std::cbrt(uMid[j]);
        }
        double gMid[3];
        for (int k = 0; k < 3; ++k) {
            gMid[k] = (slope(uLow[k]) + slope(uHigh[k])) / 2;
            const double gHalf = (slope(uLow[k]) - slope(uHigh[k])) / 2;
            rho += std::hypot(kLab[0][k], kLab[1][k], kLab[2][k]) * gHalf * spread[k];
        }
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) {
                B[i][k] = 0;  // (M2 diag(gMid) M1 diag(h))
                for (int j = 0; j < 3; ++j) B[i][k] += kLab[i][j] * gMid[j] * kLms[j][k];
                B[i][k] *= h[k];
            }
        // The parallelepiped's corners, its bounding box, and its three slabs (unit normal n, half
        // width t): a point's distance from it is at least its distance from any of them.
        double corner[8][3], half[3], normal[3][3], width[3];
        for (int v = 0; v < 8; ++v)
            for (int i = 0; i < 3; ++i) {
                corner[v][i] = centre[i];
                for (int k = 0; k < 3; ++k) corner[v][i] += (v >> k & 1 ? B[i][k] : -B[i][k]);
            }
        for (int i = 0; i < 3; ++i) half[i] = std::abs(B[i][0]) + std::abs(B[i][1]) + std::abs(B[i][2]);
        for (int k = 0; k < 3; ++k) {
            const int p = (k + 1) % 3, q = (k + 2) % 3;
            double n[3] = {B[1][p] * B[2][q] - B[2][p] * B[1][q], B[2][p] * B[0][q] - B[0][p] * B[2][q],
                           B[0][p] * B[1][q] - B[1][p] * B[0][q]};
            const double length = std::hypot(n[0], n[1], n[2]);
            for (int i = 0; i < 3; ++i) normal[k][i] = length > 0 ? n[i] / length : 0;
            width[k] =
                length > 0
                    ? std::abs(normal[k][0] * B[0][k] + normal[k][1] * B[1][k] + normal[k][2] * B[2][k])
                    : INFINITY;
        }
        // First by the distance from the centre alone (the cell's colours lie within `radius` of
        // it): the entry nearest the centre is never farther than its distance + radius from any of
        // them, so an entry farther than that + radius from the centre can be nearest to none.
        double radius = 0;
        for (const auto& v : corner)
            radius = std::max(radius, std::hypot(v[0] - centre[0], v[1] - centre[1], v[2] - centre[2]));
        radius += rho;
        double fromCentre[kBlockPaletteEntries];
        double nearestCentre = INFINITY;
        for (std::size_t i = 0; i < kBlockPaletteEntries; ++i) {
            const double dL = m_L[i] - centre[0], da = m_a[i] - centre[1], db = m_b[i] - centre[2];
            fromCentre[i] = dL * dL + da * da + db * db;
            nearestCentre = std::min(nearestCentre, fromCentre[i]);
        }
        const double far = std::sqrt(nearestCentre) + 2 * radius + 1e-3;
        double least[kBlockPaletteEntries];  // each entry's least distance from the cell's colours
        std::size_t first = 0;
        for (std::size_t i = 0; i < kBlockPaletteEntries; ++i) {
            if (fromCentre[i] > far * far) {
                least[i] = INFINITY;
                continue;
            }
            const double e[3] = {m_L[i] - centre[0], m_a[i] - centre[1], m_b[i] - centre[2]};
            double box = 0, slab = 0;
            for (int k = 0; k < 3; ++k) {
                const double out = std::max(0.0, std::abs(e[k]) - half[k]);
                box += out * out;
                slab =
                    std::max(slab, std::abs(normal[k][0] * e[0] + normal[k][1] * e[1] + normal[k][2] * e[2]) -
                                       width[k]);
            }
            least[i] = std::max(std::sqrt(box), slab) - rho;
            if (least[i] < least[first]) first = i;
        }
        const auto greatest = [&](std::size_t i) {
            double most = 0;
            for (const auto& v : corner) {
                const double dL = m_L[i] - v[0], da = m_a[i] - v[1], db = m_b[i] - v[2];
                most = std::max(most, dL * dL + da * da + db * db);
            }
            return std::sqrt(most) + rho;
        };
        double bound = greatest(first);
        for (std::size_t i = 0; i < kBlockPaletteEntries; ++i)
            if (least[i] < bound) bound = std::min(bound, greatest(i));
        // The margin holds the float rounding of oklabOf and of the distances.
        const double reach = bound + 1e-4;
        return keep(cell, [&](std::size_t i) { return least[i] <= reach; });
    }

    template <typename Candidate>
    std::uint32_t keep(std::uint32_t cell, Candidate candidate) {
        const std::size_t start = m_candidates.size();
        for (std::size_t i = 0; i < kBlockPaletteEntries; ++i)
            if (candidate(i)) m_candidates.push_back(static_cast<std::uint8_t>(i));
        const std::uint32_t c =
            static_cast<std::uint32_t>(start) << 9 | static_cast<std::uint32_t>(m_candidates.size() - start);
        m_cells[cell] = c;
        return c;
    }

    static constexpr std::uint32_t kScansBeforeFill = 8;
    const PaletteMatcher& m_matcher;
    std::array<float, kBlockPaletteEntries> m_L, m_a, m_b;
    // Per cell its candidates' offset << 9 | their count (1 .. 256), or while there are none yet the
    // colours met there << 9.
    std::vector<std::uint32_t> m_cells;
    std::vector<std::uint8_t> m_candidates;
};

// --- truecolour --------------------------------------------------------------------------------

TruecolourMapper::TruecolourMapper(const BlockPalette& target, int targetTransparent, std::uint8_t* out,
                                   std::size_t outSize)
    : m_target(target),
      m_matcher(target),
      m_targetTransparent(
          targetTransparent >= 0 && targetTransparent < kBlockPaletteEntries ? targetTransparent : -1),
      m_out(out),
      m_outSize(outSize) {
    try {
        m_keys.assign(kFirstSlots, 0);
        m_values.assign(kFirstSlots, 0);
        m_mask = kFirstSlots - 1;
        m_shift = 64 - kFirstBits;
    } catch (const std::bad_alloc&) {
        m_failed = true;
    }
}

TruecolourMapper::~TruecolourMapper() = default;

bool TruecolourMapper::remember(std::uint32_t rgb, std::uint8_t index) {
    if (m_metCells) {
        std::uint32_t& block = m_metCells[cellOf(rgb)];
        if (!block) {
            block = ++m_metBlocksUsed;
            std::memset(m_metBlocks.get() + std::size_t{block - 1} * kMetBlockBytes, 0, 64);
        }
        std::uint8_t* met = m_metBlocks.get() + std::size_t{block - 1} * kMetBlockBytes;
        const std::uint32_t bit = inCell(rgb);
        met[bit >> 3] = static_cast<std::uint8_t>(met[bit >> 3] | 1u << (bit & 7));
        met[64 + bit] = index;
        return true;
    }
    std::size_t h = slotOf(rgb, m_shift);
    while (m_keys[h] && m_keys[h] != (rgb | kUsed)) h = (h + 1) & m_mask;
    if (m_keys[h]) {
        m_values[h] = index;
        return true;
    }
    if (2 * (m_used + 1) > m_keys.size() && m_toTarget && m_used >= kDirectFrom && goDirect())
        return remember(rgb, index);
    if (2 * (m_used + 1) > m_keys.size()) {
        // Four times the room: a paste of many colours rehashes few times.
        std::vector<std::uint32_t> keys;
        std::vector<std::uint8_t> values;
        try {
            keys.assign(4 * m_keys.size(), 0);
            values.assign(4 * m_keys.size(), 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        const std::size_t mask = keys.size() - 1;
        const int shift = m_shift - 2;
        for (std::size_t i = 0; i < m_keys.size(); ++i) {
            if (!m_keys[i]) continue;
            std::size_t k = slotOf(m_keys[i] & 0xFFFFFF, shift);
            while (keys[k]) k = (k + 1) & mask;
            keys[k] = m_keys[i];
            values[k] = m_values[i];
        }
        m_keys.swap(keys);
        m_values.swap(values);
        m_mask = mask;
        m_shift = shift;
        h = slotOf(rgb, m_shift);
        while (m_keys[h]) h = (h + 1) & m_mask;
    }
    ++m_used;
    m_keys[h] = rgb | kUsed;
    m_values[h] = index;
    return true;
}

// Many colours: blocks per cell of near colours cost less room than the slots would and keep the
// look-ups of neighbouring colours near each other, where the slots scatter them.
bool TruecolourMapper::goDirect() {
    try {
        m_metCells.reset(new std::uint32_t[kCells]());
        // Untouched blocks take no memory; an index is read only where its bit says it was met.
        m_metBlocks.reset(new std::uint8_t[std::size_t{kCells} * kMetBlockBytes]);
    } catch (const std::bad_alloc&) {
        m_metCells.reset();
        m_metBlocks.reset();
        return false;
    }
    for (std::size_t i = 0; i < m_keys.size(); ++i)
        if (m_keys[i]) remember(m_keys[i] & 0xFFFFFF, m_values[i]);
    std::vector<std::uint32_t>().swap(m_keys);
    std::vector<std::uint8_t>().swap(m_values);
    return true;
}

int TruecolourMapper::metIndex(std::uint32_t rgb) const {
    const std::uint32_t block = m_metCells[cellOf(rgb)];
    if (!block) return -1;
    const std::uint8_t* met = m_metBlocks.get() + std::size_t{block - 1} * kMetBlockBytes;
    const std::uint32_t bit = inCell(rgb);
    return met[bit >> 3] >> (bit & 7) & 1 ? met[64 + bit] : -1;
}

int TruecolourMapper::transparent() const {
    if (!m_clearMet) return -1;
    return m_toTarget ? m_targetTransparent : m_clearIndex;
}

std::uint8_t TruecolourMapper::clearIndex() {
    if (!m_clearMet) return add(0);
    return m_clearIndex;
}

std::uint8_t TruecolourMapper::add(std::uint32_t argb) {
    ++m_colours;
    const bool clear = (argb >> 24) == 0;
    const std::uint32_t rgb = argb & 0xFFFFFF;
    if (!m_toTarget) {
        if (m_colours <= kBlockPaletteEntries) {
            const int slot = static_cast<int>(m_colours - 1);
            m_ownColours[static_cast<std::size_t>(slot)] = clear ? kClear : rgb;
            if (clear) {
                m_clearMet = true;
                m_clearIndex = static_cast<std::uint8_t>(slot);
            } else {
                setEntryRgb(m_own, slot, rgb);
                if (!remember(rgb, static_cast<std::uint8_t>(slot))) m_failed = true;
            }
            return static_cast<std::uint8_t>(slot);
        }
        turnOver();
    }
    if (clear) {
        m_clearMet = true;
        m_clearIndex = targetClear();
        return m_clearIndex;
    }
    bool exact = false;
    const std::uint8_t index = toTarget(rgb, &exact);
    if (!exact) ++m_notExact;
    if (!remember(rgb, index)) m_failed = true;
    return index;
}

std::uint8_t TruecolourMapper::targetClear() const {
    return m_targetTransparent >= 0 ? static_cast<std::uint8_t>(m_targetTransparent) : m_matcher.nearest(0);
}

// A few thousand colours are quicker each scanned in full; past them, cell by cell. Without the
// room for the cells the full scan serves.
std::uint8_t TruecolourMapper::toTarget(std::uint32_t rgb, bool* exact) {
    if (!m_grid && !m_noGrid && m_colours > kGridFrom) {
        try {
            m_grid = std::make_unique<NearestGrid>(m_target, m_matcher);
        } catch (const std::bad_alloc&) {
            m_noGrid = true;
        }
    }
    if (!m_grid) return m_matcher.nearest(rgb, exact);
    const int e = m_matcher.exact(rgb);
    *exact = e >= 0;
    return e >= 0 ? static_cast<std::uint8_t>(e) : m_grid->nearest(rgb);
}

// The 257th colour: every colour so far to its target entry, and what was written renumbered.
void TruecolourMapper::turnOver() {
    m_toTarget = true;
    std::uint8_t renumber[kBlockPaletteEntries];
    for (int slot = 0; slot < kBlockPaletteEntries; ++slot) {
        const std::uint32_t c = m_ownColours[static_cast<std::size_t>(slot)];
        if (c == kClear) {
            renumber[slot] = targetClear();
            m_clearIndex = renumber[slot];
            continue;
        }
        bool exact = false;
        renumber[slot] = toTarget(c, &exact);
        if (!exact) ++m_notExact;
        remember(c, renumber[slot]);  // a colour already there: no growth
    }
    for (std::size_t i = 0; i < m_written; ++i) m_out[i] = renumber[m_out[i]];
}

void TruecolourMapper::map(const std::uint32_t* argb, std::size_t n, std::size_t offset, std::size_t step) {
    // Every index written must lie within the output.
    if (m_failed || n == 0 || offset >= m_outSize ||
        (n - 1) > (m_outSize - 1 - offset) / std::max<std::size_t>(step, 1))
        return;
    // A run of one colour costs one comparison a pixel; the colour table is read once per run.
    std::uint32_t last = ~argb[0];
    std::uint8_t lastIndex = 0;
    std::size_t at = offset;
    // The tables as they stand, kept in registers: only a new colour changes them.
    bool direct = false;
    const std::uint32_t* keys = nullptr;
    const std::uint8_t* values = nullptr;
    std::size_t mask = 0;
    int shift = 0;
    const auto tables = [&] {
        direct = m_metCells != nullptr;
        keys = m_keys.data();
        values = m_values.data();
        mask = m_mask;
        shift = m_shift;
    };
    tables();
    for (std::size_t i = 0; i < n; ++i, at += step) {
        const std::uint32_t p = argb[i];
        if (p != last) {
            last = p;
            if ((p >> 24) == 0) {
                m_written = std::max(m_written, at);
                lastIndex = clearIndex();
                tables();
            } else {
                const std::uint32_t rgb = p & 0xFFFFFF;
                bool met;
                if (!direct) {
                    std::size_t h = slotOf(rgb, shift);
                    while (keys[h] && keys[h] != (rgb | kUsed)) h = (h + 1) & mask;
                    met = keys[h] != 0;
                    if (met) lastIndex = values[h];
                } else {
                    const int index = metIndex(rgb);
                    met = index >= 0;
                    if (met) lastIndex = static_cast<std::uint8_t>(index);
                }
                if (!met) {
                    m_written = std::max(m_written, at);  // what a turn over must renumber
                    lastIndex = add(p);
                    if (m_failed) return;
                    tables();
                }
            }
        }
        m_out[at] = lastIndex;
#if defined(__SSE2__)
        // The rest of a run, four pixels to a comparison, while the pixels lie side by side.
        if (step == 1) {
            const __m128i same = _mm_set1_epi32(static_cast<int>(last));
            const std::uint32_t four = lastIndex * 0x01010101u;
            while (i + 5 <= n) {
                const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(argb + i + 1));
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(next, same)) != 0xFFFF) break;
                std::memcpy(m_out + at + 1, &four, 4);
                i += 4;
                at += 4;
            }
        }
#endif
    }
    m_written = std::max(m_written, at - step + 1);
}

}  // namespace document
