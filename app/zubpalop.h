// SPDX-License-Identifier: GPL-3.0-or-later
// TWPalOp: the modal dialog of one palette operation (sort, move, swap, remove unused, reduce, ramp).
// An operation that moves entries shows the choice "絵を保つ" / "番号を保つ" (keep the picture or
// keep the indices); the choice is remembered for the session, for every document. The palette page
// shows the operation in the document while the dialog is open (SetOnChange) and takes it back on
// Cancel.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>

#include "document/paletteops.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TWPalOp : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Sort, Move, Swap, RemoveUnused, Reduce, Ramp };
    // `blockCells`: how many cells are marked (sort offers the block or the whole palette when more
    // than one is); `usedColours`: entries in use (reduce's field starts below it).
    TWPalOp(QWidget* owner, Kind kind, std::int32_t blockCells, std::int32_t usedColours);

    Kind Which() const { return m_kind; }
    // Sort, move, swap and remove unused: the choice shown; the others have none.
    bool MovesEntries() const;
    document::PaletteMode Mode() const;
    document::SortKey Key() const;
    bool Reverse() const;
    bool WholePalette() const;     // sort: all 256 entries rather than the marked block
    std::int32_t Colours() const;  // reduce: the field as a number, -1 when it is none
    document::RampSpec Ramp() const;
    // Called after every change of a control that changes the operation.
    void SetOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }

    // Takes the fields and closes with OK; a colour count outside 1 .. 256 or a hue shift outside
    // -180 .. 180 is refused with a message, and the dialog stays open.
    void ButtonOKClick();

    // The choice every dialog starts with: the last one confirmed in this session (at first, keep
    // the picture).
    static document::PaletteMode SessionMode();
    static void SetSessionMode(document::PaletteMode mode);

private:
    void Changed();
    Kind m_kind;
    std::function<void()> m_onChange;
    // Controls; each carries its member name as object name, by which tests find it.
    QRadioButton* RadioKeepPicture = nullptr;
    QRadioButton* RadioKeepIndices = nullptr;
    QComboBox* ComboKey = nullptr;
    QCheckBox* CheckReverse = nullptr;
    QRadioButton* RadioBlock = nullptr;
    QRadioButton* RadioAll = nullptr;
    QLineEdit* EditColours = nullptr;
    QComboBox* ComboSpace = nullptr;
    QLineEdit* EditShift = nullptr;
    QComboBox* ComboBits = nullptr;
    QLabel* LabelNote = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;
};
