// The pixel-block clipboard: a block copied in one document for a paste in another of this session,
// and on the system clipboard as an indexed PNG for other programs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "document/pixelblock.h"

class QWidget;

namespace blockclip {

// Keeps `block` for this session's pastes and puts its PNG (image/png) on the system clipboard.
void put(const document::PixelBlock& block);

// What a paste into a document with `target` palette takes: this session's block when the system
// clipboard still holds what was put, else an image another program put there (image/png,
// image/bmp, or any image Qt offers), its colours mapped onto `target`. A block from a palette that
// differs asks `owner` once a session whether to keep indices or colours. `status` tells what was
// done (how many colours were mapped) or why nothing can be pasted; none when there is nothing.
std::optional<document::PixelBlock> take(const document::BlockPalette& target, std::int32_t targetTransparent,
                                         QWidget* owner, std::string& status);

// Forgets the block and the palette answer, as a new session would start; the system clipboard stays.
void resetSession();

}  // namespace blockclip
