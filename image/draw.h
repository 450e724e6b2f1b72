// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing services on image bitmaps and on 32-bit view surfaces.
// A bitmap is held by at most one drawing context at a time; a fresh context holds the stock bitmap,
// which callers put back (selectBitmap) before deleting the context.
#pragma once

#include <cstdint>

#include "image/zimage.h"

namespace draw {

// The 1 x 1 bitmap a fresh context holds. Never freed; may be held by any number of contexts.
DibSection* stockBitmap();

// A memory drawing context holding the stock bitmap.
DrawContext* createContext();
// Selects `bitmap` into `dc` and returns the bitmap it held before; null (and no change) when
// `dc` or `bitmap` is null or `bitmap` is held by another context.
DibSection* selectBitmap(DrawContext* dc, DibSection* bitmap);
// Deletes a context; the bitmap it still holds is released from it.
void deleteContext(DrawContext* dc);

// Colour-table write to the bitmap a context holds: entries first .. first+count-1, 4 bytes each
// (blue, green, red, reserved), clipped to the table. Returns the number of entries moved; 0 is failure.
int setColourTable(DrawContext* dc, int first, int count, const void* entries);

// Plain copy: the w x h block at (sx, sy) of the 8-bit bitmap held by `src` to (dx, dy) of the one
// held by `dst`, indices unchanged, clipped to both bitmaps (target pixels without a source stay).
// False when either context holds no 8-bit bitmap.
bool plainCopy(DrawContext* dst, int dx, int dy, int w, int h, DrawContext* src, int sx, int sy);
// The same between two images' bitmaps, without contexts.
bool plainCopy(ZImage& target, int dx, int dy, int w, int h, const ZImage& source, int sx, int sy);

// A 32-bit view surface: pixels 0xFFRRGGBB (QImage::Format_RGB32), row y at bits + y * stride.
struct ViewSurface {
    std::uint32_t* bits = nullptr;
    int stride = 0;  // in pixels
    int width = 0;
    int height = 0;
};

// Scaled copy: the w x h block at (sx, sy) of an 8-bit bitmap becomes, at (dx, dy) of the surface,
// s x s blocks of each pixel's palette colour; clipped to the bitmap and to the surface. s = 1 gives
// a plain colour conversion. False when the bitmap is not 8-bit or s < 1.
bool scaledCopy(const ViewSurface& surface, int dx, int dy, const DibSection& source, int sx, int sy, int w,
                int h, int s);
bool scaledCopy(const ViewSurface& surface, int dx, int dy, const ZImage& source, int sx, int sy, int w,
                int h, int s);
// The same through `colours` instead of the bitmap's own table: `entries` entries of 4 bytes as the
// bitmap holds them (a cycled or trial palette shown without touching the image); indices past
// `entries` show black, as those past the bitmap's table do.
bool scaledCopy(const ViewSurface& surface, int dx, int dy, const DibSection& source, int sx, int sy, int w,
                int h, int s, const std::uint8_t* colours, int entries);

}  // namespace draw
