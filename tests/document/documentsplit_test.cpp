// SPDX-License-Identifier: GPL-3.0-or-later
// A document's split save, without any window or application object, through the real BMP plug-in:
// the tiles it writes beside its file and the questions it asks before replacing them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "document/zdocument.h"
#include "plugin-host/zplgin.h"
#include "tests/document/testimages.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/tempdir.h"

using testing_support::ScriptedDialogs;

namespace {

using testimages::window;

std::unique_ptr<ZImage> makeImage(int w, int h) { return testimages::patterned(w, h); }

using testimages::pixel;

class DocumentSplit : public ::testing::Test {
protected:
    void SetUp() override {
        files.Reload(ZUBO_OUT);
        ASSERT_FALSE(files.FindByExt(".bmp").empty());
    }
    std::unique_ptr<ZDocument> open(int w, int h, const std::string& name) {
        EditOptions options;
        options.UNDO = 1;
        return std::make_unique<ZDocument>(nullptr, &files, makeImage(w, h), &options, name, window());
    }
    testing_support::TempDir dir;
    ZPlgin files;
};

}  // namespace

// Tiles numbered in reading order, in hexadecimal; edge tiles are whole tiles, 0 beyond the image.
// One library load for all of them, and no question when no file is there.
TEST_F(DocumentSplit, Tiles) {
    struct Case {
        const char* name;
        int w, h, tw, th, tiles;
    };
    const Case cases[] = {
        {"100 x 40 at 32", 100, 40, 32, 32, 8},
        {"64 x 64 at 32", 64, 64, 32, 32, 4},
        {"64 x 64 at 64", 64, 64, 64, 64, 1},
        {"64 x 64 at 100", 64, 64, 100, 100, 1},
    };
    int folder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string here = dir / ("split" + std::to_string(folder++));
        ASSERT_TRUE(std::filesystem::create_directory(here));
        ScriptedDialogs dialogs;
        auto doc = open(c.w, c.h, here + "/sprite.bmp");
        const int loadsBefore = files.libraryLoads();
        EXPECT_TRUE(doc->SaveSplit(c.tw, c.th, false, true).allWritten());
        EXPECT_TRUE(dialogs.prompts.empty());
        EXPECT_EQ(files.libraryLoads() - loadsBefore, 1);

        std::string expected;
        for (int n = 0; n < c.tiles; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "sprite_%03X.bmp", n);
            expected += (n ? " " : "") + std::string(name);
        }
        ASSERT_EQ(testing_support::folderNames(here), expected);
        const int columns = (c.w + c.tw - 1) / c.tw;
        for (int n = 0; n < c.tiles; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "/sprite_%03X.bmp", n);
            auto tile = files.LoadImage(window(), here + name);
            ASSERT_TRUE(tile) << name;
            EXPECT_EQ(tile->Width, c.tw);
            EXPECT_EQ(tile->Height, c.th);
            const int ox = (n % columns) * c.tw;
            const int oy = (n / columns) * c.th;
            for (int y = 0; y < c.th; ++y)
                for (int x = 0; x < c.tw; ++x) {
                    const bool inside = ox + x < c.w && oy + y < c.h;
                    const int want = inside ? pixel(doc->CurrentImage(), ox + x, oy + y) : 0;
                    ASSERT_EQ(pixel(tile.get(), x, y), want) << "tile " << n << " pixel " << x << "," << y;
                }
        }
    }
}

// Past nine tiles the numbers go on in hexadecimal: the seventeenth is 010.
TEST_F(DocumentSplit, HexadecimalNames) {
    ScriptedDialogs dialogs;
    auto doc = open(8 * 17, 8, dir / "s.bmp");
    EXPECT_TRUE(doc->SaveSplit(8, 8, false, false).allWritten());
    EXPECT_TRUE(std::filesystem::exists(dir / "s_00A.bmp"));
    EXPECT_TRUE(std::filesystem::exists(dir / "s_010.bmp"));
    EXPECT_FALSE(std::filesystem::exists(dir / "s_011.bmp"));
}

// Asked to confirm: nothing to replace, no question; the first file only, one question; every file,
// one each.
TEST_F(DocumentSplit, ConfirmFirstOnly) {
    auto doc = open(64, 32, dir / "c.bmp");
    {
        ScriptedDialogs dialogs;
        doc->SaveSplit(32, 32, true, true);  // no files yet: no question
        EXPECT_TRUE(dialogs.prompts.empty());
    }
    {
        ScriptedDialogs dialogs;
        dialogs.answer(platform::Answer::Ok);
        doc->SaveSplit(32, 32, true, true);
        ASSERT_EQ(dialogs.prompts.size(), 1u);
        EXPECT_EQ(dialogs.prompts[0].caption, "上書き確認");
    }
    {
        ScriptedDialogs dialogs;
        dialogs.answer(platform::Answer::Ok);
        dialogs.answer(platform::Answer::Ok);
        doc->SaveSplit(32, 32, true, false);
        EXPECT_EQ(dialogs.prompts.size(), 2u);
        EXPECT_EQ(dialogs.unexpected, 0);
    }
}
