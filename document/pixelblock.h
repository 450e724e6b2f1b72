// SPDX-License-Identifier: GPL-3.0-or-later
// Pixel blocks: the cells copied, cut, pasted and moved within a document, between documents and
// with other programs. A block is indices over the 256-entry palette they refer to, with an optional
// transparent index; what the windows do with the selection and the floating block comes down to the
// operations here, so that every one of them can be tested without a window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/colourmap.h"
#include "document/zubtypes.h"

class ZImage;

namespace document {

struct PixelBlock {
    // No side above an image's (ZImage::kMaxSide); a block from another program is held to fewer
    // pixels than an image may have, since it passes through 32-bit pixels on its way in.
    static constexpr std::int32_t kMaxSide = 16384;
    static constexpr std::int64_t kMaxForeignPixels = std::int64_t{64} << 20;

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> indices;  // width x height, row-major, top row first
    BlockPalette palette{};
    std::int32_t transparent = -1;  // the index that lets what is under the block show; -1: none

    bool empty() const { return width <= 0 || height <= 0; }
    std::uint8_t at(std::int32_t x, std::int32_t y) const {
        return indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(x)];
    }
};

enum class BlockFault {
    None,
    TooLarge,     // a side over kMaxSide, or more pixels than allowed
    NoMemory,     // the pixels could not be allocated
    NotPng,       // no PNG signature
    Damaged,      // a malformed PNG
    Unsupported,  // a PNG this program does not read
};
// A short English text for a fault (empty for None), for messages and the status bar.
const char* blockFaultText(BlockFault fault);

// Whether a width x height block may be made: sides 1 .. kMaxSide, at most `maxPixels` pixels.
BlockFault checkBlockSize(std::int64_t width, std::int64_t height, std::int64_t maxPixels);

// Makes `block` width x height of index 0 (its palette and transparent index stay); on a fault the
// block is left empty.
BlockFault allocateBlock(PixelBlock& block, std::int64_t width, std::int64_t height, std::int64_t maxPixels);

// The cells of `rect` (corners in either order) that lie on a width x height image, with x0 <= x1
// and y0 <= y1; x0 == x1 or y0 == y1 when none do.
CellRect clipRect(const CellRect& rect, std::int32_t width, std::int32_t height);
inline bool rectEmpty(const CellRect& r) { return r.x1 <= r.x0 || r.y1 <= r.y0; }

// The cells of `selection` on `image` (8-bit) with all 256 palette entries and `transparent` as the
// transparent index; an empty selection, or one wholly outside the image, gives an empty block.
// Throws nothing: a block that cannot be allocated is empty too (`fault` says why, when given).
PixelBlock takeBlock(const ZImage& image, const CellRect& selection, std::int32_t transparent,
                     BlockFault* fault = nullptr);

// Fills the cells of `rect` on the image with `index`; returns the cells filled (clipped).
CellRect fillCells(std::uint8_t* bits, std::int32_t width, std::int32_t height, const CellRect& rect,
                   std::uint8_t index);
CellRect fillCells(ZImage& image, const CellRect& rect, std::uint8_t index);

// The flip tool's operations on a whole block. Mirrors keep the size; turns swap width and height.
// On a square block each gives what the flip tool gives on the same square: a clockwise turn puts
// the left column on the top row, read bottom to top.
enum class BlockTurn { MirrorLeftRight, MirrorTopBottom, TurnClockwise, TurnAnticlockwise, TurnHalf };
// False, the block unchanged, when no room could be had for the turned pixels.
bool turnBlock(PixelBlock& block, BlockTurn turn);

// Writes `block` with its top-left cell at (x, y) onto a width x height image, cut off at every edge;
// with `transparent` and a transparent index, cells of that index leave the image as it is. Returns
// the cells of the image the block covers (empty when it lies wholly outside).
CellRect compositeBlock(std::uint8_t* bits, std::int32_t width, std::int32_t height, const PixelBlock& block,
                        std::int64_t x, std::int64_t y, bool transparent);
CellRect compositeBlock(ZImage& image, const PixelBlock& block, std::int64_t x, std::int64_t y,
                        bool transparent);

// --- palettes ---

// What a block copied in one document becomes in another whose palette differs.
enum class PasteMapping {
    KeepIndices,  // the same indices, shown in the target's colours
    KeepColours,  // each colour to the nearest entry of the target palette (exact colours exactly)
};

// Whether every entry the block uses has the same colour in `target`, so that it pastes as it is.
bool sameColours(const PixelBlock& block, const BlockPalette& target);

struct MappedBlock {
    PixelBlock block;
    std::int32_t notExact = 0;  // entries used whose colour the target does not have exactly
};
// The block over `target`'s palette. KeepColours maps each used entry to its nearest target entry;
// the transparent index, if any, becomes `targetTransparent` (when 0 .. 255; else its colour's
// nearest entry), so pixels that let the image show still do. KeepIndices keeps indices and the
// transparent index. Empty (with `fault`) when no room could be had.
MappedBlock mapBlock(const PixelBlock& block, const BlockPalette& target, PasteMapping mapping,
                     std::int32_t targetTransparent, BlockFault* fault = nullptr);

// A block from another program: what it holds and how its colours came in.
struct ForeignBlock {
    PixelBlock block;
    BlockFault fault = BlockFault::None;
    std::int64_t colours = 0;  // distinct colours (fully transparent counted as one)
    std::int64_t mapped = 0;   // distinct colours put on a target entry not exactly theirs
};

// Truecolour pixels 0xAARRGGBB (Qt's ARGB32, not premultiplied), `stride` pixels from one row to the
// next, to a block: up to 256 colours exactly over a palette of their own (in the order first met),
// more onto the nearest entries of `target` (see TruecolourMapper). Fully transparent pixels become
// the transparent index. Sizes over kMaxSide or kMaxForeignPixels are refused.
ForeignBlock blockFromArgb(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                           std::size_t stride, const BlockPalette& target, std::int32_t targetTransparent);

// --- the floating block ---

// A block over the image that changes nothing until it is committed: a paste, or a move that
// lifted the cells of `lifted` (left at the background index once committed).
struct FloatingBlock {
    // Positions stay within this of the origin, so no cell sum can overflow.
    static constexpr std::int32_t kMaxOffset = 1 << 24;

    PixelBlock block;
    std::int32_t x = 0;  // its top-left cell; anywhere, on the image or not
    std::int32_t y = 0;
    bool transparent = true;         // whether the block's transparent index lets the image show
    std::optional<CellRect> lifted;  // a move: the cells the block was taken from

    void MoveTo(std::int64_t cx, std::int64_t cy);
    void MoveBy(std::int64_t dx, std::int64_t dy);
    // The cells the block covers, on the image or not.
    CellRect Cells() const;
    bool Contains(std::int64_t cx, std::int64_t cy) const;
    // What the image shows with the block over it, into a width x height copy of the image: the lifted
    // cells at `background`, then the block. Returns the cells changed (the bounds of both, clipped).
    // A commit writes exactly this into the image.
    CellRect Render(std::uint8_t* bits, std::int32_t width, std::int32_t height,
                    std::uint8_t background) const;
    // Render for the cells of `area` alone (x0 <= x1, y0 <= y1), into an area-sized buffer that holds
    // the image's cells there, row-major: what a view needs to show part of the image, without a
    // copy of all of it. Returns the cells changed, in image coordinates (empty when none).
    CellRect RenderArea(std::uint8_t* bits, const CellRect& area, std::uint8_t background) const;
    // The cells whose look the float sets: the block's and the lifted ones, as one rectangle.
    CellRect Bounds() const;
};

}  // namespace document
