// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/zubcycles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

#include "app/dialogbuttons.h"
#include "app/fieldexit.h"
#include "platform/dialogs.h"
#include "platform/titlefit.h"
#include "plugin-host/contract/zanime.h"

namespace {

const char* const kDirections[] = {"順方向", "逆方向", "往復"};  // by ZANIME_CYCLE_ value

bool blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// Only spaces and tabs are trimmed. A second point fails as a non-digit. Examples: "2.25" gives 2
// and 25, so 225; "5." gives 500; ".5" gives 50; "." has no digits and gives none.
std::optional<std::uint32_t> parseCycleSpeed(std::string_view text) {
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    std::uint64_t whole = 0, hundredths = 0;
    int digits = 0, places = -1;  // places: -1 before the point
    for (const char c : text) {
        if (c == '.' && places < 0) {
            places = 0;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        ++digits;
        if (places < 0) {
            whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
            // Because each digit is checked, whole never passes 10000, so whole * 100 cannot
            // overflow. A whole such as 150 passes here but fails the rate test at the end
            // (15000).
            if (whole > kMaxCycleRate) return std::nullopt;  // far too fast; also keeps it small
        } else {
            // A third decimal place is refused, not rounded: "1.234" gives none.
            if (++places > 2) return std::nullopt;
            // The first place counts tenths and the second counts hundredths: ".75" gives 70 + 5.
            hundredths += static_cast<std::uint64_t>(c - '0') * (places == 1 ? 10 : 1);
        }
    }
    if (digits == 0) return std::nullopt;
    const std::uint64_t rate = whole * 100 + hundredths;
    // "0" and "0.00" give 0, which is below kMinCycleRate. "100.01" gives 10001, which is above
    // kMaxCycleRate. Both give none.
    if (rate < kMinCycleRate || rate > kMaxCycleRate) return std::nullopt;
    return static_cast<std::uint32_t>(rate);
}

// This is the inverse of parseCycleSpeed: 225 gives "2.25", 50 gives "0.5" (the trailing zero is
// dropped), 1000 gives "10".
std::string cycleSpeedText(std::uint32_t rate) {
    std::string text = std::to_string(rate / 100);
    const std::uint32_t part = rate % 100;
    if (part != 0) {
        text += '.';
        text += static_cast<char>('0' + part / 10);
        if (part % 10 != 0) text += static_cast<char>('0' + part % 10);
    }
    return text;
}

// The marked block is put in order, so first <= last whichever end was marked first.
TWCycles::TWCycles(QWidget* owner, std::vector<document::CycleRange> cycles, std::int32_t markedFirst,
                   std::int32_t markedLast)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_cycles(std::move(cycles)),
      m_markedFirst(std::min(markedFirst, markedLast)),
      m_markedLast(std::max(markedFirst, markedLast)) {
    setWindowTitle(QStringLiteral("ZUBO -Colour Cycling-"));
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    f.setPixelSize(12);
    setFont(f);

    ListCycles = new QListWidget(this);
    ListCycles->setObjectName("ListCycles");
    ButtonAdd = new QPushButton(QStringLiteral("追加"), this);
    ButtonAdd->setObjectName("ButtonAdd");
    ButtonAdd->setToolTip(
        QStringLiteral("パレットで選んだブロックの色 %1 - %2").arg(m_markedFirst).arg(m_markedLast));
    ButtonRemove = new QPushButton(QStringLiteral("削除"), this);
    ButtonRemove->setObjectName("ButtonRemove");
    LabelDirection = new QLabel(QStringLiteral("方向"), this);
    LabelDirection->setObjectName("LabelDirection");
    ComboDirection = new QComboBox(this);
    ComboDirection->setObjectName("ComboDirection");
    for (const char* d : kDirections) ComboDirection->addItem(QString::fromUtf8(d));
    LabelSpeed = new QLabel(QStringLiteral("速さ (ステップ/秒)"), this);
    LabelSpeed->setObjectName("LabelSpeed");
    EditSpeed = new QLineEdit(this);
    EditSpeed->setObjectName("EditSpeed");
    CheckOn = new QCheckBox(QStringLiteral("有効"), this);
    CheckOn->setObjectName("CheckOn");
    std::tie(ButtonOK, ButtonCancel) = makeOkCancel(this, [this] { ButtonOKClick(); });
    for (QPushButton* b : {ButtonAdd, ButtonRemove}) b->setAutoDefault(false);

    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(ListCycles, 1);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(ButtonAdd);
    listButtons->addWidget(ButtonRemove);
    left->addLayout(listButtons);
    auto* fields = new QGridLayout;
    fields->addWidget(LabelDirection, 0, 0);
    fields->addWidget(ComboDirection, 0, 1);
    fields->addWidget(LabelSpeed, 1, 0);
    fields->addWidget(EditSpeed, 1, 1);
    fields->addWidget(CheckOn, 2, 0, 1, 2);
    left->addLayout(fields);
    outer->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(ButtonOK);
    right->addWidget(ButtonCancel);
    right->addStretch(1);
    outer->addLayout(right);
    // Only a minimum width is set, large enough for the caption; the layouts decide the rest.
    setMinimumWidth(std::max(320, platform::titleFitWidth(windowTitle())));

    setTabOrder(ListCycles, ComboDirection);
    setTabOrder(ComboDirection, EditSpeed);
    setTabOrder(EditSpeed, CheckOn);
    setTabOrder(CheckOn, ButtonAdd);
    setTabOrder(ButtonAdd, ButtonRemove);
    setTabOrder(ButtonRemove, ButtonOK);
    setTabOrder(ButtonOK, ButtonCancel);

    // Each row is added empty and then filled by showRow. List row i always stands for
    // m_cycles[i].
    for (int i = 0; i < static_cast<int>(m_cycles.size()); ++i) {
        ListCycles->addItem(QString());
        showRow(i);
    }
    // The first range is selected before currentRowChanged is connected, so the start-up selection
    // loads the controls only once.
    SelectRow(m_cycles.empty() ? -1 : 0);
    // With no range yet, the first thing to do is add one.
    (m_cycles.empty() ? static_cast<QWidget*>(ButtonAdd) : ListCycles)->setFocus();

    auto* exits = new FieldExitFilter;
    exits->setParent(this);
    exits->watch(EditSpeed, [this] { EditSpeedExit(); });
    // The guard skips reloading when the row did not really change.
    connect(ListCycles, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row != m_row) SelectRow(row);
    });
    connect(ButtonAdd, &QPushButton::clicked, this, [this] { ButtonAddClick(); });
    connect(ButtonRemove, &QPushButton::clicked, this, [this] { ButtonRemoveClick(); });
    // activated fires only on a user's choice, not when loadControls sets the index.
    connect(ComboDirection, &QComboBox::activated, this, [this] { ComboDirectionChange(); });
    connect(CheckOn, &QCheckBox::clicked, this, [this] { CheckOnClick(); });
}

// Rows outside the list are ignored, so callers may pass -1.
void TWCycles::showRow(int row) {
    if (row < 0 || row >= static_cast<int>(m_cycles.size())) return;
    const document::CycleRange& c = m_cycles[static_cast<std::size_t>(row)];
    const int direction = c.direction >= 0 && c.direction <= 2 ? c.direction : 0;
    QString text = QStringLiteral("%1 - %2  %3  %4")
                       .arg(c.first)
                       .arg(c.last)
                       .arg(QString::fromUtf8(kDirections[direction]))
                       .arg(QString::fromStdString(cycleSpeedText(c.rate)));
    if (!c.on) text += QStringLiteral("  (無効)");
    ListCycles->item(row)->setText(text);
}

// With no current row, the editing controls and Remove are disabled and cleared. Signals are
// blocked while values are loaded, so loading does not write back into the range.
void TWCycles::loadControls() {
    const bool any = m_row >= 0;
    for (QWidget* w : std::initializer_list<QWidget*>{ComboDirection, EditSpeed, CheckOn, ButtonRemove})
        w->setEnabled(any);
    const QSignalBlocker b1(ComboDirection), b2(CheckOn);
    if (!any) {
        EditSpeed->clear();
        CheckOn->setChecked(false);
        return;
    }
    const document::CycleRange& c = m_cycles[static_cast<std::size_t>(m_row)];
    ComboDirection->setCurrentIndex(c.direction >= 0 && c.direction <= 2 ? c.direction : 0);
    EditSpeed->setText(QString::fromStdString(cycleSpeedText(c.rate)));
    CheckOn->setChecked(c.on);
}

void TWCycles::SelectRow(int row) {
    // Any row outside the list becomes -1, meaning none.
    m_row = row >= 0 && row < static_cast<int>(m_cycles.size()) ? row : -1;
    {
        // The list's signals are blocked so the currentRowChanged handler does not call back into
        // SelectRow.
        const QSignalBlocker block(ListCycles);
        ListCycles->setCurrentRow(m_row);
    }
    loadControls();
}

void TWCycles::ButtonAddClick() {
    // A range needs at least two entries, both within 0..255. A single marked entry, or none, is
    // refused with a message.
    if (m_markedLast <= m_markedFirst || m_markedFirst < 0 || m_markedLast > 255) {
        platform::messageBox(this, "パレットで 2 色以上のブロックを選んでから追加してください。",
                             platform::applicationTitle(), platform::Icon::Warning);
        return;
    }
    // At kMaxRanges ranges the list is full and Add is refused.
    if (m_cycles.size() >= kMaxRanges) {
        platform::messageBox(this, "範囲は " + std::to_string(kMaxRanges) + " 個までです。",
                             platform::applicationTitle(), platform::Icon::Warning);
        return;
    }
    document::CycleRange c;
    c.on = true;
    c.first = m_markedFirst;
    c.last = m_markedLast;
    c.direction = ZANIME_CYCLE_FORWARD;
    c.rate = 1000;  // 10 steps a second
    m_cycles.push_back(c);
    ListCycles->addItem(QString());
    // The new row's text is filled first, then the row is selected so its values load into the
    // controls.
    showRow(static_cast<int>(m_cycles.size()) - 1);
    SelectRow(static_cast<int>(m_cycles.size()) - 1);
}

void TWCycles::ButtonRemoveClick() {
    if (m_row < 0) return;
    // The range is erased from the vector and from the list at the same index, keeping the two
    // aligned. The list's signals are blocked so no row change fires while m_row is stale.
    m_cycles.erase(m_cycles.begin() + m_row);
    {
        const QSignalBlocker block(ListCycles);
        delete ListCycles->takeItem(m_row);
    }
    // The selection moves to the row now at the same place, or to the new last row. Example: with
    // 3 rows, removing row 2 selects row 1. Removing the only row gives min(0, -1) = -1, no row.
    SelectRow(std::min(m_row, static_cast<int>(m_cycles.size()) - 1));
}

void TWCycles::ComboDirectionChange() {
    if (m_row < 0) return;
    // The index is clamped so that only the three known directions are stored.
    m_cycles[static_cast<std::size_t>(m_row)].direction = std::clamp(ComboDirection->currentIndex(), 0, 2);
    showRow(m_row);
}

void TWCycles::CheckOnClick() {
    if (m_row < 0) return;
    m_cycles[static_cast<std::size_t>(m_row)].on = CheckOn->isChecked();
    showRow(m_row);
}

bool TWCycles::EditSpeedExit() {
    // With no current row there is nothing to read, so true lets OK close the dialog.
    if (m_row < 0) return true;
    const std::optional<std::uint32_t> rate = parseCycleSpeed(EditSpeed->text().toStdString());
    if (!rate) {
        platform::messageBox(this,
                             "速さには 0.01 から 100 までの数を入力してください (小数点以下は 2 桁まで)。",
                             platform::applicationTitle(), platform::Icon::Warning);
        // The focus returns to the speed field with its text selected, so the bad speed can be
        // retyped.
        EditSpeed->setFocus();
        EditSpeed->selectAll();
        return false;
    }
    m_cycles[static_cast<std::size_t>(m_row)].rate = *rate;
    showRow(m_row);
    return true;
}

void TWCycles::ButtonOKClick() {
    // Pressing Enter may reach OK without the focus leaving the speed field, so the speed is read
    // here. A bad speed keeps the dialog open.
    if (!EditSpeedExit()) return;
    accept();
}
