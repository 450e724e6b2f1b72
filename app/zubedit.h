// SPDX-License-Identifier: GPL-3.0-or-later
// TWEdit: a magnified view of a document's current image, with grids, cursor and selection, and its input.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/zdocument.h"
#include "document/zubtypes.h"

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QVBoxLayout;
class QScrollBar;
class QStatusBar;
class QToolButton;
class ZImage;
struct DibSection;
class ZKeychg;
class TWEdit;
namespace draw {
struct ViewSurface;
}

// What an edit window asks of the window of its document: what needs that window (its dialogs and
// settings). Everything else the edit window asks of the document itself and hears from it.
class EditHost {
public:
    virtual ZDocument& Doc() = 0;
    virtual void ViewActivated(TWEdit* view) = 0;  // the document window follows the active view
    virtual bool CheckMoveChecked() const = 0;     // "カーソルにあわせてビューを動かす。"
    virtual bool SaveFile(bool inPlace, bool confirm) = 0;
    virtual void SaveSplit(bool inPlace, bool confirm, bool firstOnly) = 0;
    // The tile size the split save would use, when its fields hold one; the frame dialog starts there.
    virtual bool SplitSize(std::int32_t& /*width*/, std::int32_t& /*height*/) const { return false; }
    virtual void OpenPlayer() = 0;  // "プレーヤー": the document's one player window

protected:
    ~EditHost() = default;
};

// The view's geometry as plain arithmetic, so it can be checked without a window. Positions are in
// view pixels of the surface; `s` is the magnification, `px`, `py` the scroll positions.
namespace editview {

// The cell under view coordinate `v`; the division truncates toward zero, as the input rules expect.
inline std::int32_t cellAt(std::int32_t v, std::int32_t scroll, std::int32_t s) { return (v + scroll) / s; }

struct AreaGeometry {
    int innerWidth = 0;  // the view area inside its border
    int innerHeight = 0;
    int outerWidth = 0;  // the view area with its border
    int outerHeight = 0;
    int barWidth = 0;   // width of the vertical scroll bar
    int barHeight = 0;  // height of the horizontal scroll bar
};

struct Layout {
    std::int32_t scrollMaxX = 0;
    std::int32_t scrollMaxY = 0;
    std::int32_t pageX = 0;  // large change of the scroll bars
    std::int32_t pageY = 0;
    std::int32_t surfaceWidth = 0;
    std::int32_t surfaceHeight = 0;
};
Layout layoutView(std::int32_t imageWidth, std::int32_t imageHeight, std::int32_t s,
                  const AreaGeometry& area);

// `r` with its corners ordered and limited to a w x h image; false when nothing is left.
bool clampToImage(const CellRect& r, std::int32_t w, std::int32_t h, CellRect& out);

// The block the whole-view redraw copies: cells (sx, sy) .. + (w, h), drawn from (dx, dy). It covers
// the cells under the surface plus the partly visible ones at both ends.
struct Blit {
    std::int32_t sx, sy, w, h, dx, dy;
};
Blit wholeViewBlit(std::int32_t px, std::int32_t py, std::int32_t s, std::int32_t surfaceWidth,
                   std::int32_t surfaceHeight);

// Grid lines along one axis: at first, first + step, ... while below `end`. A line sits on the last
// magnified pixel before each multiple of the pitch. `step` is 0 (no lines) for a pitch below 1.
struct GridRun {
    std::int64_t first = 0;
    std::int64_t step = 0;
    std::int64_t end = 0;
};
// Lines across the whole surface of length `extent`.
GridRun gridWhole(std::int32_t scroll, std::int32_t s, std::int32_t pitch, std::int32_t extent);
// Lines for the cells lo .. hi - 1 (lo <= hi): from the one at or just before the block to its far edge.
GridRun gridCells(std::int32_t lo, std::int32_t hi, std::int32_t scroll, std::int32_t s, std::int32_t pitch);

// Where the cell whose top-left view pixel is (left, top) lies: 1 within one cell of the left edge,
// 2 of the top, 4 of the right, 8 of the bottom.
int cursorFlags(std::int64_t left, std::int64_t top, std::int32_t s, std::int32_t surfaceWidth,
                std::int32_t surfaceHeight);

// Inverts a dotted outline of the half-open rectangle [l, r) x [t, b) on a 32-bit surface, each
// outline pixel once, so a second call restores the pixels. Clipped to the surface; empty draws
// nothing. Returns the touched part of the surface (empty when none).
QRect invertFocusRect(QImage& surface, std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b);

// What status panel 1 says of the cell (x, y): "x,y #index (r,g,b)" inside the image, else "x,y".
std::string cellStatus(std::int32_t x, std::int32_t y, const ZImage& image);

// The selection outline: dashes of kDash pixels alternating between two tones, painted over the
// image and the grids so that it stands out from both, whatever their colours.
constexpr int kDash = 4;
struct OutlineTones {
    std::uint32_t first;  // surface pixels, 0xFFRRGGBB
    std::uint32_t second;
};
// White and black, unless a grid colour (display colours 0x00BBGGRR) is one of them: a tone never
// matches a grid.
OutlineTones outlineTones(std::uint32_t gridColourA, std::uint32_t gridColourB);
// A surface pixel the outline covered, with what it showed before.
struct CoveredPixel {
    int x, y;
    std::uint32_t pixel;
};
// Paints the dashed border of the half-open rectangle [l, r) x [t, b), clipped to the surface, and
// appends what it covered to `covered`. Empty draws nothing. Returns the touched part of the surface.
QRect paintDashedRect(QImage& surface, std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b,
                      const OutlineTones& tones, std::vector<CoveredPixel>& covered);
// Puts the covered pixels back, last painted first, and empties the list; returns the touched part.
QRect restoreCovered(QImage& surface, std::vector<CoveredPixel>& covered);

}  // namespace editview

class TWEdit : public QWidget, private ZDocument::Listener {
    Q_OBJECT
public:
    // `window` is the document's window, which parents this one. The view shows host->Doc() and
    // follows its changes until it goes.
    TWEdit(EditHost* host, QWidget* window, ZKeychg* keys);
    ~TWEdit() override;

    enum EditMode : std::int32_t {
        Idle = 0,
        Stroke = 1,
        Select = 2,
        Pick = 3,
        Pan = 4,
        KeyStroke = 5,
        MoveBlock = 6,  // a left drag inside the selection or the floating block
    };

    // Redraws `rect` (null: the whole view), with grids and cursor, and the selection outline when asked.
    void Redraw(const CellRect* rect, bool outline);
    void ShowColours();
    void PickColour(std::int32_t x, std::int32_t y);
    // The document's path: the caption shows it whole, status panel 0 its file-name part.
    void ShowFileName(const std::string& path);

    // Drawing steps of Redraw. DrawCursor moves the cursor outline to the cell and returns its edge
    // flags (editview::cursorFlags); HideCursor takes the outline away.
    void DrawImage(const CellRect* rect);
    void DrawGrid(const CellRect* rect, std::int32_t pitchX, std::uint32_t colour, std::int32_t pitchY);
    int DrawCursor(std::int32_t cx, std::int32_t cy);
    void HideCursor();
    void DrawSelection();

    // --- handlers; the widget events only translate and call these ---
    void FormActivate();
    void AreaEditResize();
    void ScrXScroll();
    void ButtonMGClick();
    void ComboScaleChange();
    // Mouse points are in view pixels of ImageEdit; `modifiers` is the KeyModifiers code.
    void ImageEditMouseDown(Qt::MouseButton button, std::uint16_t modifiers, std::int32_t x, std::int32_t y);
    void ImageEditMouseMove(std::int32_t x, std::int32_t y);
    void ImageEditMouseUp(Qt::MouseButton button, std::int32_t x, std::int32_t y);
    // The mouse wheel over the view, in notches (positive: away from the user) at view point (x, y):
    // it scrolls the view down or up, with Shift across; with Ctrl it zooms one step per notch and
    // keeps the image point under the pointer where it is.
    void ImageEditWheel(std::int32_t notches, std::uint16_t modifiers, std::int32_t x, std::int32_t y);
    // `key` is a Windows virtual-key code, `modifiers` the KeyModifiers code, as in the key file;
    // `autoRepeat`: the press is the keyboard's repeat of a held key.
    void FormKeyDown(std::uint16_t key, std::uint16_t modifiers, bool autoRepeat = false);
    void FormKeyUp(std::uint16_t key, std::uint16_t modifiers);
    // What a key bound to `action` does, and a menu item of it; numbers that are no bindable action
    // do nothing. A floating block is committed first unless the command is one of its own or only
    // changes the view.
    void RunAction(std::int32_t action, bool autoRepeat = false);
    // Makes tool `tool` of the tool host's list the current one, as the ツール menu does.
    void ChooseTool(std::int32_t tool);
    // Sets the menu items' texts to their captions and the keys that run them now, and the tool
    // list to the tool host's; each menu does this when it is about to show.
    void RefreshMenus();
    void PUndoClick();
    void PRedoClick();
    void PSaveClick();
    void PSSaveClick();
    void PHideClick();

    // --- pixel blocks (zubedit_blocks.cpp) ---
    void SelectAll();
    void SelectNone();
    void NudgeSelection(std::int32_t dx, std::int32_t dy);  // the selection, by cells
    void CopyClick();
    void CutClick();
    void PasteClick(bool transparent = true);  // without: the block's background cells cover the image
    void DeleteClick();
    bool Floating() const;     // a pasted or moved block floats over the document's image
    void CommitFloat();        // Enter
    void DropFloat();          // Escape
    void TurnFloat(int turn);  // document::BlockTurn, as the flip tool's operations
    // A cursor key while a block floats moves it (one cell; with Shift, one grid step): true when
    // the key was taken.
    bool MoveFloatByKey(std::uint16_t key, std::uint16_t modifiers);

    // --- the canvas (zubedit_canvas.cpp) ---
    // "キャンバスサイズ...": the canvas dialog (through the dialog seam), then the resize.
    void CanvasSizeClick();
    // The resize the dialog asks for; a refusal is said in a message box.
    void ResizeCanvas(std::int32_t width, std::int32_t height, ZDocument::CanvasAnchor anchor);
    // "選択範囲で切り抜き": the canvas becomes the selected cells and the selection goes; without
    // a selection on the image the status bar says so and nothing changes.
    void CropClick();

    // --- state read by the document window and by tests ---
    std::int32_t CursorX() const { return m_cursorX; }
    std::int32_t CursorY() const { return m_cursorY; }
    const CellRect& Selection() const { return m_selection; }
    ZDocument::ToolCursor Cursor() const { return {m_cursorX, m_cursorY, m_selection}; }
    // Moves the cursor and the selection as a stroke would, without drawing them.
    void PlaceCursor(std::int32_t x, std::int32_t y) { m_cursorX = x, m_cursorY = y; }
    void PlaceSelection(const CellRect& selection) { m_selection = selection; }
    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    // Shows `text` in status panel 0 (the history's messages).
    void ShowStatus(const std::string& text);
    // The scroll bars' maxima: how far the view scrolls across and down.
    QPoint ScrollMax() const { return {ScrollMaxX, ScrollMaxY}; }

    // The tiled view: the image shown 3 x 3 times around itself, for making seamless tiles. The
    // middle one is the image the tools draw on; the others only show it.
    bool Tiled() const { return m_tiled; }
    void SetTiled(bool tiled);
    // --- frames of a sprite sheet (zubedit_frames.cpp) ---
    // Frame mode: the view shows the current frame of the document's frame table, and drawing
    // reaches that frame's cells only (the document's drawing clip). Cells keep the sheet's
    // coordinates. With no frames in the table it stays off and the status bar says so; it leaves
    // the tiled view, and the tiled view leaves it.
    bool FrameMode() const { return m_frameMode; }
    void SetFrameMode(bool on);
    std::int32_t CurrentFrame() const { return m_frame; }  // index into the frame table
    std::int32_t FrameCount() const { return m_frameCount; }
    const CellRect& FrameCells() const { return m_frameCells; }  // the shown frame on the sheet
    // The previous (-1) or next (+1) frame, wrapping; in frame mode only.
    void StepFrame(std::int32_t delta);
    // The onion skin: in frame mode the frames before and after show faintly beneath the frame
    // (onion::paint). Only the view changes.
    bool OnionSkin() const { return m_onion; }
    void SetOnionSkin(bool on);
    // "フレーム設定...": the frame table dialog (through the dialog seam); OK applies its table as
    // one history step.
    void FramesClick();
    // Colour cycling: the view shows the palette with each active cycling range of the frame table
    // rotated at its speed (document::cycledPalette), timed from the moment it was turned on. Only
    // what is shown changes: the document's palette, pixels and history stay as they are.
    bool ColourCycling() const;
    void SetColourCycling(bool on);
    // Shows the moment `elapsedMs` after cycling was turned on, as the timer does when a range takes
    // a step; the view is redrawn only when the colours shown change. Nothing while cycling is off.
    void ShowCyclingAt(std::uint64_t elapsedMs);
    std::int32_t Scale() const { return m_scale; }
    EditMode Mode() const { return m_mode; }
    std::int32_t ScrollPosX() const;
    std::int32_t ScrollPosY() const;
    ZImage* Image() const { return m_doc.CurrentImage(); }
    EditHost* Host() const { return m_host; }
    const QImage& Surface() const { return m_surface; }
    const QImage& ColourImage() const { return m_colourImage; }
    QString StatusText(int panel) const;
    QRect CursorOutline() const { return m_cursorDrawn; }  // on the surface; empty when none
    QRect SelectionOutline() const { return m_selectionDrawn; }

private:
    std::int32_t ScrollMaxX = 0;
    std::int32_t ScrollMaxY = 0;
    // The image size the scroll range and the surface were laid out for.
    std::int32_t m_layoutWidth = -1;
    std::int32_t m_layoutHeight = -1;

    // Controls of the form; each carries its member name as object name, by which tests find it.
    QWidget* Panel1 = nullptr;
    QToolButton* ButtonMG = nullptr;
    QToolButton* ButtonSG = nullptr;
    QWidget* ImageCol = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* ComboScale = nullptr;
    QFrame* AreaEdit = nullptr;
    QWidget* ImageEdit = nullptr;
    QScrollBar* ScrX = nullptr;
    QScrollBar* ScrY = nullptr;
    QStatusBar* StatEdit = nullptr;
    QMenu* PopEdit = nullptr;
    QAction* PUndo = nullptr;
    QAction* PRedo = nullptr;
    QAction* PSave = nullptr;
    QAction* PSSave = nullptr;
    QAction* PHide = nullptr;
    // The menu bar (zubedit_menu.cpp): ファイル, 編集, 表示, アニメーション, ツール. Each item that runs an
    // action holds its number as data.
    QMenuBar* MenuEdit = nullptr;
    QMenu* MFile = nullptr;
    QMenu* MEdit = nullptr;
    QMenu* MView = nullptr;
    QMenu* MAnime = nullptr;
    QMenu* MTool = nullptr;
    std::vector<QAction*> m_toolItems;  // MTool's tool list, in the tool host's order

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    static constexpr int kScaleItems = 6;  // x1 .. x32

    // ZDocument::Listener: the view follows its document.
    void ImageChanged(const CellRect* rect) override;
    void PaletteChanged() override;
    void HistoryChanged(ZDocument::HistoryEvent event, std::int32_t undoSteps) override;
    void OptionsChanged() override;
    void NameChanged() override;
    void ModifiedChanged(bool modified) override;
    void ColourChanged(std::int32_t index) override;
    void ToolChanged(std::int32_t tool) override;
    bool ViewCursor(ZDocument::ToolCursor& out) override;
    void FloatingChanged(const CellRect* before, const CellRect* after) override;
    void AnimeChanged() override;
    // Cycling follows the frame table's ranges; true when the colours shown changed.
    bool followCycleTable();
    // Frame mode follows the table and the sheet's size: the shown frame's cells anew, or frame mode
    // left when the frame is gone. True when the frame's cells changed (the view was laid out).
    bool followFrames();
    void leaveFrameMode(const std::string& why);
    void showFrame(std::int32_t index, bool keepCursor);  // lays the view out for frame `index`
    void applyDrawClip();  // the document draws through this view's frame while it is the active view
    void paintOnion(const draw::ViewSurface& view, const CellRect& cells);  // over drawn frame cells
    void showAll();  // colours and the whole view, when shown
    // When the image's size is not the one the view was laid out for (a canvas command, or its undo
    // or redo): the cursor and the selection are kept on the image and a visible view is laid out
    // anew, which redraws it whole (a hidden one when shown). False when the size is the same.
    bool followImageSize();
    void showCanvasResult(ZDocument::CanvasResult result);
    void buildMenuBar(QVBoxLayout* layout);
    void refreshMenu(QMenu* menu);
    void fillToolMenu();
    // Commits a floating block before a command that is not one of its own: the one place for keys
    // and menus alike.
    void beforeCommand(std::int32_t action);
    const ZKeychg& keys() const;  // the key table; without one, a table with the default keys only
    void showCaption();

    void zoomTo(int index);
    // Scroll positions are the view's (the image's left and top edges at 0); in the tiled view the
    // bars also run over the copies to the left and above, this many view pixels; in frame mode they
    // run over the frame alone, which starts this many (negative) view pixels from the image's edge.
    std::int64_t tileOffset(const QScrollBar* bar) const;
    void setScroll(QScrollBar* bar, std::int64_t value);  // limited to the bar's range, no scroll event
    std::int32_t cellX(std::int32_t x) const;
    std::int32_t cellY(std::int32_t y) const;
    void eraseOutlines();
    void paintSelection();  // at m_selectionRect
    void showCursorCell();  // status panel 1
    void hideSelection();
    void invalidate(const QRect& r);
    void flush();                          // one repaint of what changed on the surface
    void drawGrids(const CellRect* rect);  // those the buttons show

    // The floating block (zubedit_blocks.cpp).
    // The selection the outline marks: the float's cells while a block floats.
    CellRect shownSelection() const;
    // Draws `cells` (on the image) as they look with the float over them, when it touches those
    // under the surface; false (nothing drawn) when it does not.
    bool drawFloatCells(const CellRect& cells);
    void redrawFloat(const CellRect* before, const CellRect* after);
    // A plain left press at a cell: true when the float or the selection took it (a press outside
    // the float commits it; one inside it or inside the selection begins a move).
    bool pressBlock(std::int32_t cx, std::int32_t cy);
    void dragBlock();  // MoveBlock: the float follows the cursor, keeping the grab offset
    // Any other command commits the float first; the selection becomes its cells.
    void settleFloat();
    void followFloat();  // the selection takes the float's cells

    // Colour cycling (zubedit_cycle.cpp).
    struct Cycling;
    struct CyclingDeleter {
        void operator()(Cycling* cycling) const;
    };
    std::unique_ptr<Cycling, CyclingDeleter> m_cycling;
    void followCycles();  // the frame table's ranges read again, the timer set for them
    void cycleTick();     // the timer: the moment of now
    // The scaled copy of every paint path, through the colours shown now (cycled while cycling is on).
    void copyCells(const draw::ViewSurface& view, int dx, int dy, const DibSection& source, int sx, int sy,
                   int w, int h);
    // While cycling: the colours shown worked out again from the image's; true when they changed.
    bool updateShownColours();

    EditHost* m_host;
    ZDocument& m_doc;
    ZKeychg* m_keys;
    std::int32_t m_cursorX = 0;
    std::int32_t m_cursorY = 0;
    CellRect m_selection;
    bool m_active = false;
    std::int32_t m_scale = 1;
    bool m_tiled = false;
    bool m_frameMode = false;
    std::int32_t m_frame = 0;
    std::int32_t m_frameCount = 0;
    CellRect m_frameCells;
    bool m_onion = false;
    EditMode m_mode = Idle;
    std::int32_t m_anchorX = 0;
    std::int32_t m_anchorY = 0;
    std::int32_t m_panStartX = 0;
    std::int32_t m_panStartY = 0;
    // A move: the grab cell's offset from the float's top-left; before the first step the selection
    // is not lifted yet, so a click inside it changes nothing.
    std::int32_t m_grabX = 0;
    std::int32_t m_grabY = 0;
    bool m_liftPending = false;
    std::unique_ptr<DibSection> m_floatCells;  // the cells under the float, as drawn

    QImage m_surface;      // the view surface, Format_RGB32
    QImage m_colourImage;  // what ImageCol shows
    // Where the inverted outlines stand on the surface (empty: not drawn), so each is taken away
    // exactly once, whatever part of the surface a redraw covers.
    QRect m_cursorDrawn;
    bool m_cursorShown = false;
    std::int64_t m_cursorRect[4] = {0, 0, 0, 0};
    bool m_selectionShown = false;
    std::int64_t m_selectionRect[4] = {0, 0, 0, 0};
    // What the selection outline covers: it is painted, not inverted, so it lies over the cursor
    // and is lifted whenever the cursor outline under it changes.
    std::vector<editview::CoveredPixel> m_selectionCovered;
    QRect m_selectionDrawn;
    QRect m_dirty;  // surface pixels changed since the last repaint
    QLabel* m_status[2] = {nullptr, nullptr};
};
