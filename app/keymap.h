// SPDX-License-Identifier: GPL-3.0-or-later
// Translation of the toolkit's key events to the codes the key file stores: Windows virtual-key
// codes and the modifier set (Shift 1, Ctrl 2, Alt 4), so key files stay exchangeable.
#pragma once

#include <Qt>
#include <cstdint>

#include "keys/zkeychg.h"
#include "platform/keyboard.h"

class QKeyEvent;

namespace keymap {

// The virtual-key code of a key; 0 for a key without one. A letter or digit key is known by what
// it types alone in the layout in force (`levels`), whatever modifiers are held, so Shift+8 is '8'
// on every layout; a key whose plain symbol is no letter or digit but whose shifted one is a digit
// (the digit row of French layouts) is that digit. `modifiers` tells keypad digits (their own
// codes) from the digit row. Without `levels` (the window system does not tell), the toolkit's key
// is taken, with the shifted digit row of the US layout taken back to its digits.
std::uint16_t virtualKey(int qtKey, Qt::KeyboardModifiers modifiers, platform::KeyLevels levels = {});
// The same for a key event, asking the window system for the key's levels.
std::uint16_t virtualKey(const QKeyEvent* event);
// The modifier set of the held keys (kModShift, kModCtrl, kModAlt of the key table).
KeyModifiers modifierCode(Qt::KeyboardModifiers modifiers);

}  // namespace keymap
