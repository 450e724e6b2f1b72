// SPDX-License-Identifier: GPL-3.0-or-later
// The pen's size dialog.
#pragma once

#include "plugins/inkline/penline.h"
#include "zbt.h"

class QAbstractSlider;

namespace inkline {

// Opens the modeless size dialog owned by the context's Window and returns. The dialog keeps
// `context` and `state` (the block in the context's Private slot now) until it is closed.
void openPenDialog(ToolContext* context, PenState* state);

// The notification code (see sizeAfterNotification) for an action of a Qt slider; -1 for none.
int notificationOfSliderAction(int action);

}  // namespace inkline
