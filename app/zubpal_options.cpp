// SPDX-License-Identifier: GPL-3.0-or-later
// TWPal's option page (file, grids, background, split size, cursor following) and layer page.
// The option values belong to this document alone; the edit windows read them at every redraw.
#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <climits>

#include "app/bitmapview.h"
#include "app/fieldexit.h"
#include "app/numfield.h"
#include "app/zubpal.h"
#include "document/decimal.h"
#include "image/zimage.h"

namespace {

// Creates a QLabel owned by `parent`, names it and places its top-left corner at (x, y), leaving
// its size to Qt.
QLabel* label(QWidget* parent, const char* name, const char* text, int x, int y) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->move(x, y);
    return l;
}

// Creates a line edit owned by `parent` with the given text, at a fixed height of 20 pixels.
QLineEdit* field(QWidget* parent, const char* name, int x, int y, int w, const char* text) {
    auto* f = new QLineEdit(QString::fromUtf8(text), parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setGeometry(x, y, w, 20);
    return f;
}

// Creates a captioned group box owned by `parent` with the given geometry; the page's widgets are
// then placed inside it in its own coordinates.
QGroupBox* group(QWidget* parent, const char* name, const char* caption, int x, int y, int w, int h) {
    auto* g = new QGroupBox(QString::fromUtf8(caption), parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setGeometry(x, y, w, h);
    return g;
}

}  // namespace

// The layer view is 253 x 287, four pixels smaller each way than its 257 x 291 scroll area.
void TWPal::BuildLayerPage(QWidget* page) {
    ScrollLayer = new QScrollArea(page);
    ScrollLayer->setObjectName("ScrollLayer");
    ScrollLayer->setGeometry(0, 0, 257, 291);
    // No parent is given here, because setWidget on the scroll area takes the view over.
    ImageLayer = new BitmapView(nullptr, 253, 287);
    ImageLayer->setObjectName("ImageLayer");
    ScrollLayer->setWidget(ImageLayer);
}

void TWPal::BuildOptionPage(QWidget* page) {
    auto* groupFile = group(page, "GroupFile", "ファイル", 0, 0, 257, 69);
    label(groupFile, "Label13", "ファイル名", 8, 19);
    EditFile = field(groupFile, "EditFile", 64, 16, 185, "");
    label(groupFile, "Label14", "サイズ", 24, 44);
    EditSize = field(groupFile, "EditSize", 64, 40, 81, "");
    // Name and size are display only: they are filled by ShowFileName and ShowImageSize, never by
    // the user.
    for (QLineEdit* f : {EditFile, EditSize}) {
        f->setReadOnly(true);
        f->setEnabled(false);
    }

    auto* groupColor = group(page, "GroupColor", "色設定", 0, 72, 257, 107);
    label(groupColor, "Label4", "背景色パレット番号", 8, 18);
    // These starting texts are replaced by ShowOptionValues at the end of the build wherever the
    // document holds another value.
    EditBG = field(groupColor, "EditBG", 144, 14, 41, "0");
    label(groupColor, "Label11", "メイングリッド", 40, 56);
    ColMG = new BitmapView(groupColor, 22, 22);
    ColMG->setObjectName("ColMG");
    ColMG->move(112, 52);
    // Pressing the swatch opens the colour dialog through ColMGMouseDown; the swatch is repainted
    // from the document by ShowOptionValues.
    ColMG->SetOnPress([this](Qt::MouseButton, QPoint) { ColMGMouseDown(); });
    QFont small = font();
    small.setPixelSize(13);
    label(groupColor, "Label5", "X", 160, 37)->setFont(small);
    label(groupColor, "Label6", "Y", 208, 37)->setFont(small);
    EditMX = field(groupColor, "EditMX", 144, 52, 41, "1");
    EditMY = field(groupColor, "EditMY", 192, 52, 41, "1");
    label(groupColor, "Label12", "サブグリッド", 48, 80);
    ColSG = new BitmapView(groupColor, 22, 22);
    ColSG->setObjectName("ColSG");
    ColSG->move(112, 76);
    ColSG->SetOnPress([this](Qt::MouseButton, QPoint) { ColSGMouseDown(); });
    EditSX = field(groupColor, "EditSX", 144, 76, 41, "16");
    EditSY = field(groupColor, "EditSY", 192, 76, 41, "16");

    auto* groupSplit = group(page, "GroupSplit", "セーブ時分割サイズ", 0, 183, 257, 48);
    QFont bold = font();
    bold.setPixelSize(15);
    bold.setBold(true);
    label(groupSplit, "Label9", "X", 19, 20)->setFont(bold);
    label(groupSplit, "Label10", "Y", 131, 20)->setFont(bold);
    // The split sizes are not document options: they stay as text here and are read through
    // SplitWidthText and SplitHeightText, starting at 32.
    EditSPX = field(groupSplit, "EditSPX", 35, 20, 73, "32");
    EditSPY = field(groupSplit, "EditSPY", 147, 20, 73, "32");

    auto* groupOpt = group(page, "GroupOpt", "オプション", 0, 235, 257, 55);
    CheckMove = new QCheckBox(QStringLiteral("カーソルにあわせてビューを動かす。"), groupOpt);
    CheckMove->setObjectName("CheckMove");
    CheckMove->setGeometry(16, 21, 209, 17);
    // Checked by default; CheckMoveChecked reports this state.
    CheckMove->setChecked(true);

    // Each handler runs when editing of its field ends and writes the checked value into the
    // document.
    WatchFieldExit(EditBG, &TWPal::EditBGExit);
    WatchFieldExit(EditMX, &TWPal::EditMXExit);
    WatchFieldExit(EditMY, &TWPal::EditMYExit);
    WatchFieldExit(EditSX, &TWPal::EditSXExit);
    WatchFieldExit(EditSY, &TWPal::EditSYExit);
    WatchFieldExit(EditSPX, &TWPal::EditSPXExit);
    WatchFieldExit(EditSPY, &TWPal::EditSPYExit);

    // This runs last, so every field and swatch it touches already exists.
    ShowOptionValues();
    ShowFileName(FileName());
}

void TWPal::ShowOptionValues() {
    // A field that already reads as its value is left as the user wrote it.
    const auto show = [](QLineEdit* field, std::int32_t value) {
        if (document::parseDecimal(field->text().toStdString()) != value)
            field->setText(QString::number(value));
    };
    show(EditBG, m_doc->Options().BG_N);
    show(EditMX, m_doc->Options().MG_X);
    show(EditMY, m_doc->Options().MG_Y);
    show(EditSX, m_doc->Options().SG_X);
    show(EditSY, m_doc->Options().SG_Y);
    // The stored int32 colours are reinterpreted as unsigned display colours for painting.
    PaintShape(ColMG, static_cast<std::uint32_t>(m_doc->Options().MG_C));
    PaintShape(ColSG, static_cast<std::uint32_t>(m_doc->Options().SG_C));
    ShowImageSize();
}

// Without a current image, or before the page is built, the field keeps its earlier text;
// otherwise it reads, for example, "320 x 240".
void TWPal::ShowImageSize() {
    if (const ZImage* img = CurrentImage(); img && EditSize)
        EditSize->setText(QStringLiteral("%1 x %2").arg(img->Width).arg(img->Height));
}

// Only a change without a rectangle refreshes the size; a change limited to a rectangle leaves it
// alone.
void TWPal::ImageChanged(const CellRect* rect) {
    if (!rect) ShowImageSize();
}

void TWPal::OptionsChanged() {
    ShowOptionValues();
    // The background swatch is repainted as well, since BG_N may now name another entry.
    UpdateColourShapes();  // BG_N
}

void TWPal::ShowFileName(const std::string& name) {
    if (EditFile) EditFile->setText(QString::fromStdString(name));
}

// Before the page is built, both return an empty string.
std::string TWPal::SplitWidthText() const { return EditSPX ? EditSPX->text().toStdString() : std::string(); }
std::string TWPal::SplitHeightText() const { return EditSPY ? EditSPY->text().toStdString() : std::string(); }

// A missing checkbox counts as checked, which matches the box's default.
bool TWPal::CheckMoveChecked() const { return !CheckMove || CheckMove->isChecked(); }

// The value of `field` by `rule`; a refused or capped value is told in the document's warning box.
std::int32_t TWPal::CheckField(QLineEdit* field, const numfield::Rule& rule) {
    // The messages from checkNumericField go to PalMessage with a warning icon.
    return checkNumericField(field, rule,
                             [this](const std::string& text) { PalMessage(text, platform::Icon::Warning); });
}

void TWPal::EditBGExit() {
    // The bound comes from optionRule for this member, and SetOption stores the result in the
    // document.
    m_doc->SetOption(&EditOptions::BG_N, CheckField(EditBG, optionRule(&EditOptions::BG_N)));
}

// Spacings have no upper bound of their own; above the cap they are brought down to it.
void TWPal::EditMXExit() {
    m_doc->SetOption(&EditOptions::MG_X, CheckField(EditMX, optionRule(&EditOptions::MG_X)));
}

void TWPal::EditMYExit() {
    m_doc->SetOption(&EditOptions::MG_Y, CheckField(EditMY, optionRule(&EditOptions::MG_Y)));
}

void TWPal::EditSXExit() {
    m_doc->SetOption(&EditOptions::SG_X, CheckField(EditSX, optionRule(&EditOptions::SG_X)));
}

void TWPal::EditSYExit() {
    m_doc->SetOption(&EditOptions::SG_Y, CheckField(EditSY, optionRule(&EditOptions::SG_Y)));
}

// The result is dropped here: only the check of the field's text matters, because the split size
// is read later from the field itself.
void TWPal::EditSPXExit() { CheckField(EditSPX, {8, INT32_MAX, -1, 32}); }
void TWPal::EditSPYExit() { CheckField(EditSPY, {8, INT32_MAX, -1, 32}); }

void TWPal::ColMGMouseDown() {
    // The dialog opens on the last chosen colour, which this swatch shares with the other swatch
    // and the main shape. Cancelling changes nothing.
    std::uint32_t colour = m_colorDlgColour;
    if (!platform::dialogs().chooseColour(this, colour)) return;
    // Only the low 24 bits are kept; for example, 0xFF123456 becomes 0x123456.
    m_colorDlgColour = colour & 0xFFFFFF;
    m_doc->SetOption(&EditOptions::MG_C, static_cast<std::int32_t>(m_colorDlgColour));
}

void TWPal::ColSGMouseDown() {
    std::uint32_t colour = m_colorDlgColour;
    if (!platform::dialogs().chooseColour(this, colour)) return;
    m_colorDlgColour = colour & 0xFFFFFF;
    m_doc->SetOption(&EditOptions::SG_C, static_cast<std::int32_t>(m_colorDlgColour));
}
