// SPDX-License-Identifier: GPL-3.0-or-later
// What a physical key types in the keyboard layout in force, for the key a key event names. The
// toolkit reports the symbol a key produced with the modifiers held (Shift+8 gives "(" or "*",
// depending on the layout); bindings are kept by physical key, so the program asks for the key's
// plain and shifted symbols instead.
#pragma once

#include <cstdint>

namespace platform {

struct KeyLevels {
    char32_t plain = 0;    // the character of the key alone; 0 for a key that types none
    char32_t shifted = 0;  // the character of Shift + the key; 0 likewise
};

// `nativeScanCode` and `nativeModifiers` as the key event carries them (on X: the key code and the
// core state, whose bits 13 and 14 hold the layout group). Both levels are 0 when the window system
// does not tell (no X display, offscreen, a key code outside the keymap); callers then go by the
// toolkit's own key.
KeyLevels keyLevels(std::uint32_t nativeScanCode, std::uint32_t nativeModifiers);

}  // namespace platform
