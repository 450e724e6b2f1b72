// SPDX-License-Identifier: GPL-3.0-or-later
// Split saving without a window: names, grid, edge tiles and what each tile's save gave, through
// the real BMP plug-in.
#include "document/splitsave.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "plugin-host/zplgin.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/tempdir.h"

using document::TileResult;

namespace {

int g_tag = 0;
WindowHandle window() { return &g_tag; }

// One character per pixel ('0'-'9', 'a'-'z' as indices 0..35), '|' ends a row.
std::unique_ptr<ZImage> fromArt(const std::string& art) {
    const int w = static_cast<int>(art.find('|') == std::string::npos ? art.size() : art.find('|'));
    const int h = static_cast<int>((art.size() + 1) / (w + 1));
    auto img = std::make_unique<ZImage>();
    if (!img->Create(window(), w, h, 8)) return nullptr;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const char c = art[y * (w + 1) + x];
            img->Bits[y * w + x] = static_cast<std::uint8_t>(c <= '9' ? c - '0' : c - 'a' + 10);
        }
    return img;
}

std::string toArt(const ZImage& img) {
    std::string out;
    for (int y = 0; y < img.Height; ++y) {
        if (y) out += '|';
        for (int x = 0; x < img.Width; ++x) {
            const int v = img.Bits[y * img.Width + x];
            out += static_cast<char>(v < 10 ? '0' + v : v < 36 ? 'a' + v - 10 : '?');
        }
    }
    return out;
}

}  // namespace

TEST(SplitSave, TileFileNames) {
    struct Case {
        const char* path;
        std::uint32_t n;
        const char* name;
    };
    const Case cases[] = {
        {"/img/sprite.bmp", 0, "/img/sprite_000.bmp"},
        {"/img/sprite.bmp", 10, "/img/sprite_00A.bmp"},
        {"/img/sprite.bmp", 4096, "/img/sprite_1000.bmp"},
        {"/img/new", 0, "/img/new_000"},
        {"/a.b/c", 255, "/a.b/c_0FF"},
        {"t.tar.BMP", 1, "t.tar_001.BMP"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(document::tileFileName(c.path, c.n), c.name) << c.path << " " << c.n;
}

TEST(SplitSave, TileGrid) {
    struct Case {
        int w, h, tw, th, columns, rows;
    };
    const Case cases[] = {{100, 40, 32, 32, 4, 2},  {64, 64, 32, 32, 2, 2},         {64, 64, 64, 64, 1, 1},
                          {64, 64, 100, 100, 1, 1}, {4096, 4096, 32, 32, 128, 128}, {1, 17, 8, 8, 1, 3}};
    for (const Case& c : cases) {
        const auto g = document::tileGrid(c.w, c.h, c.tw, c.th);
        EXPECT_EQ(g.columns, c.columns);
        EXPECT_EQ(g.rows, c.rows);
    }
}

// A reused tile image never shows, beyond the image's edge, what the tile before it held.
TEST(SplitSave, EdgeTileClearedBeyondTheImage) {
    const auto image = fromArt("12345|6789a|bcdef");  // 5 x 3, tiles of 4 x 2
    ZImage tile;
    ASSERT_TRUE(tile.Create(window(), 4, 2, 8));
    struct Case {
        int column, row;
        const char* tile;
    };
    const Case cases[] = {{0, 0, "1234|6789"}, {1, 0, "5000|a000"}, {0, 1, "bcde|0000"}, {1, 1, "f000|0000"}};
    for (const Case& c : cases) {
        std::fill(tile.Bits, tile.Bits + 8, 0x0E);
        document::copyTile(*image, tile, c.column, c.row);
        EXPECT_EQ(toArt(tile), c.tile) << c.column << "," << c.row;
    }
}

class SplitSaveFiles : public ::testing::Test {
protected:
    void SetUp() override {
        host.Reload(ZUBO_OUT);
        ASSERT_FALSE(host.FindByExt(".bmp").empty());
    }
    testing_support::TempDir dir;
    ZPlgin host;
};

// Each tile reports what became of it; one that cannot be written does not stop the others.
TEST_F(SplitSaveFiles, ResultPerTile) {
    const auto image = fromArt("0123456789|abcdefghij|klmnopqrst");  // 10 x 3, tiles of 8 x 2: 2 x 2
    std::uint8_t pal[1024];
    for (int i = 0; i < 1024; ++i) pal[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 0 : i / 4 + i % 4);
    image->SetPalette(0, 256, pal);
    const std::string name = dir / "s.bmp";
    std::filesystem::create_directory(dir / "s_001.bmp");   // a folder where a tile goes: it fails
    testing_support::writeBytes(dir / "s_002.bmp", "old");  // declined at the question: kept

    testing_support::ScriptedDialogs dialogs;
    dialogs.answer(platform::Answer::Cancel);
    const int loadsBefore = host.libraryLoads();
    document::SplitOptions options;
    options.tileWidth = 8;
    options.tileHeight = 2;
    options.confirm = true;
    const auto r = document::saveSplit(host, *image, name, options, window());
    ASSERT_TRUE(r.made);
    EXPECT_EQ(r.tiles, (std::vector<TileResult>{TileResult::Written, TileResult::Failed, TileResult::Declined,
                                                TileResult::Written}));
    EXPECT_FALSE(r.allWritten());
    EXPECT_EQ(dialogs.prompts.size(), 1u);  // the folder in the way is not a file to replace
    EXPECT_EQ(testing_support::readBytes(dir / "s_002.bmp"), "old");
    EXPECT_EQ(host.libraryLoads() - loadsBefore, 1);

    const struct {
        const char* file;
        const char* art;
    } tiles[] = {{"s_000.bmp", "01234567|abcdefgh"}, {"s_003.bmp", "st000000|00000000"}};
    for (const auto& t : tiles) {
        const auto back = host.LoadImage(window(), dir / t.file);
        ASSERT_TRUE(back) << t.file;
        EXPECT_EQ(toArt(*back), t.art) << t.file;
        std::uint8_t got[1024];
        back->GetPalette(0, 256, got);
        EXPECT_EQ(std::memcmp(got, pal, sizeof got), 0) << t.file;
    }
}

// With only the first file asked about, its "cancel" is the answer for the whole split save: no tile is
// written. Asked about every file, each answer is that file's own.
TEST_F(SplitSaveFiles, DeclinedFirstQuestionWritesNoTile) {
    const auto image = fromArt("0123456789|abcdefghij|klmnopqrst");  // 4 tiles of 8 x 2
    const std::string name = dir / "d.bmp";
    const char* files[] = {"d_000.bmp", "d_001.bmp", "d_002.bmp", "d_003.bmp"};
    for (const char* f : files) testing_support::writeBytes(dir / f, "old");
    document::SplitOptions options;
    options.tileWidth = 8;
    options.tileHeight = 2;
    options.confirm = true;
    options.firstOnly = true;
    {
        testing_support::ScriptedDialogs dialogs;
        dialogs.answer(platform::Answer::Cancel);
        const auto r = document::saveSplit(host, *image, name, options, window());
        EXPECT_EQ(r.tiles, std::vector<TileResult>(4, TileResult::Declined));
        EXPECT_EQ(dialogs.prompts.size(), 1u);
        for (const char* f : files) EXPECT_EQ(testing_support::readBytes(dir / f), "old") << f;
    }
    options.firstOnly = false;
    {
        testing_support::ScriptedDialogs dialogs;
        for (auto a :
             {platform::Answer::Cancel, platform::Answer::Ok, platform::Answer::Cancel, platform::Answer::Ok})
            dialogs.answer(a);
        const auto r = document::saveSplit(host, *image, name, options, window());
        EXPECT_EQ(r.tiles, (std::vector<TileResult>{TileResult::Declined, TileResult::Written,
                                                    TileResult::Declined, TileResult::Written}));
        EXPECT_EQ(dialogs.prompts.size(), 4u);
        EXPECT_EQ(testing_support::readBytes(dir / "d_000.bmp"), "old");
        EXPECT_NE(testing_support::readBytes(dir / "d_001.bmp"), "old");
        EXPECT_EQ(testing_support::readBytes(dir / "d_002.bmp"), "old");
    }
    // OK to the one question: every tile is written.
    options.firstOnly = true;
    {
        testing_support::ScriptedDialogs dialogs;
        dialogs.answer(platform::Answer::Ok);
        EXPECT_TRUE(document::saveSplit(host, *image, name, options, window()).allWritten());
        EXPECT_EQ(dialogs.prompts.size(), 1u);
        EXPECT_NE(testing_support::readBytes(dir / "d_000.bmp"), "old");
    }
}

// A part of the tiles (as a worker process writes it) gives the same files as the whole run.
TEST_F(SplitSaveFiles, PartWritesOnlyItsTiles) {
    const auto image = fromArt("0123456789|abcdefghij|klmnopqrst");
    document::SplitOptions options;
    options.tileWidth = 8;
    options.tileHeight = 2;
    options.first = 1;
    options.last = 3;
    const auto r = document::saveSplit(host, *image, dir / "p.bmp", options, window());
    EXPECT_EQ(r.first, 1);
    EXPECT_EQ(r.tiles.size(), 2u);
    EXPECT_TRUE(r.allWritten());
    EXPECT_EQ(testing_support::folderNames(dir.path()), "p_001.bmp p_002.bmp");
    const std::string part = testing_support::readBytes(dir / "p_002.bmp");
    options.first = 0;
    options.last = -1;
    ASSERT_TRUE(document::saveSplit(host, *image, dir / "w.bmp", options, window()).allWritten());
    EXPECT_EQ(testing_support::readBytes(dir / "w_002.bmp"), part);
}
