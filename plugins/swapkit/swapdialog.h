// SPDX-License-Identifier: GPL-3.0-or-later
// The colour replace dialog: index A from a palette grid or a click in the image, the area, and the
// replace and swap commands.
#pragma once

#include "plugins/swapkit/apply.h"
#include "zbt.h"

namespace swapkit {

// Opens the modeless dialog owned by the context's Window and returns. The dialog keeps `context`
// and `state` (the block in the context's Private slot now) until it is closed.
void openSwapDialog(ToolContext* context, SwapState* state);

// Tells the open dialogs that A was picked in `image` (a Down), so that they show it.
void showPicked(const ToolImage& image);

// The cell of the 16 x 16 grid, `cell` pixels a side with one-pixel lines between, at (x, y): its
// index 0..255 in reading order, or -1 off the grid.
int gridCellAt(int x, int y, int cell);

}  // namespace swapkit
