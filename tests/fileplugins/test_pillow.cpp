// SPDX-License-Identifier: GPL-3.0-or-later
// dibport.zbi against an independent writer and reader of BMP files (Pillow). The files Pillow
// writes are made by the ctest fixture fileplugins_pillow_files before these tests run.
#include <gtest/gtest.h>
#include <zanime.h>

#include <cstdlib>
#include <fstream>

#include "plugin-host/zplgin.h"
#include "support.h"
#include "tests/support/scripted_dialogs.h"

using namespace fileplugins_test;

namespace {

class Pillow : public ::testing::Test {
protected:
    void SetUp() override {
        host.Reload(ZUBO_OUT);
        ASSERT_EQ(host.FindByExt(".bmp"), dibportPath()) << "dibport.zbi is not in the program's folder";
    }

    std::unique_ptr<ZImage> loadPath(const std::string& path) {
        testing_support::ScriptedDialogs dialogs;
        auto image = host.LoadImage(testWindow(), path);
        EXPECT_TRUE(dialogs.prompts.empty());
        return image;
    }

    ZPlgin host;
};

}  // namespace

TEST_F(Pillow, ReadsItsFiles) {
    const std::string folder = std::string(FILEPLUGINS_PILLOW) + "/";
    std::ifstream manifest(folder + "manifest.txt");
    ASSERT_TRUE(manifest) << "the Pillow files are made by the ctest fixture fileplugins_pillow_files";
    int count = 0;
    for (std::string name; std::getline(manifest, name);) {
        if (name.empty()) continue;
        SCOPED_TRACE(name);
        ++count;
        auto image = loadPath(folder + name + ".bmp");
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(pixelsOf(*image) == readBytes(folder + name + ".idx"));
        EXPECT_EQ(paletteOf(*image), readBytes(folder + name + ".pal"));
    }
    EXPECT_GE(count, 6);
}

TEST_F(Pillow, ReadsOurFiles) {
    TempDir out;
    std::vector<std::unique_ptr<ZImage>> images;
    const std::pair<int, int> sizes[] = {{1, 1}, {5, 3}, {13, 7}, {17, 2}, {64, 4}};
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        images.push_back(makeImage(sizes[i].first, sizes[i].second, int(i)));
        ASSERT_EQ(host.SaveImage(out.file("ours" + std::to_string(i) + ".bmp"), *images.back(), false), 0);
    }
    const std::string command =
        std::string(ZUBO_PIL_PYTHON) + " " + ZUBO_TEST_DATA + "/pillow_bmp.py decode " + out.path();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (std::size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string base = out.file("ours" + std::to_string(i));
        EXPECT_TRUE(readBytes(base + ".idx") == pixelsOf(*images[i]));
        Bytes palette = paletteOf(*images[i]);
        for (std::size_t e = 3; e < palette.size(); e += 4) palette[e] = 0;  // Pillow drops the reserved byte
        EXPECT_EQ(readBytes(base + ".pal"), palette);
    }
}

namespace {

class PillowPng : public Pillow {
protected:
    void SetUp() override {
        host.Reload(ZUBO_OUT);
        ASSERT_EQ(host.FindByExt(".png"), pngportPath()) << "pngport.zbi is not in the program's folder";
    }
    static std::string script() {
        return std::string(ZUBO_PIL_PYTHON) + " " + ZUBO_TEST_DATA + "/pillow_png.py ";
    }
};

}  // namespace

// Pillow -> ZUBO -> Pillow: every file Pillow writes loads as Pillow reads it, and what ZUBO saves of
// it Pillow reads the same again.
TEST_F(PillowPng, ReadsItsFilesAndItReadsOurCopies) {
    const std::string folder = std::string(FILEPLUGINS_PILLOW) + "/png/";
    std::ifstream manifest(folder + "manifest.txt");
    ASSERT_TRUE(manifest) << "the Pillow files are made by the ctest fixture fileplugins_pillow_png_files";
    TempDir out;
    std::vector<std::string> names;
    for (std::string name; std::getline(manifest, name);) {
        if (name.empty()) continue;
        SCOPED_TRACE(name);
        names.push_back(name);
        auto image = loadPath(folder + name + ".png");
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(pixelsOf(*image) == readBytes(folder + name + ".idx"));
        EXPECT_EQ(paletteOf(*image), readBytes(folder + name + ".pal"));
        ASSERT_EQ(host.SaveImage(out.file(name + ".png"), *image, false), 0);
    }
    EXPECT_GE(names.size(), 12u);
    const std::string command = script() + "decode " + out.path();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(readBytes(out.file(name + ".idx")) == readBytes(folder + name + ".idx"));
        EXPECT_EQ(readBytes(out.file(name + ".pal")), readBytes(folder + name + ".pal"));
    }
}

// ZUBO -> Pillow -> ZUBO: what Pillow opens and saves again of our files loads back unchanged, all 256
// entries and their transparency included; a file with an animation block (zbAn) reads as well.
TEST_F(PillowPng, OurFilesSurviveItsSave) {
    TempDir out;
    const std::pair<int, int> sizes[] = {{1, 1}, {5, 3}, {13, 7}, {64, 4}};
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        SCOPED_TRACE(i);
        auto image = makeImage(sizes[i].first, sizes[i].second, int(i));  // fourth bytes 0 to 4
        if (i == 3) {                                                     // and one all opaque
            Bytes palette = paletteOf(*image);
            for (std::size_t e = 3; e < palette.size(); e += 4) palette[e] = 0;
            image->SetPalette(0, 256, palette.data());
        }
        if (i == 2) {  // a sheet with frames, a loop and a colour cycle: a zbAn chunk Pillow passes over
            std::vector<AnimeFrame> table(4, AnimeFrame{});
            const ZAnimeFrame a{0, 0, 6, 7, 80}, b{6, 0, 6, 7, 120};
            const ZAnimeLoop loop{0};
            const ZAnimeCycle cycle{1, 2, 9, ZANIME_CYCLE_FORWARD, 100};
            zanime_write_frame(table[0].bytes, &a);
            zanime_write_frame(table[1].bytes, &b);
            zanime_write_loop(table[2].bytes, &loop);
            zanime_write_cycle(table[3].bytes, &cycle);
            ASSERT_TRUE(image->AllocAnime(4));
            image->SetAnime(0, 4, table.data());
            image->Anime.value = ZANIME_VALUE;
        }
        const std::string ours = out.file("ours" + std::to_string(i) + ".png");
        const std::string theirs = out.file("theirs" + std::to_string(i) + ".png");
        ASSERT_EQ(host.SaveImage(ours, *image, false), 0);
        const std::string command = script() + "resave " + ours + " " + theirs;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        auto back = loadPath(theirs);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(pixelsOf(*back) == pixelsOf(*image));
        EXPECT_EQ(paletteOf(*back), paletteOf(*image));
        // Pillow writes no chunk it does not know: the copy has no block.
        EXPECT_EQ(back->Anime.value, 0);
        EXPECT_EQ(back->Anime.frames, 0);
        if (i == 2) {
            EXPECT_EQ(loadPath(ours)->Anime.frames, 4);
        }
    }
}
