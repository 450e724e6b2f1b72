// SPDX-License-Identifier: GPL-3.0-or-later
// TWEdit's frames of a sprite sheet: the frame mode (one frame in the view, drawing clipped to it),
// stepping through the frames, the onion skin and the frame table dialog.
#include <QScrollBar>
#include <algorithm>
#include <string>

#include "app/onionskin.h"
#include "app/zubedit.h"
#include "app/zubframes.h"
#include "document/frametable.h"
#include "image/draw.h"
#include "image/zimage.h"
#include "platform/dialogs.h"

namespace {

constexpr const char* kNoFrames = "フレームがありません。フレーム設定でフレームを作成してください。";

std::string frameText(std::int32_t index, std::int32_t count) {
    return "フレーム " + std::to_string(index + 1) + "/" + std::to_string(count);
}

// The frame's cells on the sheet, as the view and the clip take them: x0..x1-1 by y0..y1-1.
bool frameCells(const document::Frame& frame, const ZImage& sheet, CellRect& out) {
    if (!document::frameOnSheet(frame, sheet.Width, sheet.Height, out)) return false;
    ++out.x1;  // frameOnSheet names the last cell
    ++out.y1;
    return true;
}

}  // namespace

void TWEdit::applyDrawClip() { m_doc.SetDrawClip(m_frameMode ? &m_frameCells : nullptr); }

void TWEdit::leaveFrameMode(const std::string& why) {
    if (!m_frameMode) return;
    // The sheet stays where it is on the screen.
    const std::int64_t x = ScrollPosX(), y = ScrollPosY();
    m_frameMode = false;
    m_doc.SetDrawClip(nullptr);
    AreaEditResize();
    setScroll(ScrX, x);
    setScroll(ScrY, y);
    Redraw(nullptr, true);
    showCaption();
    if (!why.empty()) ShowStatus(why);
}

void TWEdit::SetFrameMode(bool on) {
    if (on == m_frameMode) return;
    if (!on) {
        leaveFrameMode(std::string());
        return;
    }
    const std::optional<document::FrameTable> table = m_doc.Frames();
    if (!table || table->frames.empty()) {
        ShowStatus(kNoFrames);
        return;
    }
    if (m_tiled) SetTiled(false);
    m_frameMode = true;
    m_frameCount = static_cast<std::int32_t>(table->frames.size());
    m_frame = std::clamp(m_frame, 0, m_frameCount - 1);
    m_frameCells = CellRect{-1, -1, -1, -1};  // nothing shown yet: the first frame is laid out anew
    showFrame(m_frame, false);
}

void TWEdit::showFrame(std::int32_t index, bool keepCursor) {
    const std::optional<document::FrameTable> table = m_doc.Frames();
    if (!table || table->frames.empty()) {
        leaveFrameMode(kNoFrames);
        return;
    }
    m_frameCount = static_cast<std::int32_t>(table->frames.size());
    index = std::clamp(index, 0, m_frameCount - 1);
    CellRect cells;
    if (!frameCells(table->frames[static_cast<std::size_t>(index)], *Image(), cells)) {
        leaveFrameMode(frameText(index, m_frameCount) + " は画像の外にあります。");
        return;
    }
    const CellRect was = m_frameCells;
    // The view keeps its place in the frame, and the cursor its cell, as far as the new frame allows.
    const std::int64_t offX = ScrollPosX() - std::int64_t{was.x0} * m_scale;
    const std::int64_t offY = ScrollPosY() - std::int64_t{was.y0} * m_scale;
    const bool fresh = was.x0 < 0;
    if (keepCursor && !fresh) {
        m_cursorX += cells.x0 - was.x0;
        m_cursorY += cells.y0 - was.y0;
    }
    m_frame = index;
    m_frameCells = cells;
    if (m_cursorX < cells.x0 || m_cursorX >= cells.x1 || m_cursorY < cells.y0 || m_cursorY >= cells.y1) {
        m_cursorX = std::clamp(m_cursorX, cells.x0, cells.x1 - 1);
        m_cursorY = std::clamp(m_cursorY, cells.y0, cells.y1 - 1);
    }
    applyDrawClip();
    AreaEditResize();
    setScroll(ScrX, std::int64_t{cells.x0} * m_scale + (fresh ? 0 : offX));
    setScroll(ScrY, std::int64_t{cells.y0} * m_scale + (fresh ? 0 : offY));
    Redraw(nullptr, true);
    showCursorCell();
    showCaption();
    ShowStatus(frameText(m_frame, m_frameCount));
}

bool TWEdit::followFrames() {
    if (!m_frameMode) return false;
    const std::optional<document::FrameTable> table = m_doc.Frames();
    CellRect cells;
    const std::int32_t count = table ? static_cast<std::int32_t>(table->frames.size()) : 0;
    const std::int32_t index = std::clamp(m_frame, 0, std::max(count - 1, 0));
    if (count > 0 && frameCells(table->frames[static_cast<std::size_t>(index)], *Image(), cells) &&
        cells.x0 == m_frameCells.x0 && cells.y0 == m_frameCells.y0 && cells.x1 == m_frameCells.x1 &&
        cells.y1 == m_frameCells.y1 && Image()->Width == m_layoutWidth && Image()->Height == m_layoutHeight) {
        // The same cells: the neighbours of the onion skin or the count may have changed all the same.
        const bool recount = count != m_frameCount || index != m_frame;
        m_frameCount = count;
        m_frame = index;
        if (recount) showCaption();
        if (m_onion && isVisible()) Redraw(nullptr, true);
        return false;
    }
    if (count == 0) {
        leaveFrameMode(kNoFrames);
        return true;
    }
    showFrame(index, false);
    return true;
}

void TWEdit::AnimeChanged() {
    const bool colours = followCycleTable();
    // A frame laid out anew is drawn whole, in the colours shown now.
    if (!followFrames() && colours && isVisible()) Redraw(nullptr, true);
}

void TWEdit::StepFrame(std::int32_t delta) {
    if (!m_frameMode) return;
    const std::optional<document::FrameTable> table = m_doc.Frames();
    const std::int32_t count = table ? static_cast<std::int32_t>(table->frames.size()) : 0;
    if (count == 0) {
        leaveFrameMode(kNoFrames);
        return;
    }
    const std::int32_t next =
        static_cast<std::int32_t>(((std::int64_t{m_frame} + delta) % count + count) % count);
    showFrame(next, true);
}

void TWEdit::SetOnionSkin(bool on) {
    if (on == m_onion) return;
    m_onion = on;
    if (m_frameMode) Redraw(nullptr, true);
}

void TWEdit::paintOnion(const draw::ViewSurface& view, const CellRect& cells) {
    const std::optional<document::FrameTable> table = m_doc.Frames();
    if (!table || table->frames.size() < 2) return;
    const auto count = static_cast<std::int32_t>(table->frames.size());
    const std::int32_t index = std::clamp(m_frame, 0, count - 1);
    onion::Neighbours around;
    around.shown = &table->frames[static_cast<std::size_t>(index)];
    const std::int32_t before = (index + count - 1) % count, after = (index + 1) % count;
    around.previous = &table->frames[static_cast<std::size_t>(before)];
    if (after != before) around.next = &table->frames[static_cast<std::size_t>(after)];
    onion::paint(view, ScrollPosX(), ScrollPosY(), m_scale, *Image(), cells, around, m_doc.Options().BG_N);
}

void TWEdit::FramesClick() {
    const std::optional<document::FrameTable> table = m_doc.Frames();
    if (!table) {
        ShowStatus("この画像のアニメーション情報はほかのプログラムのもので、編集できません。");
        return;
    }
    // The cells start at the split save's size, else at the main grid's.
    std::int32_t w = 0, h = 0;
    if (!m_host || !m_host->SplitSize(w, h) || w < 1 || h < 1) {
        w = std::max(m_doc.Options().MG_X, 1);
        h = std::max(m_doc.Options().MG_Y, 1);
    }
    const CellRect on = document::clipRect(m_selection, Image()->Width, Image()->Height);
    TWFrames dialog(this, *table, Image()->Width, Image()->Height, w, h,
                    document::rectEmpty(on) ? nullptr : &on);
    if (platform::dialogs().runForm(dialog) != QDialog::Accepted) return;
    if (dialog.Table() == *table) return;
    if (!m_doc.SetFrames(dialog.Table()))
        platform::messageBox(this, "フレームを記録できませんでした。", platform::applicationTitle(),
                             platform::Icon::Warning);
}
