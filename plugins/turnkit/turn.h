// SPDX-License-Identifier: GPL-3.0-or-later
// The flip and shift commands, apart from the dialog, so tests can reach them.
#pragma once

#include <cstdint>

#include "zbt.h"

namespace turnkit {

// The dialog's buttons; each id is also the command it sends.
enum Command : int {
    kMirrorLeftRight = 1000,
    kMirrorTopBottom = 1001,
    kShiftLeft = 1002,
    kShiftRight = 1003,
    kShiftDown = 1004,
    kShiftUp = 1005,
    kTurnAnticlockwise = 1006,
    kTurnClockwise = 1007,
};

// Columns L..R-1 of rows T..B-1; empty when R <= L or B <= T.
struct Area {
    std::int32_t L, T, R, B;
};

// The area a command works on: the whole image when the selection's y0 equals its y1, otherwise
// the selection's corners as they stand (unsorted, so a selection dragged up or left is empty),
// each limited to the image.
Area commandArea(std::int32_t width, std::int32_t height, const std::int32_t selection[4]);

// Mirrors, turns the top-left square of, or shifts with wrap-around the area of the image; every
// moved pixel is read before it is overwritten. Unknown commands and empty areas change nothing.
void applyCommand(std::uint8_t* bits, std::int32_t width, std::int32_t height, const Area& area, int command);

// One command from the dialog: follow the active document, refill, ask the host for an undo step
// when the command will change pixels, act, refresh L, T, R + 1, B + 1.
void runCommand(ToolContext* context, int command);

}  // namespace turnkit
