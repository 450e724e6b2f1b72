// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/zubnew.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "app/fieldexit.h"
#include "document/decimal.h"
#include "image/zimage.h"
#include "platform/dialogs.h"
#include "platform/titlefit.h"

namespace {

// The field as a whole number (digits beyond 32 bits saturate), or 256 for any other text.
std::int32_t sideOf(const QLineEdit* edit) {
    return document::parseSaturating(edit->text().toStdString()).value_or(256);
}

bool sideAcceptable(std::int32_t side) { return side >= 1 && side <= ZImage::kMaxSide; }

}  // namespace

TWNew::TWNew(QWidget* owner, QWidget* bitmapWindow, ZImage* image)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_bitmapWindow(bitmapWindow),
      m_image(image) {
    setWindowTitle(QStringLiteral("ZUBO -New-"));
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    f.setPixelSize(12);
    setFont(f);
    // The designed 182 pixels, or wider: a title bar that cuts the caption short hides which dialog
    // this is. The buttons keep to the right edge.
    const int width = std::max(182, platform::titleFitWidth(windowTitle()));
    setFixedSize(width, 57);
    const int buttonsX = width - 70;

    Label1 = new QLabel(QStringLiteral("幅"), this);
    Label1->setGeometry(8, 8, 28, 16);
    EditX = new QLineEdit(QStringLiteral("256"), this);
    EditX->setGeometry(40, 5, 64, 20);
    Label2 = new QLabel(QStringLiteral("高さ"), this);
    Label2->setGeometry(8, 33, 28, 16);
    EditY = new QLineEdit(QStringLiteral("256"), this);
    EditY->setGeometry(40, 30, 64, 20);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ButtonCancel->setGeometry(buttonsX, 4, 64, 22);
    ButtonCancel->setAutoDefault(false);
    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonOK->setGeometry(buttonsX, 30, 64, 22);
    ButtonOK->setDefault(true);

    for (auto [object, name] :
         std::initializer_list<std::pair<QObject*, const char*>>{{Label1, "Label1"},
                                                                 {EditX, "EditX"},
                                                                 {Label2, "Label2"},
                                                                 {EditY, "EditY"},
                                                                 {ButtonOK, "ButtonOK"},
                                                                 {ButtonCancel, "ButtonCancel"}})
        object->setObjectName(QString::fromLatin1(name));
    setTabOrder(EditX, EditY);
    setTabOrder(EditY, ButtonOK);
    setTabOrder(ButtonOK, ButtonCancel);
    EditX->setFocus();

    auto* exits = new FieldExitFilter;
    exits->setParent(this);
    exits->watch(EditX, [this] { EditXExit(); });
    exits->watch(EditY, [this] { EditYExit(); });
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { reject(); });
}

void TWNew::keyPressEvent(QKeyEvent* event) {
    // Esc is tied to no button: only Cancel and the close box leave without an image.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TWNew::EditXExit() { m_width = sideOf(EditX); }

void TWNew::EditYExit() { m_height = sideOf(EditY); }

void TWNew::ButtonOKClick() {
    EditXExit();
    EditYExit();
    // A size the image cannot have would give a document without a bitmap: refuse it here, where the
    // user can still correct it.
    QLineEdit* bad = !sideAcceptable(m_width) ? EditX : !sideAcceptable(m_height) ? EditY : nullptr;
    if (bad) {
        platform::messageBox(
            this,
            "幅と高さには 1 から " + std::to_string(ZImage::kMaxSide) + " までの整数を入力してください。",
            platform::applicationTitle(), platform::Icon::Warning);
        bad->setFocus();
        bad->selectAll();
        return;
    }
    if (!m_image->Create(m_bitmapWindow, m_width, m_height, 8)) {
        platform::messageBox(this, "この大きさの画像は作成できません。", platform::applicationTitle(),
                             platform::Icon::Warning);
        return;
    }
    accept();
}
