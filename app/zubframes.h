// SPDX-License-Identifier: GPL-3.0-or-later
// TWFrames: the modal "フレーム設定" dialog of a sprite sheet's frame table. It edits a copy of the
// table; the edit window applies the copy as one history step when the dialog closes with OK.
#pragma once

#include <QDialog>
#include <cstdint>
#include <optional>
#include <vector>

#include "document/frametable.h"
#include "document/zubtypes.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class TWFrames : public QDialog {
    Q_OBJECT
public:
    // `table` is the document's; `cellWidth` x `cellHeight` the size "サイズで作成" starts with;
    // `selection` the view's selection (null or empty: none), added as a frame on request.
    TWFrames(QWidget* owner, const document::FrameTable& table, std::int32_t sheetWidth,
             std::int32_t sheetHeight, std::int32_t cellWidth, std::int32_t cellHeight,
             const CellRect* selection);

    const document::FrameTable& Table() const { return m_table; }
    // The selected rows in order, and the first of them (-1: none).
    std::vector<std::int32_t> SelectedFrames() const;
    std::int32_t CurrentFrame() const;
    void SelectFrames(std::int32_t first, std::int32_t last);  // rows first .. last

    // What the buttons do; each says what it refuses in a message box and returns false then.
    // "サイズで作成": the frames become the whole cells of the size fields, with the delay field's delay.
    bool MakeBySize();
    // "選択範囲を追加": the selection as one more frame, after the others, with the delay field's delay.
    bool AddSelection();
    bool MoveUp();     // "上へ": the selected frame one place earlier
    bool MoveDown();   // "下へ"
    bool Duplicate();  // "複製": a copy of the selected frame right after it
    bool Remove();     // "削除": the selected frames go
    // "遅延を設定": the frame-delay field's delay on every selected frame.
    bool ApplyDelay();
    // OK: the loop field is taken (empty: played once; 0: forever) and the dialog accepts; a value
    // that is no whole number in range is refused and the dialog stays open.
    void ButtonOKClick();

private:
    void fillList();
    bool refuse(const char* text);
    // A field as a whole number in min .. max, or nothing.
    static std::optional<std::int32_t> fieldValue(const QLineEdit* edit, std::int32_t min, std::int32_t max);

    // Controls; each carries its member name as object name, by which tests find it.
    QTreeWidget* ListFrames;
    QLabel* LabelSize;
    QLineEdit* EditWidth;
    QLineEdit* EditHeight;
    QLabel* LabelDelay;
    QLineEdit* EditDelay;
    QPushButton* ButtonMake;
    QPushButton* ButtonAdd;
    QPushButton* ButtonUp;
    QPushButton* ButtonDown;
    QPushButton* ButtonDuplicate;
    QPushButton* ButtonRemove;
    QLabel* LabelFrameDelay;
    QLineEdit* EditFrameDelay;
    QPushButton* ButtonDelay;
    QLabel* LabelLoop;
    QLineEdit* EditLoop;
    QPushButton* ButtonOK;
    QPushButton* ButtonCancel;

    document::FrameTable m_table;
    std::int32_t m_sheetWidth;
    std::int32_t m_sheetHeight;
    bool m_hasSelection = false;
    CellRect m_selection;
};
