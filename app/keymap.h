// Translation of the toolkit's key events to the codes the key file stores: Windows virtual-key
// codes and the modifier set (Shift 1, Ctrl 2, Alt 4), so key files stay exchangeable.
#pragma once

#include <Qt>
#include <cstdint>

namespace keymap {

constexpr std::uint16_t kShift = 1;
constexpr std::uint16_t kCtrl = 2;
constexpr std::uint16_t kAlt = 4;

// The virtual-key code of a toolkit key; 0 for a key without one. `modifiers` tells keypad digits
// (their own codes) from the digit row. The toolkit reports Shift + a digit-row key as the symbol it
// types; those symbols of the US layout are taken back to their digit, as the key file expects.
std::uint16_t virtualKey(int qtKey, Qt::KeyboardModifiers modifiers);
// The modifier code of the held keys: Shift 1 + Ctrl 2 + Alt 4.
std::uint16_t modifierCode(Qt::KeyboardModifiers modifiers);

}  // namespace keymap
