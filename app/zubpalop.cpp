// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/zubpalop.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <string>
#include <tuple>

#include "app/dialogbuttons.h"
#include "document/decimal.h"
#include "platform/dialogs.h"

namespace {

// The keep-picture or keep-indices choice shared by every dialog in the process. It starts at
// keeping the picture and changes only through SetSessionMode or an accepted OK on an operation
// that moves entries.
document::PaletteMode g_sessionMode = document::PaletteMode::KeepPicture;

// Gives the word shown after the fixed title prefix for each kind. The final return covers a value
// outside the enumeration.
const char* titleOf(TWPalOp::Kind kind) {
    switch (kind) {
        case TWPalOp::Kind::Sort:
            return "並べ替え";
        case TWPalOp::Kind::Move:
            return "移動";
        case TWPalOp::Kind::Swap:
            return "入れ替え";
        case TWPalOp::Kind::RemoveUnused:
            return "未使用を削除";
        case TWPalOp::Kind::Reduce:
            return "減色";
        case TWPalOp::Kind::Ramp:
            return "ランプ";
    }
    return "";
}

// The field as a whole number with an optional sign, or nothing.
std::optional<std::int32_t> numberOf(const QLineEdit* edit) {
    // The text goes through std::string as UTF-8. A field that parseDecimal cannot read gives an
    // empty optional, which every caller treats as invalid.
    return document::parseDecimal(edit->text().toStdString());
}

// Bits per channel offered by the ramp's combo, in item order. Ramp() maps the combo index back
// through this table, so the clamp to 0..4 and the default index 4 (8 bits) both depend on there
// being exactly five entries.
const int kBits[] = {3, 4, 5, 6, 8};

}  // namespace

// A dialog reads the shared choice once, when its radio buttons are built, so a later change does
// not reach a dialog that is already open.
document::PaletteMode TWPalOp::SessionMode() { return g_sessionMode; }
void TWPalOp::SetSessionMode(document::PaletteMode mode) { g_sessionMode = mode; }

// Builds only the controls that belong to kind and leaves every other control pointer null. The
// accessors test those pointers and give neutral values when a control is absent. Move, Swap and
// RemoveUnused add no form rows of their own, only the picture choice below.
TWPalOp::TWPalOp(QWidget* owner, Kind kind, std::int32_t blockCells, std::int32_t usedColours)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::CustomizeWindowHint),
      m_kind(kind) {
    setWindowTitle(QStringLiteral("ZUBO -%1-").arg(QString::fromUtf8(titleOf(kind))));
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    f.setPixelSize(12);
    setFont(f);
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    outer->addLayout(form);

    if (kind == Kind::Sort) {
        ComboKey = new QComboBox(this);
        ComboKey->setObjectName("ComboKey");
        ComboKey->addItems({QStringLiteral("明るさ"), QStringLiteral("色相"), QStringLiteral("彩度"),
                            QStringLiteral("使用数")});
        form->addRow(QStringLiteral("基準"), ComboKey);
        CheckReverse = new QCheckBox(QStringLiteral("逆順"), this);
        CheckReverse->setObjectName("CheckReverse");
        form->addRow(QString(), CheckReverse);
        RadioBlock = new QRadioButton(QStringLiteral("選択範囲"), this);
        RadioBlock->setObjectName("RadioBlock");
        RadioAll = new QRadioButton(QStringLiteral("パレット全体"), this);
        RadioAll->setObjectName("RadioAll");
        auto* range = new QButtonGroup(this);
        range->addButton(RadioBlock);
        range->addButton(RadioAll);
        // One marked cell is no block to sort: the whole palette it is.
        RadioBlock->setEnabled(blockCells > 1);
        (blockCells > 1 ? RadioBlock : RadioAll)->setChecked(true);
        auto* row = new QHBoxLayout;
        row->addWidget(RadioBlock);
        row->addWidget(RadioAll);
        form->addRow(QStringLiteral("範囲"), row);
        // Only RadioAll's toggled is connected, because checking one button of the exclusive pair
        // also unchecks the other, so one connection catches both.
        connect(ComboKey, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
        connect(CheckReverse, &QCheckBox::toggled, this, [this] { Changed(); });
        connect(RadioAll, &QRadioButton::toggled, this, [this] { Changed(); });
    } else if (kind == Kind::Reduce) {
        // The field starts at half the colours in use, kept within 1..16: 40 in use gives 16, 10
        // gives 5, and 0 or 1 gives 1.
        EditColours = new QLineEdit(QString::number(std::clamp(usedColours / 2, 1, 16)), this);
        EditColours->setObjectName("EditColours");
        form->addRow(QStringLiteral("色数 (1-256)"), EditColours);
        LabelNote = new QLabel(QStringLiteral("使用中の色: %1").arg(usedColours), this);
        LabelNote->setObjectName("LabelNote");
        form->addRow(LabelNote);
        // editingFinished fires on Return or loss of focus, not on each keystroke, so a value
        // still being typed reaches the listener only through ButtonOKClick.
        connect(EditColours, &QLineEdit::editingFinished, this, [this] { Changed(); });
    } else if (kind == Kind::Ramp) {
        ComboSpace = new QComboBox(this);
        ComboSpace->setObjectName("ComboSpace");
        ComboSpace->addItems({QStringLiteral("RGB"), QStringLiteral("HSV"), QStringLiteral("OKLab")});
        form->addRow(QStringLiteral("色空間"), ComboSpace);
        EditShift = new QLineEdit(QStringLiteral("0"), this);
        EditShift->setObjectName("EditShift");
        EditShift->setToolTip(QStringLiteral("暗い側を青へ、明るい側を黄へ曲げる角度 (両端は変わりません)"));
        form->addRow(QStringLiteral("色相シフト (度)"), EditShift);
        ComboBits = new QComboBox(this);
        ComboBits->setObjectName("ComboBits");
        for (const int bits : kBits) ComboBits->addItem(QStringLiteral("%1 ビット").arg(bits));
        // Index 4 is the last entry of kBits, so the ramp starts at 8 bits per channel.
        ComboBits->setCurrentIndex(4);
        form->addRow(QStringLiteral("1 チャンネル"), ComboBits);
        connect(ComboSpace, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
        connect(ComboBits, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
        connect(EditShift, &QLineEdit::editingFinished, this, [this] { Changed(); });
    }
    if (MovesEntries()) {
        // Never silent: what the move does to the picture is in front of the user every time.
        auto* box = new QGroupBox(QStringLiteral("画像"), this);
        auto* layout = new QVBoxLayout(box);
        RadioKeepPicture = new QRadioButton(QStringLiteral("絵を保つ"), box);
        RadioKeepPicture->setObjectName("RadioKeepPicture");
        RadioKeepPicture->setToolTip(QStringLiteral("ピクセルの番号を付け替え、見た目を変えません"));
        RadioKeepIndices = new QRadioButton(QStringLiteral("番号を保つ"), box);
        RadioKeepIndices->setObjectName("RadioKeepIndices");
        RadioKeepIndices->setToolTip(QStringLiteral("ピクセルの番号はそのまま: 色が変わります"));
        layout->addWidget(RadioKeepPicture);
        layout->addWidget(RadioKeepIndices);
        (g_sessionMode == document::PaletteMode::KeepPicture ? RadioKeepPicture : RadioKeepIndices)
            ->setChecked(true);
        outer->addWidget(box);
        // As with RadioAll, one button of the exclusive pair is enough to hear every switch.
        connect(RadioKeepPicture, &QRadioButton::toggled, this, [this] { Changed(); });
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // OK is routed through ButtonOKClick rather than straight to accept, so the field checks run
    // before the dialog closes.
    std::tie(ButtonOK, ButtonCancel) = makeOkCancel(this, [this] { ButtonOKClick(); });
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    outer->addLayout(buttons);
}

bool TWPalOp::MovesEntries() const {
    return m_kind == Kind::Sort || m_kind == Kind::Move || m_kind == Kind::Swap ||
           m_kind == Kind::RemoveUnused;
}

document::PaletteMode TWPalOp::Mode() const {
    // Reduce and Ramp build no such buttons, so they always report keep-picture.
    return RadioKeepIndices && RadioKeepIndices->isChecked() ? document::PaletteMode::KeepIndices
                                                             : document::PaletteMode::KeepPicture;
}

document::SortKey TWPalOp::Key() const {
    // The combo index is cast straight to SortKey, so the four items must stay in the
    // enumeration's order. The clamp turns -1 (no current item) into the first key, and dialogs
    // other than sort get Lightness.
    return ComboKey ? static_cast<document::SortKey>(std::clamp(ComboKey->currentIndex(), 0, 3))
                    : document::SortKey::Lightness;
}

bool TWPalOp::Reverse() const { return CheckReverse && CheckReverse->isChecked(); }
// Without RadioBlock, in any kind but sort, the answer is true. With it, RadioAll decides, and the
// constructor checked RadioAll when at most one cell was marked.
bool TWPalOp::WholePalette() const { return !RadioBlock || RadioAll->isChecked(); }

std::int32_t TWPalOp::Colours() const {
    // The same -1 comes back when the dialog has no colour field and when the text is not an
    // integer in 1..256. For example, "300" and "abc" both give -1.
    if (!EditColours) return -1;
    const auto n = numberOf(EditColours);
    return n && *n >= 1 && *n <= 256 ? *n : -1;
}

document::RampSpec TWPalOp::Ramp() const {
    document::RampSpec spec;
    if (!ComboSpace) return spec;
    // The same index-to-enum cast as Key: RGB, HSV and OKLab are taken in RampSpace order.
    spec.space = static_cast<document::RampSpace>(std::clamp(ComboSpace->currentIndex(), 0, 2));
    const auto shift = numberOf(EditShift);
    // An unreadable or out-of-range shift quietly becomes 0 here. Only ButtonOKClick refuses it,
    // so a preview built while the field holds "200" shows no shift.
    spec.hueShift = shift && *shift >= -180 && *shift <= 180 ? *shift : 0;
    spec.bits = kBits[std::clamp(ComboBits->currentIndex(), 0, 4)];
    return spec;
}

void TWPalOp::Changed() {
    // Without a listener set by SetOnChange, the change is simply dropped.
    if (m_onChange) m_onChange();
}

void TWPalOp::ButtonOKClick() {
    // A dialog has at most one of the two fields, so at most one message can appear per click.
    if (EditColours && Colours() < 0) {
        platform::messageBox(this, "色数には 1 から 256 までの整数を入力してください。",
                             platform::applicationTitle(), platform::Icon::Warning);
        // Focus and selection return to the faulty field, so the next keystroke replaces its whole
        // text.
        EditColours->setFocus();
        EditColours->selectAll();
        return;
    }
    if (EditShift) {
        const auto shift = numberOf(EditShift);
        if (!shift || *shift < -180 || *shift > 180) {
            platform::messageBox(this, "色相シフトには -180 から 180 までの整数を入力してください。",
                                 platform::applicationTitle(), platform::Icon::Warning);
            EditShift->setFocus();
            EditShift->selectAll();
            return;
        }
    }
    // What the dialog shows at OK is what runs: a field typed into and not left counts.
    Changed();
    // The session choice is stored only here, on an accepted OK. Cancelling or closing leaves it
    // as it was.
    if (MovesEntries()) g_sessionMode = Mode();
    accept();
}
