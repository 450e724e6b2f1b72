// SPDX-License-Identifier: GPL-3.0-or-later
// The onion skin of the frame mode: the frames before and after the shown one, faintly beneath it.
// A cell of the shown frame that lets what is beneath it through (the background index, or an entry
// that is fully transparent) shows the background colour with the previous frame's cell at a third
// over it, then the next frame's cell at a third over that. A neighbour's cell that is itself see-
// through adds nothing; with nothing added the cell stays as the view drew it.
#pragma once

#include <cstdint>

#include "document/frametable.h"
#include "image/draw.h"

class ZImage;

namespace onion {

// One third of the way from `under` to `over`, each channel rounded to the nearest: (2u + o + 1) / 3.
// Colours of either form (0x00BBGGRR or surface pixels 0xFFRRGGBB); the top byte is `under`'s.
std::uint32_t third(std::uint32_t under, std::uint32_t over);

// The frames around the shown one; a neighbour that is absent (one frame only) is null.
struct Neighbours {
    const document::Frame* shown = nullptr;
    const document::Frame* previous = nullptr;
    const document::Frame* next = nullptr;  // null too when it is the previous frame
};

// Paints the see-through cells of `cells` (sheet cells, within the shown frame) of `sheet` on
// `surface`, cell (x, y) at view pixels (x * s - px, y * s - py), s x s each.
void paint(const draw::ViewSurface& surface, std::int32_t px, std::int32_t py, std::int32_t s,
           const ZImage& sheet, const CellRect& cells, const Neighbours& frames, std::int32_t background);

}  // namespace onion
