// TWPal: one document — its window, undo history, palette view, options, saving and tool calls.
#pragma once

#include <QIcon>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/numfield.h"
#include "app/zubtypes.h"
#include "platform/dialogs.h"

class QAction;
class QCheckBox;
class QComboBox;
class QImage;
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
class TWMain;
class TWEdit;

class TWPal : public QWidget {
    Q_OBJECT
public:
    // Takes `image` over (copied into history slot 0, then destroyed) and opens the first edit window.
    TWPal(TWMain* owner, ZKeychg* keys, ZPlgtl* toolHost, ZPlgin* fileHost, std::unique_ptr<ZImage> image,
          const EditOptions* options, const std::string& fileName);
    ~TWPal() override;

    // --- window ---
    void OpenView();
    void ButtonEditClick();
    void ButtonToolClick();
    void FormActivate();
    void PalMessage(const std::string& text, platform::Icon icon);

    // --- history ---
    ZImage* Backup();
    ZImage* Undo(std::string& status);
    ZImage* Redo(std::string& status);
    ZImage* CurrentImage() const;
    std::uint32_t CurrentColour() const;
    void RedrawViews(const CellRect* rect);  // null: whole views
    void RefreshViews(const CellRect* rect);
    void MarkActiveView(TWEdit* view);

    // --- palette ---
    void SelectColour(std::int32_t index);
    std::uint32_t GetEntryColour(std::int32_t index) const;
    void SetEntryColour(std::int32_t index, std::uint32_t colour);
    void UpdateColourViews();
    void DrawAllCells();

    // --- saving ---
    void SaveFile(bool inPlace, bool confirm);
    void SaveSplit(bool inPlace, bool confirm, bool firstOnly);

    // --- tools ---
    enum ToolCallKind { kDown = 0, kDrag = 1, kUp = 2, kDialog = 3 };
    void CallTool(int kind);
    void SelectTool(std::int32_t idx);

    // --- state read by the edit windows and the main window ---
    const std::string& FileName() const { return m_fileName; }
    EditOptions* Options() { return &m_options; }
    bool CheckMoveChecked() const;  // "カーソルにあわせてビューを動かす。"
    const std::vector<TWEdit*>& Views() const { return m_views; }
    TWMain* Main() const { return m_main; }
    ZKeychg* Keys() const { return m_keys; }
    bool DocActive = false;

    // --- document core (zubpal.cpp) ---
    // Tool calls: the five host functions lent to the tools call these.
    void PrepareToolImage(ToolImage* image);  // also lent as Refill
    void ApplyToolPalette();
    void ApplyToolAnime();
    TWPal* GetActive() const;
    ToolContext* ToolCallContext();  // the record every tool call receives
    // The save dialog's type-change event: the default extension for the 1-based filter index.
    std::string SaveDlgTypeChange(int filterIndex);
    // Every document window alive, in creation order (tool dialogs may name any of them).
    static const std::vector<TWPal*>& LiveDocuments();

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
    std::int32_t CurrentColourIndex() const { return ColourIndex; }
    // Handlers; points are in ImagePal's pixels.
    void ImagePalMouseDown(Qt::MouseButton button, std::int32_t x, std::int32_t y);
    void ImagePalMouseMove(std::int32_t x, std::int32_t y);
    void ImagePalMouseUp(Qt::MouseButton button, std::int32_t x, std::int32_t y);
    void ShapeMainMouseDown();
    void ScrRChange();
    void ScrGChange();
    void ScrBChange();
    void EditRExit();
    void EditGExit();
    void EditBExit();
    // Palette menu.
    void PopPalPopup();
    void CopyPalClick();
    void PastePalClick();
    void GradePalClick();
    // Palette files (.gpl, .pal, .act) as other editors exchange them: a load takes a history step
    // and sets the first entries to the file's colours; a save writes all 256 entries.
    void LoadPalClick();
    void SavePalClick();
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

    std::int32_t CellX = 0;
    std::int32_t CellY = 0;
    std::int32_t SelX0 = 0;
    std::int32_t SelY0 = 0;
    std::int32_t SelX1 = 0;
    std::int32_t SelY1 = 0;
    bool Dragging = false;
    std::array<std::uint32_t, 256> ClipColours{};
    std::int32_t ClipX0 = 0;
    std::int32_t ClipY0 = 0;
    std::int32_t ClipX1 = 0;
    std::int32_t ClipY1 = 0;
    bool ClipValid = false;

    BitmapView* ImagePal = nullptr;
    BitmapView* ShapeMain = nullptr;
    BitmapView* ImageBack = nullptr;
    QLineEdit* EditR = nullptr;
    QLineEdit* EditG = nullptr;
    QLineEdit* EditB = nullptr;
    QScrollBar* ScrR = nullptr;
    QScrollBar* ScrG = nullptr;
    QScrollBar* ScrB = nullptr;
    QMenu* PopPal = nullptr;
    QAction* CopyPal = nullptr;
    QAction* PastePal = nullptr;
    QAction* GradePal = nullptr;
    QAction* LoadPal = nullptr;
    QAction* SavePal = nullptr;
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

private:
    std::array<bool, 256> m_framed{};       // cells whose frame the palette bitmap shows
    std::uint32_t m_colorDlgColour = 0;     // ColorDlg: the colour it last held, shared by the pages
    std::unique_ptr<QObject> m_exitFilter;  // runs the fields' exit checks; gone before the fields
    void FrameCell(std::int32_t column, std::int32_t row);  // frames the cell unless it shows one
    void FrameCurrentCell();
    void LoadChannels(std::uint32_t colour);
    void ChannelExit(QLineEdit* field, QScrollBar* bar);
    std::int32_t CheckField(QLineEdit* field, const numfield::Rule& rule);
    void WatchFieldExit(QLineEdit* field, void (TWPal::*handler)());
    void PaintShape(BitmapView* shape, std::uint32_t colour);

public:
    // --- end of palette and option pages ---

private:
    // The three pages, built by the constructor in this order (pal: "パレット", layer: "レイヤー",
    // options: "オプション"); each lives in its own source file.
    void BuildPalettePage(QWidget* page);  // zubpal_palette.cpp
    void BuildLayerPage(QWidget* page);    // zubpal_options.cpp
    void BuildOptionPage(QWidget* page);   // zubpal_options.cpp

    TWMain* m_main;
    ZKeychg* m_keys;
    ZPlgtl* m_toolHost;
    ZPlgin* m_fileHost;
    std::string m_fileName;
    EditOptions m_options;
    std::vector<TWEdit*> m_views;  // owned through Qt parenting; in opening order

    // --- document core (zubpal.cpp) ---
    // The current colour; written by the palette page, read by the tools and the edit windows.
    std::int32_t ColourIndex = 0;
    std::uint32_t Colour = 0;
    QTabWidget* PagePal = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QComboBox* ComboTool = nullptr;
    QToolButton* ButtonTool = nullptr;
    QToolButton* ButtonEdit = nullptr;
    std::vector<QIcon> IconList;
    // The undo ring: a null slot or one without a bitmap has never been written.
    std::vector<std::unique_ptr<ZImage>> History;
    std::int32_t Current = 0;
    std::int32_t Newest = 0;
    ZImage* Image = nullptr;  // History[Current]
    struct ToolRecords;
    std::unique_ptr<ToolRecords> m_tool;
    // SaveDlg's state, kept from one use to the next.
    std::string m_saveFilter;
    int m_saveFilterIndex = 1;
    std::string m_saveDefaultExt;
    bool m_shownOnce = false;
    // Window placement: cascaded document windows, edit windows beside their document window.
    void PlaceWindows();
    void PlaceView(TWEdit* view);
    QPoint FrameOffset(const QWidget* window) const;  // the inside's corner from the frame's
    QRect FrameRect(const QWidget* window) const;
    void MoveFrame(QWidget* window, const QPoint& frameTopLeft);
    int TitleBarHeight() const;

    void BuildToolBar();
    void SetupToolRecords();
    enum class SaveResult { Written, Declined, Failed };
    SaveResult SaveTo(const std::string& path, const ZImage& image, bool confirm);
    void ShowNewName();  // caption, EditFile and the edit windows' captions and file panels follow FileName

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
};
