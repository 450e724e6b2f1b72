// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/paletteops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

namespace document {

namespace {

constexpr int kN = kBlockPaletteEntries;
constexpr double kPi = 3.14159265358979323846;

// Reads all four bytes of an entry as one integer, so two entries compare equal only when every
// byte matches, the fourth included; the machine's byte order does not matter for this equality
// test.
std::uint32_t entryKey(const BlockPalette& palette, int index) {
    std::uint32_t key;
    std::memcpy(&key, palette.data() + 4 * index, 4);
    return key;
}

struct Point4 {
    double L, a, b, alpha;
};

// Byte 3 is read as opacity, so 255 gives an alpha axis of 0 and 0 gives 1; for example 128 gives
// (255 - 128) / 255, about 0.498.
Point4 pointOf(const BlockPalette& palette, int index) {
    const Oklab lab = oklabOf(entryRgb(palette, index));
    // Transparency as a fourth axis on the scale of lightness: a clear entry is as far from its
    // opaque twin as white is from black.
    return {lab.L, lab.a, lab.b, (255 - palette[static_cast<std::size_t>(4 * index + 3)]) / 255.0};
}

// Squared distance with no square root: comparisons need no root, and reduceColours weighs these
// squares by pixel counts directly.
double distance2(const Point4& p, const Point4& q) {
    const double dL = p.L - q.L, da = p.a - q.a, db = p.b - q.b, dt = p.alpha - q.alpha;
    return dL * dL + da * da + db * db + dt * dt;
}

// atan2 returns degrees in (-180, 180], and negatives are wrapped into [0, 360); for example a =
// 0, b = -1 gives -90, which becomes 270.
double hueDegrees(double a, double b) {
    const double h = std::atan2(b, a) * 180.0 / kPi;
    return h < 0 ? h + 360.0 : h;
}

// The signed shorter angle from `from` to `to`, in (-180, 180].
double angleTo(double from, double to) {
    // fmod keeps the sign of to - from, so d starts in (-360, 360) before the two folds; for
    // example from 350 to 10 gives fmod(-340) = -340, and adding 360 gives 20.
    double d = std::fmod(to - from, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d <= -180.0) d += 360.0;
    return d;
}

// `hue` turned by at most `amount` degrees toward `target`, never past it.
double turnToward(double hue, double target, double amount) {
    // Example: hue 350, target 60, amount 30 gives d = 70 and step 30, so h = 380, which wraps to
    // 20; with amount 100 the step stops at 70 and lands on 60.
    const double d = angleTo(hue, target);
    const double step = std::min(amount, std::fabs(d));
    double h = hue + (d < 0 ? -step : step);
    h = std::fmod(h, 360.0);
    return h < 0 ? h + 360.0 : h;
}

struct Hsv {
    double h, s, v;  // degrees, 0 .. 1, 0 .. 1
};

// Hexcone HSV from 0xRRGGBB: a grey (d = 0) gets hue 0 and saturation 0, and black gets saturation
// 0 because max is 0; when red is largest, fmod can be negative, which the wrap below corrects.
Hsv hsvOf(std::uint32_t rgb) {
    const double r = ((rgb >> 16) & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0, b = (rgb & 0xFF) / 255.0;
    const double max = std::max({r, g, b}), min = std::min({r, g, b}), d = max - min;
    double h = 0;
    if (d > 0) {
        if (max == r)
            h = 60.0 * std::fmod((g - b) / d, 6.0);
        else if (max == g)
            h = 60.0 * ((b - r) / d + 2.0);
        else
            h = 60.0 * ((r - g) / d + 4.0);
    }
    if (h < 0) h += 360.0;
    return {h, max > 0 ? d / max : 0, max};
}

// Clamps to 0 .. 1, then rounds to the nearest byte; for example 0.5 gives 127.5, which lround
// makes 128.
int byteOf(double unit) { return static_cast<int>(std::lround(std::clamp(unit, 0.0, 1.0) * 255.0)); }

std::uint32_t rgbOfHsv(const Hsv& c) {
    // The double fmod brings any hue, negative or above 360, into [0, 360) before cutting it into
    // six sectors; for example -60 becomes 300, which is sector 5 and falls to the default case.
    const double h = std::fmod(std::fmod(c.h, 360.0) + 360.0, 360.0) / 60.0;
    const double chroma = c.v * c.s;
    const double x = chroma * (1 - std::fabs(std::fmod(h, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(h)) {
        case 0:
            r = chroma, g = x;
            break;
        case 1:
            r = x, g = chroma;
            break;
        case 2:
            g = chroma, b = x;
            break;
        case 3:
            g = x, b = chroma;
            break;
        case 4:
            r = x, b = chroma;
            break;
        default:
            r = chroma, b = x;
            break;
    }
    // m lifts all three channels equally, so the largest channel ends at v and the smallest at v -
    // chroma.
    const double m = c.v - chroma;
    return std::uint32_t(byteOf(r + m)) << 16 | std::uint32_t(byteOf(g + m)) << 8 |
           std::uint32_t(byteOf(b + m));
}

// The sRGB transfer curve from linear light to encoded value, with its straight segment below
// 0.0031308.
double gammaOf(double linear) {
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

// The hue bend at position t (0 .. 1) of a ramp whose darker end is at t = 0 when `darkFirst`:
// positive toward blue, negative toward yellow.
double bendAt(double t, bool darkFirst, double shift) {
    // sin(2πu) is zero at both ends and the middle, so the endpoints and the midpoint keep their
    // hue. With a positive shift it is positive over the darker half, turning toward blue, and
    // negative over the lighter half, turning toward yellow. Its magnitude peaks at |shift| when u
    // is 0.25 or 0.75.
    const double u = darkFirst ? t : 1 - t;
    return shift * std::sin(2 * kPi * u);
}

// The gradient of the palette menu, to the bit: per channel a 32-bit float accumulator and step,
// each cell taking the accumulator + 0.5 truncated.
std::vector<std::uint32_t> rgbRamp(std::uint32_t first, std::uint32_t last, int count) {
    std::vector<std::uint32_t> out;
    // rampColours calls this only when count is at least 2, so n is never zero.
    const int n = count - 1;
    float acc[3], step[3];
    const int shift[3] = {16, 8, 0};
    for (int i = 0; i < 3; ++i) {
        const double a = static_cast<double>((first >> shift[i]) & 0xFF);
        const double b = static_cast<double>((last >> shift[i]) & 0xFF);
        acc[i] = static_cast<float>(a);
        // Example: a channel from 0 to 255 over 4 cells steps 85, giving 0, 85, 170, 255; the sum
        // runs in float, so each cell carries float rounding.
        step[i] = static_cast<float>((b - a) / n);
    }
    for (int k = 0; k < count; ++k) {
        std::uint32_t c = 0;
        for (int i = 0; i < 3; ++i) {
            // Truncating acc + 0.5 rounds to the nearest byte for the non-negative values between
            // the two endpoints.
            const auto value = static_cast<std::int64_t>(static_cast<double>(acc[i]) + 0.5);
            c |= static_cast<std::uint32_t>(value & 0xFF) << shift[i];
            acc[i] = static_cast<float>(static_cast<double>(acc[i]) + static_cast<double>(step[i]));
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace

// The result holds, for each index value, the number of pixels in the n bytes that have it; the
// leftover pixels after the last group of four go into the first table.
UseCounts useCounts(const std::uint8_t* pixels, std::size_t n) {
    // Four tables side by side, so neighbouring pixels of one colour do not wait on each other.
    std::array<std::array<std::uint64_t, kN>, 4> part{};
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        ++part[0][pixels[i]];
        ++part[1][pixels[i + 1]];
        ++part[2][pixels[i + 2]];
        ++part[3][pixels[i + 3]];
    }
    for (; i < n; ++i) ++part[0][pixels[i]];
    UseCounts counts{};
    for (int k = 0; k < kN; ++k)
        counts[static_cast<std::size_t>(k)] =
            part[0][static_cast<std::size_t>(k)] + part[1][static_cast<std::size_t>(k)] +
            part[2][static_cast<std::size_t>(k)] + part[3][static_cast<std::size_t>(k)];
    return counts;
}

// Each pixel p becomes map[p]. Eight pixels go through one 64-bit word copied with memcpy, so no
// alignment is needed. Each byte is looked up and put back in its own position, so byte order does
// not matter, and the last n mod 8 pixels are done one by one.
void remapPixels(std::uint8_t* pixels, std::size_t n, const PixelMap& map) {
    const std::uint8_t* table = map.data();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, pixels + i, 8);
        std::uint64_t out = 0;
        for (int k = 0; k < 8; ++k) out |= std::uint64_t{table[(word >> (8 * k)) & 0xFF]} << (8 * k);
        std::memcpy(pixels + i, &out, 8);
    }
    for (; i < n; ++i) pixels[i] = table[pixels[i]];
}

// The cells of a 16 by 16 grid between two corners given in either order, each clamped to 0 .. 15,
// listed row by row; for example corners (3,1) and (1,2) give 17, 18, 19, 33, 34, 35.
std::vector<std::uint8_t> blockEntries(int x0, int y0, int x1, int y1) {
    const auto clampCell = [](int v) { return std::clamp(v, 0, 15); };
    const int ax = clampCell(x0), bx = clampCell(x1), ay = clampCell(y0), by = clampCell(y1);
    const int left = std::min(ax, bx), right = std::max(ax, bx);
    const int top = std::min(ay, by), bottom = std::max(ay, by);
    std::vector<std::uint8_t> entries;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) entries.push_back(static_cast<std::uint8_t>(y * 16 + x));
    return entries;
}

EntryOrder identityOrder() {
    EntryOrder order{};
    for (int i = 0; i < kN; ++i) order[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    return order;
}

// An unchanged pixel map is the same identity sequence, each index to itself.
PixelMap identityMap() { return identityOrder(); }

EntryOrder sortOrder(const BlockPalette& palette, const UseCounts& counts,
                     const std::vector<std::uint8_t>& entries, SortKey key, bool reverse) {
    // Only the listed entries get keys; the rest stay 0 and are never compared.
    std::vector<double> keyOf(kN, 0.0);
    for (const std::uint8_t e : entries) {
        const Oklab lab = oklabOf(entryRgb(palette, e));
        const double chroma = std::hypot(lab.a, lab.b);
        double k = 0;
        switch (key) {
            case SortKey::Lightness:
                k = lab.L;
                break;
            // A grey's hue is noise: greys come first, in their order.
            case SortKey::Hue:
                k = chroma < 1e-3 ? -1.0 : hueDegrees(lab.a, lab.b);
                break;
            case SortKey::Saturation:
                k = chroma < 1e-3 ? 0.0 : chroma;  // greys alike, in their order
                break;
            case SortKey::UseCount:
                // Negated so that an ascending sort puts the most used entry first.
                k = -static_cast<double>(counts[e]);
                break;
        }
        keyOf[e] = k;
    }
    // stable_sort keeps tied entries in their listed order, in both directions, because reverse
    // only flips the comparison.
    std::vector<std::uint8_t> sorted = entries;
    std::stable_sort(sorted.begin(), sorted.end(), [&](std::uint8_t a, std::uint8_t b) {
        return reverse ? keyOf[a] > keyOf[b] : keyOf[a] < keyOf[b];
    });
    EntryOrder order = identityOrder();
    // The sorted entries go back into the slots the list held, so unlisted entries keep their
    // places. order[slot] names the old entry that moves there: for entries {5, 9} with lightness
    // 0.8 and 0.2, order[5] = 9 and order[9] = 5.
    for (std::size_t i = 0; i < entries.size(); ++i) order[entries[i]] = sorted[i];
    return order;
}

// The listed entries, without repeats and in first-seen order, move as one run to position `to`
// among the entries that remain. Example: entries {2, 3} with to 0 give 2, 3, 0, 1, 4, and so on.
// The position is clamped so the run fits, and order[i] names the old entry at new position i.
EntryOrder moveOrder(const std::vector<std::uint8_t>& entries, int to) {
    std::array<bool, kN> moving{};
    for (const std::uint8_t e : entries) moving[e] = true;
    std::vector<std::uint8_t> rest;
    for (int i = 0; i < kN; ++i)
        if (!moving[static_cast<std::size_t>(i)]) rest.push_back(static_cast<std::uint8_t>(i));
    std::vector<std::uint8_t> run;
    for (const std::uint8_t e : entries)
        if (std::find(run.begin(), run.end(), e) == run.end()) run.push_back(e);
    const int at = std::clamp(to, 0, kN - static_cast<int>(run.size()));
    rest.insert(rest.begin() + at, run.begin(), run.end());
    EntryOrder order{};
    std::copy(rest.begin(), rest.end(), order.begin());
    return order;
}

EntryOrder swapOrder(int a, int b) {
    EntryOrder order = identityOrder();
    // An index out of range leaves the identity order.
    if (a >= 0 && a < kN && b >= 0 && b < kN)
        std::swap(order[static_cast<std::size_t>(a)], order[static_cast<std::size_t>(b)]);
    return order;
}

// The first pass lists used entries and the second unused ones, each in index order, so every
// index appears exactly once.
EntryOrder usedFirstOrder(const UseCounts& counts) {
    EntryOrder order{};
    std::size_t k = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < kN; ++i)
            if ((counts[static_cast<std::size_t>(i)] > 0) == (pass == 0))
                order[k++] = static_cast<std::uint8_t>(i);
    return order;
}

// New slot i takes old entry order[i]. Under KeepPicture the pixel map sends each old index to its
// new slot, so the picture keeps its look. Otherwise the map stays identity and pixels show
// whatever colour lands in their slot. The map is complete only when order is a permutation.
PaletteChange reorder(const BlockPalette& palette, const EntryOrder& order, PaletteMode mode) {
    PaletteChange change;
    change.pixels = identityMap();
    for (int i = 0; i < kN; ++i) {
        const int from = order[static_cast<std::size_t>(i)];
        std::memcpy(change.palette.data() + 4 * i, palette.data() + 4 * from, 4);
        if (mode == PaletteMode::KeepPicture)
            change.pixels[static_cast<std::size_t>(from)] = static_cast<std::uint8_t>(i);
    }
    change.pixelsChange = change.pixels != identityMap();
    return change;
}

// The palette is left unchanged; only used entries are remapped, each to the lowest earlier entry
// with the same four bytes. If entries 3, 7 and 12 match and 7 and 12 are used, both go to 3.
PaletteChange mergeDuplicates(const BlockPalette& palette, const UseCounts& counts) {
    PaletteChange change;
    change.palette = palette;
    change.pixels = identityMap();
    for (int i = 0; i < kN; ++i) {
        if (counts[static_cast<std::size_t>(i)] == 0) continue;  // no pixel to move
        for (int j = 0; j < i; ++j) {
            if (entryKey(palette, j) == entryKey(palette, i)) {
                change.pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(j);
                change.pixelsChange = true;
                break;
            }
        }
    }
    return change;
}

// The palette bytes are never changed: the result only maps each used entry to a surviving one. A
// request of up to the number of used entries returns the identity map unchanged.
PaletteChange reduceColours(const BlockPalette& palette, const UseCounts& counts, int colours) {
    PaletteChange change;
    change.palette = palette;
    change.pixels = identityMap();
    colours = std::clamp(colours, 1, kN);
    std::vector<int> used;
    for (int i = 0; i < kN; ++i)
        if (counts[static_cast<std::size_t>(i)] > 0) used.push_back(i);
    if (static_cast<int>(used.size()) <= colours) return change;

    std::array<Point4, kN> point{};
    for (const int i : used) point[static_cast<std::size_t>(i)] = pointOf(palette, i);
    // Greedy merging: the pair whose merge moves the fewest pixels the least goes first — the entry
    // of fewer pixels (of all it has taken in) into the other, at a cost of those pixels times the
    // squared distance between the two. Each entry keeps its nearest partner, so a merge rescans
    // only the entries that had one of the pair as theirs.
    const std::size_t m = used.size();
    std::vector<double> weight(m);
    std::vector<bool> alive(m, true);
    for (std::size_t k = 0; k < m; ++k)
        weight[k] = static_cast<double>(counts[static_cast<std::size_t>(used[k])]);
    // The full m by m table of squared distances between used entries, in local indices 0 .. m -
    // 1, not palette indices.
    std::vector<double> dist(m * m);
    for (std::size_t p = 0; p < m; ++p)
        for (std::size_t q = 0; q < m; ++q)
            dist[p * m + q] =
                distance2(point[static_cast<std::size_t>(used[p])], point[static_cast<std::size_t>(used[q])]);
    const auto cost = [&](std::size_t p, std::size_t q) {
        // The cost counts the pixels that would move, the smaller weight, times the squared
        // distance.
        return std::min(weight[p], weight[q]) * dist[p * m + q];
    };
    std::vector<std::size_t> partner(m, 0);
    std::vector<double> best(m, std::numeric_limits<double>::infinity());
    // best[p] stays infinite when no other living entry is left.
    const auto rescan = [&](std::size_t p) {
        best[p] = std::numeric_limits<double>::infinity();
        for (std::size_t q = 0; q < m; ++q) {
            if (q == p || !alive[q]) continue;
            const double c = cost(p, q);
            if (c < best[p]) {
                best[p] = c;
                partner[p] = q;
            }
        }
    };
    for (std::size_t p = 0; p < m; ++p) rescan(p);
    // Each round retires one entry, so exactly m - colours merges happen.
    for (std::size_t left = m; left > static_cast<std::size_t>(colours); --left) {
        std::size_t p = m;
        for (std::size_t k = 0; k < m; ++k)
            if (alive[k] && (p == m || best[k] < best[p])) p = k;
        std::size_t q = partner[p];
        // The lighter one goes; of equal weight the higher index, so the lower entry stays.
        if (weight[p] < weight[q] || (weight[p] == weight[q] && p > q)) std::swap(p, q);
        // q is retired and its pixels join p's weight, so p's later costs reflect everything it
        // has absorbed.
        alive[q] = false;
        weight[p] += weight[q];
        for (std::size_t k = 0; k < m; ++k) {
            if (!alive[k]) continue;
            // p grew, so a cost with p can only have risen: those that had p or q as partner look
            // again; for the others their partner is still the cheapest.
            if (k == p || partner[k] == p || partner[k] == q) rescan(k);
        }
    }
    // Then exchanges of one survivor for another used entry while one lowers the error (weighted
    // squared distance of every used entry to its nearest survivor): greedy merging leaves choices
    // that a single exchange improves on about half of small palettes.
    {
        std::vector<std::size_t> chosen;
        for (std::size_t k = 0; k < m; ++k)
            if (alive[k]) chosen.push_back(k);
        // The error counts each used entry's own pixels, so this uses the original counts rather
        // than the merged weights.
        const std::vector<double> w = [&] {
            std::vector<double> v(m);
            for (std::size_t k = 0; k < m; ++k)
                v[k] = static_cast<double>(counts[static_cast<std::size_t>(used[k])]);
            return v;
        }();
        std::vector<double> d1(m), d2(m);
        std::vector<std::size_t> n1(m);
        // Keeps the nearest and second-nearest survivor for each used entry, plus the slot of the
        // nearest. An exchange that removes the nearest's slot then falls back to the second
        // nearest or to the candidate, with no full rescan.
        const auto nearestTwo = [&] {
            for (std::size_t i = 0; i < m; ++i) {
                d1[i] = d2[i] = std::numeric_limits<double>::infinity();
                for (std::size_t c = 0; c < chosen.size(); ++c) {
                    const double d = dist[i * m + chosen[c]];
                    if (d < d1[i]) {
                        d2[i] = d1[i];
                        d1[i] = d;
                        n1[i] = c;
                    } else if (d < d2[i]) {
                        d2[i] = d;
                    }
                }
            }
        };
        nearestTwo();
        // At most 200 exchanges; each one accepted lowers the error by more than 1e-12, so the
        // loop also ends when none helps.
        for (int round = 0; round < 200; ++round) {
            double bestGain = 0;
            std::size_t bestSlot = 0, bestCandidate = m;
            for (std::size_t cand = 0; cand < m; ++cand) {
                if (alive[cand]) continue;
                for (std::size_t slot = 0; slot < chosen.size(); ++slot) {
                    double change = 0;
                    for (std::size_t i = 0; i < m; ++i) {
                        const double dc = dist[i * m + cand];
                        // Example: weight 10, d1 = 0.04 in the replaced slot, d2 = 0.09 and dc =
                        // 0.05 give now = 0.05 and add +0.1; a negative total is a gain.
                        const double now = n1[i] == slot ? std::min(d2[i], dc) : std::min(d1[i], dc);
                        change += w[i] * (now - d1[i]);
                    }
                    if (change < bestGain - 1e-12) {
                        bestGain = change;
                        bestSlot = slot;
                        bestCandidate = cand;
                    }
                }
            }
            if (bestCandidate == m) break;
            // The replaced survivor becomes a candidate again, so a later round may bring it back.
            alive[chosen[bestSlot]] = false;
            alive[bestCandidate] = true;
            chosen[bestSlot] = bestCandidate;
            nearestTwo();
        }
    }
    // survivors comes out in ascending palette index, because used is ascending.
    std::vector<int> survivors;
    for (std::size_t k = 0; k < m; ++k)
        if (alive[k]) survivors.push_back(used[k]);
    // Every used entry to its nearest survivor (ties to the lowest index).
    for (const int i : used) {
        // A survivor finds itself at distance 0 and so maps to itself, unless a lower-indexed
        // survivor has exactly the same point.
        int nearest = survivors.front();
        double d = std::numeric_limits<double>::infinity();
        for (const int s : survivors) {
            const double e =
                distance2(point[static_cast<std::size_t>(i)], point[static_cast<std::size_t>(s)]);
            if (e < d) {
                d = e;
                nearest = s;
            }
        }
        change.pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(nearest);
    }
    change.pixelsChange = change.pixels != identityMap();
    return change;
}

// The same measure the exchange step lowers: pixel count times squared distance, summed over every
// entry the map moves. Unused entries and entries mapped to themselves add nothing.
double reduceError(const BlockPalette& palette, const UseCounts& counts, const PixelMap& map) {
    double total = 0;
    for (int i = 0; i < kN; ++i) {
        const std::uint64_t n = counts[static_cast<std::size_t>(i)];
        const int to = map[static_cast<std::size_t>(i)];
        if (n == 0 || to == i) continue;
        total += static_cast<double>(n) * distance2(pointOf(palette, i), pointOf(palette, to));
    }
    return total;
}

// Rounds a byte to one of 2^bits levels, then spreads the level back over 0 .. 255. Example with
// bits 3: top is 7 and value 100 gives level (700 + 127) / 255 = 3, then (765 + 3) / 7 = 109. With
// bits 8 every value comes back unchanged.
std::uint8_t quantiseChannel(int value, int bits) {
    bits = std::clamp(bits, 1, 8);
    const int top = (1 << bits) - 1;
    const int level = (std::clamp(value, 0, 255) * top + 127) / 255;
    return static_cast<std::uint8_t>((level * 255 + top / 2) / top);
}

// The inverse Oklab transform to linear sRGB. Negative channels are clipped to 0 before gamma, and
// values above 1 are clipped by byteOf.
std::uint32_t rgbOfOklab(const Oklab& lab) {
    const double l_ = lab.L + 0.3963377774 * lab.a + 0.2158037573 * lab.b;
    const double m_ = lab.L - 0.1055613458 * lab.a - 0.0638541728 * lab.b;
    const double s_ = lab.L - 0.0894841775 * lab.a - 1.2914855480 * lab.b;
    const double l = l_ * l_ * l_, m = m_ * m_ * m_, s = s_ * s_ * s_;
    const double r = 4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s;
    const double g = -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s;
    const double b = -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s;
    return std::uint32_t(byteOf(gammaOf(std::max(r, 0.0)))) << 16 |
           std::uint32_t(byteOf(gammaOf(std::max(g, 0.0)))) << 8 |
           std::uint32_t(byteOf(gammaOf(std::max(b, 0.0))));
}

std::vector<std::uint32_t> rampColours(std::uint32_t first, std::uint32_t last, int count,
                                       const RampSpec& spec) {
    // Only the low 24 bits, the RGB, are used; any higher byte is dropped.
    first &= 0xFFFFFF;
    last &= 0xFFFFFF;
    if (count <= 0) return {};
    std::vector<std::uint32_t> out;
    if (count == 1) {
        out.push_back(first);
    } else {
        // Lightness in Oklab decides which end is dark, whatever the ramp's space; equal lightness
        // counts as dark first.
        const bool darkFirst = oklabOf(first).L <= oklabOf(last).L;
        const bool bends = spec.hueShift != 0;
        const double n = count - 1;
        if (spec.space == RampSpace::Oklab) {
            const Oklab a = oklabOf(first), b = oklabOf(last);
            // The blue and yellow targets are hues measured in Oklab, so the bend turns toward
            // them within that space.
            const Oklab blue = oklabOf(0x0000FF), yellow = oklabOf(0xFFFF00);
            const double blueHue = hueDegrees(blue.a, blue.b), yellowHue = hueDegrees(yellow.a, yellow.b);
            for (int k = 0; k < count; ++k) {
                const double t = k / n;
                Oklab c{static_cast<float>(a.L + (b.L - a.L) * t), static_cast<float>(a.a + (b.a - a.a) * t),
                        static_cast<float>(a.b + (b.b - a.b) * t)};
                if (bends) {
                    const double bend = bendAt(t, darkFirst, spec.hueShift);
                    const double chroma = std::hypot(c.a, c.b);
                    const double h =
                        turnToward(hueDegrees(c.a, c.b), bend > 0 ? blueHue : yellowHue, std::fabs(bend)) *
                        kPi / 180.0;
                    c.a = static_cast<float>(chroma * std::cos(h));
                    c.b = static_cast<float>(chroma * std::sin(h));
                }
                out.push_back(rgbOfOklab(c));
            }
        } else if (spec.space == RampSpace::Hsv) {
            // Hue moves along the shorter arc: from 350 to 10 the turn is +20, not -340.
            Hsv a = hsvOf(first), b = hsvOf(last);
            // A grey has no hue of its own: it takes the other end's.
            if (a.s == 0) a.h = b.h;
            if (b.s == 0) b.h = a.h;
            const double turn = angleTo(a.h, b.h);
            for (int k = 0; k < count; ++k) {
                const double t = k / n;
                Hsv c{a.h + turn * t, a.s + (b.s - a.s) * t, a.v + (b.v - a.v) * t};
                if (bends) {
                    const double bend = bendAt(t, darkFirst, spec.hueShift);
                    // a.h + turn * t can leave [0, 360), so it is wrapped first; for example 350 +
                    // 20 gives fmod(730, 360) = 10. The targets 240 and 60 are blue and yellow in
                    // HSV.
                    c.h = turnToward(std::fmod(c.h + 360.0, 360.0), bend > 0 ? 240.0 : 60.0, std::fabs(bend));
                }
                out.push_back(rgbOfHsv(c));
            }
        } else {
            out = rgbRamp(first, last, count);
            if (bends) {
                // Only the inner cells are bent, each through HSV, and the endpoints keep the
                // exact RGB ramp values.
                for (int k = 1; k + 1 < count; ++k) {
                    const double bend = bendAt(k / n, darkFirst, spec.hueShift);
                    Hsv c = hsvOf(out[static_cast<std::size_t>(k)]);
                    c.h = turnToward(c.h, bend > 0 ? 240.0 : 60.0, std::fabs(bend));
                    out[static_cast<std::size_t>(k)] = rgbOfHsv(c);
                }
            }
        }
        // The ends are restored to the given colours whatever rounding the chosen space brought;
        // quantising below can still change them.
        out.front() = first;
        out.back() = last;
    }
    // Any bits outside 1 .. 8 count as 8, which leaves every channel as it is.
    const int bits = spec.bits >= 1 && spec.bits <= 8 ? spec.bits : 8;
    if (bits < 8)
        for (auto& c : out)
            c = std::uint32_t(quantiseChannel(int(c >> 16 & 0xFF), bits)) << 16 |
                std::uint32_t(quantiseChannel(int(c >> 8 & 0xFF), bits)) << 8 |
                quantiseChannel(int(c & 0xFF), bits);
    return out;
}

}  // namespace document
