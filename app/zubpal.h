// SPDX-License-Identifier: GPL-3.0-or-later
// TWPal: one document — its window, undo history, palette view, options, saving and tool calls.
#pragma once

#include <QIcon>
#include <QPoint>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/numfield.h"
#include "app/zubedit.h"
#include "document/zdocument.h"
#include "document/zubtypes.h"
#include "platform/dialogs.h"

class QAction;
class QCheckBox;
class QComboBox;
class QImage;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QScrollBar;
class BitmapView;
class QTabWidget;
class QToolBar;
class QToolButton;
struct ToolContext;
struct ToolImage;
class ZImage;
class ZPlgin;
class ZPlgtl;
class ZKeychg;
class TWPal;
class TWPlayer;

// The window that keeps the one list of open documents; a document window joins it when made and
// leaves it when it goes, and asks it for the others.
class DocumentOwner {
public:
    virtual QWidget* OwnerWindow() = 0;  // parents the document windows
    virtual void DocumentActivated(TWPal* doc) = 0;
    virtual void DocumentOpened(TWPal* doc) = 0;
    virtual void DocumentClosed(TWPal* doc) = 0;
    virtual std::vector<TWPal*> Documents() const = 0;  // in opening order

protected:
    ~DocumentOwner() = default;
};

class TWPal : public QWidget, public EditHost, private ZDocument::Listener {
    Q_OBJECT
public:
    // Takes `image` over (copied into history slot 0, then destroyed) and opens the first edit window.
    TWPal(DocumentOwner* owner, ZKeychg* keys, ZPlgtl* toolHost, ZPlgin* fileHost,
          std::unique_ptr<ZImage> image, const EditOptions* options, const std::string& fileName);
    ~TWPal() override;

    ZDocument& Doc() override { return *m_doc; }
    const ZDocument& Doc() const { return *m_doc; }

    // --- window ---
    void OpenView();
    void ButtonEditClick();
    void ButtonToolClick();
    void FormActivate();
    void PalMessage(const std::string& text, platform::Icon icon);
    // "セーブに失敗しました。", with the system's text for the error on a second line where known.
    void SaveFailedMessage(const std::string& reason);

    ZImage* CurrentImage() const { return m_doc->CurrentImage(); }
    void MarkActiveView(TWEdit* view);
    void ViewActivated(TWEdit* view) override;

    // --- palette ---
    void SelectColour(std::int32_t index) { m_doc->SetColourIndex(index); }
    std::uint32_t GetEntryColour(std::int32_t index) const { return m_doc->EntryColour(index); }
    void SetEntryColour(std::int32_t index, std::uint32_t colour) { m_doc->SetEntryColour(index, colour); }
    void DrawAllCells();

    // --- saving ---
    // True when the document's file was written.
    bool SaveFile(bool inPlace, bool confirm) override;
    void SaveSplit(bool inPlace, bool confirm, bool firstOnly) override;
    bool SplitSize(std::int32_t& width, std::int32_t& height) const override;

    // --- the player ---
    // Opens the document's player window, playing, or shows and raises the one it has.
    void OpenPlayer() override;
    TWPlayer* Player() const { return m_player; }  // null until first opened

    // --- tools ---
    // The document's current tool, at the active view's cursor (none active: where it was left).
    void CallTool(ZDocument::ToolCallKind kind);
    // Fills `image` as before a call, at the first active edit window's cursor (none active: the
    // cursor stays as the last fill left it).
    void PrepareToolImage(ToolImage* image);
    ToolContext* ToolCallContext() { return m_doc->ToolCallContext(); }

    // --- state read by the edit windows and the main window ---
    const std::string& FileName() const { return m_doc->FileName(); }
    const EditOptions* Options() const { return &m_doc->Options(); }
    bool CheckMoveChecked() const override;
    const std::vector<TWEdit*>& Views() const { return m_views; }
    ZKeychg* Keys() const { return m_keys; }
    // The save dialog's type-change event: the default extension for the 1-based filter index.
    std::string SaveDlgTypeChange(int filterIndex);

    // --- tool dialogs ---
    // A tool dialog as it registers: sized to show its caption, which names the document it will act
    // on, and placed beside its document window, off the palette.
    static void ArrangeToolDialog(QWidget* dialog);
    // Every open tool dialog's caption names the document it will act on (the one activated last).
    static void NameToolDialogs();
    // The document a tool dialog opened from this document will act on next.
    TWPal* ToolDialogTarget();

    // --- palette and option pages --- (zubpal_palette.cpp, zubpal_options.cpp)
    std::string SplitWidthText() const;          // text of EditSPX, read by the split save
    std::string SplitHeightText() const;         // text of EditSPY
    void ShowFileName(const std::string& name);  // EditFile shows `name` whole
    // Palette view: 16 x 16 cells of 16 x 13 pixels in a 257 x 209 bitmap, entry = row * 16 + column.
    void DrawPalGrid(std::int32_t columns, std::int32_t rows, std::uint32_t colour);
    void DrawCell(std::int32_t column, std::int32_t row, bool mark);
    void ToggleCellFrame(std::int32_t column, std::int32_t row);
    void ApplyChannels();
    bool CellFramed(std::int32_t column, std::int32_t row) const;  // what the bitmap shows
    const QImage& PaletteBitmap() const;                           // what ImagePal shows
    std::int32_t CurrentColourIndex() const { return m_doc->ColourIndex(); }
    // Handlers; points are in ImagePal's pixels.
    void ImagePalMouseDown(Qt::MouseButton button, std::int32_t x, std::int32_t y,
                           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void ImagePalMouseMove(std::int32_t x, std::int32_t y);
    // A left press inside a marked block of several cells and a drag move the block; one marked cell
    // moves with Shift held at the press, and swaps with the entry it is dropped on with Ctrl (a
    // press on it alone starts a new marking, as anywhere else). A press and release on one cell
    // without a drag marks that cell.
    void ImagePalMouseUp(Qt::MouseButton button, std::int32_t x, std::int32_t y);
    void ShapeMainMouseDown();
    void ScrRChange();
    void ScrGChange();
    void ScrBChange();
    void EditRExit();
    void EditGExit();
    void EditBExit();
    // The current entry's opacity (0 .. 255): a bar gesture or a field exit is one history step.
    void ScrAChange();
    void ScrAReleased();
    void EditAExit();
    // "透明色にする": the current entry becomes the fully transparent one.
    void ButtonClearClick();
    // What the page says of indices: the current entry's, and that of the cell under the mouse
    // (empty off the grid).
    QString IndexText() const;
    QString HoverText() const;
    // Palette menu.
    void PopPalPopup();
    void CopyPalClick();
    void PastePalClick();
    void GradePalClick();
    // Palette operations, each one history step. Those with a dialog show the operation in the
    // document while it is open and take it back on Cancel, leaving the history as it was.
    void SortPalClick();
    void SwapPalClick();  // two marked cells trade places; enabled when exactly two are marked
    void MergePalClick();
    void UnusedPalClick();
    void ReducePalClick();
    void RampPalClick();
    // The marked block's entries as one run from index `to` (those between shift); the marks follow
    // the run when it is a block of cells. Asks first, as the menu's operations do.
    void MoveBlockTo(std::int32_t to);
    void SwapEntries(std::int32_t a, std::int32_t b);
    bool MovingBlock() const { return m_movingBlock; }
    // Palette files (.gpl, .pal, .act) as other editors exchange them: a load takes a history step
    // and sets the first entries to the file's colours; a save writes all 256 entries.
    void LoadPalClick();
    void SavePalClick();
    // "カラーサイクル設定...": the cycling ranges of the frame table in a dialog (TWCycles), the
    // palette page's marked block offered as a new range; OK sets them as one history step.
    void CyclePalClick();
    // Option page. ShowOptionValues shows Options (and the image size) in the fields; BuildOptionPage
    // calls it, and it may be called again once Options and the image are in place.
    void ShowOptionValues();
    void EditBGExit();
    void EditMXExit();
    void EditMYExit();
    void EditSXExit();
    void EditSYExit();
    void EditSPXExit();
    void EditSPYExit();
    void ColMGMouseDown();
    void ColSGMouseDown();
    // The palette page's cells: the block marked with the mouse (corners as dragged, ordered once the
    // drag ends), the current cell, and whether a drag is marking a block.
    PaletteBlock SelectedBlock() const { return {SelX0, SelY0, SelX1, SelY1}; }
    QPoint CurrentCell() const { return {CellX, CellY}; }
    bool DraggingBlock() const { return Dragging; }

private:
    std::int32_t CellX = 0;
    std::int32_t CellY = 0;
    std::int32_t SelX0 = 0;
    std::int32_t SelY0 = 0;
    std::int32_t SelX1 = 0;
    std::int32_t SelY1 = 0;
    bool Dragging = false;

    // Controls; each carries its member name as object name, by which tests find it.
    BitmapView* ImagePal = nullptr;
    BitmapView* ShapeMain = nullptr;
    BitmapView* ImageBack = nullptr;
    QLineEdit* EditR = nullptr;
    QLineEdit* EditG = nullptr;
    QLineEdit* EditB = nullptr;
    QScrollBar* ScrR = nullptr;
    QScrollBar* ScrG = nullptr;
    QScrollBar* ScrB = nullptr;
    QLineEdit* EditA = nullptr;
    QScrollBar* ScrA = nullptr;
    QLabel* LabelIndex = nullptr;
    QLabel* LabelHover = nullptr;
    QToolButton* ButtonClear = nullptr;
    QMenu* PopPal = nullptr;
    QAction* CopyPal = nullptr;
    QAction* PastePal = nullptr;
    QAction* GradePal = nullptr;
    QAction* SortPal = nullptr;
    QAction* SwapPal = nullptr;
    QAction* MergePal = nullptr;
    QAction* UnusedPal = nullptr;
    QAction* ReducePal = nullptr;
    QAction* RampPal = nullptr;
    QAction* LoadPal = nullptr;
    QAction* SavePal = nullptr;
    QAction* CyclePal = nullptr;
    QLineEdit* EditFile = nullptr;
    QLineEdit* EditSize = nullptr;
    QLineEdit* EditBG = nullptr;
    BitmapView* ColMG = nullptr;
    BitmapView* ColSG = nullptr;
    QLineEdit* EditMX = nullptr;
    QLineEdit* EditMY = nullptr;
    QLineEdit* EditSX = nullptr;
    QLineEdit* EditSY = nullptr;
    QLineEdit* EditSPX = nullptr;
    QLineEdit* EditSPY = nullptr;
    QCheckBox* CheckMove = nullptr;
    QScrollArea* ScrollLayer = nullptr;
    BitmapView* ImageLayer = nullptr;

    std::int32_t m_hoverIndex = -1;         // the palette cell under the mouse, or -1
    std::array<bool, 256> m_framed{};       // cells whose frame the palette bitmap shows
    std::uint32_t m_colorDlgColour = 0;     // ColorDlg: the colour it last held, shared by the pages
    std::unique_ptr<QObject> m_exitFilter;  // runs the fields' exit checks; gone before the fields
    void FrameCell(std::int32_t column, std::int32_t row);  // frames the cell unless it shows one
    void FrameCurrentCell();
    void LoadChannels(std::uint32_t colour);
    void LoadAlpha();  // ScrA and EditA show the current entry's opacity, silently
    void ApplyAlpha(std::int32_t alpha);
    void ChannelExit(QLineEdit* field, QScrollBar* bar);
    std::int32_t CheckField(QLineEdit* field, const numfield::Rule& rule);
    void WatchFieldExit(QLineEdit* field, void (TWPal::*handler)());
    void PaintShape(BitmapView* shape, std::uint32_t colour);
    // A press inside the marked block: where, while the drag that may move the block lasts.
    bool m_movingBlock = false;
    bool m_swapping = false;  // the press held Ctrl on one marked cell
    std::int32_t m_pressColumn = 0;
    std::int32_t m_pressRow = 0;
    void StartMarking(std::int32_t column, std::int32_t row);
    std::int32_t MarkedCells() const;
    // Runs `dialog` with `apply` showing its operation in a palette trial; on OK the operation is
    // applied once more, as one history step. True when it was confirmed.
    bool RunPaletteDialog(class TWPalOp& dialog, const std::function<bool()>& apply);

public:
    // --- end of palette and option pages ---

private:
    // The three pages, built by the constructor in this order (pal: "パレット", layer: "レイヤー",
    // options: "オプション"); each lives in its own source file.
    void BuildPalettePage(QWidget* page);  // zubpal_palette.cpp
    void BuildLayerPage(QWidget* page);    // zubpal_options.cpp
    void BuildOptionPage(QWidget* page);   // zubpal_options.cpp

    // ZDocument::Listener: the document's news, shown on the pages and in the captions; the edit
    // windows listen for themselves.
    void PaletteChanged() override { DrawAllCells(); }
    void ImageChanged(const CellRect* rect) override;  // the whole image: its size may be new
    void ShowImageSize();                              // EditSize
    void HistoryChanged(ZDocument::HistoryEvent event, std::int32_t undoSteps) override;
    void OptionsChanged() override;
    void NameChanged() override;
    void ModifiedChanged(bool modified) override;
    void ColourChanged(std::int32_t index) override;
    void ToolChanged(std::int32_t tool) override;
    void UpdateColourShapes();  // ShapeMain and ImageBack

    DocumentOwner* m_owner;
    ZKeychg* m_keys;
    ZPlgtl* m_toolHost;
    ZPlgin* m_fileHost;
    std::unique_ptr<ZDocument> m_doc;
    std::vector<TWEdit*> m_views;  // owned through Qt parenting; in opening order

    // The display colour of the current entry, as the palette page last set it.
    std::uint32_t Colour = 0;
    QTabWidget* PagePal = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QComboBox* ComboTool = nullptr;
    QToolButton* ButtonTool = nullptr;
    QToolButton* ButtonEdit = nullptr;
    QToolButton* ButtonPlayer = nullptr;
    TWPlayer* m_player = nullptr;  // owned through Qt parenting; goes before the document
    std::vector<QIcon> IconList;
    // SaveDlg's state, kept from one use to the next.
    std::string m_saveFilter;
    int m_saveFilterIndex = 1;
    std::string m_saveDefaultExt;
    bool m_shownOnce = false;
    bool m_listed = false;  // in the owner's list of open documents
    // Window placement: cascaded document windows, edit windows beside their document window.
    void PlaceWindows();
    void PlaceView(TWEdit* view);
    QPoint FrameOffset(const QWidget* window) const;  // the inside's corner from the frame's
    QRect FrameRect(const QWidget* window) const;
    const QWidget* FramedWindow() const;  // a window whose frame tells the others', or null
    void MoveFrame(QWidget* window, const QPoint& frameTopLeft);
    int TitleBarHeight() const;
    void PlaceToolDialog(QWidget* dialog);
    static void NameToolDialog(QWidget* dialog);

    void BuildToolBar();
    // This window's caption: the name, marked while there are unsaved changes.
    void ShowCaption();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
};
