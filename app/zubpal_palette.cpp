// SPDX-License-Identifier: GPL-3.0-or-later
// TWPal's palette page: the 16 x 16 palette view, the current colour and its channel controls, and
// the palette menu (copy, paste, gradient, the palette operations and palette files).
//
// Frames: every marked cell carries its own frame (DrawCell with the mark set frames the cell it
// paints, as the rubber band does during a drag), and the current cell is framed after every
// repaint as well. m_framed mirrors what the bitmap shows, so "frame this cell" never inverts a
// frame away.
#include <QAction>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/bitmapview.h"
#include "app/fieldexit.h"
#include "app/zubcycles.h"
#include "app/zubedit.h"
#include "app/zubpal.h"
#include "app/zubpalop.h"
#include "document/decimal.h"
#include "document/frametable.h"
#include "document/palettefile.h"
#include "document/paletteops.h"
#include "image/zimage.h"

namespace {

// A cell is 16 x 13 pixels, so the 16 x 16 grid covers 256 x 208 pixels; the 257 x 209 view adds
// room for the closing grid lines.
constexpr int kCellW = 16;
constexpr int kCellH = 13;
constexpr int kCells = 16;
constexpr std::uint32_t kGridGrey = 0x444444;

// Maps mouse positions beyond the grid onto the edge cells. For example, x = 300 gives 300 / 16 =
// 18, clamped to 15; x = -20 gives -1, clamped to 0.
std::int32_t clampCell(std::int32_t v) { return std::clamp<std::int32_t>(v, 0, kCells - 1); }
bool inGrid(std::int32_t c, std::int32_t r) { return c >= 0 && c < kCells && r >= 0 && r < kCells; }

using colour::blue;
using colour::green;
using colour::red;

// Inverts the dotted outline of the w x h rectangle at (left, top): every border pixel whose
// x + y is even, each once, so a second call restores the pixels.
void invertCellFrame(QImage& img, int left, int top, int w, int h) {
    // Pixels outside the image and pixels with odd x + y are skipped. The XOR inverts red, green
    // and blue but keeps the alpha byte.
    auto flip = [&img](int x, int y) {
        if (x < 0 || y < 0 || x >= img.width() || y >= img.height() || ((x + y) & 1) != 0) return;
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        row[x] ^= 0x00FFFFFF;
    };
    // Right and bottom are inclusive. The guards for a one-pixel-high or one-pixel-wide rectangle
    // stop the same pixel being flipped twice, which would cancel out.
    const int right = left + w - 1;
    const int bottom = top + h - 1;
    for (int x = left; x <= right; ++x) {
        flip(x, top);
        if (bottom != top) flip(x, bottom);
    }
    // The side loops leave out the corner rows, which the top and bottom loop already flipped.
    for (int y = top + 1; y < bottom; ++y) {
        flip(left, y);
        if (right != left) flip(right, y);
    }
}

}  // namespace

void TWPal::BuildPalettePage(QWidget* page) {
    ImagePal = new BitmapView(page, 257, 209);
    ImagePal->setObjectName("ImagePal");
    ImagePal->move(0, 0);
    ImagePal->SetOnPress([this](Qt::MouseButton b, QPoint p) {
        ImagePalMouseDown(b, p.x(), p.y(), QGuiApplication::keyboardModifiers());
    });
    ImagePal->SetOnMove([this](Qt::MouseButton, QPoint p) { ImagePalMouseMove(p.x(), p.y()); });
    ImagePal->SetOnRelease([this](Qt::MouseButton b, QPoint p) { ImagePalMouseUp(b, p.x(), p.y()); });
    ImagePal->setMouseTracking(true);  // the cell under the mouse is named without a button

    // ImageBack shows the background entry and ShapeMain the current colour. ShapeMain sits 13
    // pixels up and left of ImageBack, so the two overlap.
    ImageBack = new BitmapView(page, 56, 56);
    ImageBack->setObjectName("ImageBack");
    ImageBack->move(15, 231);
    ShapeMain = new BitmapView(page, 56, 56);
    ShapeMain->setObjectName("ShapeMain");
    ShapeMain->move(2, 216);
    ShapeMain->raise();  // lies over ImageBack
    ShapeMain->SetOnPress([this](Qt::MouseButton, QPoint) { ShapeMainMouseDown(); });

    QFont labelFont(QStringLiteral("ＭＳ ゴシック"));
    labelFont.setPixelSize(15);
    labelFont.setBold(true);
    const char* names[3] = {"R", "G", "B"};
    QLineEdit** fields[3] = {&EditR, &EditG, &EditB};
    QScrollBar** bars[3] = {&ScrR, &ScrG, &ScrB};
    for (int i = 0; i < 3; ++i) {
        // The channel rows are 24 pixels apart: R at 218, G at 242 and B at 266. The opacity row
        // at 290 continues the same spacing.
        const int y = 218 + 24 * i;
        auto* label = new QLabel(QString::fromLatin1(names[i]), page);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        label->setFont(labelFont);
        label->move(77, y + 2);
        auto* field = new QLineEdit(QStringLiteral("0"), page);
        field->setObjectName(QStringLiteral("Edit%1").arg(QLatin1String(names[i])));
        field->setGeometry(92, y, 28, 20);
        *fields[i] = field;
        auto* bar = new QScrollBar(Qt::Horizontal, page);
        bar->setObjectName(QStringLiteral("Scr%1").arg(QLatin1String(names[i])));
        bar->setGeometry(125, y, 128, 20);
        bar->setRange(0, 255);
        bar->setPageStep(16);
        bar->setSingleStep(1);
        *bars[i] = bar;
    }
    // Opacity: a fourth channel row; below it the indices and the transparent entry's button.
    {
        auto* label = new QLabel(QStringLiteral("A"), page);
        label->setObjectName(QStringLiteral("Label4"));
        label->setFont(labelFont);
        label->move(77, 292);
        EditA = new QLineEdit(QStringLiteral("255"), page);
        EditA->setObjectName("EditA");
        EditA->setGeometry(92, 290, 28, 20);
        EditA->setToolTip(QStringLiteral("不透明度 (0-255)"));
        ScrA = new QScrollBar(Qt::Horizontal, page);
        ScrA->setObjectName("ScrA");
        ScrA->setGeometry(125, 290, 128, 20);
        ScrA->setRange(0, 255);
        ScrA->setPageStep(16);
        ScrA->setSingleStep(1);
        // ScrAChange skips writing while the thumb is held, so the release signal is needed to
        // write the final value.
        connect(ScrA, &QScrollBar::valueChanged, this, [this] { ScrAChange(); });
        connect(ScrA, &QScrollBar::sliderReleased, this, [this] { ScrAReleased(); });
        WatchFieldExit(EditA, &TWPal::EditAExit);
        LabelIndex = new QLabel(page);
        LabelIndex->setObjectName("LabelIndex");
        LabelIndex->setGeometry(4, 316, 40, 20);
        LabelIndex->setFont(labelFont);
        LabelHover = new QLabel(page);
        LabelHover->setObjectName("LabelHover");
        LabelHover->setGeometry(46, 316, 44, 20);
        LabelHover->setToolTip(QStringLiteral("マウスの下のセル"));
        ButtonClear = new QToolButton(page);
        ButtonClear->setObjectName("ButtonClear");
        ButtonClear->setText(QStringLiteral("透明色にする"));
        ButtonClear->setGeometry(125, 314, 128, 22);
        connect(ButtonClear, &QToolButton::clicked, this, [this] { ButtonClearClick(); });
    }
    // The R, G and B handlers are connected only after all three bars and fields exist, since
    // ApplyChannels reads every bar.
    connect(ScrR, &QScrollBar::valueChanged, this, [this] { ScrRChange(); });
    connect(ScrG, &QScrollBar::valueChanged, this, [this] { ScrGChange(); });
    connect(ScrB, &QScrollBar::valueChanged, this, [this] { ScrBChange(); });
    WatchFieldExit(EditR, &TWPal::EditRExit);
    WatchFieldExit(EditG, &TWPal::EditGExit);
    WatchFieldExit(EditB, &TWPal::EditBExit);

    PopPal = new QMenu(this);
    PopPal->setObjectName("PopPal");
    CopyPal = PopPal->addAction(QStringLiteral("コピー"));
    CopyPal->setObjectName("CopyPal");
    PastePal = PopPal->addAction(QStringLiteral("貼り付け"));
    PastePal->setObjectName("PastePal");
    GradePal = PopPal->addAction(QStringLiteral("グラデーション"));
    GradePal->setObjectName("GradePal");
    PopPal->addSeparator();
    SortPal = PopPal->addAction(QStringLiteral("並べ替え..."));
    SortPal->setObjectName("SortPal");
    SwapPal = PopPal->addAction(QStringLiteral("入れ替え"));
    SwapPal->setObjectName("SwapPal");
    SwapPal->setToolTip(
        QStringLiteral("選んだ 2 つのセルを入れ替えます。離れたセルは、1 つのセルを選び、"
                       "Ctrl を押しながら相手のセルへドラッグします (Shift では移動)。"));
    MergePal = PopPal->addAction(QStringLiteral("重複をまとめる"));
    MergePal->setObjectName("MergePal");
    UnusedPal = PopPal->addAction(QStringLiteral("未使用を削除"));
    UnusedPal->setObjectName("UnusedPal");
    ReducePal = PopPal->addAction(QStringLiteral("減色..."));
    ReducePal->setObjectName("ReducePal");
    RampPal = PopPal->addAction(QStringLiteral("ランプ..."));
    RampPal->setObjectName("RampPal");
    PopPal->setToolTipsVisible(true);
    connect(SortPal, &QAction::triggered, this, [this] { SortPalClick(); });
    connect(SwapPal, &QAction::triggered, this, [this] { SwapPalClick(); });
    connect(MergePal, &QAction::triggered, this, [this] { MergePalClick(); });
    connect(UnusedPal, &QAction::triggered, this, [this] { UnusedPalClick(); });
    connect(ReducePal, &QAction::triggered, this, [this] { ReducePalClick(); });
    connect(RampPal, &QAction::triggered, this, [this] { RampPalClick(); });
    PopPal->addSeparator();
    LoadPal = PopPal->addAction(QStringLiteral("パレットファイル読込..."));
    LoadPal->setObjectName("LoadPal");
    SavePal = PopPal->addAction(QStringLiteral("パレットファイル書出..."));
    SavePal->setObjectName("SavePal");
    connect(LoadPal, &QAction::triggered, this, [this] { LoadPalClick(); });
    connect(SavePal, &QAction::triggered, this, [this] { SavePalClick(); });
    PopPal->addSeparator();
    CyclePal = PopPal->addAction(QStringLiteral("カラーサイクル設定..."));
    CyclePal->setObjectName("CyclePal");
    connect(CyclePal, &QAction::triggered, this, [this] { CyclePalClick(); });
    // The enabled states are recomputed each time the menu is about to show; the call at the end
    // sets them once at build time.
    connect(PopPal, &QMenu::aboutToShow, this, [this] { PopPalPopup(); });
    connect(CopyPal, &QAction::triggered, this, [this] { CopyPalClick(); });
    connect(PastePal, &QAction::triggered, this, [this] { PastePalClick(); });
    connect(GradePal, &QAction::triggered, this, [this] { GradePalClick(); });
    PopPalPopup();

    // The document's image is in place: draw the view and show the current colour.
    DrawPalGrid(kCells, kCells, kGridGrey);
    // The grid goes in first; cells fill only the interiors, one pixel in from each line, so the
    // lines stay visible.
    DrawAllCells();
    // ColourChanged takes the current cell from the document's index and frames it.
    ColourChanged(m_doc->ColourIndex());
}

void TWPal::WatchFieldExit(QLineEdit* field, void (TWPal::*handler)()) {
    // A single filter serves every watched field and is created on first use. This is the only
    // place the member is filled, which is why the cast back to FieldExitFilter holds.
    if (!m_exitFilter) m_exitFilter = std::make_unique<FieldExitFilter>();
    static_cast<FieldExitFilter*>(m_exitFilter.get())->watch(field, [this, handler] { (this->*handler)(); });
}

// --- colour services ----------------------------------------------------------------------------

void TWPal::ColourChanged(std::int32_t index) {
    // For example, index 37 gives column 5 and row 2.
    const std::int32_t column = index % kCells, row = index / kCells;
    // Only when the cell moves is the old one repainted. DrawCell without a mark also removes any
    // selection frame on that cell.
    if (column != CellX || row != CellY) {
        DrawCell(CellX, CellY, false);
        CellX = column;
        CellY = row;
    }
    // FrameCell consults m_framed, so calling it on an already framed cell leaves the frame in
    // place.
    FrameCurrentCell();
    Colour = GetEntryColour(index);
    // The channels follow the new current entry, so that moving one of them later does not write
    // the other two of an earlier colour into it.
    LoadChannels(Colour);
    LoadAlpha();
    UpdateColourShapes();
}

void TWPal::UpdateColourShapes() {
    if (ShapeMain) PaintShape(ShapeMain, Colour);
    if (ImageBack) {
        // BG_N is kept within 0 .. 255 by the option page; an out-of-range copy shows entry 0.
        const std::int32_t bgn = m_doc->Options().BG_N;
        // For example, a BG_N of 300 or -1 shows entry 0.
        const std::int32_t bg = bgn >= 0 && bgn <= 255 ? bgn : 0;
        PaintShape(ImageBack, GetEntryColour(bg));
    }
}

void TWPal::PaintShape(BitmapView* shape, std::uint32_t colour) {
    fillWithOutline(shape->bitmap(), colour);
    shape->refresh();
}

// --- the palette view ---------------------------------------------------------------------------

const QImage& TWPal::PaletteBitmap() const { return ImagePal->bitmap(); }

// Positions outside the grid read as unframed instead of indexing past m_framed.
bool TWPal::CellFramed(std::int32_t column, std::int32_t row) const {
    return inGrid(column, row) && m_framed[static_cast<std::size_t>(row * kCells + column)];
}

// With 16 columns, the vertical lines fall at x = 0, 16, ... 256 and the horizontal ones at y = 0,
// 13, ... 208, all within 257 x 209. Lines past the image edge are skipped.
void TWPal::DrawPalGrid(std::int32_t columns, std::int32_t rows, std::uint32_t colour) {
    QImage& img = ImagePal->bitmap();
    const QRgb pixel = displayToRgb(colour);
    const int width = std::min(columns * kCellW, img.width());
    const int height = std::min(rows * kCellH, img.height());
    // Lines stop short of their end point.
    for (int i = 0; i <= columns; ++i) {
        const int x = kCellW * i;
        if (x >= img.width()) break;
        for (int y = 0; y < height; ++y) reinterpret_cast<QRgb*>(img.scanLine(y))[x] = pixel;
    }
    for (int i = 0; i <= rows; ++i) {
        const int y = kCellH * i;
        if (y >= img.height()) break;
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < width; ++x) line[x] = pixel;
    }
    ImagePal->refresh();
}

// Fills the 15 x 12 interior from (16c + 1, 13r + 1) to (16c + 15, 13r + 12), leaving the grid
// lines alone.
void TWPal::DrawCell(std::int32_t column, std::int32_t row, bool mark) {
    if (!inGrid(column, row)) return;
    QImage& img = ImagePal->bitmap();
    // A transparent entry over a checkerboard of 4-pixel squares, mixed by its opacity.
    const std::int32_t index = row * kCells + column;
    const std::uint32_t c = GetEntryColour(index);
    // The bytes are blue, green and red, then 255 minus the entry's opacity. For example, a fully
    // opaque entry (255) gives 0.
    const std::uint8_t entry[4] = {static_cast<std::uint8_t>(blue(c)), static_cast<std::uint8_t>(green(c)),
                                   static_cast<std::uint8_t>(red(c)),
                                   static_cast<std::uint8_t>(255 - m_doc->EntryAlpha(index))};
    const QRgb light = colour::overChecker(entry, colour::kCheckerLight);
    const QRgb dark = colour::overChecker(entry, colour::kCheckerDark);
    const int left = kCellW * column + 1, top = kCellH * row + 1;
    for (int y = top; y < kCellH * row + kCellH; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = left; x < kCellW * column + kCellW; ++x)
            line[x] = colour::lightSquare(x - left, y - top, 4) ? light : dark;
    }
    // The repaint wiped out any frame, so the flag is cleared before the optional new frame is
    // drawn.
    m_framed[static_cast<std::size_t>(row * kCells + column)] = false;
    if (mark) FrameCell(column, row);
    ImagePal->refresh();
}

void TWPal::ToggleCellFrame(std::int32_t column, std::int32_t row) {
    if (!inGrid(column, row)) return;
    // Only the interior is inverted, so the grid lines never change.
    invertCellFrame(ImagePal->bitmap(), kCellW * column + 1, kCellH * row + 1, kCellW - 1, kCellH - 1);
    auto& framed = m_framed[static_cast<std::size_t>(row * kCells + column)];
    framed = !framed;
    ImagePal->refresh();
}

void TWPal::FrameCell(std::int32_t column, std::int32_t row) {
    // This makes framing repeatable: a cell that is already framed is not inverted back.
    if (inGrid(column, row) && !CellFramed(column, row)) ToggleCellFrame(column, row);
}

void TWPal::FrameCurrentCell() { FrameCell(CellX, CellY); }

void TWPal::DrawAllCells() {
    // The corners may be stored in either order, so they are sorted before the mark test; all 256
    // cells are repainted.
    const auto [x0, x1] = std::minmax(SelX0, SelX1);
    const auto [y0, y1] = std::minmax(SelY0, SelY1);
    for (std::int32_t c = 0; c < kCells; ++c)
        for (std::int32_t r = 0; r < kCells; ++r) DrawCell(c, r, c >= x0 && c <= x1 && r >= y0 && r <= y1);
    FrameCurrentCell();
    // The colour table may have changed under the current entry (undo, a tool): the channels and the
    // colour displays show the entry as it is now.
    {
        Colour = GetEntryColour(m_doc->ColourIndex());
        LoadChannels(Colour);
        LoadAlpha();
        UpdateColourShapes();
    }
}

// --- channels -----------------------------------------------------------------------------------

// Sets the three bars and fields to `colour` without running their change handlers.
void TWPal::LoadChannels(std::uint32_t colour) {
    // These writes cannot reach the document, because each bar's signals are blocked while it is
    // set.
    const std::uint32_t values[3] = {red(colour), green(colour), blue(colour)};
    QScrollBar* bars[3] = {ScrR, ScrG, ScrB};
    QLineEdit* fields[3] = {EditR, EditG, EditB};
    for (int i = 0; i < 3; ++i) {
        if (!bars[i]) continue;
        const QSignalBlocker block(bars[i]);
        bars[i]->setValue(static_cast<int>(values[i]));
        // The field reads the value back from the bar, so field and bar always agree.
        fields[i]->setText(QString::number(bars[i]->value()));
    }
}

// Builds the colour from all three bars. The current cell becomes the document's index first, so
// the write lands on the entry shown.
void TWPal::ApplyChannels() {
    Colour =
        colour::display(static_cast<std::uint32_t>(ScrR->value()), static_cast<std::uint32_t>(ScrG->value()),
                        static_cast<std::uint32_t>(ScrB->value()));
    const std::uint32_t colour = Colour;
    m_doc->SetColourIndex(CellY * kCells + CellX);
    m_doc->SetEntryColour(m_doc->ColourIndex(), colour);
}

// Unlike opacity, every step of a colour bar, dragged or not, writes the entry.
void TWPal::ScrRChange() {
    EditR->setText(QString::number(ScrR->value()));
    ApplyChannels();
}

void TWPal::ScrGChange() {
    EditG->setText(QString::number(ScrG->value()));
    ApplyChannels();
}

void TWPal::ScrBChange() {
    EditB->setText(QString::number(ScrB->value()));
    ApplyChannels();
}

// A value of 0 .. 255 moves the bar (showing its decimal text, as the bar's change would); anything
// else puts the bar's value back silently. The entry is written once, afterwards.
void TWPal::ChannelExit(QLineEdit* field, QScrollBar* bar) {
    const std::int32_t value = document::valueOrMinusOne(field->text().toStdString());
    // For example, with the bar at 40, typing 300 puts "40" back and the entry is still written
    // with 40.
    if (value >= 0 && value <= 255) {
        if (value != bar->value()) {
            // The blocker keeps ScrXChange from writing here, so ApplyChannels below writes only
            // once.
            const QSignalBlocker block(bar);
            bar->setValue(value);
            field->setText(QString::number(value));
        }
    } else {
        field->setText(QString::number(bar->value()));
    }
    ApplyChannels();
}

void TWPal::EditRExit() { ChannelExit(EditR, ScrR); }
void TWPal::EditGExit() { ChannelExit(EditG, ScrG); }
void TWPal::EditBExit() { ChannelExit(EditB, ScrB); }

// --- opacity and indices ------------------------------------------------------------------------

void TWPal::LoadAlpha() {
    // The index label is refreshed here too, since every caller has just changed or reloaded the
    // current entry.
    if (LabelIndex) LabelIndex->setText(IndexText());
    if (!ScrA) return;
    const QSignalBlocker block(ScrA);
    // The blocker keeps ScrAChange from writing the reloaded value back into the document.
    ScrA->setValue(m_doc->EntryAlpha(m_doc->ColourIndex()));
    EditA->setText(QString::number(ScrA->value()));
}

void TWPal::ApplyAlpha(std::int32_t alpha) {
    m_doc->SetColourIndex(CellY * kCells + CellX);
    // If the document refuses the value, the controls are reloaded so they show what is actually
    // stored.
    if (!m_doc->SetEntryAlpha(m_doc->ColourIndex(), alpha)) LoadAlpha();
}

// While the thumb is dragged only the field follows; the entry changes once, when it is let go.
void TWPal::ScrAChange() {
    EditA->setText(QString::number(ScrA->value()));
    if (!ScrA->isSliderDown()) ApplyAlpha(ScrA->value());
}

// Writes the value the drag ended on, which ScrAChange held back.
void TWPal::ScrAReleased() { ApplyAlpha(ScrA->value()); }

void TWPal::EditAExit() {
    const std::int32_t value = document::valueOrMinusOne(EditA->text().toStdString());
    // Text outside 0 .. 255 is replaced by the stored opacity, and nothing is written.
    if (value < 0 || value > 255) {
        LoadAlpha();
        return;
    }
    ApplyAlpha(value);
}

void TWPal::ButtonClearClick() {
    // The current cell becomes the document's index first, so the button acts on the entry shown.
    m_doc->SetColourIndex(CellY * kCells + CellX);
    m_doc->MakeTransparentEntry(m_doc->ColourIndex());
}

// For example, "#37"; the hover label reads "(#37)", or is empty when the mouse is off the grid.
QString TWPal::IndexText() const { return QStringLiteral("#%1").arg(m_doc->ColourIndex()); }

QString TWPal::HoverText() const {
    return m_hoverIndex < 0 ? QString() : QStringLiteral("(#%1)").arg(m_hoverIndex);
}

void TWPal::ShapeMainMouseDown() {
    // The colour being adjusted is the current entry's, whatever the shared dialog held before.
    m_colorDlgColour = GetEntryColour(CurrentColourIndex());
    std::uint32_t colour = m_colorDlgColour;
    if (!platform::dialogs().chooseColour(this, colour)) return;
    m_colorDlgColour = colour & 0xFFFFFF;
    // The bars are set silently, then the entry is written once from them.
    LoadChannels(m_colorDlgColour);
    ApplyChannels();
}

// --- mouse on the palette -----------------------------------------------------------------------

void TWPal::StartMarking(std::int32_t column, std::int32_t row) {
    // Every cell of the old selection is repainted without a mark before the new one-cell
    // selection begins.
    const std::int32_t x0 = std::min(SelX0, SelX1), x1 = std::max(SelX0, SelX1);
    const std::int32_t y0 = std::min(SelY0, SelY1), y1 = std::max(SelY0, SelY1);
    for (std::int32_t r = y0; r <= y1; ++r)
        for (std::int32_t c = x0; c <= x1; ++c) DrawCell(c, r, false);
    // The current cell may lie outside the old selection; its frame goes too.
    DrawCell(CellX, CellY, false);
    // With Dragging set, mouse moves stretch the selection from this cell.
    Dragging = true;
    SelX0 = SelX1 = column;
    SelY0 = SelY1 = row;
    FrameCell(SelX0, SelY0);
}

std::int32_t TWPal::MarkedCells() const {
    // Works with the corners in either order. For example, SelX 2 .. 5 and SelY 1 .. 1 give 4 x 1
    // = 4 cells.
    return (std::abs(SelX1 - SelX0) + 1) * (std::abs(SelY1 - SelY0) + 1);
}

void TWPal::ImagePalMouseDown(Qt::MouseButton button, std::int32_t x, std::int32_t y,
                              Qt::KeyboardModifiers modifiers) {
    const std::int32_t column = clampCell(x / kCellW);
    const std::int32_t row = clampCell(y / kCellH);
    if (button == Qt::LeftButton) {
        const std::int32_t x0 = std::min(SelX0, SelX1), x1 = std::max(SelX0, SelX1);
        const std::int32_t y0 = std::min(SelY0, SelY1), y1 = std::max(SelY0, SelY1);
        const bool single = MarkedCells() == 1;
        const bool held = modifiers & (Qt::ShiftModifier | Qt::ControlModifier);
        // A press inside the selection starts a block drag when the selection has several cells,
        // or when a single cell is pressed with Shift or Ctrl. A plain click on a single marked
        // cell starts a new selection instead.
        if (!Dragging && column >= x0 && column <= x1 && row >= y0 && row <= y1 && (!single || held)) {
            // Inside the marked block: a drag moves it; the marks stay until it is dropped.
            m_movingBlock = true;
            // On a single cell, Ctrl swaps it with the drop cell; without Ctrl the drag moves it.
            m_swapping = single && (modifiers & Qt::ControlModifier);
            m_pressColumn = column;
            m_pressRow = row;
            return;
        }
        StartMarking(column, row);
    } else if (button == Qt::RightButton) {
        // The right button only opens the menu at the click; the selection stays as it is.
        PopPal->popup(ImagePal->mapToGlobal(QPoint(x, y)));
    }
}

void TWPal::ImagePalMouseMove(std::int32_t x, std::int32_t y) {
    const bool onGrid = x >= 0 && y >= 0 && x < kCells * kCellW && y < kCells * kCellH;
    // The hover index is taken before any clamping, so a position off the grid gives -1.
    m_hoverIndex = onGrid ? (y / kCellH) * kCells + x / kCellW : -1;
    if (LabelHover) LabelHover->setText(HoverText());
    if (m_movingBlock && LabelHover && onGrid) {
        // Where the block's first entry would land.
        const std::int32_t first = std::min(SelY0, SelY1) * kCells + std::min(SelX0, SelX1);
        // For example, with the block starting at 18, the press at 20 and the hover at 50, the
        // target is 48. For a 4-cell block the clamp keeps the target within 0 .. 252.
        const std::int32_t to = first + m_hoverIndex - (m_pressRow * kCells + m_pressColumn);
        LabelHover->setText(QStringLiteral("→#%1").arg(std::clamp(to, 0, 256 - MarkedCells())));
    }
    if (!Dragging) return;
    const std::int32_t column = clampCell(x / kCellW);
    const std::int32_t row = clampCell(y / kCellH);
    // Nothing is repainted while the mouse stays in the selection's end cell.
    if (column == SelX1 && row == SelY1) return;
    {
        const auto [x0, x1] = std::minmax(SelX0, SelX1);
        const auto [y0, y1] = std::minmax(SelY0, SelY1);
        // The old rectangle is unmarked before the new one is framed, so cells that drop out of
        // the selection lose their frame.
        for (std::int32_t r = y0; r <= y1; ++r)
            for (std::int32_t c = x0; c <= x1; ++c) DrawCell(c, r, false);
    }
    SelX1 = column;
    SelY1 = row;
    const auto [x0, x1] = std::minmax(SelX0, SelX1);
    const auto [y0, y1] = std::minmax(SelY0, SelY1);
    for (std::int32_t r = y0; r <= y1; ++r)
        for (std::int32_t c = x0; c <= x1; ++c) FrameCell(c, r);
}

void TWPal::ImagePalMouseUp(Qt::MouseButton button, std::int32_t x, std::int32_t y) {
    if (button == Qt::LeftButton && m_movingBlock) {
        m_movingBlock = false;
        const std::int32_t column = clampCell(x / kCellW);
        const std::int32_t row = clampCell(y / kCellH);
        // A release on the press cell counts as a click and starts a new one-cell selection.
        if (column == m_pressColumn && row == m_pressRow) {
            // No drag: a click on the cell, as anywhere else.
            StartMarking(column, row);
        } else {
            // The move target uses the same formula as the hover label; the value is clamped
            // later, in MoveBlockTo, only for placing the marks.
            const std::int32_t target = row * kCells + column;
            const std::int32_t first = std::min(SelY0, SelY1) * kCells + std::min(SelX0, SelX1);
            if (m_swapping)
                SwapEntries(first, target);
            else
                MoveBlockTo(first + target - (m_pressRow * kCells + m_pressColumn));
            // The selection-ending path below is skipped, because a block drag never set Dragging.
            return;
        }
    }
    if (button != Qt::LeftButton || !Dragging) return;
    CellX = clampCell(x / kCellW);
    CellY = clampCell(y / kCellH);
    // From here on the corners are stored in order, low to high.
    if (SelX0 > SelX1) std::swap(SelX0, SelX1);
    if (SelY0 > SelY1) std::swap(SelY0, SelY1);
    // The page's own marks first: the press took the current cell's frame away, and the channels
    // show the chosen entry (loading them writes nothing). Then the document takes the colour.
    FrameCurrentCell();
    LoadChannels(GetEntryColour(CellY * kCells + CellX));
    Dragging = false;
    m_doc->SetColourIndex(CellY * kCells + CellX);
}

// --- the palette menu ---------------------------------------------------------------------------

void TWPal::PopPalPopup() {
    CopyPal->setEnabled(true);
    // Paste needs something on the palette clipboard, and Swap needs exactly two marked cells.
    PastePal->setEnabled(m_doc->PaletteClipValid());
    GradePal->setEnabled(true);
    SwapPal->setEnabled(MarkedCells() == 2);
}

void TWPal::CopyPalClick() { m_doc->CopyPalette(PaletteBlock{SelX0, SelY0, SelX1, SelY1}); }

// The paste goes to the current cell.
void TWPal::PastePalClick() { m_doc->PastePalette(CellX, CellY); }

namespace {

// The filter is four pairs of a description and its patterns, separated by "|". kPaletteExts gives
// each filter a default extension, with the first (all palette files) using gpl.
constexpr const char* kPaletteFilter =
    "パレットファイル|*.gpl;*.pal;*.act|GIMP パレット(*.gpl)|*.gpl|JASC パレット(*.pal)|*.pal|"
    "Adobe カラーテーブル(*.act)|*.act";
constexpr const char* kPaletteExts[] = {"gpl", "gpl", "pal", "act"};  // by filter index - 1

}  // namespace

void TWPal::LoadPalClick() {
    platform::FileRequest request;
    request.owner = this;
    request.filter = kPaletteFilter;
    request.mustExist = true;
    if (!platform::dialogs().openFile(request)) return;
    const document::PaletteFileRead read = document::readPaletteFile(request.path);
    // For an unknown format a fixed text replaces the reader's reason; the message names the path
    // either way.
    if (!read.palette) {
        const std::string why = read.error == document::PaletteFileError::UnknownFormat
                                    ? "パレットファイルの形式がわかりません。"
                                    : read.why;
        PalMessage(request.path + "\nパレットファイルを読み込めませんでした。\n" + why,
                   platform::Icon::Warning);
        return;
    }
    m_doc->LoadPalette(*read.palette);
}

void TWPal::SavePalClick() {
    platform::FileRequest request;
    request.owner = this;
    request.filter = kPaletteFilter;
    request.defaultExt = "gpl";
    // An index outside 1 .. 4 falls back to the first extension, gpl.
    request.typeChanged = [](int index) {
        return std::string(kPaletteExts[index >= 1 && index <= 4 ? index - 1 : 0]);
    };
    if (!platform::dialogs().saveFile(request)) return;
    // The format follows the extension of the chosen path, and falls back to GIMP when the
    // extension gives none.
    const auto format = document::paletteFormatOf(request.path).value_or(document::PaletteFormat::Gpl);
    std::string why;
    if (!document::writePaletteFile(request.path, format, m_doc->PaletteOf(),
                                    document::paletteName(request.path), &why))
        SaveFailedMessage(why);
}

void TWPal::CyclePalClick() {
    std::optional<document::FrameTable> table = m_doc->Frames();
    // Without a table of its own for this image, the dialog is not opened.
    if (!table) {
        PalMessage("この画像のアニメーション情報はほかのプログラムのもので、編集できません。",
                   platform::Icon::Warning);
        return;
    }
    // The two selection corners as entry indices. For example, (2, 1) and (5, 3) give 18 and 53,
    // passed in low-high order.
    const std::int32_t a = SelY0 * kCells + SelX0, b = SelY1 * kCells + SelX1;
    TWCycles dialog(this, table->cycles, std::min(a, b), std::max(a, b));
    // A cancelled dialog, or one that leaves the cycles unchanged, writes nothing.
    if (platform::dialogs().runForm(dialog) != QDialog::Accepted || dialog.Cycles() == table->cycles) return;
    // Frames, loop and the entries of other kinds stay as they are.
    table->cycles = dialog.Cycles();
    if (!m_doc->SetFrames(*table))
        PalMessage("カラーサイクルを設定できませんでした。メモリが足りません。", platform::Icon::Warning);
}

void TWPal::GradePalClick() { m_doc->GradePalette(PaletteBlock{SelX0, SelY0, SelX1, SelY1}); }

// --- palette operations -------------------------------------------------------------------------

bool TWPal::RunPaletteDialog(TWPalOp& dialog, const std::function<bool()>& apply) {
    // The trial brackets the whole dialog: apply runs once for a first preview, then on every
    // change in the dialog, and once more after the trial ends if the dialog was accepted. Its
    // result is not used here.
    m_doc->BeginPaletteTrial();
    apply();
    // The callback holds `apply` by reference, so it is removed before this call returns.
    dialog.SetOnChange([&apply] { apply(); });
    const bool confirmed = platform::dialogs().runForm(dialog) == QDialog::Accepted;
    dialog.SetOnChange(nullptr);
    m_doc->EndPaletteTrial();
    if (confirmed) apply();
    return confirmed;
}

void TWPal::SortPalClick() {
    TWPalOp dialog(this, TWPalOp::Kind::Sort, MarkedCells(), 0);
    const PaletteBlock block = SelectedBlock();
    // With the whole-palette choice, a null block is passed instead of the selection.
    RunPaletteDialog(dialog, [&] {
        return m_doc->SortPalette(dialog.WholePalette() ? nullptr : &block, dialog.Key(), dialog.Reverse(),
                                  dialog.Mode());
    });
}

void TWPal::SwapPalClick() {
    if (MarkedCells() != 2) return;
    SwapEntries(SelY0 * kCells + SelX0, SelY1 * kCells + SelX1);
}

void TWPal::SwapEntries(std::int32_t a, std::int32_t b) {
    // Swapping an entry with itself opens no dialog.
    if (a == b) return;
    TWPalOp dialog(this, TWPalOp::Kind::Swap, MarkedCells(), 0);
    RunPaletteDialog(dialog, [&] { return m_doc->SwapPaletteEntries(a, b, dialog.Mode()); });
}

void TWPal::MoveBlockTo(std::int32_t to) {
    const PaletteBlock block = SelectedBlock();
    const std::int32_t cells = MarkedCells();
    TWPalOp dialog(this, TWPalOp::Kind::Move, cells, 0);
    if (!RunPaletteDialog(dialog, [&] { return m_doc->MovePaletteEntries(block, to, dialog.Mode()); }))
        return;
    // The marks follow the run where it is a block of cells: within one row, or whole rows.
    const std::int32_t first = std::clamp(to, 0, 256 - cells);
    const std::int32_t x0 = std::min(block.x0, block.x1), x1 = std::max(block.x0, block.x1);
    if (std::min(block.y0, block.y1) == std::max(block.y0, block.y1) && first % kCells + cells <= kCells) {
        SelX0 = first % kCells;
        SelX1 = SelX0 + cells - 1;
        SelY0 = SelY1 = first / kCells;
    } else if (x0 == 0 && x1 == kCells - 1 && first % kCells == 0) {
        SelX0 = 0;
        SelX1 = kCells - 1;
        SelY0 = first / kCells;
        SelY1 = SelY0 + cells / kCells - 1;
    } else {
        SelX0 = SelX1 = first % kCells;
        SelY0 = SelY1 = first / kCells;
    }
    DrawAllCells();
}

void TWPal::MergePalClick() {
    // Nothing on screen changes: there is nothing to show before, and nothing to choose.
    if (!m_doc->MergeDuplicateEntries())
        PalMessage("まとめられる重複した色を使っているピクセルはありません。", platform::Icon::Information);
}

void TWPal::UnusedPalClick() {
    TWPalOp dialog(this, TWPalOp::Kind::RemoveUnused, MarkedCells(), 0);
    RunPaletteDialog(dialog, [&] { return m_doc->RemoveUnusedEntries(dialog.Mode()); });
}

void TWPal::ReducePalClick() {
    const ZImage& image = *m_doc->CurrentImage();
    // Counts how many pixels use each palette index across the whole image. The number of indices
    // in use goes to the dialog.
    const document::UseCounts counts = document::useCounts(
        image.Bits, static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height));
    const auto used =
        static_cast<std::int32_t>(std::count_if(counts.begin(), counts.end(), [](auto n) { return n > 0; }));
    TWPalOp dialog(this, TWPalOp::Kind::Reduce, MarkedCells(), used);
    RunPaletteDialog(dialog, [&] {
        // A field that holds no count shows the image as it is.
        const std::int32_t colours = dialog.Colours();
        // For example, an empty or zero field asks for 256 colours.
        return m_doc->ReducePalette(colours > 0 ? colours : 256);
    });
}

void TWPal::RampPalClick() {
    TWPalOp dialog(this, TWPalOp::Kind::Ramp, MarkedCells(), 0);
    const PaletteBlock block = SelectedBlock();
    // The selection is taken once, before the dialog opens, so every preview uses the same block.
    RunPaletteDialog(dialog, [&] { return m_doc->RampPalette(block, dialog.Ramp()); });
}
