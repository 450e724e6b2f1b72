// SPDX-License-Identifier: GPL-3.0-or-later
// The shape tool's dialog, and the keyboard state it reads through the widget library.
#pragma once

#include "zbt.h"

namespace shapekit {

// Opens the modeless dialog owned by the context's Window and returns. The dialog keeps `context`
// and the tool's private slot (the block in it may move when a stroke grows it).
void openShapeDialog(ToolContext* context, void** slot);

// Whether Shift is held now, asked of the widget library; false in a process without a GUI application.
bool shiftHeld();

}  // namespace shapekit
