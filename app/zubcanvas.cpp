// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/zubcanvas.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <string>
#include <tuple>

#include "app/dialogbuttons.h"
#include "app/fieldexit.h"
#include "document/decimal.h"
#include "platform/dialogs.h"
#include "platform/titlefit.h"

namespace {

// The field as a whole number (digits beyond 32 bits saturate), or -1 for any other text.
std::int32_t sideOf(const QLineEdit* edit) {
    // A text that the parse does not accept becomes -1, a value below 1 that ButtonOKClick then
    // refuses.
    return document::parseSaturating(edit->text().toStdString()).value_or(-1);
}

// Each button points from the centre to where it puts the image.
const char* const kAnchorTexts[9] = {"↖", "↑", "↗", "←", "●", "→", "↙", "↓", "↘"};

}  // namespace

TWCanvas::TWCanvas(QWidget* owner, std::int32_t width, std::int32_t height)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_width(width),
      m_height(height) {
    setWindowTitle(QStringLiteral("ZUBO -Canvas-"));
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    f.setPixelSize(12);
    setFont(f);
    // The dialog is at least 190 wide, and wider when the caption needs it. buttonsX keeps OK and
    // Cancel 70 from the right edge: at width 190 they start at 120 and end at 184.
    const int dialogWidth = std::max(190, platform::titleFitWidth(windowTitle()));
    setFixedSize(dialogWidth, 132);
    const int buttonsX = dialogWidth - 70;

    Label1 = new QLabel(QStringLiteral("幅"), this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(8, 8, 28, 16);
    EditX = new QLineEdit(QString::number(width), this);
    EditX->setObjectName("EditX");
    EditX->setGeometry(40, 5, 64, 20);
    Label2 = new QLabel(QStringLiteral("高さ"), this);
    Label2->setObjectName("Label2");
    Label2->setGeometry(8, 33, 28, 16);
    EditY = new QLineEdit(QString::number(height), this);
    EditY->setObjectName("EditY");
    EditY->setGeometry(40, 30, 64, 20);
    Label3 = new QLabel(QStringLiteral("基準"), this);
    Label3->setObjectName("Label3");
    Label3->setGeometry(8, 60, 30, 16);
    // The group is exclusive, so checking one anchor unchecks the rest. Each button's id equals
    // its index, which is also its anchor value.
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (int i = 0; i < 9; ++i) {
        QToolButton* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("ButtonAnchor%1").arg(i));
        b->setText(QString::fromUtf8(kAnchorTexts[i]));
        b->setCheckable(true);
        // The buttons form a 3 x 3 grid in reading order. Example: i = 5 is column 2, row 1, at
        // (84, 80).
        b->setGeometry(40 + (i % 3) * 22, 58 + (i / 3) * 22, 22, 22);
        group->addButton(b, i);
        connect(b, &QToolButton::clicked, this, [this, i] { AnchorClick(i); });
        ButtonAnchor[i] = b;
    }
    // The button checked at the start is found by casting m_anchor to int, so the anchor's values
    // must run 0..8 in the same order as kAnchorTexts.
    ButtonAnchor[static_cast<int>(m_anchor)]->setChecked(true);
    // OK is wired to ButtonOKClick, which checks both sizes before accept().
    std::tie(ButtonOK, ButtonCancel) = makeOkCancel(this, [this] { ButtonOKClick(); });
    ButtonCancel->setGeometry(buttonsX, 4, 64, 22);
    ButtonOK->setGeometry(buttonsX, 30, 64, 22);

    setTabOrder(EditX, EditY);
    setTabOrder(EditY, ButtonOK);
    setTabOrder(ButtonOK, ButtonCancel);
    // With the width's text selected, typing replaces it.
    EditX->setFocus();
    EditX->selectAll();

    // The filter is owned by the dialog through setParent. It runs the exit handler of each
    // watched field.
    auto* exits = new FieldExitFilter;
    exits->setParent(this);
    exits->watch(EditX, [this] { EditXExit(); });
    exits->watch(EditY, [this] { EditYExit(); });
}

void TWCanvas::EditXExit() { m_width = sideOf(EditX); }

void TWCanvas::EditYExit() { m_height = sideOf(EditY); }

// An index outside 0..8 is ignored. setChecked keeps the button in step when this is called other
// than by a click.
void TWCanvas::AnchorClick(int index) {
    if (index < 0 || index > 8) return;
    m_anchor = static_cast<ZDocument::CanvasAnchor>(index);
    ButtonAnchor[index]->setChecked(true);
}

void TWCanvas::ButtonOKClick() {
    // Pressing Enter may reach OK without the focus leaving a field, so both fields are read again
    // here.
    EditXExit();
    EditYExit();
    // Each side is tested alone, with the other side set to 1, so the focus can go to the field
    // that is wrong. The width is tested first.
    QLineEdit* bad = !ZDocument::CanvasSizeAcceptable(m_width, 1)    ? EditX
                     : !ZDocument::CanvasSizeAcceptable(1, m_height) ? EditY
                                                                     : nullptr;
    if (bad) {
        platform::messageBox(this,
                             "幅と高さには 1 から " + std::to_string(ZDocument::kMaxCanvasSide) +
                                 " までの整数を入力してください。",
                             platform::applicationTitle(), platform::Icon::Warning);
        // The dialog stays open, with the bad field's text selected for retyping.
        bad->setFocus();
        bad->selectAll();
        return;
    }
    accept();
}
