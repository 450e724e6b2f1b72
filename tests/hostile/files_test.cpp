// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile files and folders: every one refused or passed over, without a crash, a hang or a read
// past what the file or the record holds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "keys/zkeychg.h"
#include "plugin-host/zplgin.h"
#include "plugin-host/zplgtl.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

using testing_support::TempDir;

void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

WindowHandle owner() {
    static int window;
    return &window;
}

std::string dibport() { return std::string(ZUBO_OUT) + "/dibport.zbi"; }

// Loads `path` as the program does; the number of boxes shown, each the plug-in's refusal.
int refusalsOf(ZPlgin& host, const std::string& path, bool* loaded, const char* caption = "BMPロードエラー") {
    testing_support::ScriptedDialogs dialogs;
    *loaded = host.LoadImage(owner(), path) != nullptr;
    for (const auto& p : dialogs.prompts) EXPECT_EQ(p.caption, caption);
    EXPECT_FALSE(host.Dll);  // nothing stays loaded after a refusal
    return static_cast<int>(dialogs.prompts.size());
}

// Every file of bmp/ is refused with the plug-in's one box, and nothing is allocated for it.
TEST(HostileBmp, EveryFileOfTheFolderIsRefused) {
    ZPlgin host;
    host.Reload(ZUBO_OUT);
    ASSERT_EQ(host.FindByExt(".bmp"), dibport());
    int files = 0;
    for (const auto& entry : fs::directory_iterator(std::string(ZUBO_TEST_DATA) + "/bmp")) {
        SCOPED_TRACE(entry.path().filename().string());
        bool loaded = true;
        EXPECT_EQ(refusalsOf(host, entry.path().string(), &loaded), 1);
        EXPECT_FALSE(loaded);
        ++files;
    }
    EXPECT_GE(files, 20);
}

// Every file of png/ is refused with the plug-in's one box; none makes the host allocate its claimed size.
TEST(HostilePng, EveryFileOfTheFolderIsRefused) {
    ZPlgin host;
    host.Reload(ZUBO_OUT);
    ASSERT_EQ(host.FindByExt(".png"), std::string(ZUBO_OUT) + "/pngport.zbi");
    int files = 0;
    for (const auto& entry : fs::directory_iterator(std::string(ZUBO_TEST_DATA) + "/png")) {
        SCOPED_TRACE(entry.path().filename().string());
        bool loaded = true;
        EXPECT_EQ(refusalsOf(host, entry.path().string(), &loaded, "PNGロードエラー"), 1);
        EXPECT_FALSE(loaded);
        ++files;
    }
    EXPECT_GE(files, 25);
}

// Every file of png_anime/ holds an animation chunk (zbAn) that does not hold what it claims: each
// loads as its pixels, without a block and without a box.
TEST(HostilePng, AnimationChunksThatLieArePassedOver) {
    ZPlgin host;
    host.Reload(ZUBO_OUT);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(std::string(ZUBO_TEST_DATA) + "/png_anime")) {
        SCOPED_TRACE(entry.path().filename().string());
        testing_support::ScriptedDialogs dialogs;
        auto image = host.LoadImage(owner(), entry.path().string());
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(dialogs.prompts.empty());
        EXPECT_EQ(image->Width, 6);
        EXPECT_EQ(image->Bits[7], 8);  // row 1, column 1: the pixels load as ever
        EXPECT_EQ(image->Anime.value, 0);
        EXPECT_EQ(image->Anime.frames, 0);
        ++files;
    }
    EXPECT_GE(files, 9);
}

// Every file of gif/ is refused with the plug-in's one box: sizes and frames outside the screen,
// codes past the table, cut streams, and claims larger than the file could fill.
TEST(HostileGif, EveryFileOfTheFolderIsRefused) {
    ZPlgin host;
    host.Reload(ZUBO_OUT);
    ASSERT_EQ(host.FindByExt(".gif"), std::string(ZUBO_OUT) + "/gifport.zbi");
    int files = 0;
    for (const auto& entry : fs::directory_iterator(std::string(ZUBO_TEST_DATA) + "/gif")) {
        SCOPED_TRACE(entry.path().filename().string());
        bool loaded = true;
        EXPECT_EQ(refusalsOf(host, entry.path().string(), &loaded, "GIFロードエラー"), 1);
        EXPECT_FALSE(loaded);
        ++files;
    }
    EXPECT_GE(files, 30);
}

// Entries named like an image that are no regular file are not opened at all: nothing to refuse,
// and opening never waits on a FIFO or follows a loop.
TEST(HostileBmp, EntriesThatAreNoFileAreNotOpened) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink("fifo", dir / "to_fifo.bmp");
    fs::create_symlink("nowhere.bmp", dir / "dangling.bmp");
    fs::create_symlink("loop.bmp", dir / "loop.bmp");
    fs::create_symlink("/dev/null", dir / "null.bmp");
    ZPlgin host;
    host.Reload(ZUBO_OUT);
    for (const char* name : {"to_fifo.bmp", "dangling.bmp", "loop.bmp", "null.bmp"}) {
        SCOPED_TRACE(name);
        bool loaded = true;
        EXPECT_EQ(refusalsOf(host, dir / name, &loaded), 0);
        EXPECT_FALSE(loaded);
    }
}

Bytes record(std::uint16_t modifiers, std::uint16_t key, std::int32_t action) {
    const auto a = static_cast<std::uint32_t>(action);
    return {static_cast<unsigned char>(modifiers), static_cast<unsigned char>(modifiers >> 8),
            static_cast<unsigned char>(key),       static_cast<unsigned char>(key >> 8),
            static_cast<unsigned char>(a),         static_cast<unsigned char>(a >> 8),
            static_cast<unsigned char>(a >> 16),   static_cast<unsigned char>(a >> 24)};
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Key files load as the table's rules say (records as stored, a trailing piece dropped, a file over
// the bound refused), and nothing that shows a record misbehaves.
TEST(HostileKeys, OddFilesLoadAsTheRulesSay) {
    struct Case {
        const char* name;
        Bytes file;
        bool loaded;
        std::size_t records;
        const char* textOfUndo;  // BindingText(ActUndo) after loading
    };
    const Bytes odd = join({record(0, 0, ActUndo), record(7, 0xFFFF, ActUndo), record(2, 'Z', -1),
                            record(0, 'A', 47), record(0, 'B', INT_MAX), record(0xFFFF, 'C', INT_MIN)});
    const Case cases[] = {
        {"0 bytes", {}, true, 0, ""},
        {"7 bytes", Bytes(7, 0x09), true, 0, ""},
        {"20 bytes", join({record(2, 'Z', ActUndo), record(0, 37, ActUndo), Bytes{1, 2, 3, 4}}), true, 2,
         "Ctrl+Z.Left."},
        {"800000 bytes", Bytes(800000, 0), false, 0, ""},
        {"odd actions and key codes", odd, true, 6, ".Shift+Ctrl+Alt+."},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "keys.zkd";
        writeFile(path, c.file);
        testing_support::ScriptedDialogs dialogs;
        if (!c.loaded) dialogs.answer(platform::Answer::Ok);
        ZKeychg keys;
        keys.Bind(ActRedo, kModCtrl, 'Y');
        EXPECT_EQ(keys.LoadKeys(path), c.loaded);
        EXPECT_EQ(keys.Bindings().size(), c.records);
        EXPECT_EQ(dialogs.prompts.size(), c.loaded ? 0u : 1u);
        EXPECT_EQ(dialogs.unexpected, 0);
        EXPECT_EQ(keys.BindingText(ActUndo), c.textOfUndo);
        for (std::int32_t action : {INT_MIN, -1, 0, 46, 47, 48, INT_MAX}) {
            const std::string text = keys.BindingText(action);
            EXPECT_LE(text.size(), c.records * 25);
        }
        if (!c.loaded) continue;
        // Odd records survive a save unchanged; a binding made afterwards is one of the 47 actions.
        ASSERT_TRUE(keys.SaveKeys(path));
        EXPECT_EQ(readFile(path), Bytes(c.file.begin(), c.file.begin() + c.records * 8));
        keys.Bind(INT_MAX, 0, 0xFFFF);
        keys.Bind(-1, 0, 0);
        EXPECT_EQ(keys.Bindings().size(), c.records);
    }
}

struct PluginFolder {
    TempDir dir;
    void copy(const std::string& from, const std::string& name) { fs::copy_file(from, dir / name); }
};

// A plug-in folder full of things that are no plug-in: every one passed over, the real ones kept.
TEST(HostilePluginFolder, JunkIsPassedOver) {
    PluginFolder f;
    f.copy(dibport(), "dibport.zbi");
    f.copy(std::string(ZUBO_OUT) + "/inkline.zbt", "inkline.zbt");
    const Bytes library = readFile(dibport());
    ASSERT_GT(library.size(), 4096u);
    for (const char* ext : {".zbi", ".zbt"}) {
        writeFile(f.dir / (std::string("empty") + ext), {});
        writeFile(f.dir / (std::string("text") + ext), Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
        writeFile(f.dir / (std::string("elf_head") + ext), Bytes(library.begin(), library.begin() + 64));
        writeFile(f.dir / (std::string("elf_half") + ext),
                  Bytes(library.begin(), library.begin() + library.size() / 2));
        fs::create_symlink(std::string("loop") + ext, f.dir / (std::string("loop") + ext));
        fs::create_symlink(std::string("ping") + ext, f.dir / (std::string("pong") + ext));
        fs::create_symlink(std::string("pong") + ext, f.dir / (std::string("ping") + ext));
    }
    fs::create_directory(f.dir / "a.zbt");
    fs::create_directory(f.dir / "b.zbi");
    fs::create_directory_symlink(".", f.dir / "self.zbi");  // a folder loop
    for (int i = 0; i < 1000; ++i) {
        const std::string name = "junk" + std::to_string(i) + (i % 2 ? ".zbi" : ".zbt");
        writeFile(f.dir / name, Bytes(static_cast<std::size_t>(i % 97), static_cast<unsigned char>(i)));
    }

    testing_support::ScriptedDialogs dialogs;
    ZPlgin files;
    files.Reload(f.dir.path());
    ASSERT_EQ(files.List.size(), 1u) << files.List.back().Path;
    EXPECT_EQ(files.FindByExt(".bmp"), f.dir / "dibport.zbi");
    ZPlgtl tools;
    tools.Search(f.dir.path());
    std::vector<std::string> names;
    EXPECT_EQ(tools.ListNames(names), 1);
    EXPECT_TRUE(dialogs.prompts.empty());
}

// Fields written without a NUL are read as their 32 bytes and no further.
TEST(HostilePluginFolder, UnterminatedFieldsStayWithinTheirBytes) {
    PluginFolder f;
    f.copy(HOSTILE_NULLESS, "nulless.zbi");
    ZPlgin host;
    host.Reload(f.dir.path());
    ASSERT_EQ(host.List.size(), 1u);
    EXPECT_EQ(host.FindByExt(".JKLMN"), f.dir / "nulless.zbi");
    EXPECT_EQ(host.FindByExt(".JKLMND"), "");  // the description does not run on into the extensions
    const std::string filter = host.MakeFilter();
    EXPECT_NE(filter.find("|" + std::string(32, 'D') + "|"), std::string::npos) << filter;
    EXPECT_EQ(host.ExtsOfFilter(2), ".NUL;.BMP;.ABC;.DEF;.GHI;.JKLMN");
}

}  // namespace
