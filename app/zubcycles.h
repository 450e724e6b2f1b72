// SPDX-License-Identifier: GPL-3.0-or-later
// TWCycles: the modal dialog of a sheet's colour-cycling ranges ("カラーサイクル設定..."): the list of
// ranges, a range added from the palette page's marked block, removed, and each one's direction,
// speed and "有効". The palette page runs it through the dialog seam and sets what it holds on OK.
#pragma once

#include <QDialog>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/frametable.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// A speed typed in steps per second, a decimal with at most two places ("12", "0.5", "2.25"), as
// the table's rate (steps per second x 100): kMinCycleRate .. kMaxCycleRate, none for anything else.
constexpr std::uint32_t kMinCycleRate = 1;      // 0.01 steps per second
constexpr std::uint32_t kMaxCycleRate = 10000;  // 100 steps per second
std::optional<std::uint32_t> parseCycleSpeed(std::string_view text);
// A rate as the speed field shows it: "12", "0.5", "2.25".
std::string cycleSpeedText(std::uint32_t rate);

class TWCycles : public QDialog {
    Q_OBJECT
public:
    // `cycles` as they stand; `markedFirst` .. `markedLast`: the entries of the palette page's
    // marked block, which "追加" makes a range of.
    TWCycles(QWidget* owner, std::vector<document::CycleRange> cycles, std::int32_t markedFirst,
             std::int32_t markedLast);

    const std::vector<document::CycleRange>& Cycles() const { return m_cycles; }
    int CurrentRow() const { return m_row; }  // -1: none

    // Handlers; each edits the range of the current row.
    void SelectRow(int row);
    void ButtonAddClick();  // a range of the marked block, forward, on; a single entry is refused
    void ButtonRemoveClick();
    void ComboDirectionChange();  // "順方向", "逆方向", "往復"
    void CheckOnClick();          // "有効"
    // Reads the speed field into the current range; a text that is no speed is refused with a
    // message and false, the range unchanged.
    bool EditSpeedExit();
    // Takes the speed field (so a value confirmed with Enter counts) and closes with OK; a bad speed
    // keeps the dialog open.
    void ButtonOKClick();

    static constexpr std::size_t kMaxRanges = 256;

private:
    void showRow(int row);  // the list's text of one range
    void loadControls();    // the current range in the controls

    std::vector<document::CycleRange> m_cycles;
    std::int32_t m_markedFirst;
    std::int32_t m_markedLast;
    int m_row = -1;

    // Controls; each carries its member name as object name, by which tests find it.
    QListWidget* ListCycles;
    QPushButton* ButtonAdd;
    QPushButton* ButtonRemove;
    QLabel* LabelDirection;
    QComboBox* ComboDirection;
    QLabel* LabelSpeed;
    QLineEdit* EditSpeed;
    QCheckBox* CheckOn;
    QPushButton* ButtonOK;
    QPushButton* ButtonCancel;
};
