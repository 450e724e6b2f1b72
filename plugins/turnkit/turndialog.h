// SPDX-License-Identifier: GPL-3.0-or-later
// The flip and shift dialog and its button pictures.
#pragma once

#include "zbt.h"

class QIcon;

namespace turnkit {

// Opens the modeless dialog owned by the context's Window and returns; it keeps `context` until closed.
void openTurnDialog(ToolContext* context);

// The picture of icon 110..117 (see the dialog's button table), drawn at 32 x 32.
QIcon turnIcon(int iconId);

}  // namespace turnkit
