// SPDX-License-Identifier: GPL-3.0-or-later
// TWEdit's input: the mouse over the view, the keys through the key table (and the default keys),
// the commands they and the menus run, the pop-up menu.
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "app/keymap.h"
#include "app/zubedit.h"
#include "keys/zkeychg.h"

// ---------------------------------------------------------------------------------------------
// Mouse

void TWEdit::ImageEditMouseDown(Qt::MouseButton button, std::uint16_t modifiers, std::int32_t x,
                                std::int32_t y) {
    // The scale combo's index drives the Alt-click zoom: Alt with the left button steps one item
    // up and Alt with the right one steps one down, each stopping at the list's ends, 0 and
    // kScaleItems - 1.
    const int index = ComboScale->currentIndex();
    if (button == Qt::LeftButton) {
        // Modifiers are tested in the order Ctrl, Alt, Shift, and a press holding several takes
        // the first, so Ctrl+Shift with the left button pans rather than selects.
        if (modifiers & kModCtrl) {
            m_mode = Pan;
            // Pan keeps the press point in view pixels and the scroll positions at the press, and
            // each move scrolls by the pointer's travel from there.
            m_anchorX = x;
            m_anchorY = y;
            m_panStartX = ScrollPosX();
            m_panStartY = ScrollPosY();
        } else if (modifiers & kModAlt) {
            if (index < kScaleItems - 1) zoomTo(index + 1);
        } else if (modifiers & kModShift) {
            // A new selection ends the float. The old outline goes; no image redraw is needed for that.
            settleFloat();
            hideSelection();
            m_mode = Select;
            // The anchor and the selection are in cells; the selection starts as the one pressed
            // cell, and x1,y1 is the corner that the Select case of the move handler carries
            // along.
            m_anchorX = cellX(x);
            m_anchorY = cellY(y);
            m_selection = CellRect{m_anchorX, m_anchorY, m_anchorX, m_anchorY};
            flush();
        } else if (!pressBlock(cellX(x), cellY(y))) {
            m_mode = Stroke;
            m_cursorX = cellX(x);
            m_cursorY = cellY(y);
            DrawCursor(m_cursorX, m_cursorY);
            flush();
            showCursorCell();
            const ZDocument::ToolCursor at = Cursor();
            // The cursor outline is drawn and flushed before the tool's kDown, so it is on screen
            // at the stroke's first cell.
            m_doc.UseTool(ZDocument::kDown, &at, true);
        }
    } else if (button == Qt::RightButton) {
        if (modifiers & kModCtrl) {
            // Ctrl with the right button opens the pop-up menu at the pointer, mapped from view
            // coordinates to the screen.
            PopEdit->popup(ImageEdit->mapToGlobal(QPoint(x, y)));
        } else if (modifiers & kModAlt) {
            if (index > 0) zoomTo(index - 1);
        } else {
            // Pick mode makes a right drag keep picking: each move calls PickColour at the new
            // cell until the button goes up.
            m_mode = Pick;
            PickColour(cellX(x), cellY(y));
        }
    }
}

// With Ctrl the notches step the scale list, clamped to its ends; at index 1, three notches down
// end at 0, and a wheel already at an end does nothing.
void TWEdit::ImageEditWheel(std::int32_t notches, std::uint16_t modifiers, std::int32_t x, std::int32_t y) {
    if (modifiers & kModCtrl) {
        const int from = ComboScale->currentIndex();
        const int to = std::clamp(from + notches, 0, kScaleItems - 1);
        if (to == from) return;
        // The image point under the pointer, in image pixels, before and after.
        const double px = (double(ScrollPosX()) + x) / m_scale;
        const double py = (double(ScrollPosY()) + y) / m_scale;
        zoomTo(to);
        // For example, scroll 100, pointer 20 and scale 4 give px = 30; at scale 8 the scroll
        // becomes 30 * 8 - 20 = 220, so the same image pixel stays under the pointer.
        setScroll(ScrX, std::llround(px * m_scale) - x);
        setScroll(ScrY, std::llround(py * m_scale) - y);
        Redraw(nullptr, true);
        return;
    }
    // Shift turns the wheel onto the horizontal bar.
    QScrollBar* bar = (modifiers & kModShift) ? ScrX : ScrY;
    // Wheels scroll towards the user's side of the image as they turn towards the user.
    const std::int64_t step = std::max<std::int64_t>(std::int64_t{m_scale} * 4, bar->pageStep() / 8);
    const int before = bar->value();
    setScroll(bar, std::int64_t{before} - tileOffset(bar) - notches * step);
    // The image is redrawn only if the bar actually moved, so turning the wheel at the end of the
    // range draws nothing.
    if (bar->value() != before) Redraw(nullptr, true);
}

// The cursor cell follows the pointer in every mode, Idle included.
void TWEdit::ImageEditMouseMove(std::int32_t x, std::int32_t y) {
    m_cursorX = cellX(x);
    m_cursorY = cellY(y);
    // The outline follows the cursor cell; moving it inverts a few pixels, no image redraw.
    DrawCursor(m_cursorX, m_cursorY);
    flush();
    switch (m_mode) {
        case Stroke: {
            const ZDocument::ToolCursor at = Cursor();
            m_doc.UseTool(ZDocument::kDrag, &at);
            break;
        }
        case Select:
            // The outline is redrawn only when the pointer enters another cell, not on every move
            // within one.
            if (m_cursorX != m_selection.x1 || m_cursorY != m_selection.y1) {
                m_selection.x1 = m_cursorX;
                m_selection.y1 = m_cursorY;
                DrawSelection();
                flush();
            }
            break;
        case Pan:
            // The new scroll is the start scroll plus the pointer's travel back to the anchor:
            // dragging 10 pixels right scrolls 10 pixels left, so the image follows the pointer.
            setScroll(ScrX, std::int64_t{m_anchorX} - x + m_panStartX);
            setScroll(ScrY, std::int64_t{m_anchorY} - y + m_panStartY);
            Redraw(nullptr, true);
            break;
        case Pick:
            PickColour(m_cursorX, m_cursorY);
            break;
        case MoveBlock:
            dragBlock();
            break;
        case Idle:
        case KeyStroke:
            break;
    }
    showCursorCell();
}

void TWEdit::showCursorCell() {
    // m_status[1] holds the cursor cell's text; messages go to m_status[0].
    m_status[1]->setText(QString::fromStdString(editview::cellStatus(m_cursorX, m_cursorY, *Image())));
}

void TWEdit::ImageEditMouseUp(Qt::MouseButton, std::int32_t x, std::int32_t y) {
    // m_liftPending is cleared on every release, even in Idle mode.
    m_liftPending = false;
    if (m_mode == Idle) return;
    // Only a stroke needs the release cell and the tool's kUp; Select, Pan, Pick and MoveBlock end
    // by going back to Idle.
    if (m_mode == Stroke) {
        m_cursorX = cellX(x);
        m_cursorY = cellY(y);
        DrawCursor(m_cursorX, m_cursorY);
        flush();
        showCursorCell();
        m_mode = Idle;
        const ZDocument::ToolCursor at = Cursor();
        m_doc.UseTool(ZDocument::kUp, &at);
    }
    m_mode = Idle;
}

// ---------------------------------------------------------------------------------------------
// Keys

namespace {

// The floating block's own commands and those that only change the view leave a block floating.
bool keepsFloat(std::int32_t action) {
    // ActCommit and ActDrop must be listed: otherwise beforeCommand would commit the float first,
    // and Escape could no longer drop it.
    switch (action) {
        case ActCursorUp:
        case ActCursorDown:
        case ActCursorLeft:
        case ActCursorRight:
        case ActZoomIn:
        case ActZoomOut:
        case ActMainGrid:
        case ActSubGrid:
        case ActTiledView:
        case ActOnionSkin:
        case ActPlayer:
        case ActColourCycling:
        case ActViewUp:
        case ActViewDown:
        case ActViewLeft:
        case ActViewRight:
        case ActCopy:
        case ActCommit:
        case ActDrop:
        case ActMirrorLeftRight:
        case ActMirrorTopBottom:
        case ActTurnClockwise:
        case ActTurnAnticlockwise:
        case ActTurnHalf:
        case ActSelectionUp:
        case ActSelectionDown:
        case ActSelectionLeft:
        case ActSelectionRight:
            return true;
        default:
            return false;
    }
}

}  // namespace

void TWEdit::FormKeyDown(std::uint16_t key, std::uint16_t modifiers, bool autoRepeat) {
    // A floating block gets the keys first; when MoveFloatByKey takes a key nothing else runs for
    // it.
    if (Floating() && MoveFloatByKey(key, modifiers)) return;
    // In frame mode Page Up and Page Down step through the frames, whatever else they are bound to.
    constexpr std::uint16_t kPageUp = 33, kPageDown = 34;
    // Only with no modifiers: Shift or Ctrl with Page Up still goes through the key table.
    if (m_frameMode && modifiers == 0 && (key == kPageUp || key == kPageDown)) {
        RunAction(key == kPageUp ? ActPreviousFrame : ActNextFrame, autoRepeat);
        return;
    }
    RunAction(keys().ActionOf(modifiers, key), autoRepeat);
}

const ZKeychg& TWEdit::keys() const {
    // keys() always returns a table: without m_keys it falls back to one default-built table
    // shared by every editor.
    static const ZKeychg none;
    return m_keys ? *m_keys : none;
}

void TWEdit::beforeCommand(std::int32_t action) {
    // Any action outside keepsFloat commits a floating block before it runs.
    if (Floating() && !keepsFloat(action)) CommitFloat();
}

void TWEdit::ChooseTool(std::int32_t tool) {
    // ActToolA is not in keepsFloat, so choosing a tool commits a floating block, from the tool
    // menu as from a key.
    beforeCommand(ActToolA);
    m_doc.SetTool(tool);
}

void TWEdit::RunAction(std::int32_t action, bool autoRepeat) {
    if (!isBindableAction(action)) return;  // unbound, or a number from a key file that means nothing
    // The tool actions map to tool numbers from 0: ActToolA + 2 chooses tool 2, and no further
    // command checks run.
    if (action >= ActToolA && action <= ActToolZ) {
        ChooseTool(action - ActToolA);
        return;
    }
    beforeCommand(action);
    using document::BlockTurn;
    switch (action) {
        case ActCursorUp:
        case ActCursorDown:
        case ActCursorLeft:
        case ActCursorRight: {
            // In frame mode the cursor keeps to the frame.
            const CellRect bounds =
                m_frameMode ? m_frameCells : CellRect{0, 0, Image()->Width, Image()->Height};
            // edge is the bit of DrawCursor's result tested for the direction moved: 1 left, 2 up,
            // 4 right, 8 down.
            int dx = 0, dy = 0, edge = 0;
            if (action == ActCursorUp) {
                if (m_cursorY <= bounds.y0) return;
                dy = -1;
                edge = 2;
            } else if (action == ActCursorDown) {
                if (m_cursorY >= bounds.y1 - 1) return;
                dy = 1;
                edge = 8;
            } else if (action == ActCursorLeft) {
                if (m_cursorX <= bounds.x0) return;
                dx = -1;
                edge = 1;
            } else {
                if (m_cursorX >= bounds.x1 - 1) return;
                dx = 1;
                edge = 4;
            }
            // The old outline is taken off before the cell changes, so none is left behind.
            HideCursor();
            m_cursorX += dx;
            m_cursorY += dy;
            const int flags = DrawCursor(m_cursorX, m_cursorY);
            flush();
            showCursorCell();
            // When the host's option is checked and DrawCursor reports the edge bit for the
            // direction moved, the view scrolls one cell, m_scale pixels, the same way.
            if (m_host->CheckMoveChecked() && (flags & edge)) {
                if (dx != 0) setScroll(ScrX, std::int64_t{ScrollPosX()} + dx * m_scale);
                if (dy != 0) setScroll(ScrY, std::int64_t{ScrollPosY()} + dy * m_scale);
                Redraw(nullptr, true);
            }
            // While the tool key is held, each cursor step drags the stroke to the new cell.
            if (m_mode == KeyStroke) {
                const ZDocument::ToolCursor at = Cursor();
                m_doc.UseTool(ZDocument::kDrag, &at);
            }
            break;
        }
        case ActPickColour:
            PickColour(m_cursorX, m_cursorY);
            break;
        case ActZoomIn:
            if (ComboScale->currentIndex() < kScaleItems - 1) zoomTo(ComboScale->currentIndex() + 1);
            break;
        case ActZoomOut:
            if (ComboScale->currentIndex() > 0) zoomTo(ComboScale->currentIndex() - 1);
            break;
        case ActMainGrid:
        case ActSubGrid: {
            QToolButton* button = action == ActMainGrid ? ButtonMG : ButtonSG;
            // The button holds the grid's state; refreshMenu reads the menu item's check mark back
            // from it.
            button->setChecked(!button->isChecked());
            Redraw(nullptr, true);
            break;
        }
        case ActTiledView:
            SetTiled(!m_tiled);
            break;
        case ActFrameMode:
            SetFrameMode(!m_frameMode);
            break;
        case ActPreviousFrame:
            StepFrame(-1);
            break;
        case ActNextFrame:
            StepFrame(1);
            break;
        case ActOnionSkin:
            SetOnionSkin(!m_onion);
            break;
        case ActFrames:
            FramesClick();
            break;
        case ActColourCycling:
            SetColourCycling(!ColourCycling());
            break;
        case ActPlayer:
            m_host->OpenPlayer();
            break;
        case ActUndo:
            PUndoClick();
            break;
        case ActRedo:
            PRedoClick();
            break;
        case ActViewUp:
        case ActViewDown:
        case ActViewLeft:
        case ActViewRight: {
            // The view keys move half a cell per press: at scale 8 the view scrolls 4 pixels.
            const std::int32_t step = m_scale / 2;
            if (action == ActViewUp) setScroll(ScrY, std::int64_t{ScrollPosY()} - step);
            if (action == ActViewDown) setScroll(ScrY, std::int64_t{ScrollPosY()} + step);
            if (action == ActViewLeft) setScroll(ScrX, std::int64_t{ScrollPosX()} - step);
            if (action == ActViewRight) setScroll(ScrX, std::int64_t{ScrollPosX()} + step);
            Redraw(nullptr, true);
            break;
        }
        case ActSaveAs:
            m_host->SaveFile(false, true);
            break;
        case ActSplitSaveAs:
            m_host->SaveSplit(false, true, true);
            break;
        case ActSave:
            PSaveClick();
            break;
        case ActSplitSave:
            PSSaveClick();
            break;
        case ActToolUse:
            // A keyboard stroke is one undo step, as a mouse stroke is; the repeats of the held key
            // belong to it.
            {
                const ZDocument::ToolCursor at = Cursor();
                m_doc.UseTool(ZDocument::kDown, &at, !autoRepeat);
                // KeyStroke lets the cursor keys drag the stroke, and FormKeyUp ends it.
                m_mode = KeyStroke;
                break;
            }
        case ActToolDialog: {
            const ZDocument::ToolCursor at = Cursor();
            m_doc.UseTool(ZDocument::kDialog, &at);
            break;
        }
        case ActCopy:
            CopyClick();
            break;
        case ActCut:
            CutClick();
            break;
        case ActPaste:
            PasteClick();
            break;
        case ActPasteOpaque:
            PasteClick(false);
            break;
        case ActDelete:
            DeleteClick();
            break;
        case ActSelectAll:
            SelectAll();
            break;
        case ActSelectNone:
            SelectNone();
            break;
        case ActCommit:
            // keepsFloat leaves the float alone for ActCommit, so the commit happens here and only
            // when a block floats.
            if (Floating()) CommitFloat();
            break;
        case ActDrop:
            // Escape lets go of what is held: the floating block, else the selection.
            if (Floating())
                DropFloat();
            else
                SelectNone();
            break;
        case ActMirrorLeftRight:
            TurnFloat(int(BlockTurn::MirrorLeftRight));
            break;
        case ActMirrorTopBottom:
            TurnFloat(int(BlockTurn::MirrorTopBottom));
            break;
        case ActTurnClockwise:
            TurnFloat(int(BlockTurn::TurnClockwise));
            break;
        case ActTurnAnticlockwise:
            TurnFloat(int(BlockTurn::TurnAnticlockwise));
            break;
        case ActTurnHalf:
            TurnFloat(int(BlockTurn::TurnHalf));
            break;
        case ActSelectionUp:
            // Each selection key moves the selection by one cell.
            NudgeSelection(0, -1);
            break;
        case ActSelectionDown:
            NudgeSelection(0, 1);
            break;
        case ActSelectionLeft:
            NudgeSelection(-1, 0);
            break;
        case ActSelectionRight:
            NudgeSelection(1, 0);
            break;
        case ActCanvasSize:
            CanvasSizeClick();
            break;
        case ActCropToSelection:
            CropClick();
            break;
        default:
            break;
    }
}

void TWEdit::FormKeyUp(std::uint16_t key, std::uint16_t modifiers) {
    // Any other released key is ignored; releasing the tool-use key sets Idle and sends kUp at the
    // cursor cell, ending the stroke that ActToolUse began.
    if (keys().ActionOf(modifiers, key) != ActToolUse) return;
    m_mode = Idle;
    const ZDocument::ToolCursor at = Cursor();
    m_doc.UseTool(ZDocument::kUp, &at);
}

// ---------------------------------------------------------------------------------------------
// Pop-up menu

void TWEdit::PUndoClick() {
    std::string status;
    // An undo while a moved block floats drops it: the selection goes back where it was lifted from.
    if (const document::FloatingBlock* f = m_doc.Floating(); f && f->lifted) m_selection = *f->lifted;
    m_doc.Undo(status);
    // The text Undo returns replaces whatever message the first status field showed.
    m_status[0]->setText(QString::fromStdString(status));
}

void TWEdit::PRedoClick() {
    std::string status;
    m_doc.Redo(status);
    m_status[0]->setText(QString::fromStdString(status));
}

// ShowStatus writes the same field as undo and redo, so each replaces the other's message.
void TWEdit::ShowStatus(const std::string& text) { m_status[0]->setText(QString::fromStdString(text)); }

// ActSave and ActSplitSave reach the host through these, with the first two flags opposite to
// those the Save As commands pass.
void TWEdit::PSaveClick() { m_host->SaveFile(true, false); }

void TWEdit::PSSaveClick() { m_host->SaveSplit(true, false, true); }

// Closing only hides the window; the File menu's close item, having no key action, routes here as
// well.
void TWEdit::PHideClick() { hide(); }
