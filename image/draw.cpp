// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/draw.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/colour.h"

namespace draw {

namespace {

bool isStock(const DibSection* bitmap) { return bitmap == stockBitmap(); }

const DibSection* heldBitmap(const DrawContext* dc) {
    return dc && dc->selected && !isStock(dc->selected) ? dc->selected : nullptr;
}

// Copies a clipped w x h block between two 8-bit stores; source and target may be the same store.
void copyBlock(DibSection& dst, std::int64_t dx, std::int64_t dy, std::int64_t w, std::int64_t h,
               const DibSection& src, std::int64_t sx, std::int64_t sy) {
    if (w <= 0 || h <= 0) return;
    if (sx < 0) {
        dx -= sx;
        w += sx;
        sx = 0;
    }
    if (dx < 0) {
        sx -= dx;
        w += dx;
        dx = 0;
    }
    if (sy < 0) {
        dy -= sy;
        h += sy;
        sy = 0;
    }
    if (dy < 0) {
        sy -= dy;
        h += dy;
        dy = 0;
    }
    w = std::min({w, std::int64_t{src.width} - sx, std::int64_t{dst.width} - dx});
    h = std::min({h, std::int64_t{src.height} - sy, std::int64_t{dst.height} - dy});
    if (w <= 0 || h <= 0) return;
    const std::uint8_t* from = src.pixels.data();
    std::uint8_t* to = dst.pixels.data();
    auto row = [&](std::int64_t i) {
        std::memmove(to + (dy + i) * dst.width + dx, from + (sy + i) * src.width + sx,
                     static_cast<std::size_t>(w));
    };
    // Within one store, rows are moved in the order that never overwrites a row still to be read.
    if (&src == &dst && dy > sy) {
        for (std::int64_t i = h - 1; i >= 0; --i) row(i);
    } else {
        for (std::int64_t i = 0; i < h; ++i) row(i);
    }
}

// `n` source pixels as blocks of `s` surface pixels each. The magnifications a view offers get a
// loop of fixed length, which the compiler turns into a few wide stores per pixel.
template <int S>
void expandFixed(std::uint32_t* out, const std::uint8_t* in, std::int64_t n, const std::uint32_t* lut) {
    for (std::int64_t i = 0; i < n; ++i, out += S) {
        const std::uint32_t v = lut[in[i]];
        for (int k = 0; k < S; ++k) out[k] = v;
    }
}

void expandBlocks(std::uint32_t* out, const std::uint8_t* in, std::int64_t n, int s,
                  const std::uint32_t* lut) {
    switch (s) {
        case 2:
            return expandFixed<2>(out, in, n, lut);
        case 4:
            return expandFixed<4>(out, in, n, lut);
        case 8:
            return expandFixed<8>(out, in, n, lut);
        case 16:
            return expandFixed<16>(out, in, n, lut);
        case 32:
            return expandFixed<32>(out, in, n, lut);
        default:
            for (std::int64_t i = 0; i < n; ++i, out += s) std::fill(out, out + s, lut[in[i]]);
    }
}

// `n` whole cells of `S` pixels over the checkerboard, the first at cell column `col`, on a row of
// square parity `q`. From x8 on a square is half a cell, so each cell shows both tables; below, a
// square of 8 pixels covers 8 / S cells.
template <int S>
void checkerFixed(std::uint32_t* out, const std::uint8_t* in, std::int64_t col, std::int64_t n, int q,
                  const std::uint32_t* light, const std::uint32_t* dark) {
    if constexpr (S >= 8) {
        const std::uint32_t* first = q ? dark : light;
        const std::uint32_t* second = q ? light : dark;
        for (std::int64_t i = 0; i < n; ++i, out += S) {
            const std::uint32_t a = first[in[i]], b = second[in[i]];
            for (int k = 0; k < S / 2; ++k) out[k] = a;
            for (int k = S / 2; k < S; ++k) out[k] = b;
        }
    } else {
        for (std::int64_t i = 0; i < n; ++i, out += S) {
            const std::uint32_t v = ((((col + i) * S >> 3) + q) & 1 ? dark : light)[in[i]];
            for (int k = 0; k < S; ++k) out[k] = v;
        }
    }
}

void checkerBlocks(std::uint32_t* out, const std::uint8_t* in, std::int64_t col, std::int64_t n, int s, int q,
                   const std::uint32_t* light, const std::uint32_t* dark) {
    switch (s) {
        case 1:
            return checkerFixed<1>(out, in, col, n, q, light, dark);
        case 2:
            return checkerFixed<2>(out, in, col, n, q, light, dark);
        case 4:
            return checkerFixed<4>(out, in, col, n, q, light, dark);
        case 8:
            return checkerFixed<8>(out, in, col, n, q, light, dark);
        case 16:
            return checkerFixed<16>(out, in, col, n, q, light, dark);
        case 32:
            return checkerFixed<32>(out, in, col, n, q, light, dark);
        default: {
            const std::int64_t side = s >= 8 ? s / 2 : 8;
            for (std::int64_t i = 0; i < n; ++i)
                for (int k = 0; k < s; ++k, ++out)
                    *out = (colour::lightSquare((col + i) * s + k, q * side, side) ? light : dark)[in[i]];
        }
    }
}

}  // namespace

DibSection* stockBitmap() {
    static DibSection stock = [] {
        DibSection b;
        b.width = 1;
        b.height = 1;
        b.depth = 1;
        b.pixels.assign(1, 0);
        return b;
    }();
    return &stock;
}

DrawContext* createContext() { return new DrawContext{stockBitmap()}; }

DibSection* selectBitmap(DrawContext* dc, DibSection* bitmap) {
    if (!dc || !bitmap) return nullptr;
    if (!isStock(bitmap) && bitmap->heldBy && bitmap->heldBy != dc) return nullptr;
    DibSection* previous = dc->selected;
    if (previous && !isStock(previous)) previous->heldBy = nullptr;
    dc->selected = bitmap;
    if (!isStock(bitmap)) bitmap->heldBy = dc;
    return previous;
}

void deleteContext(DrawContext* dc) {
    if (!dc) return;
    if (dc->selected && !isStock(dc->selected)) dc->selected->heldBy = nullptr;
    delete dc;
}

int setColourTable(DrawContext* dc, int first, int count, const void* entries) {
    if (!dc || !dc->selected || isStock(dc->selected) || !entries) return errno = EINVAL, 0;
    DibSection& b = *dc->selected;
    if (first < 0 || first >= b.palsize || count <= 0) return errno = EINVAL, 0;
    const int n = std::min(count, b.palsize - first);
    std::memcpy(b.colours.data() + std::size_t(first) * 4, entries, std::size_t(n) * 4);
    return n;
}

bool plainCopy(DrawContext* dst, int dx, int dy, int w, int h, DrawContext* src, int sx, int sy) {
    const DibSection* from = heldBitmap(src);
    if (!from || !heldBitmap(dst) || from->depth != 8 || dst->selected->depth != 8) return false;
    copyBlock(*dst->selected, dx, dy, w, h, *from, sx, sy);
    return true;
}

bool plainCopy(ZImage& target, int dx, int dy, int w, int h, const ZImage& source, int sx, int sy) {
    if (!target.Dib || !source.Dib || target.Dib->depth != 8 || source.Dib->depth != 8) return false;
    copyBlock(*target.Dib, dx, dy, w, h, *source.Dib, sx, sy);
    return true;
}

bool scaledCopy(const ViewSurface& surface, int dx, int dy, const DibSection& source, int sx, int sy, int w,
                int h, int s) {
    const int entries = static_cast<int>(std::min<std::size_t>(
        static_cast<std::size_t>(std::max(source.palsize, 0)), source.colours.size() / 4));
    return scaledCopy(surface, dx, dy, source, sx, sy, w, h, s, source.colours.data(), entries);
}

bool scaledCopy(const ViewSurface& surface, int dx, int dy, const DibSection& source, int sx, int sy, int w,
                int h, int s, const std::uint8_t* colours, int entries) {
    if (source.depth != 8 || s < 1) return false;
    if (!colours) entries = 0;
    if (!surface.bits || w <= 0 || h <= 0) return true;
    // The source block clipped to the bitmap, then its image clipped to the surface.
    const std::int64_t c0 = std::max(sx, 0), c1 = std::min(std::int64_t{sx} + w, std::int64_t{source.width});
    const std::int64_t r0 = std::max(sy, 0), r1 = std::min(std::int64_t{sy} + h, std::int64_t{source.height});
    if (c0 >= c1 || r0 >= r1) return true;
    const std::int64_t x0 = std::max<std::int64_t>(dx + (c0 - sx) * s, 0);
    const std::int64_t x1 = std::min<std::int64_t>(dx + (c1 - sx) * s, surface.width);
    const std::int64_t y0 = std::max<std::int64_t>(dy + (r0 - sy) * s, 0);
    const std::int64_t y1 = std::min<std::int64_t>(dy + (r1 - sy) * s, surface.height);
    if (x0 >= x1 || y0 >= y1) return true;

    // Entries marked transparent have one colour over each grey of the checkerboard.
    std::uint32_t lut[256], dark[256];
    bool clear[256];
    bool anyClear = false;
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t* e = i < entries ? colours + i * 4 : nullptr;
        clear[i] = e && e[3] != 0;
        anyClear |= clear[i];
        lut[i] = !e         ? 0xFF000000u
                 : clear[i] ? colour::overChecker(e, colour::kCheckerLight)
                            : colour::toPixel(colour::fromEntry(e));
        dark[i] = clear[i] ? colour::overChecker(e, colour::kCheckerDark) : lut[i];
    }
    // Checker squares: 8 view pixels, or half a cell from x8 on, so one cell shows both greys.
    const std::int64_t side = s >= 8 ? s / 2 : 8;
    const std::int64_t viewX = std::int64_t{sx} * s - dx,
                       viewY = std::int64_t{sy} * s - dy;  // surface to view

    // Row r's cells across x0 .. x1 of `out` (out[0] is x0), through `table`.
    const auto expandRow = [&](std::uint32_t* out, std::int64_t r, const std::uint32_t* table) {
        const std::uint8_t* in = source.pixels.data() + r * source.width;
        std::int64_t c = sx + (x0 - dx) / s;
        if (s == 1) {
            for (std::int64_t x = x0; x < x1; ++x, ++c) out[x - x0] = table[in[c]];
            return;
        }
        // A block cut by the left edge, the whole blocks, then one cut by the right edge.
        std::int64_t x = std::min<std::int64_t>(dx + (c - sx + 1) * s, x1);
        std::fill(out, out + (x - x0), table[in[c++]]);
        const std::int64_t whole = (x1 - x) / s;
        expandBlocks(out + (x - x0), in + c, whole, s, table);
        x += whole * s;
        c += whole;
        if (x < x1) std::fill(out + (x - x0), out + (x1 - x0), table[in[c]]);
    };
    // The same over the checkerboard, for the surface row at view row vy.
    const auto checkerRow = [&](std::uint32_t* out, std::int64_t r, std::int64_t vy) {
        const std::uint8_t* in = source.pixels.data() + r * source.width;
        const auto cut = [&](std::int64_t from, std::int64_t to, std::int64_t c) {
            for (std::int64_t x = from; x < to; ++x)
                out[x - x0] = (colour::lightSquare(x + viewX, vy, side) ? lut : dark)[in[c]];
        };
        std::int64_t c = sx + (x0 - dx) / s;
        std::int64_t x = std::min<std::int64_t>(dx + (c - sx + 1) * s, x1);
        cut(x0, x, c++);
        const std::int64_t whole = (x1 - x) / s;
        checkerBlocks(out + (x - x0), in + c, c, whole, s, static_cast<int>((vy / side) & 1), lut, dark);
        x += whole * s;
        c += whole;
        cut(x, x1, c);
    };
    const auto rowHasClear = [&](std::int64_t r) {
        const std::uint8_t* in = source.pixels.data() + r * source.width;
        const std::int64_t first = sx + (x0 - dx) / s, last = sx + (x1 - 1 - dx) / s;
        for (std::int64_t c = first; c <= last; ++c)
            if (clear[in[c]]) return true;
        return false;
    };

    const std::size_t runBytes = std::size_t(x1 - x0) * sizeof(std::uint32_t);
    std::int64_t r = sy + (y0 - dy) / s;
    for (std::int64_t y = y0; y < y1; ++r) {
        const std::int64_t blockEnd = std::min<std::int64_t>(dy + (r - sy + 1) * s, y1);
        std::uint32_t* out = surface.bits + y * surface.stride + x0;
        if (anyClear && rowHasClear(r)) {
            // A row of the block that begins a row of squares is drawn; the others repeat the row above.
            std::int64_t lastParity = -1;
            for (std::int64_t yy = y; yy < blockEnd; ++yy) {
                std::uint32_t* row = surface.bits + yy * surface.stride + x0;
                const std::int64_t parity = ((yy + viewY) / side) & 1;
                if (parity == lastParity) {
                    std::memcpy(row, row - surface.stride, runBytes);
                } else {
                    checkerRow(row, r, yy + viewY);
                    lastParity = parity;
                }
            }
        } else {
            expandRow(out, r, lut);
            // The other rows of the block repeat the first.
            for (std::int64_t yy = y + 1; yy < blockEnd; ++yy)
                std::memcpy(surface.bits + yy * surface.stride + x0, out, runBytes);
        }
        y = blockEnd;
    }
    return true;
}

bool scaledCopy(const ViewSurface& surface, int dx, int dy, const ZImage& source, int sx, int sy, int w,
                int h, int s) {
    if (!source.Dib) return false;
    return scaledCopy(surface, dx, dy, *source.Dib, sx, sy, w, h, s);
}

}  // namespace draw
