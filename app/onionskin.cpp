// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/onionskin.h"

#include <algorithm>

#include "image/zimage.h"
#include "platform/colour.h"

namespace onion {

// Each of the three low bytes is blended on its own, and the top byte is copied from `under`.
// Example: u 0, o 255 gives (0 + 255 + 1) / 3 = 85; u 255, o 0 gives (510 + 1) / 3 = 170.
std::uint32_t third(std::uint32_t under, std::uint32_t over) {
    std::uint32_t out = under & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t u = (under >> shift) & 0xFFu, o = (over >> shift) & 0xFFu;
        out |= ((2 * u + o + 1) / 3) << shift;
    }
    return out;
}

void paint(const draw::ViewSurface& surface, std::int32_t px, std::int32_t py, std::int32_t s,
           const ZImage& sheet, const CellRect& cells, const Neighbours& frames, std::int32_t background) {
    // Only 8-bit sheets are handled. Each cell is then one byte, so the 256-entry tables below
    // cover every index a cell can hold.
    if (!surface.bits || !sheet.Dib || !sheet.Bits || sheet.Depth != 8 || s < 1 || !frames.shown) return;
    const DibSection& dib = *sheet.Dib;
    std::uint32_t pixel[256];
    bool through[256];
    // An index past palsize or past the colour table becomes opaque black. It is see-through only
    // when it is the background index.
    for (int i = 0; i < 256; ++i) {
        const bool present = i < dib.palsize && std::size_t(i) * 4 + 4 <= dib.colours.size();
        const std::uint8_t* e = present ? dib.colours.data() + i * 4 : nullptr;
        pixel[i] = e ? colour::toPixel(colour::fromEntry(e)) : 0xFF000000u;
        through[i] = i == background || (e && colour::alphaOf(e) == 0);
    }
    // The clamp keeps the lookup inside the table when `background` is outside 0..255. In that
    // case no index is marked see-through by being the background.
    const std::uint32_t base = pixel[std::clamp(background, 0, 255)];
    const std::int64_t w = sheet.Width, h = sheet.Height;
    const document::Frame& shown = *frames.shown;
    // The neighbour's cell at the shown cell's place in its frame; -1 when it adds nothing.
    const auto neighbour = [&](const document::Frame* f, std::int64_t x, std::int64_t y) -> int {
        if (!f) return -1;
        // The cell's offset inside the shown frame is taken to the same offset inside the
        // neighbour. An offset past the neighbour's size, or past the sheet, gives -1.
        const std::int64_t dx = x - shown.x, dy = y - shown.y;
        if (dx < 0 || dy < 0 || dx >= f->width || dy >= f->height) return -1;
        const std::int64_t nx = f->x + dx, ny = f->y + dy;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) return -1;
        const int index = sheet.Bits[ny * w + nx];
        return through[index] ? -1 : index;
    };
    // The requested cells are clipped to the sheet, so Bits is read only inside Width x Height.
    const std::int64_t x0 = std::max<std::int64_t>(cells.x0, 0), x1 = std::min<std::int64_t>(cells.x1, w);
    const std::int64_t y0 = std::max<std::int64_t>(cells.y0, 0), y1 = std::min<std::int64_t>(cells.y1, h);
    for (std::int64_t y = y0; y < y1; ++y) {
        const std::int64_t top = y * s - py;
        // Rows lying wholly above or below the surface are skipped before any per-cell work.
        if (top >= surface.height || top + s <= 0) continue;
        for (std::int64_t x = x0; x < x1; ++x) {
            // Cells of the shown frame that are not see-through keep what the view drew.
            if (!through[sheet.Bits[y * w + x]]) continue;
            const int before = neighbour(frames.previous, x, y), after = neighbour(frames.next, x, y);
            if (before < 0 && after < 0) continue;
            // The blend starts from the background colour, not from the surface. Example for one
            // channel: base 0, previous 255 gives 85; next 0 then gives (170 + 0 + 1) / 3 = 57.
            std::uint32_t c = base;
            if (before >= 0) c = third(c, pixel[before]);
            if (after >= 0) c = third(c, pixel[after]);
            // The cell's s x s square is clipped to the surface on both axes. An empty span writes
            // nothing.
            const std::int64_t left = x * s - px;
            const std::int64_t l = std::max<std::int64_t>(left, 0),
                               r = std::min<std::int64_t>(left + s, surface.width);
            const std::int64_t t = std::max<std::int64_t>(top, 0),
                               b = std::min<std::int64_t>(top + s, surface.height);
            for (std::int64_t v = t; v < b; ++v)
                std::fill(surface.bits + v * surface.stride + l, surface.bits + v * surface.stride + r, c);
        }
    }
}

}  // namespace onion
