// SPDX-License-Identifier: GPL-3.0-or-later
// ZPlgin: the folder scan, extension choice, dialog filter, load and save sequences, the
// overwrite question and batches, driven with dibport.zbi and small test-only plug-ins.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>

#include "platform/library.h"
#include "plugin-host/zplgin.h"
#include "support.h"
#include "tests/support/scripted_dialogs.h"

using namespace fileplugins_test;
namespace fs = std::filesystem;

namespace {

// The last entry of every filter MakeFilter builds; with no plug-in listed it is the whole filter,
// as the first test checks.
const char kAllFiles[] = "すべてのファイル (*.*)|*.*";

// dibport plus the chosen helpers, copied into a fresh folder under the given names.
struct PluginFolder {
    // The folder that Reload and Search are pointed at through dir.path(); it holds only the
    // copies made below plus whatever a test adds.
    TempDir dir;
    // Each pair is (source file, name inside the folder), so one library can appear under several
    // names, as the search test does with dibport.
    explicit PluginFolder(std::vector<std::pair<std::string, std::string>> plugins) {
        for (const auto& [from, name] : plugins) copyFile(from, dir.file(name));
    }
    std::string path(const std::string& name) const { return dir.file(name); }
};

// Collects each record's Path in List order; callers that must not depend on directory order turn
// the result into a set.
std::vector<std::string> listedPaths(const ZPlgin& host) {
    std::vector<std::string> paths;
    for (const _ZPIlst& record : host.List) paths.push_back(record.Path);
    return paths;
}

}  // namespace

// An empty folder, a folder that does not exist and an empty path must behave alike: nothing
// listed, a filter of the all-files entry only, every lookup empty, load null and save failing,
// all without a dialog.
TEST(HostFolder, EmptyOrMissingFolderListsNothingAndEveryOperationFails) {
    TempDir empty;
    TempDir files;
    const std::string folders[] = {empty.path(), empty.file("missing"), ""};
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        testing_support::ScriptedDialogs dialogs;
        ZPlgin host;
        host.Reload(folder);
        EXPECT_TRUE(host.List.empty());
        EXPECT_EQ(host.MakeFilter(), kAllFiles);
        EXPECT_EQ(host.ExtsOfFilter(1), "");
        EXPECT_EQ(host.ExtsOfFilter(2), "");
        EXPECT_EQ(host.FindByExt(".bmp"), "");
        // The file has a .bmp name and content from buildBmp, so a null load here comes from there
        // being no plug-in to read it.
        writeBytes(files.file("a.bmp"), buildBmp({}));
        EXPECT_EQ(host.LoadImage(testWindow(), files.file("a.bmp")), nullptr);
        auto image = makeImage(2, 2, 1);
        // 3 is the failure result of SaveImage, the same value the refusal tests below expect; the
        // next line checks that no file was created.
        EXPECT_EQ(host.SaveImage(files.file("b.bmp"), *image, false), 3);
        EXPECT_FALSE(fs::exists(files.file("b.bmp")));
        EXPECT_TRUE(dialogs.prompts.empty());
    }
}

// Only names ending in .zbi in any case that load as libraries and export GetInfo, GetData, Load
// and Save are listed; the other names, a directory, a non-library, a FIFO and a link to /dev/zero
// all end up skipped.
TEST(HostFolder, SearchListsOnlyLoadableLibrariesWithAllFourExports) {
    PluginFolder folder({{dibportPath(), "dibport.zbi"},
                         {dibportPath(), "Mixed.ZbI"},        // the extension test ignores case
                         {dibportPath(), "dibport.zbi.bak"},  // not *.ZBI
                         {dibportPath(), "dibport.so"},
                         {helperPath(3), "nosave.zbi"}});  // GetInfo, GetData, Load, no Save
    fs::create_directory(folder.path("folder.zbi"));
    writeText(folder.path("junk.zbi"), "not a library");
    // With no writer on the pipe, a blocking open for reading would wait forever and hang the
    // test.
    ASSERT_EQ(mkfifo(folder.path("pipe.zbi").c_str(), 0600), 0);  // must not block the scan
    // /dev/zero never ends, so the scan has to refuse it without reading it through.
    fs::create_symlink("/dev/zero", folder.path("zero.zbi"));

    ZPlgin host;
    host.Search(folder.dir.path());
    const std::vector<std::string> paths = listedPaths(host);
    // Compared as sets because the order in which the folder is read is not fixed.
    EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()),
              (std::set<std::string>{folder.path("dibport.zbi"), folder.path("Mixed.ZbI")}));
    EXPECT_FALSE(host.Dll);  // listing leaves nothing loaded

    // Without Clear a second scan enters everything again.
    host.Search(folder.dir.path());
    // Search appends: the second scan adds the same two records again, 2 + 2 = 4, while Reload
    // brings the count back to 2, so it empties the list before scanning.
    EXPECT_EQ(host.List.size(), 4u);
    host.Reload(folder.dir.path());
    EXPECT_EQ(host.List.size(), 2u);
    host.Clear();
    EXPECT_TRUE(host.List.empty());
}

// Each scan uses a fresh host with the same cache file, set before Reload; libraryLoads counts
// libraries that host opened, so 2 means both files were read and 0 means both came from the
// cache.
TEST(HostFolder, RecordCacheSparesLoadsOnlyWhileEachFileIsUnchanged) {
    PluginFolder folder({{dibportPath(), "dibport.zbi"}, {helperPath(1), "fake.zbi"}});
    TempDir settings;
    const std::string cache = settings.file("zubo.zpc");
    auto scan = [&](int expectedLoads) {
        ZPlgin host;
        host.SetInfoCache(cache);
        host.Reload(folder.dir.path());
        EXPECT_EQ(host.libraryLoads(), expectedLoads);
        return host.MakeFilter();
    };
    // The first scan has no cache yet and reads both files; the second must give the same filter
    // with no load.
    const std::string filter = scan(2);
    EXPECT_EQ(scan(0), filter);

    // A listed plug-in still loads its library for every use.
    {
        // The cache only spares the scan: saving x.fak still opens fake.zbi once.
        ZPlgin host;
        host.SetInfoCache(cache);
        host.Reload(folder.dir.path());
        TempDir out;
        ASSERT_EQ(host.SaveImage(out.file("x.fak"), *makeImage(3, 2, 1), false), 0);
        EXPECT_EQ(host.libraryLoads(), 1);
    }

    // A file with a new time, or replaced by another of a new size, is read again, alone.
    fs::last_write_time(folder.path("dibport.zbi"),
                        fs::last_write_time(folder.path("dibport.zbi")) + std::chrono::seconds(2));
    // Only dibport.zbi has a new time, so only it is loaded again (1) and the filter is unchanged.
    EXPECT_EQ(scan(1), filter);
    // fake.zbi becomes a copy of pngport: one load, and the filter now names PNG instead of FAK.
    copyFile(pngportPath(), folder.path("fake.zbi"));
    const std::string png = scan(1);
    EXPECT_NE(png.find("*.PNG"), std::string::npos);
    EXPECT_EQ(png.find("*.FAK"), std::string::npos);
    EXPECT_EQ(scan(0), png);

    // A damaged or foreign cache file is ignored as a whole and written anew.
    const std::string good = readText(cache);
    // Offset just past the second space of the second line; the corruptions below replace or
    // remove the two characters starting there.
    const std::size_t hex = good.find(' ', good.find(' ', good.find('\n') + 1) + 1) + 1;
    // The damaged caches: foreign text, the good file without its last byte, two characters
    // replaced by "zz", two characters removed, and 2 << 20 = 2,097,152 bytes of 'x'.
    for (const std::string& bad : {std::string("not a cache\n"), good.substr(0, good.size() - 1),
                                   good.substr(0, hex) + "zz" + good.substr(hex + 2),
                                   good.substr(0, hex) + good.substr(hex + 2), std::string(2 << 20, 'x')}) {
        writeText(cache, bad);
        // Any damage makes the scan read both libraries again (2), and the cache it writes then
        // serves the next scan with no load (0).
        EXPECT_EQ(scan(2), png);
        EXPECT_EQ(scan(0), png);
    }
}

// Attach returns 1 when no library could be loaded, 2 when a library loads but lacks an export, 0
// when all four are found.
TEST(HostAttach, ResultsAndEntryPoints) {
    PluginFolder folder({{dibportPath(), "dibport.zbi"}, {helperPath(3), "nosave.zbi"}});
    writeText(folder.path("junk.zbi"), "not a library");
    ZPlgin host;
    // None of the three failures leaves a library loaded, as the check on Dll below shows.
    EXPECT_EQ(host.Attach(""), 1);
    EXPECT_EQ(host.Attach(folder.path("missing.zbi")), 1);
    EXPECT_EQ(host.Attach(folder.path("junk.zbi")), 1);
    EXPECT_FALSE(host.Dll);

    EXPECT_EQ(host.Attach(folder.path("nosave.zbi")), 2);
    EXPECT_TRUE(host.Dll);  // stays loaded until the next Attach, Detach or Clear
    EXPECT_EQ(host.Save, nullptr);
    // nosave.zbi does export GetData, yet it reads null: a result of 2 leaves every entry point
    // empty.
    EXPECT_EQ(host.GetData, nullptr);  // no half-filled table of entry points

    EXPECT_EQ(host.Attach(folder.path("dibport.zbi")), 0);
    EXPECT_TRUE(host.Dll);
    EXPECT_NE(host.GetInfo, nullptr);
    EXPECT_NE(host.GetData, nullptr);
    EXPECT_NE(host.Load, nullptr);
    EXPECT_NE(host.Save, nullptr);
    // Detach unloads the library and clears the entry points, as Load being null afterwards shows.
    host.Detach();
    EXPECT_FALSE(host.Dll);
    EXPECT_EQ(host.Load, nullptr);
}

TEST(HostAttachDeathTest, DetachWithoutLibraryIsAProgrammingError) {
    // With no library loaded, Detach stops the process with a message naming the failed condition.
    EXPECT_DEATH(ZPlgin().Detach(), "Dll != NULL, unit zplgin");
}

// HasExt compares without case and only whole entries of the ';' list: ".bmpx" and ".BM" fail,
// "BMP" without its dot fails, and an empty extension matches only a list with an empty entry
// (".NUL;", ".A;;.B", ";.A").
TEST(HostText, HasExtAndMakePattern) {
    struct Case {
        const char* list;
        const char* ext;
        bool has;
    };
    const Case cases[] = {
        {".BMP;.DIB", ".bmp", true}, {".BMP;.DIB", ".BMP", true},
        {".BMP;.DIB", ".Dib", true}, {".BMP;.DIB", ".bmpx", false},
        {".BMP;.DIB", ".BM", false}, {".BMP;.DIB", "BMP", false},
        {".BMP;.DIB", "", false},    {".NUL;", "", true},
        {".A;;.B", "", true},        {";.A", "", true},
        {".bmp", ".BMP", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZPlgin::HasExt(c.list, c.ext), c.has) << c.list << " / " << c.ext;
    }
    // MakePattern puts a '*' after each ';' and none before the first entry: ".BMP;.DIB" gives
    // ".BMP;*.DIB", ".NUL;" gives ".NUL;*" and a single entry stays as it is.
    EXPECT_EQ(ZPlgin::MakePattern(".BMP;.DIB"), ".BMP;*.DIB");
    EXPECT_EQ(ZPlgin::MakePattern(".NUL;"), ".NUL;*");
    EXPECT_EQ(ZPlgin::MakePattern(".A"), ".A");
}

// The filter pairs a description with a pattern: first the combined list of every plug-in, then
// one pair per plug-in, then all files.
TEST(HostFilter, DibportAlone) {
    PluginFolder folder({{dibportPath(), "dibport.zbi"}});
    ZPlgin host;
    host.Reload(folder.dir.path());
    ASSERT_EQ(host.List.size(), 1u);
    EXPECT_EQ(host.MakeFilter(),
              "プラグイン形式|*.BMP;*.DIB|ビットマップデータ(*.bmp)|*.BMP;*.DIB|すべてのファイル (*.*)|*.*");
    // ExtsOfFilter counts pairs from 1; only a plug-in's own pair gives its list, so 1 (combined),
    // 3 (all files), 0 and -1 all give "".
    EXPECT_EQ(host.ExtsOfFilter(1), "");
    EXPECT_EQ(host.ExtsOfFilter(2), ".BMP;.DIB");
    EXPECT_EQ(host.ExtsOfFilter(3), "");
    EXPECT_EQ(host.ExtsOfFilter(0), "");
    EXPECT_EQ(host.ExtsOfFilter(-1), "");
    for (const char* ext : {".bmp", ".BMP", ".dib", ".Dib"})
        EXPECT_EQ(host.FindByExt(ext), folder.path("dibport.zbi"));
    EXPECT_EQ(host.FindByExt(".bmpx"), "");
}

// aa_fake.zbi is listed before dibport.zbi and zz_fake.zbi after it; both claim .BMP.
TEST(HostFilter, TwoPluginsClaimingBmpTheFirstListedWins) {
    struct Case {
        const char* fakeName;
        bool fakeFirst;
    };
    for (const Case& c : {Case{"aa_fake.zbi", true}, Case{"zz_fake.zbi", false}}) {
        SCOPED_TRACE(c.fakeName);
        PluginFolder folder({{dibportPath(), "dibport.zbi"}, {helperPath(1), c.fakeName}});
        ZPlgin host;
        host.Reload(folder.dir.path());
        ASSERT_EQ(host.List.size(), 2u);
        const std::string dib = "ビットマップデータ(*.bmp)|*.BMP;*.DIB|";
        const std::string fake = "テスト(*.fak)|*.FAK;*.BMP|";  // its description arrives in code page 932
        // The combined pattern joins the lists in listed order and keeps both *.BMP entries.
        const std::string all = c.fakeFirst ? "*.FAK;*.BMP;*.BMP;*.DIB" : "*.BMP;*.DIB;*.FAK;*.BMP";
        EXPECT_EQ(host.MakeFilter(),
                  "プラグイン形式|" + all + "|" + (c.fakeFirst ? fake + dib : dib + fake) + kAllFiles);
        EXPECT_EQ(host.ExtsOfFilter(c.fakeFirst ? 2 : 3), ".FAK;.BMP");
        EXPECT_EQ(host.ExtsOfFilter(c.fakeFirst ? 3 : 2), ".BMP;.DIB");
        EXPECT_EQ(host.ExtsOfFilter(4), "");

        // The first one met reads and writes every .bmp file.
        EXPECT_EQ(host.FindByExt(".bmp"), folder.path(c.fakeFirst ? c.fakeName : "dibport.zbi"));
        TempDir out;
        auto image = makeImage(3, 2, 1);
        ASSERT_EQ(host.SaveImage(out.file("x.bmp"), *image, false), 0);
        // "BM" begins a BMP file; "sa" begins the "saved ..." text the fake plug-in writes, as the
        // save test below shows.
        EXPECT_EQ(readText(out.file("x.bmp")).substr(0, 2), c.fakeFirst ? "sa" : "BM");
        EXPECT_EQ(host.FindByExt(".fak"), folder.path(c.fakeName));
    }
}

// "3 2 8 0 0 1" is the fake format: 3 by 2, depth 8, no frames.
TEST(HostFilter, NameWithoutExtensionOnlyForAnEmptyEntry) {
    TempDir files;
    writeText(files.file("plainname"), "3 2 8 0 0 1");
    {
        PluginFolder folder({{dibportPath(), "dibport.zbi"}});
        ZPlgin host;
        host.Reload(folder.dir.path());
        // dibport's list has no empty entry, so a name with no extension finds no plug-in and the
        // load fails.
        EXPECT_EQ(host.FindByExt(""), "");
        EXPECT_EQ(host.LoadImage(testWindow(), files.file("plainname")), nullptr);
    }
    PluginFolder folder({{dibportPath(), "dibport.zbi"}, {helperPath(2), "noext.zbi"}});
    ZPlgin host;
    host.Reload(folder.dir.path());
    // noext.zbi lists an empty entry, so it takes the file and reads it as 3 by 2.
    EXPECT_EQ(host.FindByExt(""), folder.path("noext.zbi"));
    auto image = host.LoadImage(testWindow(), files.file("plainname"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width, 3);
    EXPECT_EQ(image->Height, 2);
}

// The fake plug-in reports what its file says: "W H D V F R" (see fakeplug.c).
TEST(HostLoad, SequenceAndRefusals) {
    PluginFolder folder({{helperPath(1), "fake.zbi"}});
    ZPlgin host;
    host.Reload(folder.dir.path());
    TempDir files;

    // Width 3, height 2, depth 8, value 7, three frames.
    writeText(files.file("a.fak"), "3 2 8 7 3 1");
    auto image = host.LoadImage(testWindow(), files.file("a.fak"));
    ASSERT_NE(image, nullptr);
    // The library is unloaded again once LoadImage returns.
    EXPECT_FALSE(host.Dll);
    EXPECT_EQ(image->Width, 3);
    EXPECT_EQ(image->Height, 2);
    EXPECT_EQ(image->Depth, 8);
    // The pixels step by 3 from 1: 1, 4, 7, 10, 13, 16.
    EXPECT_EQ(pixelsOf(*image), (Bytes{1, 4, 7, 10, 13, 16}));
    const Bytes palette = paletteOf(*image);
    EXPECT_EQ(palette[0], 1);
    // Palette byte k is k * 7 + 1 cut to a byte: for 1023 that is 7162, which as a byte is 250.
    EXPECT_EQ(palette[1023], static_cast<std::uint8_t>(1023 * 7 + 1));
    EXPECT_EQ(image->Anime.value, 7);
    ASSERT_EQ(image->Anime.frames, 3);
    AnimeFrame frames[3];
    ASSERT_EQ(image->GetAnime(0, 3, frames), 3);
    EXPECT_EQ(frames[0].bytes[0], 100);
    EXPECT_EQ(frames[2].bytes[19], 159);

    writeText(files.file("b.fak"), "3 2 8 0 0 1");
    image = host.LoadImage(testWindow(), files.file("b.fak"));
    ASSERT_NE(image, nullptr);
    // Zero frames leave no table at all, not an empty one.
    EXPECT_EQ(image->Anime.frames, 0);
    EXPECT_EQ(image->Anime.table, nullptr);

    // Sizes and depths the image model cannot hold never reach the plug-in's Load.
    const char* refused[] = {"3 2 4 0 0 1",  "3 2 24 0 0 1",        "0 2 8 0 0 1",     "3 0 8 0 0 1",
                             "3 -2 8 0 0 1", "-3 2 8 0 0 1",        "16385 1 8 0 0 1", "1 16385 8 0 0 1",
                             "3 2 8 0 -1 1", "3 2 8 0 100000000 1", "3 2 8 0 0 0",     "not numbers"};
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        writeText(files.file("c.fak"), text);
        EXPECT_EQ(host.LoadImage(testWindow(), files.file("c.fak")), nullptr);
        EXPECT_FALSE(host.Dll);
    }
    // An extension no plug-in claims fails the load as well.
    EXPECT_EQ(host.LoadImage(testWindow(), files.file("missing.other")), nullptr);
}

TEST(HostSave, SequenceHandsOverSizePaletteBitsAndFrames) {
    PluginFolder folder({{helperPath(1), "fake.zbi"}});
    ZPlgin host;
    host.Reload(folder.dir.path());
    TempDir files;
    auto image = makeImage(4, 3, 2);
    const Bytes palette = paletteOf(*image);
    const Bytes pixels = pixelsOf(*image);
    // The fake plug-in writes "saved W H D", then value and frame count, four palette bytes, the
    // first and the twelfth (last) pixel, and the first byte of the frame table, -1 when there is
    // none.
    const std::string head = "saved 4 3 8 ";
    const std::string pal = " pal " + std::to_string(palette[0]) + " " + std::to_string(palette[1]) + " " +
                            std::to_string(palette[2]) + " " + std::to_string(palette[3]) + " bits " +
                            std::to_string(pixels[0]) + " " + std::to_string(pixels[11]);

    ASSERT_EQ(host.SaveImage(files.file("a.fak"), *image, false), 0);
    // No frames: value 0, count 0, table -1.
    EXPECT_EQ(readText(files.file("a.fak")), head + "0 0" + pal + " table -1\n");

    // Two frames with value 9 and byte 42 at the start of the first, which reappears after
    // "table".
    ASSERT_TRUE(image->AllocAnime(2));
    image->Anime.value = 9;
    AnimeFrame frames[2] = {};
    frames[0].bytes[0] = 42;
    image->SetAnime(0, 2, frames);
    ASSERT_EQ(host.SaveImage(files.file("b.fak"), *image, false), 0);
    EXPECT_EQ(readText(files.file("b.fak")), head + "9 2" + pal + " table 42\n");
    // Saving, like loading, leaves no library attached afterwards.
    EXPECT_FALSE(host.Dll);

    // A missing plug-in and a missing folder both fail the save with 3.
    EXPECT_EQ(host.SaveImage(files.file("c.unknown"), *image, false), 3);
    EXPECT_EQ(host.SaveImage(files.file("nofolder/d.fak"), *image, false), 3);
}

// The question is asked only when confirmation is asked for and the file exists; declining gives 3
// and leaves the old contents.
TEST(HostSave, OverwriteQuestion) {
    struct Case {
        const char* name;
        bool confirm;
        bool exists;
        platform::Answer answer;
        int result;
        bool asked;
    };
    const Case cases[] = {
        {"declined", true, true, platform::Answer::Cancel, 3, true},
        {"accepted", true, true, platform::Answer::Ok, 0, true},
        {"nothing there", true, false, platform::Answer::Ok, 0, false},
        {"not asked for", false, true, platform::Answer::Ok, 0, false},
    };
    PluginFolder folder({{dibportPath(), "dibport.zbi"}});
    ZPlgin host;
    host.Reload(folder.dir.path());
    auto image = makeImage(5, 4, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir files;
        const std::string path = files.file("x.bmp");
        if (c.exists) writeText(path, "old contents");
        testing_support::ScriptedDialogs dialogs;
        if (c.asked) dialogs.answer(c.answer);
        EXPECT_EQ(host.SaveImage(path, *image, c.confirm), c.result);
        // unexpected counts prompts the script held no answer for.
        EXPECT_EQ(dialogs.unexpected, 0);
        ASSERT_EQ(dialogs.prompts.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            const auto& p = dialogs.prompts[0];
            // The question is shown without an owner window.
            EXPECT_EQ(p.owner, nullptr);
            EXPECT_EQ(p.caption, "上書き確認");
            EXPECT_EQ(p.text, "ファイルがすでに存在します。\n上書きしますか？");
            EXPECT_EQ(p.icon, platform::Icon::Warning);
            EXPECT_EQ(p.buttons, platform::Buttons::OkCancel);
        }
        if (c.result == 3) {
            EXPECT_EQ(readText(path), "old contents");
        } else {
            EXPECT_EQ(readText(path).substr(0, 2), "BM");
        }
        // Exactly one entry remains in the folder after any case, the target file.
        EXPECT_EQ(std::distance(fs::directory_iterator(files.path()), fs::directory_iterator()), 1)
            << "no temporary file is left behind";
    }
}

// Outside a batch each save opens its library again: three saves, three loads.
TEST(HostSave, BatchLoadsEachLibraryOncePerRun) {
    PluginFolder folder({{dibportPath(), "dibport.zbi"}, {helperPath(1), "fake.zbi"}});
    ZPlgin host;
    host.Reload(folder.dir.path());
    TempDir files;
    auto image = makeImage(3, 2, 4);

    int loads = host.libraryLoads();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(host.SaveImage(files.file("plain" + std::to_string(i) + ".bmp"), *image, false), 0);
    EXPECT_EQ(host.libraryLoads() - loads, 3);

    loads = host.libraryLoads();
    {
        // While the batch object lives, the library is kept between saves: 64 saves cost one load,
        // and Dll still reads false after each.
        ZPlgin::SaveBatch batch(host);
        for (int i = 0; i < 64; ++i) {
            ASSERT_EQ(host.SaveImage(files.file("tile_" + std::to_string(i) + ".bmp"), *image, false), 0);
            ASSERT_FALSE(host.Dll);
        }
        EXPECT_EQ(host.libraryLoads() - loads, 1);
        // Another plug-in inside the batch takes the kept library's place.
        ASSERT_EQ(host.SaveImage(files.file("other.fak"), *image, false), 0);
        ASSERT_EQ(host.SaveImage(files.file("again.bmp"), *image, false), 0);
        // Switching to fake.zbi and back to dibport costs two more loads: 1 + 2 = 3.
        EXPECT_EQ(host.libraryLoads() - loads, 3);
        EXPECT_NE(host.LoadImage(testWindow(), files.file("tile_63.bmp")), nullptr);
    }
    // Ending the batch loads nothing.
    EXPECT_EQ(host.libraryLoads() - loads, 3);
    // Saving inside a batch writes the same bytes as saving outside one.
    EXPECT_EQ(readBytes(files.file("tile_0.bmp")), readBytes(files.file("plain0.bmp")));
    EXPECT_EQ(readText(files.file("other.fak")).substr(0, 5), "saved");

    // Once the batch is over, every save loads its library again.
    loads = host.libraryLoads();
    ASSERT_EQ(host.SaveImage(files.file("after.bmp"), *image, false), 0);
    ASSERT_EQ(host.SaveImage(files.file("after2.bmp"), *image, false), 0);
    EXPECT_EQ(host.libraryLoads() - loads, 2);
}

// Whether the object named `name` (a path or a library's own name) is loaded in this process.
bool loaded(const std::string& name) {
    // RTLD_NOLOAD returns a handle only for an object already loaded and never loads it; the
    // handle adds a reference, so it is closed at once.
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

TEST(HostLibraries, PluginGoesLibrariesFromElsewhereStay) {
    // Each read and write loads its plug-in afresh; the system libraries it brings in stay for the
    // next, those beside it in its own folder go with it.
    const std::string png = std::string(ZUBO_OUT) + "/pngport.zbi";
    // If the library were already loaded, its presence after the plug-in goes would prove nothing.
    ASSERT_FALSE(loaded("libspng.so.0")) << "the test program itself must not need the PNG library";
    {
        // The plug-in is loaded only for this block, as the check after it shows.
        const platform::Library lib = platform::Library::open(png);
        ASSERT_TRUE(lib);
    }
    EXPECT_FALSE(loaded(png));
    // The PNG library stays loaded after the plug-in that brought it in is gone.
    EXPECT_TRUE(loaded("libspng.so.0"));

    const std::string own = FILEPLUGINS_PRIVATE "/fileplugins_withprivate.zbi";
    const std::string helper = FILEPLUGINS_PRIVATE "/libfileplugins_privatelib.so";
    {
        const platform::Library lib = platform::Library::open(own);
        ASSERT_TRUE(lib);
        const auto value = lib.symbol<int (*)()>("withPrivateValue");
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value(), 42);
        // The library beside the plug-in in its folder is loaded while the plug-in is open.
        EXPECT_TRUE(loaded(helper));
    }
    // Closing the plug-in unloads both it and that folder library.
    EXPECT_FALSE(loaded(own));
    EXPECT_FALSE(loaded(helper));
}
