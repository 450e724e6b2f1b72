// SPDX-License-Identifier: GPL-3.0-or-later
// A pixel block as PNG bytes, the form the system clipboard carries images in ("image/png"), both
// ways. No file and no window: the app moves the bytes to and from the clipboard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "document/pixelblock.h"

namespace document {

// An 8-bit indexed PNG of `block`: PLTE with all 256 entries, so a paste back into a document with
// the same palette keeps every index and entry as it was (a program that reads only the entries used
// loses nothing either: 768 bytes more than the fewest); tRNS makes the transparent index, when there
// is one, the only transparent entry. False (`out` empty) for an empty block or when no room could be
// had.
bool encodeBlockPng(const PixelBlock& block, std::vector<std::uint8_t>& out);

// A block from PNG bytes: indexed images keep their indices and palette (the first fully transparent
// entry is the transparent index, and pixels of any other fully transparent entry take it); grey
// images of up to 8 bits take their levels as indices over the grey ramp (tRNS's level transparent);
// every other kind goes through blockFromArgb with `target` and `targetTransparent`. Damaged, cut or
// oversized input (over PixelBlock::kMaxSide a side or kMaxForeignPixels in all) is refused with its
// fault and an empty block; nothing is allocated for a size before it is checked.
ForeignBlock decodeBlockPng(const std::uint8_t* data, std::size_t size, const BlockPalette& target,
                            std::int32_t targetTransparent);

}  // namespace document
