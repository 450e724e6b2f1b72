// SPDX-License-Identifier: GPL-3.0-or-later
// TWEdit's pixel-block commands: the selection, copy, cut, paste, delete and the floating block,
// which the document holds and every view of it draws.
#include <QLabel>
#include <QScrollBar>
#include <algorithm>
#include <cstring>
#include <new>

#include "app/blockclipboard.h"
#include "app/zubedit.h"
#include "image/draw.h"
#include "image/zimage.h"
#include "keys/zkeychg.h"

namespace {

// Arrow-key codes that MoveFloatByKey matches; it turns down any other key.
constexpr std::uint16_t kVkLeft = 37, kVkUp = 38, kVkRight = 39, kVkDown = 40;

// Puts the corners of a rectangle in order, whichever way they were given. For example, {5,7,2,3}
// becomes {2,3,5,7}.
CellRect ordered(const CellRect& r) {
    return {std::min(r.x0, r.x1), std::min(r.y0, r.y1), std::max(r.x0, r.x1), std::max(r.y0, r.y1)};
}

// Half-open test: the far edges x1 and y1 lie outside. So {2,3,5,7} holds columns 2 to 4 and rows
// 3 to 6.
bool inside(const CellRect& r, std::int32_t x, std::int32_t y) {
    const CellRect o = ordered(r);
    return x >= o.x0 && x < o.x1 && y >= o.y0 && y < o.y1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Drawing

CellRect TWEdit::shownSelection() const {
    // While a block floats, its cells stand in for the selection, so the outline follows the block
    // as it moves.
    const document::FloatingBlock* f = m_doc.Floating();
    return f ? f->Cells() : m_selection;
}

// Draws the float for one cell rectangle. It copies the image's cells beneath into a scratch DIB,
// lets the float render over them, then scales the result onto the surface. It returns false when
// nothing was drawn.
bool TWEdit::drawFloatCells(const CellRect& cells) {
    const document::FloatingBlock* f = m_doc.Floating();
    const ZImage* image = Image();
    if (!f || m_surface.isNull() || !image->Dib || !image->Bits) return false;
    // Example: with px 100, scale 4 and a 200-pixel surface, the visible columns run from 25 to
    // (100+200+3)/4 = 75. Rounding up keeps a partly shown last cell.
    const std::int32_t s = m_scale, px = ScrollPosX(), py = ScrollPosY();
    // Only the cells under the surface: a block larger than the view costs no more than the view.
    const CellRect c{
        std::max(cells.x0, px / s), std::max(cells.y0, py / s),
        std::min(cells.x1, static_cast<std::int32_t>((std::int64_t{px} + m_surface.width() + s - 1) / s)),
        std::min(cells.y1, static_cast<std::int32_t>((std::int64_t{py} + m_surface.height() + s - 1) / s))};
    const CellRect b = f->Bounds();
    // Nothing is drawn when the clipped area is empty or when the float's bounds lie wholly
    // outside it.
    if (c.x1 <= c.x0 || c.y1 <= c.y0 || b.x1 <= c.x0 || b.x0 >= c.x1 || b.y1 <= c.y0 || b.y0 >= c.y1)
        return false;
    const std::size_t w = static_cast<std::size_t>(c.x1 - c.x0), h = static_cast<std::size_t>(c.y1 - c.y0);
    try {
        // The scratch DIB is kept between calls and only resized. It takes the image's palette so
        // the copied cells keep their colours.
        if (!m_floatCells) m_floatCells = std::make_unique<DibSection>();
        DibSection& d = *m_floatCells;
        d.pixels.resize(w * h);
        d.colours = image->Dib->colours;
    } catch (const std::bad_alloc&) {
        return false;  // the image shows without the float rather than not at all
    }
    DibSection& d = *m_floatCells;
    d.width = static_cast<std::int32_t>(w);
    d.height = static_cast<std::int32_t>(h);
    d.depth = 8;
    d.palsize = image->Dib->palsize;
    // Each row is read from the image bits as one byte per cell, with rows Width bytes apart. It
    // is packed into a w-byte row of the scratch DIB.
    const std::size_t stride = static_cast<std::size_t>(image->Width);
    for (std::size_t y = 0; y < h; ++y)
        std::memcpy(
            d.pixels.data() + y * w,
            image->Bits + (static_cast<std::size_t>(c.y0) + y) * stride + static_cast<std::size_t>(c.x0), w);
    // BG_N is clamped to 0..255 so it fits an 8-bit colour index.
    f->RenderArea(d.pixels.data(), c, static_cast<std::uint8_t>(std::clamp(m_doc.Options().BG_N, 0, 255)));
    // bytesPerLine / 4 gives the surface's row pitch in 32-bit pixels.
    const draw::ViewSurface view{reinterpret_cast<std::uint32_t*>(m_surface.bits()),
                                 static_cast<int>(m_surface.bytesPerLine() / 4), m_surface.width(),
                                 m_surface.height()};
    // Cell c.x0 lands at c.x0 * s - px on the scrolled surface; the same holds for y.
    copyCells(view, c.x0 * s - px, c.y0 * s - py, d, 0, 0, d.width, d.height);
    return true;
}

void TWEdit::redrawFloat(const CellRect* before, const CellRect* after) {
    // Redraw's steps for the two rectangles at once: one pass of the outlines, one repaint.
    eraseOutlines();
    // Either rectangle may be null. The cursor, selection and flush follow once, after both
    // rectangles are drawn.
    for (const CellRect* r : {before, after}) {
        if (!r) continue;
        DrawImage(r);
        drawGrids(r);
    }
    DrawCursor(m_cursorX, m_cursorY);
    DrawSelection();
    flush();
}

void TWEdit::FloatingChanged(const CellRect* before, const CellRect* after) {
    // Skipped while the view is hidden, and whenever followImageSize() returns true.
    if (!followImageSize() && isVisible()) redrawFloat(before, after);
}

// ---------------------------------------------------------------------------------------------
// The mouse and keys on the float

void TWEdit::followFloat() {
    // Keeps the selection on the float's cells, so after a commit it covers the placed block.
    if (const document::FloatingBlock* f = m_doc.Floating()) m_selection = f->Cells();
}

void TWEdit::settleFloat() {
    if (!Floating()) return;
    followFloat();
    m_doc.CommitFloating();
}

// Returns true when the press belongs to the block: either an outside press that commits the
// float, or the start of a move. On false the caller handles the press itself.
bool TWEdit::pressBlock(std::int32_t cx, std::int32_t cy) {
    m_liftPending = false;
    if (const document::FloatingBlock* f = m_doc.Floating()) {
        if (!f->Contains(cx, cy)) {
            CommitFloat();  // the press ends the float; it draws nothing
            return true;
        }
        // Grab offset. With the float at (10,10) and a press at (13,12), the offset is (3,2). A
        // later cursor at (20,20) then moves the float to (17,18).
        m_grabX = cx - f->x;
        m_grabY = cy - f->y;
    } else {
        const ZImage* image = Image();
        // The selection is clipped to the image first, so a press on its off-image part lifts
        // nothing.
        const CellRect on = document::clipRect(m_selection, image->Width, image->Height);
        if (document::rectEmpty(on) || !inside(on, cx, cy)) return false;
        // Lifted at the first step, so that a click inside the selection leaves the image as it is.
        m_liftPending = true;
        m_anchorX = cx;
        m_anchorY = cy;
    }
    m_mode = MoveBlock;
    return true;
}

void TWEdit::dragBlock() {
    if (m_liftPending) {
        // The cursor has not yet left the pressed cell, so nothing is lifted.
        if (m_cursorX == m_anchorX && m_cursorY == m_anchorY) return;
        m_liftPending = false;
        // If the lift fails, the drag ends and later moves do nothing.
        if (!m_doc.LiftBlock(m_selection)) {
            m_mode = Idle;
            return;
        }
        const document::FloatingBlock* f = m_doc.Floating();
        m_grabX = m_anchorX - f->x;
        m_grabY = m_anchorY - f->y;
    }
    if (!Floating()) return;
    // The subtraction is done in 64 bits, so a far cursor minus the grab offset cannot overflow.
    m_doc.MoveFloatingTo(std::int64_t{m_cursorX} - m_grabX, std::int64_t{m_cursorY} - m_grabY);
    followFloat();
}

bool TWEdit::MoveFloatByKey(std::uint16_t key, std::uint16_t modifiers) {
    // Only a plain arrow or Shift with an arrow is taken. Any other modifier returns false, so the
    // key goes elsewhere.
    if (!Floating() || (modifiers & ~kModShift) != 0) return false;
    const bool grid = (modifiers & kModShift) != 0;
    // Shift steps by the grid. A grid size of zero or below still moves one cell.
    const std::int64_t sx = grid ? std::max(m_doc.Options().MG_X, 1) : 1;
    const std::int64_t sy = grid ? std::max(m_doc.Options().MG_Y, 1) : 1;
    std::int64_t dx = 0, dy = 0;
    switch (key) {
        case kVkLeft:
            dx = -sx;
            break;
        case kVkRight:
            dx = sx;
            break;
        case kVkUp:
            dy = -sy;
            break;
        case kVkDown:
            dy = sy;
            break;
        default:
            return false;
    }
    m_doc.MoveFloating(dx, dy);
    followFloat();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Commands

bool TWEdit::Floating() const { return m_doc.Floating() != nullptr; }

void TWEdit::CommitFloat() { settleFloat(); }

void TWEdit::DropFloat() {
    const document::FloatingBlock* f = m_doc.Floating();
    if (!f) return;
    // A dropped move gives the selection back where it was lifted from.
    m_selection = f->lifted ? *f->lifted : f->Cells();
    m_doc.DropFloating();
}

void TWEdit::TurnFloat(int turn) {
    // Turns outside the enum range from MirrorLeftRight to TurnHalf are ignored.
    if (turn < static_cast<int>(document::BlockTurn::MirrorLeftRight) ||
        turn > static_cast<int>(document::BlockTurn::TurnHalf))
        return;
    m_doc.TurnFloating(static_cast<document::BlockTurn>(turn));
    followFloat();
}

void TWEdit::SelectAll() {
    // The float is committed before the selection changes, so the block is placed where it was
    // shown.
    settleFloat();
    m_selection = CellRect{0, 0, Image()->Width, Image()->Height};
    DrawSelection();
    flush();
}

void TWEdit::SelectNone() {
    settleFloat();
    m_selection = CellRect{};
    DrawSelection();
    flush();
}

void TWEdit::NudgeSelection(std::int32_t dx, std::int32_t dy) {
    if (Floating()) {
        m_doc.MoveFloating(dx, dy);
        followFloat();
        return;
    }
    const CellRect o = ordered(m_selection);
    // An empty selection is not moved.
    if (o.x1 <= o.x0 || o.y1 <= o.y0) return;
    // At least one cell stays on the image, so the selection can always be brought back.
    const std::int64_t w = std::int64_t{o.x1} - o.x0, h = std::int64_t{o.y1} - o.y0;
    // Example: a selection 5 wide on a 100-wide image has x clamped to -4..99. Column 0 or column
    // 99 is then always still covered.
    const std::int64_t x = std::clamp<std::int64_t>(std::int64_t{o.x0} + dx, 1 - w, Image()->Width - 1);
    const std::int64_t y = std::clamp<std::int64_t>(std::int64_t{o.y0} + dy, 1 - h, Image()->Height - 1);
    m_selection = CellRect{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                           static_cast<std::int32_t>(x + w), static_cast<std::int32_t>(y + h)};
    DrawSelection();
    flush();
}

void TWEdit::CopyClick() {
    settleFloat();
    // An empty block leaves the clipboard as it was.
    const document::PixelBlock block = m_doc.CopyBlock(m_selection);
    if (!block.empty()) blockclip::put(block);
}

void TWEdit::CutClick() {
    settleFloat();
    const document::PixelBlock block = m_doc.CutBlock(m_selection);
    if (!block.empty()) blockclip::put(block);
}

void TWEdit::DeleteClick() {
    settleFloat();
    m_doc.DeleteBlock(m_selection);
}

void TWEdit::PasteClick(bool transparent) {
    settleFloat();
    std::string status;
    std::optional<document::PixelBlock> block =
        blockclip::take(m_doc.PaletteOf().entries, std::clamp(m_doc.Options().BG_N, 0, 255), this, status);
    // The status is shown whether or not a block came back.
    if (!status.empty()) ShowStatus(status);
    if (!block || block->empty()) return;
    // The first whole cell in view, or the selection's corner when that is in view.
    const std::int32_t s = m_scale;
    // The start rounds up and the end rounds down, so only whole cells count. With scroll 10 and
    // scale 4, the first whole cell is (10+3)/4 = 3, at pixels 12 to 15.
    const std::int64_t vx0 = (std::int64_t{ScrollPosX()} + s - 1) / s,
                       vy0 = (std::int64_t{ScrollPosY()} + s - 1) / s;
    const std::int64_t vx1 = (std::int64_t{ScrollPosX()} + m_surface.width()) / s;
    const std::int64_t vy1 = (std::int64_t{ScrollPosY()} + m_surface.height()) / s;
    const CellRect sel = ordered(m_selection);
    const bool corner =
        sel.x1 > sel.x0 && sel.y1 > sel.y0 && sel.x0 >= vx0 && sel.x0 < vx1 && sel.y0 >= vy0 && sel.y0 < vy1;
    // The block floats at its new place, and the selection then follows it.
    m_doc.FloatBlock(std::move(*block), corner ? sel.x0 : vx0, corner ? sel.y0 : vy0, transparent);
    followFloat();
}
