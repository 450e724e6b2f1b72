// SPDX-License-Identifier: GPL-3.0-or-later
#include "keys/zkeychg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/scripted_dialogs.h"

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

std::string assertion(const std::string& text) {
    std::string re;
    for (char c : text) {
        if (std::strchr("\\^$.|?*+()[]{}", c)) re += '\\';
        re += c;
    }
    // Escaping as in the image tests, but for assertions raised in the zkeychg unit.
    return "Assertion failed: " + re + ", unit zkeychg, line [0-9]+";
}

// A fresh folder per test, removed afterwards.
class KeyFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces XXXXXX in place and creates a folder with a unique name, so tests do
        // not share files.
        std::string tmpl = (fs::temp_directory_path() / "zkeys-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_folder = tmpl;
    }
    // remove_all deletes the folder with everything a test left in it, fifos and subfolders
    // included.
    void TearDown() override { fs::remove_all(m_folder); }

    std::string path(const std::string& name) const { return (m_folder / name).string(); }
    static void write(const std::string& file, const Bytes& bytes) {
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static Bytes read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        // Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // One box, captioned with the application title, with an error icon and the path in its text.
    static void expectFileError(const testing_support::ScriptedDialogs& dialogs, const std::string& file) {
        ASSERT_EQ(dialogs.prompts.size(), 1u);
        EXPECT_EQ(dialogs.prompts[0].caption, platform::applicationTitle());
        EXPECT_EQ(dialogs.prompts[0].icon, platform::Icon::Error);
        // On failure the whole box text is printed to show what was reported.
        EXPECT_NE(dialogs.prompts[0].text.find(file), std::string::npos) << dialogs.prompts[0].text;
    }

    fs::path m_folder;
};

}  // namespace

TEST(KeyTables, NamesCodesAndCaptions) {
    struct Row {
        int row;
        const char* name;
        int code;
    };
    // Rows 0..14 are named keys such as Left, Up and PageUp, then A..Z at 15..40, digits 1..9 at
    // 41..49 with 0 at 50, and F1..F24 at 51..74; for letters and digits KeyCode is the character
    // itself, e.g. row 15 'A' is 65.
    const Row rows[] = {
        {0, "Left", 37},    {3, "Up", 38}, {5, "BackSpace", 8}, {7, "TAB", 9},
        {14, "PageUp", 33}, {15, "A", 65}, {40, "Z", 90},       {41, "1", 49},
        {49, "9", 57},      {50, "0", 48}, {51, "F1", 112},     {74, "F24", 135},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        EXPECT_STREQ(KeyNameTable[r.row].name, r.name);
        EXPECT_EQ(ZKeychg::KeyCode(r.row), r.code);
    }
    // Every key name fits in nine characters.
    for (const KeyName& k : KeyNameTable) EXPECT_LE(std::strlen(k.name), 9u);

    struct Caption {
        int action;
        const char* text;
    };
    const Caption captions[] = {
        {ActCursorUp, "カーソル上移動"},
        {ActMainGrid, "メイングリッドON,OFF"},
        {ActSplitSaveAs, "ファイル分割セーブ (別名)"},
        {ActToolDialog, "ツールダイアログ表示"},
        {ActToolA, "ツールA (1)"},
        {ActToolJ, "ツールJ (10)"},
        {ActToolZ, "ツールZ (26)"},
        {ActNone, "(設定なし)"},
    };
    for (const Caption& c : captions) EXPECT_STREQ(kActionCaptions[c.action], c.text);

    std::vector<std::string> list = {"kept"};
    // AddKeyNames appends KEYMAX prefixed names behind what the list holds, so entry 1 is row 0
    // and entry KEYMAX is the last row, F24.
    ZKeychg::AddKeyNames(list, "Ctrl+");
    ASSERT_EQ(list.size(), 1u + KEYMAX);
    EXPECT_EQ(list[0], "kept");
    EXPECT_EQ(list[1], "Ctrl+Left");
    EXPECT_EQ(list[KEYMAX], "Ctrl+F24");
}

TEST(KeyTablesDeathTest, KeyCodeRowOutOfRange) {
    // KeyCode asserts on rows outside 0..KEYMAX-1.
    EXPECT_DEATH(ZKeychg::KeyCode(-1), assertion("keyidx >= 0"));
    EXPECT_DEATH(ZKeychg::KeyCode(KEYMAX), assertion("keyidx < KEYMAX"));
}

TEST(ZKeychg, BindLookupAndText) {
    ZKeychg keys;
    keys.Bind(ActUndo, kModCtrl, 'Z');
    keys.Bind(ActRedo, kModCtrl, 'Z');  // moves the key
    // Bind keeps one record per key: binding Ctrl+Z again replaces its action, leaving ActUndo
    // with no text.
    ASSERT_EQ(keys.Bindings().size(), 1u);
    EXPECT_EQ(keys.Lookup(kModCtrl, 'Z'), ActRedo);
    EXPECT_EQ(keys.BindingText(ActUndo), "");

    keys.Bind(ActUndo, 0, 37);
    keys.Bind(ActUndo, kModCtrl, 'Y');
    // BindingText lists an action's keys in binding order, each as modifier names plus key name
    // followed by a period.
    EXPECT_EQ(keys.BindingText(ActUndo), "Left.Ctrl+Y.");
    keys.Bind(ActSave, kModShift | kModCtrl | kModAlt, 123);
    EXPECT_EQ(keys.Bindings().back().modifiers, 7);
    EXPECT_EQ(keys.Bindings().back().key, 123);
    // The three modifier bits add up to 7, and the text spells them in the order Shift, Ctrl, Alt;
    // key 123 reads as F12.
    EXPECT_EQ(keys.BindingText(ActSave), "Shift+Ctrl+Alt+F12.");

    // Modifiers are part of the key; actions outside 0..46 are never stored.
    EXPECT_EQ(keys.Lookup(0, 'Z'), -1);
    EXPECT_EQ(keys.Lookup(kModShift | kModCtrl, 'Z'), -1);
    for (int action : {-1, 47, 1000}) keys.Bind(action, 0, 'Q');
    keys.Bind(ActNone, kModCtrl, 'Z');
    EXPECT_EQ(keys.Lookup(0, 'Q'), -1);
    EXPECT_EQ(keys.Lookup(kModCtrl, 'Z'), ActRedo);
    // Out-of-range actions and ActNone leave the table untouched: Q gets no record, Ctrl+Z keeps
    // redo, and the four records bound above remain.
    EXPECT_EQ(keys.Bindings().size(), 4u);
    keys.Bind(ActToolZ, 0, 'Q');
    // A valid action can then take Q, showing that the refused calls left nothing behind.
    EXPECT_EQ(keys.Lookup(0, 'Q'), ActToolZ);
}

TEST(ZKeychg, ParseIsLittleEndianAndDropsATrailingPiece) {
    const Bytes bytes = {
        0x02, 0x00, 0x5A, 0x00, 0x0A, 0x00, 0x00, 0x00,  // Ctrl+Z -> 10
        0x07, 0x01, 0x7B, 0x02, 0xFE, 0xFF, 0xFF, 0xFF,  // modifiers 0x107, key 0x27B, action -2
        0x01, 0x02, 0x03, 0x04,                          // trailing piece
    };
    // Records are 8 bytes: 16-bit modifiers, 16-bit key and a signed 32-bit action, each low byte
    // first; a tail shorter than a record is ignored.
    const auto records = parseKeyFile(bytes.data(), bytes.size());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].modifiers, 2);
    EXPECT_EQ(records[0].key, 0x5A);
    EXPECT_EQ(records[0].action, 10);
    EXPECT_EQ(records[1].modifiers, 0x107);
    EXPECT_EQ(records[1].key, 0x27B);
    EXPECT_EQ(records[1].action, -2);
    const Bytes whole(bytes.begin(), bytes.begin() + 16);
    // serializeKeys writes the same layout back, giving the first 16 bytes without the tail.
    EXPECT_EQ(serializeKeys(records), whole);
    // Seven bytes hold no full record, so nothing is parsed.
    EXPECT_TRUE(parseKeyFile(bytes.data(), 7).empty());
}

TEST_F(KeyFile, LoadSaveReproducesTheFileAndKeepsOddRecords) {
    testing_support::ScriptedDialogs dialogs;
    // Duplicates of one key, an unknown key code and an action outside the list load as they are.
    const Bytes records = {
        0x02, 0x00, 0x5A, 0x00, 0x09, 0x00, 0x00, 0x00,  // Ctrl+Z -> undo
        0x02, 0x00, 0x5A, 0x00, 0x0A, 0x00, 0x00, 0x00,  // Ctrl+Z -> redo (shadowed)
        0x00, 0x00, 0xFF, 0x00, 0x09, 0x00, 0x00, 0x00,  // key 255 -> undo
        0x01, 0x00, 0x41, 0x00, 0xE8, 0x03, 0x00, 0x00,  // Shift+A -> 1000
    };
    Bytes file = records;
    // Three stray bytes after the records test the ignored tail on load; the saved file must be
    // the records alone.
    file.insert(file.end(), {0xAA, 0xBB, 0xCC});
    write(path("in.zkd"), file);

    ZKeychg keys;
    ASSERT_TRUE(keys.LoadKeys(path("in.zkd")));
    EXPECT_EQ(keys.Bindings().size(), 4u);
    // For a key with several records, Lookup returns the first one's action.
    EXPECT_EQ(keys.Lookup(kModCtrl, 'Z'), ActUndo);
    // Action 1000 is kept and returned: loading does not filter actions the way Bind does.
    EXPECT_EQ(keys.Lookup(kModShift, 'A'), 1000);
    // One period per record of undo: Ctrl+Z, then an empty name for key 255, giving two periods.
    EXPECT_EQ(keys.BindingText(ActUndo), "Ctrl+Z..");
    ASSERT_TRUE(keys.SaveKeys(path("out.zkd")));
    // Saving writes the records in load order, duplicates included, byte for byte.
    EXPECT_EQ(read(path("out.zkd")), records);

    // A binding is appended behind the loaded records.
    keys.Bind(ActZoomIn, 0, 112);
    ASSERT_TRUE(keys.SaveKeys(path("out.zkd")));
    Bytes grown = records;
    // The new record holds modifiers 0, key 0x70 (112, F1) and action 5 for ActZoomIn.
    grown.insert(grown.end(), {0x00, 0x00, 0x70, 0x00, 0x05, 0x00, 0x00, 0x00});
    EXPECT_EQ(read(path("out.zkd")), grown);
    // Neither load nor save shows a dialog when it succeeds.
    EXPECT_EQ(dialogs.prompts.size(), 0u);
}

// Unbinding removes every record of the key (a key file may hold several) and nothing else.
TEST_F(KeyFile, UnbindRemovesEveryRecordOfTheKeyOnly) {
    write(path("dup.zkd"), {0x02, 0x00, 0x5A, 0x00, 0x09, 0x00, 0x00, 0x00,    // Ctrl+Z undo
                            0x00, 0x00, 0x5A, 0x00, 0x09, 0x00, 0x00, 0x00,    // Z undo
                            0x02, 0x00, 0x5A, 0x00, 0x0A, 0x00, 0x00, 0x00});  // Ctrl+Z again
    ZKeychg keys;
    ASSERT_TRUE(keys.LoadKeys(path("dup.zkd")));
    // Unbind removes both Ctrl+Z records but not plain Z, and returns false once the key has no
    // record or was never bound.
    EXPECT_TRUE(keys.Unbind(kModCtrl, 'Z'));
    EXPECT_EQ(keys.Lookup(kModCtrl, 'Z'), -1);
    EXPECT_EQ(keys.Lookup(0, 'Z'), ActUndo);
    EXPECT_EQ(keys.BindingText(ActUndo), "Z.");
    EXPECT_FALSE(keys.Unbind(kModCtrl, 'Z'));
    EXPECT_FALSE(keys.Unbind(kModShift, 'Z'));
    EXPECT_EQ(keys.Bindings().size(), 1u);
}

TEST_F(KeyFile, EmptyAndMissingFiles) {
    testing_support::ScriptedDialogs dialogs;
    ZKeychg keys;
    // Saving an empty table writes a zero-byte file rather than failing.
    ASSERT_TRUE(keys.SaveKeys(path("empty.zkd")));
    EXPECT_EQ(fs::file_size(path("empty.zkd")), 0u);
    keys.Bind(ActUndo, kModCtrl, 'Z');
    // Loading replaces the table, so an empty file clears the Ctrl+Z binding made just before.
    ASSERT_TRUE(keys.LoadKeys(path("empty.zkd")));
    EXPECT_TRUE(keys.Bindings().empty());

    // A missing file leaves the table as it was and says nothing.
    keys.Bind(ActUndo, kModCtrl, 'Z');
    // LoadKeys returns false here, unlike the cases below where an existing file cannot be read
    // and an error box appears.
    EXPECT_FALSE(keys.LoadKeys(path("missing.zkd")));
    EXPECT_EQ(keys.Lookup(kModCtrl, 'Z'), ActUndo);
    EXPECT_EQ(dialogs.prompts.size(), 0u);
}

TEST_F(KeyFile, SizeBound) {
    testing_support::ScriptedDialogs dialogs;
    Bytes full(kMaxKeyFileBytes, 0);
    // Byte 4 is the low byte of the first record's action, so that record reads action 3.
    full[4] = 3;
    write(path("full.zkd"), full);
    ZKeychg keys;
    ASSERT_TRUE(keys.LoadKeys(path("full.zkd")));
    // Exactly kMaxKeyFileBytes is accepted and yields kMaxKeyFileBytes / 8 records.
    EXPECT_EQ(keys.Bindings().size(), kMaxKeyFileBytes / 8);
    EXPECT_EQ(keys.Bindings()[0].action, 3);

    // One byte more is refused: the table is emptied and the file named.
    dialogs.answer(platform::Answer::Ok);
    write(path("huge.zkd"), Bytes(kMaxKeyFileBytes + 1, 0));
    EXPECT_FALSE(keys.LoadKeys(path("huge.zkd")));
    EXPECT_TRUE(keys.Bindings().empty());
    expectFileError(dialogs, path("huge.zkd"));
}

TEST_F(KeyFile, UnreadableFileIsReported) {
    testing_support::ScriptedDialogs dialogs;
    dialogs.answer(platform::Answer::Ok);
    // The fifo is a path that exists but cannot be read like a file; unlike a missing file, the
    // table is cleared and an error box names it.
    ASSERT_EQ(mkfifo(path("fifo.zkd").c_str(), 0600), 0);
    ZKeychg keys;
    keys.Bind(ActUndo, kModCtrl, 'Z');
    EXPECT_FALSE(keys.LoadKeys(path("fifo.zkd")));  // returns at once: no writer is waited for
    EXPECT_TRUE(keys.Bindings().empty());
    expectFileError(dialogs, path("fifo.zkd"));
}

TEST_F(KeyFile, UnwritableFileIsReported) {
    write(path("plain"), {1, 2, 3});
    fs::create_directory(path("folder.zkd"));
    // Two targets that cannot be written as files: a path below a regular file, and an existing
    // folder.
    const std::string targets[] = {path("plain") + "/keys.zkd", path("folder.zkd")};
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        testing_support::ScriptedDialogs dialogs;
        dialogs.answer(platform::Answer::Ok);
        ZKeychg keys;
        keys.Bind(ActUndo, kModCtrl, 'Z');
        EXPECT_FALSE(keys.SaveKeys(target));
        // A failed save keeps the bindings and shows one error box naming the target.
        EXPECT_EQ(keys.Lookup(kModCtrl, 'Z'), ActUndo);
        expectFileError(dialogs, target);
    }
    // Neither the regular file nor the folder is changed by the failed saves.
    EXPECT_EQ(read(path("plain")), Bytes({1, 2, 3}));
    EXPECT_TRUE(fs::is_directory(path("folder.zkd")));
    EXPECT_TRUE(fs::is_empty(path("folder.zkd")));
}

// The commands added after the first list keep their numbers (a key file stores them) and captions;
// the page's rows list every bindable action in number order with "(設定なし)" last.
TEST(KeyTables, NewActionsNumbersCaptionsAndRows) {
    struct New {
        int action;
        int number;
        const char* caption;
    };
    const New added[] = {
        {ActCopy, 48, "コピー"},
        {ActCut, 49, "切り取り"},
        {ActPaste, 50, "貼り付け"},
        {ActDelete, 51, "削除"},
        {ActSelectAll, 52, "すべて選択"},
        {ActSelectNone, 53, "選択解除"},
        {ActCommit, 54, "確定"},
        {ActDrop, 55, "取り消し"},
        {ActMirrorLeftRight, 56, "左右反転"},
        {ActMirrorTopBottom, 57, "上下反転"},
        {ActTurnClockwise, 58, "右に90度回転"},
        {ActTurnAnticlockwise, 59, "左に90度回転"},
        {ActTurnHalf, 60, "180度回転"},
        {ActSelectionUp, 61, "選択範囲を上へ"},
        {ActSelectionDown, 62, "選択範囲を下へ"},
        {ActSelectionLeft, 63, "選択範囲を左へ"},
        {ActSelectionRight, 64, "選択範囲を右へ"},
        {ActPasteOpaque, 65, "不透明で貼り付け"},
        {ActCanvasSize, 66, "キャンバスサイズ"},
        {ActCropToSelection, 67, "選択範囲で切り抜き"},
        {ActTiledView, 68, "タイル表示"},
        {ActFrameMode, 69, "フレームモード"},
        {ActPreviousFrame, 70, "前のフレーム"},
        {ActNextFrame, 71, "次のフレーム"},
        {ActOnionSkin, 72, "オニオンスキン"},
        {ActFrames, 73, "フレーム設定"},
        {ActPlayer, 74, "プレーヤー"},
        {ActColourCycling, 75, "カラーサイクル"},
    };
    for (const New& n : added) {
        // Each added action's value equals the number a key file would hold for it, starting at
        // 48.
        EXPECT_EQ(n.action, n.number);
        EXPECT_STREQ(kActionCaptions[n.action], n.caption);
    }
    // 76 numbers in all, 0..75.
    ASSERT_EQ(kActionCount, 76);

    struct Row {
        int row;
        int action;
    };
    // Rows 0..46 are the old actions in number order, rows 47..74 the new ones shifted down by one
    // (row 47 is action 48), row 75 is ActNone, and rows outside the table also map to ActNone.
    const Row rows[] = {{0, ActCursorUp},
                        {46, ActToolZ},
                        {47, ActCopy},
                        {63, ActSelectionRight},
                        {64, ActPasteOpaque},
                        {65, ActCanvasSize},
                        {66, ActCropToSelection},
                        {67, ActTiledView},
                        {68, ActFrameMode},
                        {73, ActPlayer},
                        {74, ActColourCycling},
                        {75, ActNone},
                        {-1, ActNone},
                        {76, ActNone}};
    for (const Row& r : rows) EXPECT_EQ(actionOfRow(r.row), r.action) << r.row;
    // rowOfAction inverts actionOfRow on every row.
    for (int row = 0; row < kActionRows; ++row) EXPECT_EQ(rowOfAction(actionOfRow(row)), row);
    // Anything not a bindable action, ActNone included, goes to the last row, the "(設定なし)" line.
    for (int odd : {-1, int(ActNone), kActionCount, 1000}) EXPECT_EQ(rowOfAction(odd), kActionRows - 1);

    ZKeychg keys;
    keys.Bind(ActCopy, kModCtrl, 'C');
    keys.Bind(ActSelectionRight, kModAlt, 39);
    // Bind accepts the new numbers but not kActionCount, one past the last.
    keys.Bind(kActionCount, 0, 'Q');
    EXPECT_EQ(keys.Lookup(kModCtrl, 'C'), ActCopy);
    EXPECT_EQ(keys.Lookup(kModAlt, 39), ActSelectionRight);
    EXPECT_EQ(keys.Lookup(0, 'Q'), -1);
}

// A key file written before the new commands existed reads the same bindings; of the numbers it
// could not mean anything by, only the new commands' now mean something.
TEST_F(KeyFile, OldKeyFileReadsTheSame) {
    testing_support::ScriptedDialogs dialogs;
    Bytes file;
    const auto add = [&file](int modifiers, int key, std::int32_t action) {
        const auto a = static_cast<std::uint32_t>(action);
        // Modifiers and key are written as a low byte and a zero high byte, the action as four
        // bytes, low first.
        file.insert(file.end(), {static_cast<unsigned char>(modifiers), 0, static_cast<unsigned char>(key), 0,
                                 static_cast<unsigned char>(a), static_cast<unsigned char>(a >> 8),
                                 static_cast<unsigned char>(a >> 16), static_cast<unsigned char>(a >> 24)});
    };
    // Each old action gets the key of its own KeyNameTable row and a modifier set cycling 0..7,
    // giving each action its own key.
    for (int action = 0; action < ActNone; ++action) add(action % 8, KeyNameTable[action].code, action);
    // Records whose numbers meant nothing before: ActNone, kActionCount and 1000 on Shift+Ctrl+Alt
    // B, C and D, and ActNone on Ctrl+V.
    add(7, 'B', ActNone);
    add(7, 'C', kActionCount);
    add(7, 'D', 1000);
    add(kModCtrl, 'V', ActNone);
    write(path("old.zkd"), file);

    ZKeychg keys;
    ASSERT_TRUE(keys.LoadKeys(path("old.zkd")));
    for (int action = 0; action < ActNone; ++action) {
        EXPECT_EQ(keys.Lookup(action % 8, KeyNameTable[action].code), action);
        // ActionOf agrees with Lookup for keys bound to real actions.
        EXPECT_EQ(keys.ActionOf(action % 8, KeyNameTable[action].code), action);
        EXPECT_EQ(rowOfAction(action), action);  // the page shows it on the line it always had
    }
    for (std::uint16_t key : {'B', 'C', 'D'}) {
        // ActionOf gives -1 for stored numbers that are no action, and whatever Lookup returns for
        // them lands on the last row.
        EXPECT_EQ(keys.ActionOf(7, key), -1);
        EXPECT_EQ(rowOfAction(keys.Lookup(7, key)), kActionRows - 1);
    }
    // A record the page shows as "(設定なし)" leaves the key its default.
    EXPECT_EQ(keys.ActionOf(kModCtrl, 'V'), ActPaste);
    ASSERT_TRUE(keys.SaveKeys(path("again.zkd")));
    // The file saves back unchanged, including the records no action uses.
    EXPECT_EQ(read(path("again.zkd")), file);
    EXPECT_EQ(dialogs.prompts.size(), 0u);
}

// Out of the box the usual keys run their commands; a key the table binds runs what the table says,
// and a menu shows the key that actually runs each command.
TEST(ZKeychg, DefaultKeysAndTheirOverride) {
    struct Default {
        KeyModifiers modifiers;
        std::uint16_t key;
        int action;
        const char* text;
    };
    const Default defaults[] = {
        {kModCtrl, 'C', ActCopy, "Ctrl+C"},
        {kModCtrl, 'X', ActCut, "Ctrl+X"},
        {kModCtrl, 'V', ActPaste, "Ctrl+V"},
        {0, 46, ActDelete, "Delete"},
        {kModCtrl, 'A', ActSelectAll, "Ctrl+A"},
        {0, 27, ActDrop, "Escape"},
        {0, 13, ActCommit, "Return"},
        {kModCtrl, 'Z', ActUndo, "Ctrl+Z"},
        {kModCtrl, 'Y', ActRedo, "Ctrl+Y"},
        {kModCtrl, 'S', ActSave, "Ctrl+S"},
        {kModCtrl, 'F', ActFrameMode, "Ctrl+F"},
        {kModCtrl, 33, ActPreviousFrame, "Ctrl+PageUp"},
        {kModCtrl, 34, ActNextFrame, "Ctrl+PageDown"},
        {kModCtrl, 'O', ActOnionSkin, "Ctrl+O"},
        {kModCtrl | kModShift, 'F', ActFrames, "Shift+Ctrl+F"},
        {kModCtrl, 'P', ActPlayer, "Ctrl+P"},
        {kModCtrl | kModShift, 'C', ActColourCycling, "Shift+Ctrl+C"},
    };
    ZKeychg keys;
    // No key runs two defaults: each default key is that of one action only.
    const auto& all = ZKeychg::DefaultKeys();
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j)
            EXPECT_FALSE(all[i].modifiers == all[j].modifiers && all[i].key == all[j].key)
                << "default keys " << i << " and " << j << " are one key";
    for (const Default& d : defaults) {
        // With no table records ActionOf finds each default, and ShortcutText names it.
        EXPECT_EQ(keys.ActionOf(d.modifiers, d.key), d.action) << d.text;
        EXPECT_EQ(keys.ShortcutText(d.action), d.text);
    }
    // Modifiers must match exactly, and an action with no default and no binding has empty text.
    EXPECT_EQ(keys.ActionOf(0, 'C'), -1);
    EXPECT_EQ(keys.ActionOf(kModShift, 46), -1);
    EXPECT_EQ(keys.ShortcutText(ActTurnHalf), "");

    // Ctrl+C now runs undo, and copy has two table keys, Alt+K then F1.
    keys.Bind(ActUndo, kModCtrl, 'C');  // the table takes Ctrl+C over
    keys.Bind(ActCopy, kModAlt, 'K');
    keys.Bind(ActCopy, 0, 112);
    EXPECT_EQ(keys.ActionOf(kModCtrl, 'C'), ActUndo);
    EXPECT_EQ(keys.ShortcutText(ActCopy), "Alt+K");    // its first binding
    EXPECT_EQ(keys.ShortcutText(ActUndo), "Ctrl+C");   // the table before the default Ctrl+Z
    EXPECT_EQ(keys.ActionOf(kModCtrl, 'Z'), ActUndo);  // which still works
    // With both table keys gone, copy falls back to its default, but ShortcutText skips a default
    // key the table has taken.
    keys.Unbind(kModAlt, 'K');
    keys.Unbind(0, 112);
    EXPECT_EQ(keys.ShortcutText(ActCopy), "");  // Ctrl+C does something else
}
