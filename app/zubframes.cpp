// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/zubframes.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <string>
#include <tuple>

#include "app/dialogbuttons.h"
#include "document/decimal.h"
#include "platform/dialogs.h"

namespace {

// Turns a 64-bit integer into its decimal text for the list cells and fields.
QString number(std::int64_t v) { return QString::number(v); }

}  // namespace

// Works on its own copy of the table. The selection's corners are put in order, and it counts as
// present only when it has a positive width and height.
TWFrames::TWFrames(QWidget* owner, const document::FrameTable& table, std::int32_t sheetWidth,
                   std::int32_t sheetHeight, std::int32_t cellWidth, std::int32_t cellHeight,
                   const CellRect* selection)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::CustomizeWindowHint),
      m_table(table),
      m_sheetWidth(sheetWidth),
      m_sheetHeight(sheetHeight) {
    setWindowTitle(QStringLiteral("ZUBO -Frames-"));
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    f.setPixelSize(12);
    setFont(f);
    if (selection) {
        m_selection =
            CellRect{std::min(selection->x0, selection->x1), std::min(selection->y0, selection->y1),
                     std::max(selection->x0, selection->x1), std::max(selection->y0, selection->y1)};
        m_hasSelection = m_selection.x1 > m_selection.x0 && m_selection.y1 > m_selection.y0;
    }

    auto* outer = new QVBoxLayout(this);
    ListFrames = new QTreeWidget(this);
    ListFrames->setObjectName("ListFrames");
    ListFrames->setRootIsDecorated(false);
    // Extended selection lets Remove and ApplyDelay act on several rows at once.
    ListFrames->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListFrames->setHeaderLabels({QStringLiteral("番号"), QStringLiteral("x"), QStringLiteral("y"),
                                 QStringLiteral("幅 × 高さ"), QStringLiteral("遅延 (ms)")});
    // Columns as wide as what they hold, so the delays at the end are in sight without scrolling.
    ListFrames->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ListFrames->header()->setStretchLastSection(true);
    ListFrames->setMinimumSize(320, 180);
    outer->addWidget(ListFrames, 1);

    const auto button = [this](const char* name, const char* text, auto slot) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(name);
        // Without auto-default, Return in a field does not press the button that last had focus.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    const auto field = [this](const char* name, const QString& text) {
        auto* e = new QLineEdit(text, this);
        e->setObjectName(name);
        e->setFixedWidth(56);
        return e;
    };
    const auto label = [this](const char* name, const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setObjectName(name);
        return l;
    };

    auto* edits = new QHBoxLayout;
    ButtonUp = button("ButtonUp", "上へ", [this] { MoveUp(); });
    ButtonDown = button("ButtonDown", "下へ", [this] { MoveDown(); });
    ButtonDuplicate = button("ButtonDuplicate", "複製", [this] { Duplicate(); });
    ButtonRemove = button("ButtonRemove", "削除", [this] { Remove(); });
    for (QPushButton* b : {ButtonUp, ButtonDown, ButtonDuplicate, ButtonRemove}) edits->addWidget(b);
    outer->addLayout(edits);

    auto* grid = new QGridLayout;
    LabelSize = label("LabelSize", "幅 × 高さ");
    EditWidth = field("EditWidth", number(cellWidth));
    EditHeight = field("EditHeight", number(cellHeight));
    LabelDelay = label("LabelDelay", "遅延 (ms)");
    EditDelay = field("EditDelay", QStringLiteral("100"));
    ButtonMake = button("ButtonMake", "サイズで作成", [this] { MakeBySize(); });
    ButtonAdd = button("ButtonAdd", "選択範囲を追加", [this] { AddSelection(); });
    // The add button starts disabled without a selection. AddSelection still checks on its own,
    // because it can be called directly.
    ButtonAdd->setEnabled(m_hasSelection);
    grid->addWidget(LabelSize, 0, 0);
    grid->addWidget(EditWidth, 0, 1);
    grid->addWidget(EditHeight, 0, 2);
    grid->addWidget(ButtonMake, 0, 3);
    grid->addWidget(LabelDelay, 1, 0);
    grid->addWidget(EditDelay, 1, 1);
    grid->addWidget(ButtonAdd, 1, 3);
    LabelFrameDelay = label("LabelFrameDelay", "選択したフレームの遅延 (ms)");
    EditFrameDelay = field("EditFrameDelay", QStringLiteral("100"));
    ButtonDelay = button("ButtonDelay", "遅延を設定", [this] { ApplyDelay(); });
    grid->addWidget(LabelFrameDelay, 2, 0, 1, 1);
    grid->addWidget(EditFrameDelay, 2, 1);
    grid->addWidget(ButtonDelay, 2, 3);
    LabelLoop = label("LabelLoop", "ループ回数 (0 = 無限)");
    // An empty loop field stands for a table with no loop count; ButtonOKClick turns it back into
    // "none".
    EditLoop = field("EditLoop", m_table.loop ? number(*m_table.loop) : QString());
    grid->addWidget(LabelLoop, 3, 0);
    grid->addWidget(EditLoop, 3, 1);
    outer->addLayout(grid);

    auto* closing = new QHBoxLayout;
    closing->addStretch(1);
    // OK is tied to ButtonOKClick, which checks the loop field before accepting, so an invalid
    // value keeps the dialog open.
    std::tie(ButtonOK, ButtonCancel) = makeOkCancel(this, [this] { ButtonOKClick(); });
    closing->addWidget(ButtonOK);
    closing->addWidget(ButtonCancel);
    outer->addLayout(closing);

    // The size fields first: they are what a new table starts from.
    setTabOrder(EditWidth, EditHeight);
    setTabOrder(EditHeight, EditDelay);
    setTabOrder(EditDelay, ButtonMake);
    setTabOrder(ButtonMake, ButtonAdd);
    setTabOrder(ButtonAdd, ListFrames);
    // The list must be filled before SelectFrames, since selecting needs the rows to exist.
    fillList();
    if (m_table.frames.empty()) {
        EditWidth->setFocus();
        // The width text is selected, so typing replaces it.
        EditWidth->selectAll();
    } else {
        SelectFrames(0, 0);
        ListFrames->setFocus();
    }
}

// Rebuilds every row from m_table, with numbering starting at 1. Row i always shows frame i, which
// the selection methods rely on. The rebuild also clears the selection.
void TWFrames::fillList() {
    ListFrames->clear();
    QList<QTreeWidgetItem*> items;
    for (std::size_t i = 0; i < m_table.frames.size(); ++i) {
        const document::Frame& fr = m_table.frames[i];
        items.push_back(new QTreeWidgetItem(
            QStringList{number(std::int64_t(i) + 1), number(fr.x), number(fr.y),
                        number(fr.width) + QStringLiteral(" × ") + number(fr.height), number(fr.delay)}));
    }
    ListFrames->addTopLevelItems(items);
}

std::vector<std::int32_t> TWFrames::SelectedFrames() const {
    std::vector<std::int32_t> rows;
    for (QTreeWidgetItem* item : ListFrames->selectedItems())
        rows.push_back(ListFrames->indexOfTopLevelItem(item));
    // Sorted, so callers get ascending rows whatever order the list returns them in. CurrentFrame
    // is therefore the lowest selected row, not Qt's current item.
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::int32_t TWFrames::CurrentFrame() const {
    const std::vector<std::int32_t> rows = SelectedFrames();
    return rows.empty() ? -1 : rows.front();
}

// first is raised to 0, and the loop stops at the row count. With first = -1, as after removing
// every frame, nothing is selected.
void TWFrames::SelectFrames(std::int32_t first, std::int32_t last) {
    ListFrames->clearSelection();
    const std::int32_t count = ListFrames->topLevelItemCount();
    for (std::int32_t i = std::max(first, 0); i <= last && i < count; ++i)
        ListFrames->topLevelItem(i)->setSelected(true);
    if (first >= 0 && first < count)
        ListFrames->setCurrentItem(ListFrames->topLevelItem(first), 0, QItemSelectionModel::NoUpdate);
}

// Always returns false, so a command can return refuse(...) in one step.
bool TWFrames::refuse(const char* text) {
    platform::messageBox(this, text, platform::applicationTitle(), platform::Icon::Warning);
    return false;
}

std::optional<std::int32_t> TWFrames::fieldValue(const QLineEdit* edit, std::int32_t min, std::int32_t max) {
    // Surrounding spaces are trimmed; text that is not a whole number in min .. max gives nothing.
    return document::parseDecimalIn(edit->text().trimmed().toStdString(), min, max);
}

bool TWFrames::MakeBySize() {
    const auto w = fieldValue(EditWidth, 1, m_sheetWidth);
    const auto h = fieldValue(EditHeight, 1, m_sheetHeight);
    // Width and height are checked against the sheet before the delay, so one message at a time
    // names the first field that is wrong.
    if (!w || !h)
        return refuse(("幅には 1 から " + std::to_string(m_sheetWidth) + " まで、高さには 1 から " +
                       std::to_string(m_sheetHeight) + " までの整数を入力してください。")
                          .c_str());
    const auto delay = fieldValue(EditDelay, 0, static_cast<std::int32_t>(document::kMaxDelay));
    if (!delay)
        return refuse(
            ("遅延には 0 から " + std::to_string(document::kMaxDelay) + " までの整数を入力してください。")
                .c_str());
    // Replaces every existing frame; frames added by hand are lost.
    m_table.frames =
        document::gridFrames(m_sheetWidth, m_sheetHeight, *w, *h, static_cast<std::uint32_t>(*delay));
    fillList();
    SelectFrames(0, 0);
    return true;
}

bool TWFrames::AddSelection() {
    if (!m_hasSelection) return refuse("範囲が選択されていません。");
    // The frame limit is checked before the delay field, so a full table is refused whatever the
    // delay says.
    if (static_cast<std::int32_t>(m_table.frames.size()) >= document::kMaxFrames)
        return refuse(("フレームは " + std::to_string(document::kMaxFrames) + " 個までです。").c_str());
    const auto delay = fieldValue(EditDelay, 0, static_cast<std::int32_t>(document::kMaxDelay));
    if (!delay)
        return refuse(
            ("遅延には 0 から " + std::to_string(document::kMaxDelay) + " までの整数を入力してください。")
                .c_str());
    document::Frame fr;
    fr.x = m_selection.x0;
    fr.y = m_selection.y0;
    fr.width = m_selection.x1 - m_selection.x0;
    fr.height = m_selection.y1 - m_selection.y0;
    fr.delay = static_cast<std::uint32_t>(*delay);
    m_table.frames.push_back(fr);
    fillList();
    const auto last = static_cast<std::int32_t>(m_table.frames.size()) - 1;
    SelectFrames(last, last);
    return true;
}

bool TWFrames::MoveUp() {
    const std::int32_t i = CurrentFrame();
    // The first row, or a move that moveFrame rejects, returns false without a message. Only the
    // lowest selected row moves, and the selection follows it.
    if (i <= 0 || !document::moveFrame(m_table.frames, i, i - 1)) return false;
    fillList();
    SelectFrames(i - 1, i - 1);
    return true;
}

bool TWFrames::MoveDown() {
    const std::int32_t i = CurrentFrame();
    // Whether there is a row below is left to moveFrame; at the last row it returns false.
    if (i < 0 || !document::moveFrame(m_table.frames, i, i + 1)) return false;
    fillList();
    SelectFrames(i + 1, i + 1);
    return true;
}

bool TWFrames::Duplicate() {
    const std::int32_t i = CurrentFrame();
    if (i < 0) return false;
    if (static_cast<std::int32_t>(m_table.frames.size()) >= document::kMaxFrames)
        return refuse(("フレームは " + std::to_string(document::kMaxFrames) + " 個までです。").c_str());
    if (!document::duplicateFrame(m_table.frames, i)) return false;
    fillList();
    SelectFrames(i + 1, i + 1);
    return true;
}

bool TWFrames::Remove() {
    const std::vector<std::int32_t> rows = SelectedFrames();
    if (rows.empty()) return false;
    // Rows are removed from the highest down, so the indexes still to be removed stay valid. For
    // example, rows {1,3} remove 3, then 1.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) document::removeFrame(m_table.frames, *it);
    fillList();
    // Selects the row that now takes the first removed row's place. Of five frames, removing rows
    // {1,3} leaves three, and row 1 is selected. When none are left, -1 selects nothing.
    const std::int32_t next = std::min(rows.front(), static_cast<std::int32_t>(m_table.frames.size()) - 1);
    SelectFrames(next, next);
    return true;
}

bool TWFrames::ApplyDelay() {
    const std::vector<std::int32_t> rows = SelectedFrames();
    if (rows.empty()) return false;
    const auto delay = fieldValue(EditFrameDelay, 0, static_cast<std::int32_t>(document::kMaxDelay));
    if (!delay)
        return refuse(
            ("遅延には 0 から " + std::to_string(document::kMaxDelay) + " までの整数を入力してください。")
                .c_str());
    for (std::int32_t i : rows)
        m_table.frames[static_cast<std::size_t>(i)].delay = static_cast<std::uint32_t>(*delay);
    fillList();
    // fillList cleared the selection, so the same rows are selected again; the current item is not
    // restored.
    for (std::int32_t i : rows) ListFrames->topLevelItem(i)->setSelected(true);
    return true;
}

void TWFrames::ButtonOKClick() {
    const QString text = EditLoop->text().trimmed();
    if (text.isEmpty()) {
        // An empty field removes the loop count; it is different from 0.
        m_table.loop.reset();
    } else {
        const auto loop = document::parseDecimalIn(text.toStdString(), 0, 65535);
        if (!loop) {
            refuse("ループ回数には 0 (無限) から 65535 までの整数を入力してください。");
            return;
        }
        m_table.loop = static_cast<std::uint32_t>(*loop);
    }
    // The dialog accepts only once the loop value is valid, so Table() then holds every change.
    accept();
}
