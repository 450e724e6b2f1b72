// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/keymap.h"

#include <QKeyEvent>

namespace keymap {

namespace {

struct KeyPair {
    int qt;
    std::uint16_t vk;
};

// Keys whose toolkit code differs from the virtual-key code.
constexpr KeyPair kNamed[] = {
    {Qt::Key_Left, 37},   {Qt::Key_Right, 39},    {Qt::Key_Down, 40},    {Qt::Key_Up, 38},
    {Qt::Key_Space, 32},  {Qt::Key_Backspace, 8}, {Qt::Key_Return, 13},  {Qt::Key_Enter, 13},
    {Qt::Key_Tab, 9},     {Qt::Key_Backtab, 9},   {Qt::Key_Escape, 27},  {Qt::Key_Insert, 45},
    {Qt::Key_Delete, 46}, {Qt::Key_Home, 36},     {Qt::Key_End, 35},     {Qt::Key_PageDown, 34},
    {Qt::Key_PageUp, 33}, {Qt::Key_Shift, 16},    {Qt::Key_Control, 17}, {Qt::Key_Alt, 18},
    {Qt::Key_Pause, 19},  {Qt::Key_CapsLock, 20}, {Qt::Key_Print, 44},   {Qt::Key_Menu, 93},
    {Qt::Key_Clear, 12},
};

// Shift + digit row on the US layout, for when the physical key is not known.
constexpr KeyPair kUsShiftedDigits[] = {
    {Qt::Key_Exclam, '1'},    {Qt::Key_At, '2'},          {Qt::Key_NumberSign, '3'}, {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},   {Qt::Key_AsciiCircum, '6'}, {Qt::Key_Ampersand, '7'},  {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'}, {Qt::Key_ParenRight, '0'},
};

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// The code of a letter or digit key from what it types; 0 for any other character.
std::uint16_t alphanumericCode(char32_t c) {
    if (isDigit(c) || (c >= U'A' && c <= U'Z')) return static_cast<std::uint16_t>(c);
    if (c >= U'a' && c <= U'z') return static_cast<std::uint16_t>(c - U'a' + U'A');
    return 0;
}

}  // namespace

std::uint16_t virtualKey(int qtKey, Qt::KeyboardModifiers modifiers, platform::KeyLevels levels) {
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    // A key that types a visible character is known by it; space, control characters and keys that
    // type nothing (arrows, function keys) are known by the toolkit's key.
    if (!keypad && levels.plain > U' ' && levels.plain != 0x7F) {
        if (const std::uint16_t code = alphanumericCode(levels.plain)) return code;
        if (isDigit(levels.shifted)) return static_cast<std::uint16_t>(levels.shifted);
        return 0;
    }
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        // Keypad digits have codes of their own (96..105), which no binding uses.
        return static_cast<std::uint16_t>(keypad ? 96 + (qtKey - Qt::Key_0) : qtKey);
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<std::uint16_t>(qtKey);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return static_cast<std::uint16_t>(112 + (qtKey - Qt::Key_F1));
    for (const auto& k : kNamed) {
        if (k.qt == qtKey) return k.vk;
    }
    if (levels.plain == 0) {
        for (const auto& k : kUsShiftedDigits)
            if (k.qt == qtKey) return k.vk;
    }
    return 0;
}

std::uint16_t virtualKey(const QKeyEvent* event) {
    return virtualKey(event->key(), event->modifiers(),
                      platform::keyLevels(event->nativeScanCode(), event->nativeModifiers()));
}

KeyModifiers modifierCode(Qt::KeyboardModifiers modifiers) {
    KeyModifiers code = 0;
    if (modifiers.testFlag(Qt::ShiftModifier)) code |= kModShift;
    if (modifiers.testFlag(Qt::ControlModifier)) code |= kModCtrl;
    if (modifiers.testFlag(Qt::AltModifier)) code |= kModAlt;
    return code;
}

}  // namespace keymap
