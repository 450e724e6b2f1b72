// The edit view's geometry: plain arithmetic on cells and view pixels, no window involved.
#include <algorithm>

#include "app/zubedit.h"

namespace editview {

Layout layoutView(std::int32_t imageWidth, std::int32_t imageHeight, std::int32_t s, const AreaGeometry& area) {
    Layout out;
    const std::int64_t magW = std::int64_t{imageWidth} * s;
    const std::int64_t magH = std::int64_t{imageHeight} * s;
    // The scroll range ends where the image's far edge meets the far edge of the visible part.
    const std::int64_t visibleW = std::max<std::int64_t>(std::int64_t{area.innerWidth} - area.barWidth, 0);
    const std::int64_t visibleH = std::max<std::int64_t>(std::int64_t{area.innerHeight} - area.barHeight, 0);
    out.scrollMaxX = static_cast<std::int32_t>(std::max<std::int64_t>(magW - visibleW, 0));
    out.scrollMaxY = static_cast<std::int32_t>(std::max<std::int64_t>(magH - visibleH, 0));
    out.pageX = static_cast<std::int32_t>(area.outerWidth * 8 / 10);
    out.pageY = static_cast<std::int32_t>(area.outerHeight * 8 / 10);
    out.surfaceWidth = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::min<std::int64_t>(magW, std::int64_t{area.outerWidth} - area.barWidth), 0,
                                 INT32_MAX));
    out.surfaceHeight = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::min<std::int64_t>(magH, std::int64_t{area.outerHeight} - area.barHeight), 0,
                                 INT32_MAX));
    return out;
}

bool clampToImage(const CellRect& r, std::int32_t w, std::int32_t h, CellRect& out) {
    out.x0 = std::max(std::min(r.x0, r.x1), 0);
    out.y0 = std::max(std::min(r.y0, r.y1), 0);
    out.x1 = std::min(std::max(r.x0, r.x1), w);
    out.y1 = std::min(std::max(r.y0, r.y1), h);
    return out.x0 < out.x1 && out.y0 < out.y1;
}

Blit wholeViewBlit(std::int32_t px, std::int32_t py, std::int32_t s, std::int32_t surfaceWidth,
                   std::int32_t surfaceHeight) {
    return Blit{px / s, py / s, surfaceWidth / s + 2, surfaceHeight / s + 2, -(px % s), -(py % s)};
}

GridRun gridWhole(std::int32_t scroll, std::int32_t s, std::int32_t pitch, std::int32_t extent) {
    GridRun run;
    run.end = extent;
    if (pitch < 1) return run;
    run.step = std::int64_t{s} * pitch;
    run.first = -(scroll % run.step) - 1;
    return run;
}

GridRun gridCells(std::int32_t lo, std::int32_t hi, std::int32_t scroll, std::int32_t s, std::int32_t pitch) {
    GridRun run;
    const std::int64_t near = std::int64_t{lo} * s - scroll;
    run.end = near + (std::int64_t{hi} - lo) * s;
    if (pitch < 1) return run;
    run.step = std::int64_t{s} * pitch;
    run.first = near - (std::int64_t{lo} * s) % run.step - 1;
    return run;
}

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
void invertRun(QImage& surface, std::int64_t y, std::int64_t x0, std::int64_t x1, std::int64_t l, std::int64_t t,
               QRect& touched) {
    if (y < 0 || y >= surface.height()) return;
    x0 = std::max<std::int64_t>(x0, 0);
    x1 = std::min<std::int64_t>(x1, surface.width());
    if (x0 >= x1) return;
    auto* row = reinterpret_cast<std::uint32_t*>(surface.scanLine(static_cast<int>(y)));
    // The first dotted column at or after x0: dots where (x - l) + (y - t) is even.
    std::int64_t x = x0 + (((x0 - l) + (y - t)) & 1);
    for (; x < x1; x += 2) row[x] ^= 0x00FFFFFFu;
    touched |= QRect(static_cast<int>(x0), static_cast<int>(y), static_cast<int>(x1 - x0), 1);
}

void invertColumn(QImage& surface, std::int64_t x, std::int64_t y0, std::int64_t y1, std::int64_t l, std::int64_t t,
                  QRect& touched) {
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

}  // namespace editview
