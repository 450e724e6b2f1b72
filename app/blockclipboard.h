// SPDX-License-Identifier: GPL-3.0-or-later
// The pixel-block clipboard: a block copied in one document for a paste in another of this session,
// and on the system clipboard as an indexed PNG for other programs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "document/pixelblock.h"

class QWidget;

namespace blockclip {

// Keeps `block` for this session's pastes and puts it on the system clipboard: an indexed PNG
// (image/png: the palette, the transparent index as tRNS), a plain image for programs that take no
// PNG, and a marker by which a paste knows the clipboard still holds this block. An empty block
// changes nothing.
void put(const document::PixelBlock& block);

// What a paste into a document with `target` palette takes: this session's block when the system
// clipboard still holds what was put, else an image another program put there (image/png,
// image/bmp, or any image Qt offers), its colours mapped onto `target`. A block from a palette that
// differs asks `owner` once a session whether to keep indices or colours (cancelled: nothing, and
// asked again next time). The block returned is over `target` (its palette is `target`); mapped by
// colour, its transparent index becomes `targetTransparent` (see document::mapBlock). `status` tells
// what was done (how many colours were mapped) or why nothing can be pasted; none when there is
// nothing to paste or all was exact.
std::optional<document::PixelBlock> take(const document::BlockPalette& target, std::int32_t targetTransparent,
                                         QWidget* owner, std::string& status);

// Forgets the block and the palette answer, as a new session would start; the system clipboard stays.
void resetSession();

}  // namespace blockclip
