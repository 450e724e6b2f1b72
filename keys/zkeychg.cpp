// SPDX-License-Identifier: GPL-3.0-or-later
#include "keys/zkeychg.h"

#include <vector>

#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/zassert.h"

// The array is indexed by action number. Entry 47, ActNone, is the caption of the "no binding"
// row.
const char* const kActionCaptions[kActionCount] = {
    "カーソル上移動",
    "カーソル下移動",
    "カーソル左移動",
    "カーソル右移動",
    "スポイト",
    "ズームイン",
    "ズームアウト",
    "メイングリッドON,OFF",
    "サブグリッドON,OFF",
    "アンドゥ",
    "リドゥ",
    "ビュー上移動",
    "ビュー下移動",
    "ビュー左移動",
    "ビュー右移動",
    "ファイルセーブ (別名)",
    "ファイル分割セーブ (別名)",
    "ファイルセーブ (上書き)",
    "ファイル分割セーブ (上書き)",
    "ツール使用",
    "ツールダイアログ表示",
    "ツールA (1)",
    "ツールB (2)",
    "ツールC (3)",
    "ツールD (4)",
    "ツールE (5)",
    "ツールF (6)",
    "ツールG (7)",
    "ツールH (8)",
    "ツールI (9)",
    "ツールJ (10)",
    "ツールK (11)",
    "ツールL (12)",
    "ツールM (13)",
    "ツールN (14)",
    "ツールO (15)",
    "ツールP (16)",
    "ツールQ (17)",
    "ツールR (18)",
    "ツールS (19)",
    "ツールT (20)",
    "ツールU (21)",
    "ツールV (22)",
    "ツールW (23)",
    "ツールX (24)",
    "ツールY (25)",
    "ツールZ (26)",
    "(設定なし)",
    "コピー",
    "切り取り",
    "貼り付け",
    "削除",
    "すべて選択",
    "選択解除",
    "確定",
    "取り消し",
    "左右反転",
    "上下反転",
    "右に90度回転",
    "左に90度回転",
    "180度回転",
    "選択範囲を上へ",
    "選択範囲を下へ",
    "選択範囲を左へ",
    "選択範囲を右へ",
    "不透明で貼り付け",
    "キャンバスサイズ",
    "選択範囲で切り抜き",
    "タイル表示",
    "フレームモード",
    "前のフレーム",
    "次のフレーム",
    "オニオンスキン",
    "フレーム設定",
    "プレーヤー",
    "カラーサイクル",
};

// keyText, KeyCode and AddKeyNames all read this table. Its order is the key list's order, and
// each code is the key's virtual-key code.
const KeyName KeyNameTable[KEYMAX] = {
    {"Left", 37},   {"Right", 39},    {"Down", 40},   {"Up", 38},     {"Space", 32},  {"BackSpace", 8},
    {"Return", 13}, {"TAB", 9},       {"Escape", 27}, {"Insert", 45}, {"Delete", 46}, {"Home", 36},
    {"End", 35},    {"PageDown", 34}, {"PageUp", 33}, {"A", 65},      {"B", 66},      {"C", 67},
    {"D", 68},      {"E", 69},        {"F", 70},      {"G", 71},      {"H", 72},      {"I", 73},
    {"J", 74},      {"K", 75},        {"L", 76},      {"M", 77},      {"N", 78},      {"O", 79},
    {"P", 80},      {"Q", 81},        {"R", 82},      {"S", 83},      {"T", 84},      {"U", 85},
    {"V", 86},      {"W", 87},        {"X", 88},      {"Y", 89},      {"Z", 90},      {"1", 49},
    {"2", 50},      {"3", 51},        {"4", 52},      {"5", 53},      {"6", 54},      {"7", 55},
    {"8", 56},      {"9", 57},        {"0", 48},      {"F1", 112},    {"F2", 113},    {"F3", 114},
    {"F4", 115},    {"F5", 116},      {"F6", 117},    {"F7", 118},    {"F8", 119},    {"F9", 120},
    {"F10", 121},   {"F11", 122},     {"F12", 123},   {"F13", 124},   {"F14", 125},   {"F15", 126},
    {"F16", 127},   {"F17", 128},     {"F18", 129},   {"F19", 130},   {"F20", 131},   {"F21", 132},
    {"F22", 133},   {"F23", 134},     {"F24", 135},
};

// Each field is assembled byte by byte in little-endian order. For example, 02 00 43 00 30 00 00
// 00 becomes modifiers 2 (Ctrl), key 67 ('C') and action 48 (ActCopy).
std::vector<KeyBinding> parseKeyFile(const unsigned char* data, std::size_t size) {
    std::vector<KeyBinding> records;
    if (!data) return records;
    records.reserve(size / 8);
    // The at + 8 <= size bound drops a trailing piece shorter than a record. Empty input therefore
    // yields no records.
    for (std::size_t at = 0; at + 8 <= size; at += 8) {
        const unsigned char* p = data + at;
        KeyBinding b;
        b.modifiers = static_cast<std::uint16_t>(p[0] | p[1] << 8);
        b.key = static_cast<std::uint16_t>(p[2] | p[3] << 8);
        // The value is built unsigned and then cast, so a top byte of 0x80 or more gives a
        // negative number. Such values are kept as stored; isBindableAction filters them wherever
        // a binding is used.
        b.action = static_cast<std::int32_t>(std::uint32_t{p[4]} | std::uint32_t{p[5]} << 8 |
                                             std::uint32_t{p[6]} << 16 | std::uint32_t{p[7]} << 24);
        records.push_back(b);
    }
    return records;
}

// This is the exact inverse of parseKeyFile, so parsing the bytes returned here gives back the
// same records in the same order.
std::vector<unsigned char> serializeKeys(const std::vector<KeyBinding>& records) {
    std::vector<unsigned char> bytes;
    bytes.reserve(records.size() * 8);
    for (const KeyBinding& b : records) {
        const auto action = static_cast<std::uint32_t>(b.action);
        const unsigned char p[8] = {
            static_cast<unsigned char>(b.modifiers),  static_cast<unsigned char>(b.modifiers >> 8),
            static_cast<unsigned char>(b.key),        static_cast<unsigned char>(b.key >> 8),
            static_cast<unsigned char>(action),       static_cast<unsigned char>(action >> 8),
            static_cast<unsigned char>(action >> 16), static_cast<unsigned char>(action >> 24),
        };
        bytes.insert(bytes.end(), p, p + 8);
    }
    return bytes;
}

namespace {

void showFileError(const std::string& text) {
    platform::messageBox(nullptr, text, platform::applicationTitle(), platform::Icon::Error);
}

// "Shift+Ctrl+Alt+" as held, then the key's name.
std::string keyText(KeyModifiers modifiers, std::uint16_t key) {
    std::string text;
    if (modifiers & kModShift) text += "Shift+";
    if (modifiers & kModCtrl) text += "Ctrl+";
    if (modifiers & kModAlt) text += "Alt+";
    // The search takes the first matching code. A code missing from the table adds no name,
    // leaving only the prefix. For example, modifiers 3 with key 67 gives "Shift+Ctrl+C".
    for (const KeyName& k : KeyNameTable) {
        if (k.code == key) {
            text += k.name;
            break;
        }
    }
    return text;
}

}  // namespace

bool ZKeychg::LoadKeys(const std::string& path) {
    // The existence check comes before ClearKeys, so a missing file keeps the table. Clearing
    // before the read means a failed read leaves the table empty.
    if (!platform::fileExists(path)) return false;
    ClearKeys();
    std::vector<unsigned char> bytes;
    std::string why;
    if (!platform::readFileLimited(path, kMaxKeyFileBytes, bytes, &why)) {
        showFileError("キーファイル「" + path + "」を読み込めません。\n" + why);
        return false;
    }
    // Records are kept exactly as stored, including duplicate keys and numbers that are not
    // bindable actions.
    m_records = parseKeyFile(bytes.data(), bytes.size());
    return true;
}

bool ZKeychg::SaveKeys(const std::string& path) const {
    const std::vector<unsigned char> bytes = serializeKeys(m_records);
    std::string why;
    if (!platform::writeFileAtomic(path, bytes.data(), bytes.size(), &why)) {
        showFileError("キーファイル「" + path + "」に書き込めません。\n" + why);
        return false;
    }
    return true;
}

void ZKeychg::ClearKeys() { m_records.clear(); }

void ZKeychg::Bind(std::int32_t action, KeyModifiers modifiers, std::uint16_t key) {
    if (!isBindableAction(action)) return;
    // Only the first record for the key is updated. Lookup also reads the first record, so the new
    // action wins over any later duplicate loaded from a file.
    for (KeyBinding& b : m_records) {
        if (b.modifiers == modifiers && b.key == key) {
            b.action = action;
            return;
        }
    }
    m_records.push_back({modifiers, key, action});
}

bool ZKeychg::Unbind(KeyModifiers modifiers, std::uint16_t key) {
    // Every duplicate record for the key is removed, not just the first.
    const auto removed = std::erase_if(
        m_records, [&](const KeyBinding& b) { return b.modifiers == modifiers && b.key == key; });
    return removed > 0;
}

std::int32_t ZKeychg::Lookup(KeyModifiers modifiers, std::uint16_t key) const {
    for (const KeyBinding& b : m_records) {
        // The stored number is returned as is, even one that is not a bindable action; -1 means no
        // record exists.
        if (b.modifiers == modifiers && b.key == key) return b.action;
    }
    return -1;
}

std::uint16_t ZKeychg::KeyCode(int keyidx) {
    ZASSERT("zkeychg", keyidx >= 0);
    ZASSERT("zkeychg", keyidx < KEYMAX);
    return KeyNameTable[keyidx].code;
}

void ZKeychg::AddKeyNames(std::vector<std::string>& list, const std::string& prefix) {
    for (const KeyName& k : KeyNameTable) list.push_back(prefix + k.name);
}

std::string ZKeychg::BindingText(std::int32_t action) const {
    std::string text;
    // Records hidden behind an earlier one for the same key are still listed. For example, Ctrl+C
    // and Shift+F1 bound to the action give "Ctrl+C.Shift+F1.".
    for (const KeyBinding& b : m_records) {
        if (b.action != action) continue;
        text += keyText(b.modifiers, b.key);
        text += ".";
    }
    return text;
}

const std::vector<KeyBinding>& ZKeychg::DefaultKeys() {
    // A function-local static is built once, on the first call.
    static const std::vector<KeyBinding> keys = {
        {kModCtrl, 'C', ActCopy},
        {kModCtrl, 'X', ActCut},
        {kModCtrl, 'V', ActPaste},
        {0, 46, ActDelete},
        {kModCtrl, 'A', ActSelectAll},
        {0, 27, ActDrop},
        {0, 13, ActCommit},
        {kModCtrl, 'Z', ActUndo},
        {kModCtrl, 'Y', ActRedo},
        {kModCtrl, 'S', ActSave},
        {kModCtrl | kModShift, 'V', ActPasteOpaque},
        {kModCtrl, 'T', ActTiledView},
        {kModCtrl, 'F', ActFrameMode},
        {kModCtrl, 33, ActPreviousFrame},  // Page Up
        {kModCtrl, 34, ActNextFrame},      // Page Down
        {kModCtrl, 'O', ActOnionSkin},
        {kModCtrl | kModShift, 'F', ActFrames},
        {kModCtrl, 'P', ActPlayer},
        {kModCtrl | kModShift, 'C', ActColourCycling},
    };
    return keys;
}

std::int32_t ZKeychg::ActionOf(KeyModifiers modifiers, std::uint16_t key) const {
    const std::int32_t bound = Lookup(modifiers, key);
    // A record holding a number that is not bindable, such as 47 or a negative value from a file,
    // does not hide the default. For example, with an empty table, Ctrl (2) with 'C' (67) gives
    // ActCopy.
    if (isBindableAction(bound)) return bound;
    for (const KeyBinding& b : DefaultKeys()) {
        if (b.modifiers == modifiers && b.key == key) return b.action;
    }
    return -1;
}

std::string ZKeychg::ShortcutText(std::int32_t action) const {
    if (!isBindableAction(action)) return {};
    for (const KeyBinding& b : m_records) {
        // The Lookup check skips a record that an earlier record for the same key overrides.
        if (b.action == action && Lookup(b.modifiers, b.key) == action) return keyText(b.modifiers, b.key);
    }
    for (const KeyBinding& b : DefaultKeys()) {
        // A default key is shown only while ActionOf still gives this action. For example, if the
        // table binds Ctrl+C to ActCut, Ctrl+C is not offered for ActCopy.
        if (b.action == action && ActionOf(b.modifiers, b.key) == action) return keyText(b.modifiers, b.key);
    }
    return {};
}
