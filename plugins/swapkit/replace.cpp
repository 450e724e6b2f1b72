// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugins/swapkit/replace.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace swapkit {

namespace {

// Sixteen pixels at a time; the compiler's vector types keep this portable while it emits one
// compare and one select per vector on any target with byte vectors.
typedef std::uint8_t Bytes __attribute__((vector_size(16)));
// Loops step in whole multiples of this 16-byte width and finish any remainder one byte at a time.
constexpr std::size_t kLanes = sizeof(Bytes);

// Copying through memcpy puts no alignment demand on `p`. Rows start at any offset `r.Left`, so
// row pointers are rarely aligned.
inline Bytes load(const std::uint8_t* p) {
    Bytes v;
    std::memcpy(&v, p, kLanes);
    return v;
}
inline void store(std::uint8_t* p, Bytes v) { std::memcpy(p, &v, kLanes); }

// Every lane holds `value`, so one vector compare tests 16 pixels against the same index.
inline Bytes splat(std::uint8_t value) {
    Bytes v;
    std::memset(&v, value, kLanes);
    return v;
}

// All ones where `v` holds `value`, else zero.
inline Bytes equal(Bytes v, Bytes value) { return (Bytes)(v == value); }

// Lanes equal to `from` take `to` and the others keep their byte. For example, a lane holding 7
// with from 7 and to 3 gets m = 0xFF, so (7 & 0) | (3 & 0xFF) = 3.
inline Bytes replaced(Bytes v, Bytes from, Bytes to) {
    const Bytes m = equal(v, from);
    return (v & ~m) | (to & m);
}

// A lane equal to `a` takes `b` and one equal to `b` takes `a`; the rest are kept. Both masks come
// from the original lane, so a swapped byte is never swapped back.
inline Bytes swapped(Bytes v, Bytes a, Bytes b) {
    const Bytes ma = equal(v, a), mb = equal(v, b);
    return (v & ~(ma | mb)) | (b & ma) | (a & mb);
}

// Gives 0xFF for true and 0 for false, so the scalar tail uses the same select as the vector
// lanes.
inline std::uint8_t mask(bool is) { return static_cast<std::uint8_t>(-static_cast<int>(is)); }

// Works in 64-byte blocks, then 16-byte blocks, then single bytes. For n = 70: one 64-byte block
// leaves i = 64, and 64 + 16 > 70 skips the middle loop, so 6 bytes go through the scalar tail.
void replaceRow(std::uint8_t* p, std::size_t n, std::uint8_t from, std::uint8_t to) {
    const Bytes f = splat(from), t = splat(to);
    std::size_t i = 0;
    // All four vectors are loaded before any is stored; each store only touches its own 16 bytes.
    for (; i + 4 * kLanes <= n; i += 4 * kLanes) {
        const Bytes v0 = load(p + i), v1 = load(p + i + kLanes), v2 = load(p + i + 2 * kLanes),
                    v3 = load(p + i + 3 * kLanes);
        store(p + i, replaced(v0, f, t));
        store(p + i + kLanes, replaced(v1, f, t));
        store(p + i + 2 * kLanes, replaced(v2, f, t));
        store(p + i + 3 * kLanes, replaced(v3, f, t));
    }
    for (; i + kLanes <= n; i += kLanes) store(p + i, replaced(load(p + i), f, t));
    for (; i < n; ++i) {
        const std::uint8_t m = mask(p[i] == from);
        p[i] = static_cast<std::uint8_t>((p[i] & ~m) | (to & m));
    }
}

// Unrolled by two blocks. For n = 40: one 32-byte block, then 32 + 16 > 40 skips the middle loop,
// leaving 8 scalar bytes.
void swapRow(std::uint8_t* p, std::size_t n, std::uint8_t a, std::uint8_t b) {
    const Bytes va = splat(a), vb = splat(b);
    std::size_t i = 0;
    for (; i + 2 * kLanes <= n; i += 2 * kLanes) {
        const Bytes v0 = load(p + i), v1 = load(p + i + kLanes);
        store(p + i, swapped(v0, va, vb));
        store(p + i + kLanes, swapped(v1, va, vb));
    }
    for (; i + kLanes <= n; i += kLanes) store(p + i, swapped(load(p + i), va, vb));
    for (; i < n; ++i) {
        const std::uint8_t ma = mask(p[i] == a), mb = mask(p[i] == b);
        p[i] = static_cast<std::uint8_t>((p[i] & ~(ma | mb)) | (b & ma) | (a & mb));
    }
}

// Calls row(pointer, length) for each row of the clipped rectangle; a rectangle that spans whole
// rows is one run, so short rows cost no extra tails.
template <class Row>
void eachRun(std::uint8_t* bits, std::int32_t width, std::int32_t height, const ToolRect& rect, Row row) {
    // A null buffer or an image with no pixels gets no call at all.
    if (!bits || width <= 0 || height <= 0) return;
    const ToolRect r = clipToImage(rect, width, height);
    if (rectEmpty(r)) return;
    const std::size_t w = static_cast<std::size_t>(width), len = static_cast<std::size_t>(r.Right - r.Left);
    // A run as wide as the image is contiguous, because rows are laid out `width` bytes apart. For
    // width 100 and rows 10..20, that is one call of 1000 bytes at offset 1000.
    if (len == w) {
        row(bits + static_cast<std::size_t>(r.Top) * w, w * static_cast<std::size_t>(r.Bottom - r.Top));
        return;
    }
    for (std::int32_t y = r.Top; y < r.Bottom; ++y)
        row(bits + static_cast<std::size_t>(y) * w + static_cast<std::size_t>(r.Left), len);
}

}  // namespace

// Sorting the corners lets a rectangle dragged in any direction work. A negative size counts as 0,
// which clamps everything to 0 and gives an empty result. For example, {50, -5, 10, 300} in a 100
// x 200 image becomes {10, 0, 50, 200}.
ToolRect clipToImage(const ToolRect& rect, std::int32_t width, std::int32_t height) {
    const std::int32_t w = std::max(width, 0), h = std::max(height, 0);
    return ToolRect{
        std::clamp(std::min(rect.Left, rect.Right), 0, w), std::clamp(std::min(rect.Top, rect.Bottom), 0, h),
        std::clamp(std::max(rect.Left, rect.Right), 0, w), std::clamp(std::max(rect.Top, rect.Bottom), 0, h)};
}

ToolRect replaceArea(std::int32_t width, std::int32_t height, const std::int32_t selection[4],
                     bool inSelection) {
    const ToolRect whole{0, 0, std::max(width, 0), std::max(height, 0)};
    if (!inSelection || !selection) return whole;
    const ToolRect dragged{selection[0], selection[1], selection[2], selection[3]};
    // A click without a drag (or no selection ever, all zeros) covers no cell: no selection.
    if (dragged.Left == dragged.Right || dragged.Top == dragged.Bottom) return whole;
    // A selection lying wholly outside the image clips to empty and is returned as such, so
    // nothing is replaced rather than the whole image.
    return clipToImage(dragged, width, height);
}

void replaceIndex(std::uint8_t* bits, std::int32_t width, std::int32_t height, const ToolRect& rect,
                  std::uint8_t from, std::uint8_t to) {
    // Equal indices would change nothing, so the pass over the pixels is skipped.
    if (from == to) return;
    eachRun(bits, width, height, rect, [=](std::uint8_t* p, std::size_t n) { replaceRow(p, n, from, to); });
}

void swapIndices(std::uint8_t* bits, std::int32_t width, std::int32_t height, const ToolRect& rect,
                 std::uint8_t a, std::uint8_t b) {
    if (a == b) return;
    eachRun(bits, width, height, rect, [=](std::uint8_t* p, std::size_t n) { swapRow(p, n, a, b); });
}

void swapEntries(std::uint8_t* palette, std::uint8_t a, std::uint8_t b) {
    if (!palette || a == b) return;
    // Entry `a`'s four bytes are kept aside before `b` overwrites them; each entry sits at 4 times
    // its index.
    std::uint8_t keep[4];
    std::memcpy(keep, palette + 4 * a, 4);
    std::memcpy(palette + 4 * a, palette + 4 * b, 4);
    std::memcpy(palette + 4 * b, keep, 4);
}

// Each row's first hit comes from memchr and its last from memrchr. The result is the union of
// these per-row spans. Pixels at (3, 2) and (7, 5) give {3, 2, 8, 6}.
ToolRect boundsOf(const std::uint8_t* bits, std::int32_t width, std::int32_t height, const ToolRect& rect,
                  std::uint8_t index) {
    // The all-zero rectangle is what callers read as "none found" through rectEmpty.
    ToolRect found{0, 0, 0, 0};
    if (!bits || width <= 0 || height <= 0) return found;
    const ToolRect r = clipToImage(rect, width, height);
    if (rectEmpty(r)) return found;
    const std::size_t w = static_cast<std::size_t>(width), len = static_cast<std::size_t>(r.Right - r.Left);
    bool any = false;
    for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
        const std::uint8_t* row = bits + static_cast<std::size_t>(y) * w + static_cast<std::size_t>(r.Left);
        const void* first = std::memchr(row, index, len);
        if (!first) continue;
        const auto x0 = static_cast<std::int32_t>(static_cast<const std::uint8_t*>(first) - row) + r.Left;
        const auto x1 =
            static_cast<std::int32_t>(static_cast<const std::uint8_t*>(memrchr(row, index, len)) - row) +
            r.Left + 1;
        // The first row with a hit fixes Top. Rows are scanned in increasing y, so each later hit
        // only widens the span and moves Bottom down.
        if (!any) {
            found = {x0, y, x1, y + 1};
            any = true;
        } else {
            found.Left = std::min(found.Left, x0);
            found.Right = std::max(found.Right, x1);
            found.Bottom = y + 1;
        }
    }
    return found;
}

}  // namespace swapkit
