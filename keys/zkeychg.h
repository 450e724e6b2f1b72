// SPDX-License-Identifier: GPL-3.0-or-later
// ZKeychg: the table that maps a key with modifiers to an editor action, and the key file.
// The key file is a flat run of 8-byte little-endian records (modifiers, key, action), nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The editor actions. The numbers are those a key file stores: the first list (0 .. 46), ActNone,
// then the commands added since (48 ..), so key files written before read the same.
enum EditAction : std::int32_t {
    ActCursorUp = 0,
    ActCursorDown,
    ActCursorLeft,
    ActCursorRight,
    ActPickColour,
    ActZoomIn,
    ActZoomOut,
    ActMainGrid,
    ActSubGrid,
    ActUndo,
    ActRedo,
    ActViewUp,
    ActViewDown,
    ActViewLeft,
    ActViewRight,
    ActSaveAs,
    ActSplitSaveAs,
    ActSave,
    ActSplitSave,
    ActToolUse,
    ActToolDialog,
    ActToolA,  // ActToolA + n makes tool plug-in n (from 0) the current tool
    ActToolB,
    ActToolC,
    ActToolD,
    ActToolE,
    ActToolF,
    ActToolG,
    ActToolH,
    ActToolI,
    ActToolJ,
    ActToolK,
    ActToolL,
    ActToolM,
    ActToolN,
    ActToolO,
    ActToolP,
    ActToolQ,
    ActToolR,
    ActToolS,
    ActToolT,
    ActToolU,
    ActToolV,
    ActToolW,
    ActToolX,
    ActToolY,
    ActToolZ,
    ActNone,  // never stored: shown for a key without binding
    ActCopy,
    ActCut,
    ActPaste,
    ActDelete,
    ActSelectAll,
    ActSelectNone,
    ActCommit,  // a floating block
    ActDrop,    // a floating block; without one, the selection
    ActMirrorLeftRight,
    ActMirrorTopBottom,
    ActTurnClockwise,
    ActTurnAnticlockwise,
    ActTurnHalf,
    ActSelectionUp,
    ActSelectionDown,
    ActSelectionLeft,
    ActSelectionRight,
    ActPasteOpaque,  // a paste whose background cells cover what is under them
    ActCanvasSize,   // the canvas size dialog
    ActCropToSelection,
    ActTiledView,  // the view shows the image 3 x 3 times, for seamless tiles
    ActFrameMode,  // the view shows one frame of the sheet; drawing reaches its cells only
    ActPreviousFrame,
    ActNextFrame,
    ActOnionSkin,      // the frames before and after show faintly under the frame
    ActFrames,         // the frame table dialog
    ActPlayer,         // the document's player window
    ActColourCycling,  // the views show the palette's cycling ranges moving
};
static_assert(ActToolA == 21 && ActToolZ == 46 && ActNone == 47 && ActCopy == 48 && ActSelectionRight == 64 &&
              ActPasteOpaque == 65 && ActCanvasSize == 66 && ActCropToSelection == 67 && ActTiledView == 68 &&
              ActFrameMode == 69 && ActFrames == 73 && ActColourCycling == 75);

// Number of action numbers, ActNone included.
inline constexpr int kActionCount = 76;
// The actions a key can be bound to: every number below kActionCount but ActNone.
constexpr bool isBindableAction(std::int32_t action) {
    return action >= 0 && action < kActionCount && action != ActNone;
}

// The captions (UTF-8), indexed by EditAction.
extern const char* const kActionCaptions[kActionCount];

// The key settings page's action list: every bindable action in number order, then "(設定なし)".
// These two are the only mapping between the list's rows and action numbers.
inline constexpr int kActionRows = kActionCount;
// The action of a row; ActNone for the last row and for rows outside the list.
constexpr std::int32_t actionOfRow(int row) {
    if (row < 0 || row >= kActionRows - 1) return ActNone;
    return row < ActNone ? row : row + 1;
}
// The row of an action; a number that is not a bindable action has the row of "(設定なし)".
constexpr int rowOfAction(std::int32_t action) {
    if (!isBindableAction(action)) return kActionRows - 1;
    return action < ActNone ? action : action - 1;
}

// The modifier set: Shift 1, Ctrl 2, Alt 4; the other bits are 0.
using KeyModifiers = std::uint16_t;
inline constexpr KeyModifiers kModShift = 1;
inline constexpr KeyModifiers kModCtrl = 2;
inline constexpr KeyModifiers kModAlt = 4;

// One binding, the layout of a key file record.
struct KeyBinding {
    std::uint16_t modifiers;  // KeyModifiers
    std::uint16_t key;        // Windows virtual-key code
    std::int32_t action;      // EditAction number, as stored
};
static_assert(sizeof(KeyBinding) == 8);

// The bindable keys, in the order of the key settings page's key list.
inline constexpr int KEYMAX = 75;
struct KeyName {
    const char* name;    // at most 9 characters
    std::uint16_t code;  // Windows virtual-key code
};
extern const KeyName KeyNameTable[KEYMAX];

// A key file holds at most this many bytes; a larger one is refused as damaged (the table through
// Bind never exceeds 8 modifier sets x 75 keys = 600 records).
inline constexpr std::size_t kMaxKeyFileBytes = 64 * 1024;

// Records of a key file's bytes, in file order, values as stored; a trailing piece under 8 bytes is
// ignored. Pure, so it can be driven with any bytes.
std::vector<KeyBinding> parseKeyFile(const unsigned char* data, std::size_t size);
// The key file bytes of `records`, in order.
std::vector<unsigned char> serializeKeys(const std::vector<KeyBinding>& records);

class ZKeychg {
public:
    ZKeychg() = default;
    ~ZKeychg() { ClearKeys(); }
    ZKeychg(const ZKeychg&) = delete;
    ZKeychg& operator=(const ZKeychg&) = delete;

    // False when no file exists at `path` (the table is left as it was). A file that exists but
    // cannot be read, or is larger than kMaxKeyFileBytes, empties the table, is reported in a box
    // that names it, and also gives false.
    bool LoadKeys(const std::string& path);
    // Writes every record, replacing the file only when the whole of it was written. False (with a
    // box that names the file, the old file and the table unchanged) when it could not be written.
    bool SaveKeys(const std::string& path) const;
    void ClearKeys();
    // Sets the binding of the key or appends one; a number that is not a bindable action changes nothing.
    void Bind(std::int32_t action, KeyModifiers modifiers, std::uint16_t key);
    // Removes every record of the key; false when it had none.
    bool Unbind(KeyModifiers modifiers, std::uint16_t key);
    // The action of the first record for the key, or -1.
    std::int32_t Lookup(KeyModifiers modifiers, std::uint16_t key) const;
    // The virtual-key code of a row of KeyNameTable (0 .. KEYMAX - 1).
    static std::uint16_t KeyCode(int keyidx);
    // Appends prefix + name for every row of KeyNameTable, in order.
    static void AddKeyNames(std::vector<std::string>& list, const std::string& prefix);
    // Every key bound to `action`, each as "Shift+Ctrl+Alt+" as held, the key's name and ".".
    std::string BindingText(std::int32_t action) const;

    const std::vector<KeyBinding>& Bindings() const { return m_records; }
    // The bindings the edit windows have out of the box, for a key the table does not bind.
    static const std::vector<KeyBinding>& DefaultKeys();
    // What a key does: its binding in the table when that is a bindable action (what the key page
    // shows as bound), else its default key's action; -1 for neither.
    std::int32_t ActionOf(KeyModifiers modifiers, std::uint16_t key) const;
    // The key that runs `action`, as a menu shows it ("Ctrl+C"): its first binding in the table,
    // else a default key of it that the table leaves to it; empty for none.
    std::string ShortcutText(std::int32_t action) const;

private:
    std::vector<KeyBinding> m_records;
};
