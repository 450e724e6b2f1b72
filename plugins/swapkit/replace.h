// SPDX-License-Identifier: GPL-3.0-or-later
// The colour replace and swap on an image's indices, apart from the tool's calls and its dialog, so
// that tests and benchmarks reach them.
#pragma once

#include <cstdint>

#include "zbt.h"

namespace swapkit {

// Corners sorted and limited to a width x height image; right and bottom excluded. Empty (Right <=
// Left or Bottom <= Top) when the rectangle covers no pixel of the image.
ToolRect clipToImage(const ToolRect& rect, std::int32_t width, std::int32_t height);

inline bool rectEmpty(const ToolRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

// Where a replace acts: the selection (x0, y0, x1, y1 as dragged, right and bottom excluded) when
// `inSelection` and the selection covers any column and row, clipped to the image; otherwise the
// whole image. A selection wholly outside the image gives an empty area.
ToolRect replaceArea(std::int32_t width, std::int32_t height, const std::int32_t selection[4],
                     bool inSelection);

// Every pixel of index `from` in `rect` (clipped to the image) becomes `to`. One pass over the
// area, without a branch on the pixels.
void replaceIndex(std::uint8_t* bits, std::int32_t width, std::int32_t height, const ToolRect& rect,
                  std::uint8_t from, std::uint8_t to);

// Pixels of index `a` in `rect` become `b` and those of `b` become `a`, in the same one pass.
void swapIndices(std::uint8_t* bits, std::int32_t width, std::int32_t height, const ToolRect& rect,
                 std::uint8_t a, std::uint8_t b);

// Exchanges palette entries `a` and `b` (all four bytes) of a ZBT_PALETTE_SIZE-byte palette.
void swapEntries(std::uint8_t* palette, std::uint8_t a, std::uint8_t b);

// The smallest rectangle holding every pixel of index `index` inside `rect` (clipped); empty when
// there is none.
ToolRect boundsOf(const std::uint8_t* bits, std::int32_t width, std::int32_t height, const ToolRect& rect,
                  std::uint8_t index);

}  // namespace swapkit
