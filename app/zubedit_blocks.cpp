// TWEdit's pixel-block commands: the selection, copy, cut, paste, delete and the floating block.
#include "app/zubedit.h"

void TWEdit::SelectAll() {}
void TWEdit::SelectNone() {}
void TWEdit::NudgeSelection(std::int32_t, std::int32_t) {}
void TWEdit::CopyClick() {}
void TWEdit::CutClick() {}
void TWEdit::PasteClick() {}
void TWEdit::DeleteClick() {}
bool TWEdit::Floating() const { return false; }
void TWEdit::CommitFloat() {}
void TWEdit::DropFloat() {}
void TWEdit::TurnFloat(int) {}
bool TWEdit::MoveFloatByKey(std::uint16_t, std::uint16_t) { return false; }
