// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugins/pourkit/fill.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

namespace pourkit {

namespace {

// An entry as one word with its reserved (fourth) byte masked off: equal words, equal colours.
constexpr std::uint32_t kColourMask = std::endian::native == std::endian::little ? 0x00FFFFFFu : 0xFFFFFF00u;

std::uint32_t colourOf(const std::uint8_t* palette, unsigned index) {
    std::uint32_t entry;
    std::memcpy(&entry, palette + 4 * index, 4);
    return entry & kColourMask;
}
// Runs of a narrow area are a pixel or two; a call to memset would cost more than the stores.
void paint(std::uint8_t* p, std::size_t n, std::uint8_t v) {
    if (n > 8) {
        std::memset(p, v, n);
        return;
    }
    while (n--) *p++ = v;
}

constexpr std::int32_t kPrefetchRows = 16;
// One-pixel corridors at least this long have their middle painted at the end of the fill.
constexpr std::int32_t kDeferRows = 32;
constexpr std::int32_t kWalkAhead = 32;

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

std::uint64_t load8(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Bytes in a word, lowest address first, whatever the machine's byte order.
int firstByte(std::uint64_t bits) {
    if constexpr (std::endian::native == std::endian::little)
        return std::countr_zero(bits) / 8;
    else
        return std::countl_zero(bits) / 8;
}

// Which indices belong to the seed's colour class, and word-at-a-time searches along a row. When
// the class is one index (the usual case) eight pixels are compared at once; otherwise eight table
// lookups are combined before one test.
class ColourClass {
public:
    // `match` is filled here: the entries of `palette` with the colour of entry `seed`.
    ColourClass(bool* match, const std::uint8_t* palette, std::uint8_t seed) : m_match(match), m_index(seed) {
        std::uint32_t entries[256];
        std::memcpy(entries, palette, sizeof entries);
        const std::uint32_t target = entries[seed] & kColourMask;
        unsigned count = 0;
        for (unsigned i = 0; i < 256; ++i) {
            const bool in = (entries[i] & kColourMask) == target;
            match[i] = in;
            count += in;
        }
        m_single = count == 1;  // then the seed's index is the only one
        m_pattern = kOnes * m_index;
    }

    // The first x in [from, end) whose pixel is outside the class, or end.
    std::int32_t runEnd(const std::uint8_t* line, std::int32_t from, std::int32_t end) const {
        std::int32_t x = from;
        if (m_single) {
            for (; x + 8 <= end; x += 8) {
                const std::uint64_t diff = load8(line + x) ^ m_pattern;
                if (diff) return x + firstByte(diff);
            }
        } else {
            for (; x + 8 <= end; x += 8) {
                const std::uint8_t* p = line + x;
                if (!(m_match[p[0]] & m_match[p[1]] & m_match[p[2]] & m_match[p[3]] & m_match[p[4]] &
                      m_match[p[5]] & m_match[p[6]] & m_match[p[7]]))
                    break;
            }
        }
        while (x < end && m_match[line[x]]) ++x;
        return x;
    }

    // The first x in [from, end) whose pixel is in the class, or end.
    std::int32_t nextIn(const std::uint8_t* line, std::int32_t from, std::int32_t end) const {
        std::int32_t x = from;
        if (m_single) {
            for (; x + 8 <= end; x += 8) {
                const std::uint64_t v = load8(line + x) ^ m_pattern;  // a zero byte is a match
                const std::uint64_t zero = (v - kOnes) & ~v & kHighs;
                if (zero) return x + firstByte(zero);
            }
        } else {
            for (; x + 8 <= end; x += 8) {
                const std::uint8_t* p = line + x;
                if (m_match[p[0]] | m_match[p[1]] | m_match[p[2]] | m_match[p[3]] | m_match[p[4]] |
                    m_match[p[5]] | m_match[p[6]] | m_match[p[7]])
                    break;
            }
        }
        while (x < end && !m_match[line[x]]) ++x;
        return x;
    }

    // Bit x of out[x / 64] says whether pixel x of the row is in the class; bits past the width,
    // and one word beyond, are zero.
    void rowBits(const std::uint8_t* line, std::int32_t width, std::uint64_t* out) const {
        const std::size_t words = (static_cast<std::size_t>(width) + 63) / 64;
        for (std::size_t k = 0; k <= words; ++k) out[k] = 0;
        std::int32_t x = 0;
        if (m_single) {
            for (; x + 8 <= width; x += 8) {
                // High bit of each byte: set when the byte differs from the index.
                const std::uint64_t v = load8(line + x) ^ m_pattern;
                const std::uint64_t differs = (((v & ~kHighs) + ~kHighs) | v) & kHighs;
                std::uint64_t same = ~differs & kHighs;
                if constexpr (std::endian::native != std::endian::little) same = __builtin_bswap64(same);
                // The eight high bits gathered into one byte, lowest address lowest.
                const std::uint64_t eight = ((same >> 7) * 0x0102040810204080ull) >> 56;
                out[x / 64] |= eight << (x % 64);
            }
        }
        for (; x < width; ++x)
            if (m_match[line[x]]) out[x / 64] |= std::uint64_t{1} << (x % 64);
    }

private:
    const bool* m_match;
    std::uint8_t m_index = 0;
    bool m_single = false;
    std::uint64_t m_pattern = 0;
};

// The middles of long one-pixel corridors, painted when the fill ends (or leaves early) in row
// order: a corridor walked down a wide image is a cache miss per row, and painting row by row
// afterwards touches each cache line once for all the corridors that cross it.
class LaterColumns {
public:
    LaterColumns(std::uint8_t* bits, std::size_t width, std::uint8_t ink)
        : m_bits(bits), m_width(width), m_ink(ink) {}
    LaterColumns(const LaterColumns&) = delete;
    LaterColumns& operator=(const LaterColumns&) = delete;
    ~LaterColumns() { paintAll(); }

    // Rows top .. top + count - 1 of column x.
    void add(std::int32_t x, std::int32_t top, std::int32_t count) {
        if (count <= 0) return;
        try {
            m_columns.push_back({x, top, top + count});
        } catch (...) {
            paintColumn(x, top, count);  // no room to keep it: paint it now
        }
    }

    // Calls f(x, top, count) for each column set aside so far.
    template <class F>
    void forEach(F f) const {
        for (const Column& c : m_columns) f(c.x, c.top, c.end - c.top);
    }

private:
    struct Column {
        std::int32_t x, top, end;  // rows [top, end)
    };
    struct Live {
        std::int32_t x, end;
    };

    void paintColumn(std::int32_t x, std::int32_t top, std::int32_t count) {
        std::uint8_t* p = m_bits + static_cast<std::size_t>(top) * m_width + static_cast<std::size_t>(x);
        for (std::int32_t i = 0; i < count; ++i, p += m_width) *p = m_ink;
    }

    void paintAll() noexcept {
        if (m_columns.empty()) return;
        // On pointers: the vector's iterators would bring in a library comparison object that an
        // unoptimised build exports from the plug-in.
        std::sort(m_columns.data(), m_columns.data() + m_columns.size(),
                  [](const Column& a, const Column& b) { return a.top < b.top; });
        // A sweep down the rows with the columns that cross the row, kept in order of x so that
        // each row is written from left to right, as a prefetcher follows; those that end are
        // dropped in place.
        std::vector<Live> live;
        try {
            live.reserve(m_columns.size());
        } catch (...) {
            for (const Column& c : m_columns) paintColumn(c.x, c.top, c.end - c.top);
            m_columns.clear();
            return;
        }
        std::size_t next = 0;
        std::int32_t row = m_columns.front().top;
        const std::uint8_t ink = m_ink;
        for (;;) {
            if (live.empty()) {
                if (next == m_columns.size()) break;
                row = std::max(row, m_columns[next].top);
            }
            if (next < m_columns.size() && m_columns[next].top <= row) {
                const std::size_t old = live.size();
                for (; next < m_columns.size() && m_columns[next].top <= row; ++next)
                    live.push_back({m_columns[next].x, m_columns[next].end});  // within the reserve
                auto byX = [](const Live& a, const Live& b) { return a.x < b.x; };
                std::sort(live.data() + old, live.data() + live.size(), byX);
                std::inplace_merge(live.data(), live.data() + old, live.data() + live.size(), byX);
            }
            std::uint8_t* line = m_bits + static_cast<std::size_t>(row) * m_width;
            ++row;
            Live* c = live.data();
            std::size_t kept = 0;
            for (std::size_t i = 0, n = live.size(); i < n; ++i) {
                const Live l = c[i];
                line[l.x] = ink;
                c[kept] = l;
                kept += l.end > row;
            }
            live.resize(kept);
        }
        m_columns.clear();
    }

    std::uint8_t* m_bits;
    std::size_t m_width;
    std::uint8_t m_ink;
    std::vector<Column> m_columns;
};

// Which pixels lie in one-pixel corridors (in the class, with neither side neighbour in it), by
// column, 64 rows to a word. Walking a corridor down a wide image reads a cache line per row, which
// no prefetch hides once the lines of one column no longer fit the cache's sets; here a corridor is
// a run of set bits. Made in one pass over the image once a fill has walked enough corridor rows to
// pay for it, and kept exact: a pixel's bit is cleared when it is painted or set aside.
class CorridorBits {
public:
    bool ready() const { return !m_words.empty(); }

    // False without memory for the bits.
    bool build(const std::uint8_t* bits, std::int32_t width, std::int32_t height,
               const ColourClass& inClass) noexcept {
        m_perColumn = (static_cast<std::size_t>(height) + 63) / 64;
        const std::size_t w = static_cast<std::size_t>(width);
        std::vector<std::uint64_t> row;
        try {
            m_words.assign(w * m_perColumn, 0);
            row.assign((w + 63) / 64 + 1, 0);
        } catch (...) {
            m_words = {};
            return false;
        }
        for (std::int32_t y = 0; y < height; ++y) {
            const std::uint8_t* line = bits + static_cast<std::size_t>(y) * w;
            inClass.rowBits(line, width, row.data());
            const std::size_t word = static_cast<std::size_t>(y) / 64;
            const std::uint64_t bit = std::uint64_t{1} << (y % 64);
            std::uint64_t carry = 0;  // the class bit of the pixel left of this word
            for (std::size_t k = 0; k + 1 < row.size(); ++k) {
                const std::uint64_t in = row[k], next = row[k + 1];
                // Pixels beyond the row's ends are out of the class (row has zeros past the width).
                std::uint64_t alone = in & ~((in << 1) | carry) & ~((in >> 1) | (next << 63));
                carry = in >> 63;
                while (alone) {
                    const int b = std::countr_zero(alone);
                    alone &= alone - 1;
                    m_words[(k * 64 + static_cast<std::size_t>(b)) * m_perColumn + word] |= bit;
                }
            }
        }
        return true;
    }

    // Rows of column x in a corridor from `row` on, the way `dy` goes, at most `limit`.
    std::int32_t run(std::int32_t x, std::int32_t row, std::int32_t dy, std::int32_t limit) const {
        const std::uint64_t* column = m_words.data() + static_cast<std::size_t>(x) * m_perColumn;
        std::int32_t n = 0;
        while (n < limit) {
            const std::int32_t y = row + n * dy, b = y % 64;
            const std::uint64_t word = column[y / 64];
            // Bits of the rows ahead, nearest first; zeros come in behind them.
            const int ones = dy > 0 ? std::countr_one(word >> b) : std::countl_one(word << (63 - b));
            const std::int32_t avail = dy > 0 ? 64 - b : b + 1;
            const std::int32_t take = std::min<std::int32_t>(ones, limit - n);
            n += take;
            if (take < avail) break;
        }
        return n;
    }

    // Rows top .. top + count - 1 of column x are no longer in a corridor.
    void clear(std::int32_t x, std::int32_t top, std::int32_t count) {
        std::uint64_t* column = m_words.data() + static_cast<std::size_t>(x) * m_perColumn;
        for (std::int32_t y = top, end = top + count; y < end;) {
            const std::int32_t b = y % 64, span = std::min(64 - b, end - y);
            const std::uint64_t mask = span == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << span) - 1) << b;
            column[y / 64] &= ~mask;
            y += span;
        }
    }

private:
    std::vector<std::uint64_t> m_words;
    std::size_t m_perColumn = 0;
};

}  // namespace

// A scanline fill with an explicit stack of painted spans. Painting moves a pixel out of the seed's
// colour class, so a painted pixel is never taken twice and no visited map is needed.
std::int64_t fillArea(std::uint8_t* bits, std::int32_t width, std::int32_t height,
                      const std::uint8_t* palette, std::int32_t x, std::int32_t y, std::uint8_t ink,
                      std::vector<Span>& stack) {
    if (!bits || !palette || width <= 0 || height <= 0 || x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    const std::size_t w = static_cast<std::size_t>(width);
    const std::uint8_t seed = bits[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)];
    if (colourOf(palette, seed) == colourOf(palette, ink)) return 0;
    bool match[256];
    const ColourClass inClass(match, palette, seed);

    std::int64_t painted = 0;
    LaterColumns later(bits, w, ink);
    // Corridor rows walked pixel by pixel so far, and how many make the corridor bits worth a pass
    // over the whole image (a walked row costs some twenty times a pixel of that pass).
    CorridorBits corridors;
    std::int64_t walked = 0;
    std::int64_t buildAfter = static_cast<std::int64_t>(width) * height / 32;
    stack.clear();
    // The span handed on last is taken next without a trip through the stack: along a narrow
    // corridor every row hands on exactly one.
    Span next{};
    bool haveNext = false;
    auto push = [&](std::int32_t row, std::int32_t xl, std::int32_t xr, std::int32_t dy) {
        const std::int32_t ahead = row + dy;
        if (ahead < 0 || ahead >= height) return;
        if (haveNext) stack.push_back(next);
        next = {row, xl, xr, dy};
        haveNext = true;
    };
    push(y, x, x, 1);
    push(y + 1, x, x, -1);  // taken first: the seed's own row
    for (;;) {
        Span s;
        if (haveNext) {
            s = next;
            haveNext = false;
        } else if (!stack.empty()) {
            s = stack.back();
            stack.pop_back();
        } else {
            break;
        }
        const std::int32_t dy = s.dy, x1 = s.xl, x2 = s.xr;
        std::int32_t row = s.y + dy;
        std::uint8_t* line = bits + static_cast<std::size_t>(row) * w;
        const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(dy) * width;
        // Asks for the pixel `rows` rows on this way from `at` (on row `from`), if that row exists.
        auto prefetch = [&](const std::uint8_t* at, std::int32_t from, std::int32_t rows) {
            const std::int32_t ahead = from + rows * dy;
            if (ahead >= 0 && ahead < height) __builtin_prefetch(at + rows * stride);
        };
        if (x1 == x2) {
            // A corridor one pixel wide: walk it while each row holds just this pixel, which is
            // what the general step below would do, less its bookkeeping. The walk only reads:
            // rows are a page apart, so each row is a cache miss, and a store on every row would
            // hold the next look behind it.
            const bool openLeft = x1 > 0, openRight = x1 + 1 < width;
            const std::int32_t rows = dy > 0 ? height - row : row + 1;  // from `row` to the edge
            // A row holds just the corridor's pixel when its sides are out of the class; eight rows
            // are tested with one branch so that their loads are all asked for at once.
            const std::uint8_t* p = line + x1;
            const std::ptrdiff_t l = openLeft ? -1 : 0,
                                 r = openRight ? 1 : 0;  // a closed side: the pixel itself
            auto alone = [&](const std::uint8_t* q) {
                return match[q[0]] & !(openLeft & match[q[l]]) & !(openRight & match[q[r]]);
            };
            std::int32_t n = 0;
            if (!corridors.ready() && walked >= buildAfter) {
                if (corridors.build(bits, width, height, inClass))
                    later.forEach([&](std::int32_t cx, std::int32_t top, std::int32_t count) {
                        corridors.clear(cx, top, count);
                    });
                else
                    buildAfter =
                        std::numeric_limits<std::int64_t>::max();  // no memory for it: walk as before
            }
            if (corridors.ready()) {
                n = corridors.run(x1, row, dy, rows);
            } else {
                while (n + 8 <= rows) {
                    if (n + 8 + kWalkAhead <= rows)
                        for (int k = 0; k < 8; ++k) __builtin_prefetch(p + (kWalkAhead + k) * stride, 0, 1);
                    bool all = true;
                    for (int k = 0; k < 8; ++k) all &= alone(p + k * stride);
                    if (!all) break;
                    n += 8;
                    p += 8 * stride;
                }
                while (n < rows && alone(p)) {
                    ++n;
                    p += stride;
                }
                walked += n;
            }
            if (n > 0) {
                if (n < kDeferRows) {
                    for (std::int32_t i = 0; i < n; ++i) line[x1 + i * stride] = ink;
                } else {
                    // Both ends now, which seals the corridor: nothing else can reach the rows
                    // between, and those are painted at the end, row by row.
                    line[x1] = ink;
                    line[x1 + (n - 1) * stride] = ink;
                    later.add(x1, dy > 0 ? row + 1 : row - n + 2, n - 2);
                }
                if (corridors.ready()) corridors.clear(x1, dy > 0 ? row : row - n + 1, n);
                painted += n;
                row += n * dy;
                line += n * stride;
            }
            if (n == rows || !match[line[x1]]) continue;
        }
        // The rows next this way are most likely looked at soon: ask for them now, since a row is
        // a page of its own in a wide image and the wait dominates narrow areas. The next row
        // serves small areas; one further on keeps a long corridor ahead of its walk.
        prefetch(line + x1, row, 1);
        prefetch(line + x1, row, kPrefetchRows);
        // Row `row - dy` is painted over x1..x2; look at row `row` beside it.
        std::int32_t cx = x1, left = x1;
        bool inRun = match[line[x1]];
        if (inRun) {
            while (left > 0 && match[line[left - 1]]) --left;
            if (left < x1) push(row, left, x1 - 1, -dy);  // leaks back round the left end
            cx = x1 + 1;
        }
        for (;;) {
            if (inRun) {
                cx = inClass.runEnd(line, cx, width);
                paint(line + left, static_cast<std::size_t>(cx - left), ink);
                if (cx - left == 1 && corridors.ready()) corridors.clear(left, row, 1);
                painted += cx - left;
                if (cx > x2 + 1) push(row, x2 + 1, cx - 1, -dy);  // leaks back round the right end
                push(row, left, cx - 1, dy);
            }
            ++cx;  // cx is known not to match (or lies beyond the row)
            cx = inClass.nextIn(line, cx, x2 + 1);
            if (cx > x2) break;
            left = cx;
            inRun = true;
        }
    }
    return painted;
}

}  // namespace pourkit
