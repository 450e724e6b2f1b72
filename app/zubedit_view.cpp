// SPDX-License-Identifier: GPL-3.0-or-later
// The edit view's geometry: plain arithmetic on cells and view pixels, no window involved.
#include <algorithm>
#include <string>

#include "app/zubedit.h"
#include "image/zimage.h"
#include "platform/colour.h"

namespace editview {

// Returns the cell's coordinates, such as "3,4", and appends the palette index and colour only
// when a bitmap exists and the cell lies inside the image, so a pointer off the image still shows
// its position.
std::string cellStatus(std::int32_t x, std::int32_t y, const ZImage& image) {
    std::string text = std::to_string(x) + "," + std::to_string(y);
    if (!image.Bits || x < 0 || y < 0 || x >= image.Width || y >= image.Height) return text;
    // The row offset is taken in 64 bits, so y times Width cannot overflow int on a very large
    // image.
    const std::uint8_t index = image.Bits[std::int64_t{y} * image.Width + x];
    std::uint8_t entry[4] = {};
    // An index at or past Palsize leaves the entry at zero, so such a cell shows (0,0,0) and the
    // palette is never read past its end.
    if (index < image.Palsize) image.GetPalette(index, 1, entry);
    text += " #" + std::to_string(index) + " (" + std::to_string(entry[2]) + "," + std::to_string(entry[1]) +
            "," + std::to_string(entry[0]) + ")";
    return text;
}

// Derives scroll ranges, page steps and the drawing surface's size from the image size times s and
// the area's sizes; the sizes are taken in 64 bits, so a huge image times a large s cannot
// overflow.
Layout layoutView(std::int32_t imageWidth, std::int32_t imageHeight, std::int32_t s,
                  const AreaGeometry& area) {
    Layout out;
    const std::int64_t magW = std::int64_t{imageWidth} * s;
    const std::int64_t magH = std::int64_t{imageHeight} * s;
    // The scroll range ends where the image's far edge meets the far edge of the visible part.
    const std::int64_t visibleW = std::max<std::int64_t>(std::int64_t{area.innerWidth} - area.barWidth, 0);
    const std::int64_t visibleH = std::max<std::int64_t>(std::int64_t{area.innerHeight} - area.barHeight, 0);
    // For example, 100 pixels at s = 4 are 400 wide; with innerWidth 300 and barWidth 20, 280 are
    // visible, so scrollMaxX is 120. When the image fits, the range is 0.
    out.scrollMaxX = static_cast<std::int32_t>(std::max<std::int64_t>(magW - visibleW, 0));
    out.scrollMaxY = static_cast<std::int32_t>(std::max<std::int64_t>(magH - visibleH, 0));
    // A page step is 80% of the outer size, truncated: for an outer width of 500, the step is 400.
    out.pageX = static_cast<std::int32_t>(area.outerWidth * 8 / 10);
    out.pageY = static_cast<std::int32_t>(area.outerHeight * 8 / 10);
    // The surface is never larger than the magnified image or the room left beside the bar, and is
    // clamped to 0 .. INT32_MAX, so it fits the int32 field.
    out.surfaceWidth = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        std::min<std::int64_t>(magW, std::int64_t{area.outerWidth} - area.barWidth), 0, INT32_MAX));
    out.surfaceHeight = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        std::min<std::int64_t>(magH, std::int64_t{area.outerHeight} - area.barHeight), 0, INT32_MAX));
    return out;
}

// Accepts corners in either order and clips the rectangle to the half-open range [0, w) x [0, h).
// For example, (5,2)-(-3,9) with w = 4 and h = 8 becomes (0,2)-(4,8). It returns false when
// nothing of the rectangle remains.
bool clampToImage(const CellRect& r, std::int32_t w, std::int32_t h, CellRect& out) {
    out.x0 = std::max(std::min(r.x0, r.x1), 0);
    out.y0 = std::max(std::min(r.y0, r.y1), 0);
    out.x1 = std::min(std::max(r.x0, r.x1), w);
    out.y1 = std::min(std::max(r.y0, r.y1), h);
    return out.x0 < out.x1 && out.y0 < out.y1;
}

Blit wholeViewBlit(std::int32_t px, std::int32_t py, std::int32_t s, std::int32_t surfaceWidth,
                   std::int32_t surfaceHeight) {
    // The first source cell is the scroll position divided by s. Two extra cells cover the partial
    // cells at both edges. For example, px = 10 and s = 4 start at cell 2 with an offset of -2, so
    // the cell's hidden part falls left of the view.
    return Blit{px / s, py / s, surfaceWidth / s + 2, surfaceHeight / s + 2, -(px % s), -(py % s)};
}

// When pitch is below 1, only end is set, so no grid lines are described. Otherwise a line falls
// every s * pitch view pixels.
GridRun gridWhole(std::int32_t scroll, std::int32_t s, std::int32_t pitch, std::int32_t extent) {
    GridRun run;
    run.end = extent;
    if (pitch < 1) return run;
    run.step = std::int64_t{s} * pitch;
    // Each line sits on the last pixel before a block boundary. For example, scroll 50, s 4 and
    // pitch 8 give step 32 and first -19; the next line, at 13, shows image pixel 63, just before
    // 64.
    run.first = -(scroll % run.step) - 1;
    return run;
}

// Works like gridWhole, but only for cells lo .. hi. near is the view position of cell lo's edge,
// and end lies (hi - lo) cells further.
GridRun gridCells(std::int32_t lo, std::int32_t hi, std::int32_t scroll, std::int32_t s, std::int32_t pitch) {
    GridRun run;
    const std::int64_t near = std::int64_t{lo} * s - scroll;
    run.end = near + (std::int64_t{hi} - lo) * s;
    if (pitch < 1) return run;
    run.step = std::int64_t{s} * pitch;
    // The phase is taken from lo's image position, so lines stay on block boundaries. For example,
    // lo = 10, s = 4, scroll = 20 and pitch 8 give first 11, which shows image pixel 31.
    run.first = near - (std::int64_t{lo} * s) % run.step - 1;
    return run;
}

// Sets bit 1 or 2 when the cursor lies within one cell of the left or top edge. Sets bit 4 or 8
// when it lies within two cells of the right or bottom edge. For example, with s = 8 and width
// 200, left > 184 sets 4.
int cursorFlags(std::int64_t left, std::int64_t top, std::int32_t s, std::int32_t surfaceWidth,
                std::int32_t surfaceHeight) {
    int flags = 0;
    if (left < s) flags |= 1;
    if (top < s) flags |= 2;
    if (left > std::int64_t{surfaceWidth} - 2 * s) flags |= 4;
    if (top > std::int64_t{surfaceHeight} - 2 * s) flags |= 8;
    return flags;
}

namespace {

// Inverts the dotted pixels of row y, columns [x0, x1), with the dot phase of the outline's origin.
void invertRun(QImage& surface, std::int64_t y, std::int64_t x0, std::int64_t x1, std::int64_t l,
               std::int64_t t, QRect& touched) {
    if (y < 0 || y >= surface.height()) return;
    x0 = std::max<std::int64_t>(x0, 0);
    x1 = std::min<std::int64_t>(x1, surface.width());
    if (x0 >= x1) return;
    auto* row = reinterpret_cast<std::uint32_t*>(surface.scanLine(static_cast<int>(y)));
    // The first dotted column at or after x0: dots where (x - l) + (y - t) is even.
    std::int64_t x = x0 + (((x0 - l) + (y - t)) & 1);
    // XOR flips only the low 24 bits and leaves the top byte, so inverting the same pixels again
    // restores them.
    for (; x < x1; x += 2) row[x] ^= 0x00FFFFFFu;
    touched |= QRect(static_cast<int>(x0), static_cast<int>(y), static_cast<int>(x1 - x0), 1);
}

void invertColumn(QImage& surface, std::int64_t x, std::int64_t y0, std::int64_t y1, std::int64_t l,
                  std::int64_t t, QRect& touched) {
    if (x < 0 || x >= surface.width()) return;
    y0 = std::max<std::int64_t>(y0, 0);
    y1 = std::min<std::int64_t>(y1, surface.height());
    if (y0 >= y1) return;
    std::int64_t y = y0 + (((x - l) + (y0 - t)) & 1);
    for (; y < y1; y += 2) {
        reinterpret_cast<std::uint32_t*>(surface.scanLine(static_cast<int>(y)))[x] ^= 0x00FFFFFFu;
    }
    touched |= QRect(static_cast<int>(x), static_cast<int>(y0), 1, static_cast<int>(y1 - y0));
}

}  // namespace

// The rectangle is half-open, l..r by t..b. Each call is its own undo: calling again with the same
// corners erases the outline. Phase from (l, t) keeps the dots alternating across the corners.
QRect invertFocusRect(QImage& surface, std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) {
    QRect touched;
    if (surface.isNull() || l >= r || t >= b) return touched;
    invertRun(surface, t, l, r, l, t, touched);
    if (b - 1 > t) invertRun(surface, b - 1, l, r, l, t, touched);
    // The sides between the top and bottom rows, so no pixel is inverted twice.
    invertColumn(surface, l, t + 1, b - 1, l, t, touched);
    if (r - 1 > l) invertColumn(surface, r - 1, t + 1, b - 1, l, t, touched);
    return touched;
}

OutlineTones outlineTones(std::uint32_t gridColourA, std::uint32_t gridColourB) {
    // White and black first: between them one stands out on any colour; the others stand in for
    // one that a grid uses.
    constexpr std::uint32_t kCandidates[] = {0xFFFFFFFFu, 0xFF000000u, 0xFFFFFF00u, 0xFFFF00FFu};
    // Candidates equal to either grid colour are skipped. At most two of the four can be skipped,
    // so two are always picked.
    const std::uint32_t a = colour::toPixel(gridColourA), b = colour::toPixel(gridColourB);
    std::uint32_t picked[2] = {kCandidates[0], kCandidates[1]};
    int n = 0;
    for (std::uint32_t c : kCandidates)
        if (n < 2 && c != a && c != b) picked[n++] = c;
    return OutlineTones{picked[0], picked[1]};
}

namespace {

void paintPixel(QImage& surface, std::int64_t x, std::int64_t y, std::uint32_t tone,
                std::vector<CoveredPixel>& covered) {
    // Pixels outside the surface are neither painted nor recorded.
    if (x < 0 || y < 0 || x >= surface.width() || y >= surface.height()) return;
    auto* p = reinterpret_cast<std::uint32_t*>(surface.scanLine(static_cast<int>(y))) + x;
    // The old pixel is recorded before it is overwritten, in painting order, so restoreCovered can
    // undo.
    covered.push_back(CoveredPixel{static_cast<int>(x), static_cast<int>(y), *p});
    *p = tone;
}

// The tone of the pixel `along` pixels from the corner the outline starts at.
std::uint32_t toneAt(std::int64_t along, const OutlineTones& tones) {
    // The dash starts with tones.first for kDash pixels, then alternates with tones.second.
    return (along / kDash) % 2 == 0 ? tones.first : tones.second;
}

// Bounds only the entries from `from` onward; it is empty when there are none. The QRect(QPoint,
// QPoint) form includes both corners.
QRect boundsOf(const std::vector<CoveredPixel>& covered, std::size_t from) {
    if (from >= covered.size()) return QRect();
    int x0 = covered[from].x, x1 = x0, y0 = covered[from].y, y1 = y0;
    for (std::size_t i = from + 1; i < covered.size(); ++i) {
        x0 = std::min(x0, covered[i].x);
        x1 = std::max(x1, covered[i].x);
        y0 = std::min(y0, covered[i].y);
        y1 = std::max(y1, covered[i].y);
    }
    return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

}  // namespace

QRect paintDashedRect(QImage& surface, std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b,
                      const OutlineTones& tones, std::vector<CoveredPixel>& covered) {
    // Both loops run only over the clipped range, while the outline's dash phase is still measured
    // from l and t.
    if (surface.isNull() || l >= r || t >= b) return QRect();
    // Only the part that can reach the surface is walked, so a huge selection costs no more.
    const std::int64_t w = surface.width(), h = surface.height();
    const std::int64_t x0 = std::max<std::int64_t>(l, 0), x1 = std::min<std::int64_t>(r, w);
    // The sides run from t+1 to b-2, so the corners painted by the rows are not recorded twice.
    const std::int64_t y0 = std::max<std::int64_t>(t + 1, 0), y1 = std::min<std::int64_t>(b - 1, h);
    // Marks where this call's entries start, so the returned bounds cover only this outline.
    const std::size_t before = covered.size();
    for (std::int64_t x = x0; x < x1; ++x) {
        paintPixel(surface, x, t, toneAt(x - l, tones), covered);
        if (b - 1 > t) paintPixel(surface, x, b - 1, toneAt(x - l, tones), covered);
    }
    for (std::int64_t y = y0; y < y1; ++y) {
        paintPixel(surface, l, y, toneAt(y - t, tones), covered);
        if (r - 1 > l) paintPixel(surface, r - 1, y, toneAt(y - t, tones), covered);
    }
    return boundsOf(covered, before);
}

QRect restoreCovered(QImage& surface, std::vector<CoveredPixel>& covered) {
    // Entries are restored in reverse, so a pixel recorded twice ends with its earliest saved
    // value. The upper bounds are checked again in case the surface shrank after painting.
    for (auto it = covered.rbegin(); it != covered.rend(); ++it) {
        if (it->x < surface.width() && it->y < surface.height())
            reinterpret_cast<std::uint32_t*>(surface.scanLine(it->y))[it->x] = it->pixel;
    }
    const QRect touched = boundsOf(covered, 0);
    // Clearing the list after restoring means a second call restores nothing.
    covered.clear();
    return touched;
}

}  // namespace editview
