// SPDX-License-Identifier: GPL-3.0-or-later
// gifport.zbi loaded as the program loads it: sheets with frame tables written as animated GIFs and
// read back, static GIFs, and saves it must refuse.
#include <gtest/gtest.h>

#include "gifsheet.h"
#include "plugin-host/zplgin.h"
#include "tests/support/scripted_dialogs.h"

using namespace fileplugins_test;

namespace {

std::string gifportPath() { return std::string(ZUBO_OUT) + "/gifport.zbi"; }

class Gifport : public ::testing::Test {
protected:
    void SetUp() override {
        host.Reload(ZUBO_OUT);
        ASSERT_EQ(host.FindByExt(".gif"), gifportPath()) << "gifport.zbi is not in the program's folder";
    }
    std::unique_ptr<ZImage> loadPath(const std::string& path) {
        testing_support::ScriptedDialogs dialogs;
        auto image = host.LoadImage(testWindow(), path);
        EXPECT_TRUE(dialogs.prompts.empty());
        return image;
    }
    ZPlgin host;
};

const SheetSpec kAnimated[] = {
    {"four in a row, transparent entry 7, forever",
     32,
     6,
     {{0, 0, 8, 6, 100}, {8, 0, 8, 6, 50}, {16, 0, 8, 6, 200}, {24, 0, 8, 6, 70}},
     0,
     7},
    {"five in a grid, opaque, three more plays",
     15,
     14,
     {{0, 0, 5, 7, 10}, {5, 0, 5, 7, 20}, {10, 0, 5, 7, 30}, {0, 7, 5, 7, 40}, {5, 7, 5, 7, 50}},
     3,
     -1},
    {"two in reverse order, no loop entry, transparent entry 255",
     10,
     3,
     {{5, 0, 5, 3, 0}, {0, 0, 5, 3, 650}},
     -1,
     255},
};

}  // namespace

// Each frame comes back as its cell of the sheet (ceil(sqrt(n)) cells to a row), index for index, with
// its delay; the palette, the transparent entry and the loop count too.
TEST_F(Gifport, AnimatedSheetsComeBackFrameForFrame) {
    TempDir dir;
    for (const SheetSpec& spec : kAnimated) {
        SCOPED_TRACE(spec.name);
        auto image = makeSheet(spec, 3);
        const std::string path = dir.file("anim.gif");
        ASSERT_EQ(host.SaveImage(path, *image, false), 0);
        auto back = loadPath(path);
        ASSERT_NE(back, nullptr);
        const std::int32_t n = std::int32_t(spec.frames.size());
        const std::int32_t fw = spec.frames[0].width, fh = spec.frames[0].height;
        std::int32_t columns = 1;
        while (columns * columns < n) ++columns;
        EXPECT_EQ(back->Width, columns * fw);
        EXPECT_EQ(back->Height, ((n + columns - 1) / columns) * fh);
        EXPECT_EQ(back->Anime.value, std::int32_t(ZANIME_VALUE));
        const auto frames = framesOf(*back);
        ASSERT_EQ(std::int32_t(frames.size()), n);
        EXPECT_EQ(loopOf(*back), spec.loop);
        for (std::int32_t k = 0; k < n; ++k) {
            SCOPED_TRACE(k);
            const ZAnimeFrame& want = spec.frames[std::size_t(k)];
            const ZAnimeFrame& got = frames[std::size_t(k)];
            EXPECT_EQ(got.x, (k % columns) * fw);
            EXPECT_EQ(got.y, (k / columns) * fh);
            EXPECT_EQ(got.width, fw);
            EXPECT_EQ(got.height, fh);
            EXPECT_EQ(got.delay, want.delay);
            EXPECT_TRUE(cut(*back, got.x, got.y, fw, fh) == cut(*image, want.x, want.y, fw, fh));
        }
        EXPECT_EQ(paletteOf(*back), paletteOf(*image));
    }
}

// Without ZUBO's frames, a static GIF of the whole image; a block of another program is not written.
TEST_F(Gifport, ImagesWithoutFramesStayStatic) {
    TempDir dir;
    const SheetSpec specs[] = {{"opaque", 13, 7, {}, -1, -1},
                               {"transparent entry 0", 1, 1, {}, -1, 0},
                               {"a loop entry alone", 17, 2, {}, 5, 200}};
    for (const SheetSpec& spec : specs) {
        SCOPED_TRACE(spec.name);
        auto image = makeSheet(spec, 1);
        const std::string path = dir.file("still.gif");
        ASSERT_EQ(host.SaveImage(path, *image, false), 0);
        auto back = loadPath(path);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Width, spec.width);
        EXPECT_EQ(back->Height, spec.height);
        EXPECT_EQ(back->Anime.frames, 0);
        EXPECT_TRUE(pixelsOf(*back) == pixelsOf(*image));
        EXPECT_EQ(paletteOf(*back), paletteOf(*image));
    }
    // Frame-shaped entries under another program's value are its own: not read as frames.
    auto image = makeSheet(kAnimated[0], 2);
    image->Anime.value = 0x12345678;
    ASSERT_EQ(host.SaveImage(dir.file("theirs.gif"), *image, false), 0);
    auto back = loadPath(dir.file("theirs.gif"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Width, image->Width);
    EXPECT_EQ(back->Anime.frames, 0);
    EXPECT_TRUE(pixelsOf(*back) == pixelsOf(*image));
}

// A frame with nothing of it inside the sheet cannot be written: the save fails and the file that
// was there stays as it was.
TEST_F(Gifport, AFrameOutsideTheSheetFailsTheSave) {
    TempDir dir;
    const std::string path = dir.file("keep.gif");
    writeText(path, "old contents");
    SheetSpec spec{"outside", 8, 4, {{0, 0, 4, 4, 10}, {8, 0, 4, 4, 10}}, 0, -1};
    auto image = makeSheet(spec, 0);
    testing_support::ScriptedDialogs dialogs;
    EXPECT_EQ(host.SaveImage(path, *image, false), 3);
    EXPECT_EQ(readText(path), "old contents");
}

// Frames reaching past the sheet are cut to it.
TEST_F(Gifport, FramesAreLimitedToTheSheet) {
    TempDir dir;
    SheetSpec spec{"past the edge", 10, 6, {{0, 0, 6, 6, 10}, {6, 2, 6, 6, 10}}, 0, -1};
    auto image = makeSheet(spec, 4);
    ASSERT_EQ(host.SaveImage(dir.file("cut.gif"), *image, false), 0);
    auto back = loadPath(dir.file("cut.gif"));
    ASSERT_NE(back, nullptr);
    const auto frames = framesOf(*back);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].width, 6);  // the screen: the largest frame
    EXPECT_TRUE(cut(*back, frames[1].x, frames[1].y, 4, 4) == cut(*image, 6, 2, 4, 4));
}
