// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/pixelblock.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "image/zimage.h"

namespace document {

namespace {

// Ties the block's side limit to the image's, so a selection clipped to any image can never be
// refused for its sides alone.
static_assert(PixelBlock::kMaxSide == ZImage::kMaxSide);

// Every call here passes a value already known to be non-negative; the products are then formed in
// size_t, so an offset such as 16384 × 16384 cannot overflow a 32-bit int. A negative value would
// wrap to a huge size.
std::size_t sz(std::int64_t v) { return static_cast<std::size_t>(v); }

// The bounds of two cell rectangles; an empty one adds nothing.
CellRect unite(const CellRect& a, const CellRect& b) {
    // Without these checks an empty rectangle such as {3, 3, 3, 3} would stretch the bounds toward
    // its corner.
    if (rectEmpty(a)) return b;
    if (rectEmpty(b)) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

}  // namespace

const char* blockFaultText(BlockFault fault) {
    switch (fault) {
        case BlockFault::None:
            return "";
        case BlockFault::TooLarge:
            return "the image is too large";
        case BlockFault::NoMemory:
            return "not enough memory";
        case BlockFault::NotPng:
            return "not a PNG image";
        case BlockFault::Damaged:
            return "the PNG image is damaged";
        case BlockFault::Unsupported:
            return "a kind of PNG image this program does not read";
    }
    // Reached only by a value outside the named enumerators, such as one cast from an int.
    return "";
}

BlockFault checkBlockSize(std::int64_t width, std::int64_t height, std::int64_t maxPixels) {
    // Sides are tested before the product, so the multiplication below only ever sees values up to
    // kMaxSide. A zero or negative side is reported as TooLarge too.
    if (width < 1 || height < 1 || width > PixelBlock::kMaxSide || height > PixelBlock::kMaxSide)
        return BlockFault::TooLarge;
    // The limit is inclusive: 8192 × 8192 = 67,108,864 equals kMaxForeignPixels and passes, while
    // 8192 × 8193 fails.
    if (width * height > maxPixels) return BlockFault::TooLarge;  // both <= 2^14: no overflow
    return BlockFault::None;
}

BlockFault allocateBlock(PixelBlock& block, std::int64_t width, std::int64_t height, std::int64_t maxPixels) {
    // Emptied first, so that every fault path below leaves an empty block; palette and transparent
    // are never touched here.
    block.width = block.height = 0;
    block.indices.clear();
    if (const BlockFault f = checkBlockSize(width, height, maxPixels); f != BlockFault::None) return f;
    try {
        // assign zero-fills, giving the index-0 block the caller expects.
        block.indices.assign(sz(width) * sz(height), 0);
    } catch (const std::bad_alloc&) {
        // Reset to an empty vector so the block is empty whatever the failed assign left behind.
        block.indices = {};
        return BlockFault::NoMemory;
    }
    // The size is set only after the allocation succeeds, so empty() stays true on any fault. The
    // casts fit because checkBlockSize capped both sides at kMaxSide.
    block.width = static_cast<std::int32_t>(width);
    block.height = static_cast<std::int32_t>(height);
    return BlockFault::None;
}

CellRect clipRect(const CellRect& rect, std::int32_t width, std::int32_t height) {
    // Negative sizes are raised to 0 so that the upper bound of each std::clamp is never below its
    // lower bound, which std::clamp does not allow.
    const std::int32_t w = std::max(width, 0), h = std::max(height, 0);
    // Corners are ordered, then clamped. For example, {10, 4, -3, 2} on an 8 × 8 image gives {0,
    // 2, 8, 4}; a rectangle wholly outside, such as {20, 0, 30, 5}, gives the empty {8, 0, 8, 5}.
    CellRect r{std::clamp(std::min(rect.x0, rect.x1), 0, w), std::clamp(std::min(rect.y0, rect.y1), 0, h),
               std::clamp(std::max(rect.x0, rect.x1), 0, w), std::clamp(std::max(rect.y0, rect.y1), 0, h)};
    return r;
}

PixelBlock takeBlock(const ZImage& image, const CellRect& selection, std::int32_t transparent,
                     BlockFault* fault) {
    PixelBlock block;
    if (fault) *fault = BlockFault::None;
    // A non-8-bit or pixel-less image yields an empty block with its palette unread and with the
    // fault still None.
    if (image.Depth != 8 || !image.Bits) return block;
    // The palette is read before the clip, so even an empty selection yields the image's palette
    // and transparent index.
    image.GetPalette(0, kBlockPaletteEntries, block.palette.data());
    // An index outside 0 .. 255 means there is no transparent index.
    block.transparent = transparent >= 0 && transparent < kBlockPaletteEntries ? transparent : -1;
    const CellRect r = clipRect(selection, image.Width, image.Height);
    if (rectEmpty(r)) return block;
    const BlockFault f = allocateBlock(block, r.x1 - r.x0, r.y1 - r.y0, ZImage::kMaxBytes);
    if (fault) *fault = f;
    if (f != BlockFault::None) return block;
    // The rows of the clipped rectangle are contiguous on both sides, so each row is one copy; the
    // source arithmetic takes image rows to be exactly Width bytes apart.
    for (std::int32_t y = r.y0; y < r.y1; ++y)
        std::memcpy(&block.indices[sz(y - r.y0) * sz(block.width)],
                    image.Bits + sz(y) * sz(image.Width) + sz(r.x0), sz(block.width));
    return block;
}

CellRect fillCells(std::uint8_t* bits, std::int32_t width, std::int32_t height, const CellRect& rect,
                   std::uint8_t index) {
    const CellRect r = clipRect(rect, width, height);
    // With no bits the clipped rectangle is still returned, although nothing was written.
    if (!bits || rectEmpty(r)) return r;
    for (std::int32_t y = r.y0; y < r.y1; ++y)
        std::memset(bits + sz(y) * sz(width) + sz(r.x0), index, sz(r.x1 - r.x0));
    return r;
}

CellRect fillCells(ZImage& image, const CellRect& rect, std::uint8_t index) {
    // Unlike the overload above, an unusable image gives a wholly empty rectangle.
    if (image.Depth != 8 || !image.Bits) return {};
    return fillCells(image.Bits, image.Width, image.Height, rect, index);
}

bool turnBlock(PixelBlock& block, BlockTurn turn) {
    // An empty block needs nothing done and counts as success.
    if (block.empty()) return true;
    const std::size_t w = sz(block.width), h = sz(block.height);
    // Read only by the turns, whose source stays intact until the swap below.
    const std::uint8_t* src = block.indices.data();
    switch (turn) {
        case BlockTurn::MirrorLeftRight:
            for (std::size_t y = 0; y < h; ++y)
                std::reverse(&block.indices[y * w], &block.indices[y * w] + w);
            return true;
        case BlockTurn::MirrorTopBottom:
            // Only h / 2 row pairs are swapped, so the middle row of an odd height stays where it
            // is.
            for (std::size_t y = 0; y < h / 2; ++y)
                std::swap_ranges(&block.indices[y * w], &block.indices[y * w] + w,
                                 &block.indices[(h - 1 - y) * w]);
            return true;
        case BlockTurn::TurnHalf:
            // Reversing the whole row-major array sends cell (x, y) to (w - 1 - x, h - 1 - y): a 3
            // × 2 block a b c / d e f becomes f e d / c b a.
            std::reverse(block.indices.begin(), block.indices.end());
            return true;
        case BlockTurn::TurnClockwise:
        case BlockTurn::TurnAnticlockwise:
            break;
    }
    std::vector<std::uint8_t> out;
    try {
        // The turn needs a second buffer; if it cannot be had, the block is returned untouched.
        out.resize(w * h);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The new block is h wide and w high; its row i is the old column i (clockwise: read bottom to
    // top) or the old column w - 1 - i (anticlockwise: read top to bottom).
    for (std::size_t i = 0; i < w; ++i) {
        std::uint8_t* row = &out[i * h];
        if (turn == BlockTurn::TurnClockwise) {
            // For a 2 wide, 3 high block a b / c d / e f, the clockwise turn is 3 wide and 2 high:
            // e c a / f d b.
            for (std::size_t j = 0; j < h; ++j) row[j] = src[(h - 1 - j) * w + i];
        } else {
            // The same block turned anticlockwise gives b d f / a c e.
            for (std::size_t j = 0; j < h; ++j) row[j] = src[j * w + (w - 1 - i)];
        }
    }
    block.indices.swap(out);
    // The sides swap to match the new layout; the old buffer leaves with `out`.
    std::swap(block.width, block.height);
    return true;
}

CellRect compositeBlock(std::uint8_t* bits, std::int32_t width, std::int32_t height, const PixelBlock& block,
                        std::int64_t x, std::int64_t y, bool transparent) {
    if (!bits || block.empty() || width <= 0 || height <= 0) return {};
    // Wholly outside, decided before any sum, so no position however far can overflow one.
    if (x >= width || y >= height || x <= -std::int64_t{block.width} || y <= -std::int64_t{block.height})
        return {};
    // The covered cells in image coordinates. The test above guarantees x < width and x +
    // block.width > 0, and likewise for y.
    const std::int64_t x0 = std::max<std::int64_t>(x, 0), y0 = std::max<std::int64_t>(y, 0);
    const std::int64_t x1 = std::min<std::int64_t>(x + block.width, width);
    const std::int64_t y1 = std::min<std::int64_t>(y + block.height, height);
    if (x1 <= x0 || y1 <= y0) return {};
    const std::size_t n = sz(x1 - x0);
    // Cells are skipped only when this is asked for and the block has a valid transparent index;
    // otherwise whole rows are copied.
    const bool skip = transparent && block.transparent >= 0 && block.transparent < kBlockPaletteEntries;
    const std::uint8_t clear = static_cast<std::uint8_t>(skip ? block.transparent : 0);
    for (std::int64_t row = y0; row < y1; ++row) {
        // (row - y, x0 - x) is the block cell over image cell (x0, row); both are non-negative
        // because x0 = max(x, 0). A block at x = -3 is read from its column 3.
        const std::uint8_t* from = &block.indices[sz(row - y) * sz(block.width) + sz(x0 - x)];
        std::uint8_t* to = bits + sz(row) * sz(width) + sz(x0);
        if (!skip) {
            std::memcpy(to, from, n);
        } else {
            // A select, not a conditional store, so the loop runs many cells to an instruction.
            for (std::size_t i = 0; i < n; ++i) to[i] = from[i] == clear ? to[i] : from[i];
        }
    }
    // The casts fit because the rectangle lies within width and height.
    return {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), static_cast<std::int32_t>(x1),
            static_cast<std::int32_t>(y1)};
}

CellRect compositeBlock(ZImage& image, const PixelBlock& block, std::int64_t x, std::int64_t y,
                        bool transparent) {
    if (image.Depth != 8 || !image.Bits) return {};
    return compositeBlock(image.Bits, image.Width, image.Height, block, x, y, transparent);
}

// --- palettes ------------------------------------------------------------------------------------

namespace {

// Which entries the block's pixels use.
std::array<bool, kBlockPaletteEntries> usedEntries(const PixelBlock& block) {
    std::array<bool, kBlockPaletteEntries> used{};
    // A uint8_t value always indexes within the 256 entries.
    for (std::uint8_t v : block.indices) used[v] = true;
    return used;
}

}  // namespace

bool sameColours(const PixelBlock& block, const BlockPalette& target) {
    // Only the entries the pixels use are compared, by entryRgb; unused entries may differ freely.
    const auto used = usedEntries(block);
    for (int i = 0; i < kBlockPaletteEntries; ++i)
        if (used[static_cast<std::size_t>(i)] && entryRgb(block.palette, i) != entryRgb(target, i))
            return false;
    return true;
}

MappedBlock mapBlock(const PixelBlock& block, const BlockPalette& target, PasteMapping mapping,
                     std::int32_t targetTransparent, BlockFault* fault) {
    MappedBlock out;
    if (fault) *fault = BlockFault::None;
    try {
        // Copying the indices may fail to allocate, in which case the caller gets an empty block
        // and NoMemory.
        out.block = block;
    } catch (const std::bad_alloc&) {
        out.block = {};
        if (fault) *fault = BlockFault::NoMemory;
        return out;
    }
    // The target palette is set in both modes; KeepIndices returns right after, with indices and
    // transparent as they were.
    out.block.palette = target;
    if (mapping == PasteMapping::KeepIndices || block.empty()) return out;

    const auto used = usedEntries(block);
    const PaletteMatcher matcher(target);
    std::uint8_t lut[kBlockPaletteEntries];
    // Every one of the 256 entries gets a table value, used or not, so any pixel value can be
    // looked up below.
    for (int i = 0; i < kBlockPaletteEntries; ++i) {
        bool exact = true;
        lut[i] = matcher.nearest(entryRgb(block.palette, i), &exact);
        if (i == block.transparent) continue;  // not shown: its colour does not count
        if (!exact && used[static_cast<std::size_t>(i)]) ++out.notExact;
    }
    // A valid targetTransparent replaces the colour match for the transparent entry, so those
    // pixels still let the image show. Otherwise the entry's nearest colour becomes the new
    // transparent index.
    if (block.transparent >= 0 && block.transparent < kBlockPaletteEntries) {
        if (targetTransparent >= 0 && targetTransparent < kBlockPaletteEntries)
            lut[block.transparent] = static_cast<std::uint8_t>(targetTransparent);
        out.block.transparent = lut[block.transparent];
    }
    for (std::uint8_t& v : out.block.indices) v = lut[v];
    return out;
}

ForeignBlock blockFromArgb(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                           std::size_t stride, const BlockPalette& target, std::int32_t targetTransparent) {
    ForeignBlock out;
    out.fault = checkBlockSize(width, height, PixelBlock::kMaxForeignPixels);
    // A stride shorter than a row, or no pixels, is treated as damaged input.
    if (out.fault == BlockFault::None && (!pixels || stride < sz(width))) out.fault = BlockFault::Damaged;
    if (out.fault != BlockFault::None) return out;
    out.fault = allocateBlock(out.block, width, height, PixelBlock::kMaxForeignPixels);
    if (out.fault != BlockFault::None) return out;
    // The mapper is handed the block's index buffer and its size; not being ready empties the
    // block with NoMemory.
    TruecolourMapper mapper(target, targetTransparent, out.block.indices.data(), out.block.indices.size());
    if (!mapper.ready()) {
        out.block = {};
        out.fault = BlockFault::NoMemory;
        return out;
    }
    for (std::int32_t y = 0; y < height; ++y)
        mapper.map(pixels + sz(y) * stride, sz(width), sz(y) * sz(width));
    // Checked again after all rows, so a failure while mapping also yields an empty block.
    if (!mapper.ready()) {
        out.block = {};
        out.fault = BlockFault::NoMemory;
        return out;
    }
    out.block.palette = mapper.palette();
    out.block.transparent = mapper.transparent();
    out.colours = mapper.colours();
    out.mapped = mapper.notExact();
    return out;
}

// --- the floating block --------------------------------------------------------------------------

void FloatingBlock::MoveTo(std::int64_t cx, std::int64_t cy) {
    // Each axis is clamped alone; MoveTo(1 << 30, -5) gives x = 16,777,216 and y = -5.
    x = static_cast<std::int32_t>(std::clamp<std::int64_t>(cx, -kMaxOffset, kMaxOffset));
    y = static_cast<std::int32_t>(std::clamp<std::int64_t>(cy, -kMaxOffset, kMaxOffset));
}

void FloatingBlock::MoveBy(std::int64_t dx, std::int64_t dy) {
    // A step larger than any position can reach is as good as that reach, and cannot overflow.
    constexpr std::int64_t reach = std::int64_t{4} * kMaxOffset;
    // With reach = 2^26 the sum cannot overflow int64, and MoveTo clamps it back. For example, x =
    // 16,777,216 and dx = INT64_MAX give x = 16,777,216 again.
    MoveTo(std::int64_t{x} + std::clamp(dx, -reach, reach), std::int64_t{y} + std::clamp(dy, -reach, reach));
}

CellRect FloatingBlock::Cells() const {
    // An empty block covers a zero-size rectangle at its position.
    if (block.empty()) return {x, y, x, y};
    auto end = [](std::int32_t at, std::int32_t size) {
        // Summed in 64 bits and capped at INT32_MAX, so the end always fits the field.
        return static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{at} + size, INT32_MAX));
    };
    return {x, y, end(x, block.width), end(y, block.height)};
}

bool FloatingBlock::Contains(std::int64_t cx, std::int64_t cy) const {
    // Half-open on both axes, like Cells.
    return !block.empty() && cx >= x && cy >= y && cx < std::int64_t{x} + block.width &&
           cy < std::int64_t{y} + block.height;
}

CellRect FloatingBlock::Render(std::uint8_t* bits, std::int32_t width, std::int32_t height,
                               std::uint8_t background) const {
    CellRect changed{};
    // The lifted cells are cleared first and the block is drawn after, so where the block overlaps
    // its old place it is the block that shows.
    if (lifted) changed = fillCells(bits, width, height, *lifted, background);
    return unite(changed, compositeBlock(bits, width, height, block, x, y, transparent));
}

CellRect FloatingBlock::RenderArea(std::uint8_t* bits, const CellRect& area, std::uint8_t background) const {
    const std::int32_t w = area.x1 - area.x0, h = area.y1 - area.y0;
    if (!bits || w <= 0 || h <= 0) return {};
    CellRect changed{};
    if (lifted) {
        // Clipping to 0 .. INT32_MAX orders the corners and drops any part at negative
        // coordinates.
        const CellRect l = clipRect(*lifted, INT32_MAX, INT32_MAX);
        // The lifted cells that fall inside the area, moved to area-relative coordinates; the
        // result may be empty, which is tested next.
        const CellRect inside{std::max(l.x0, area.x0) - area.x0, std::max(l.y0, area.y0) - area.y0,
                              std::min(l.x1, area.x1) - area.x0, std::min(l.y1, area.y1) - area.y0};
        if (!rectEmpty(inside)) changed = fillCells(bits, w, h, inside, background);
    }
    // The block's position is shifted by the area's origin in 64 bits, and compositeBlock clips it
    // to the area buffer.
    changed = unite(changed, compositeBlock(bits, w, h, block, std::int64_t{x} - area.x0,
                                            std::int64_t{y} - area.y0, transparent));
    if (rectEmpty(changed)) return {};
    // Area-relative results are moved back to image coordinates.
    return {changed.x0 + area.x0, changed.y0 + area.y0, changed.x1 + area.x0, changed.y1 + area.y0};
}

CellRect FloatingBlock::Bounds() const {
    const CellRect cells = Cells();
    if (!lifted) return cells;
    const CellRect l = clipRect(*lifted, INT32_MAX, INT32_MAX);
    // An empty lifted rectangle adds nothing, and an empty block's zero-size point must not widen
    // the lifted bounds.
    if (rectEmpty(l)) return cells;
    if (block.empty()) return l;
    return {std::min(cells.x0, l.x0), std::min(cells.y0, l.y0), std::max(cells.x1, l.x1),
            std::max(cells.y1, l.y1)};
}

}  // namespace document
