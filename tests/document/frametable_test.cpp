// SPDX-License-Identifier: GPL-3.0-or-later
// The frame table: ZUBO's animation block read and written as values, frames made from the sheet and
// edited, the frame and the cycled palette shown at a moment, and the table as a document change.
#include "document/frametable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/zdocument.h"
#include "plugin-host/contract/zanime.h"
#include "plugin-host/contract/zbt.h"
#include "tests/document/testimages.h"

namespace {

using document::CycleRange;
using document::Frame;
using document::FrameTable;

FrameTable sample() {
    FrameTable t;
    t.frames = {{0, 0, 16, 16, 100}, {16, 0, 16, 16, 250}, {0, 16, 16, 16, 0}};
    t.loop = 3;
    t.cycles = {{true, 4, 9, ZANIME_CYCLE_PINGPONG, 250}, {false, 10, 10, ZANIME_CYCLE_FORWARD, 0}};
    AnimeFrame other{};
    other.bytes[0] = 0x77;  // a kind this program does not know
    other.bytes[19] = 0x55;
    t.others = {other};
    return t;
}

TEST(FrameTable, WrittenAndReadBackWithUnknownEntriesKept) {
    auto img = testimages::patterned(32, 32);
    ASSERT_TRUE(document::writeFrameTable(*img, sample()));
    EXPECT_EQ(img->Anime.value, ZANIME_VALUE);
    EXPECT_EQ(img->Anime.frames, 7);
    const auto back = document::readFrameTable(*img);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, sample());
    // Entries are in the contract's byte layout: the second frame's delay at byte 12, little-endian.
    EXPECT_EQ(zanime_get32(img->Anime.table[1].bytes + 12), 250u);
    EXPECT_EQ(img->Anime.table[6].bytes[19], 0x55);
    // An empty table leaves no block at all.
    ASSERT_TRUE(document::writeFrameTable(*img, FrameTable{}));
    EXPECT_EQ(img->Anime.value, 0);
    EXPECT_EQ(img->Anime.frames, 0);
}

TEST(FrameTable, ABlockOfAnotherProgramIsNotOurs) {
    auto img = testimages::patterned(8, 8);
    img->AllocAnime(1);
    AnimeFrame e{};
    img->SetAnime(0, 1, &e);
    img->Anime.value = 31;
    EXPECT_FALSE(document::readFrameTable(*img));
    img->AllocAnime(0);
    img->Anime.value = 31;  // a value with no entries reads as nothing at all
    ASSERT_TRUE(document::readFrameTable(*img));
    EXPECT_TRUE(document::readFrameTable(*img)->empty());
}

TEST(FrameTable, GridFramesAreWholeCellsRowByRow) {
    struct Case {
        int sheetW, sheetH, w, h;
        std::vector<Frame> want;
    } cases[] = {
        {32,
         32,
         16,
         16,
         {{0, 0, 16, 16, 80}, {16, 0, 16, 16, 80}, {0, 16, 16, 16, 80}, {16, 16, 16, 16, 80}}},
        {40, 20, 16, 16, {{0, 0, 16, 16, 80}, {16, 0, 16, 16, 80}}},  // partial cells are not frames
        {10, 10, 16, 16, {}},
        {10, 10, 0, 5, {}},
        {10, 10, 5, -1, {}},
        {3, 1, 1, 1, {{0, 0, 1, 1, 80}, {1, 0, 1, 1, 80}, {2, 0, 1, 1, 80}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(document::gridFrames(c.sheetW, c.sheetH, c.w, c.h, 80), c.want)
            << c.sheetW << "x" << c.sheetH;
    EXPECT_EQ(document::gridFrames(16384, 16384, 1, 1, 80).size(), std::size_t(document::kMaxFrames));
    EXPECT_EQ(document::gridFrames(4, 4, 2, 2, 999999999)[0].delay, document::kMaxDelay);
}

TEST(FrameTable, ListEdits) {
    const std::vector<Frame> abc = {{0, 0, 1, 1, 1}, {1, 0, 1, 1, 2}, {2, 0, 1, 1, 3}};
    auto f = abc;
    ASSERT_TRUE(document::moveFrame(f, 0, 2));
    EXPECT_EQ(f, (std::vector<Frame>{abc[1], abc[2], abc[0]}));
    ASSERT_TRUE(document::moveFrame(f, 2, 0));
    EXPECT_EQ(f, abc);
    ASSERT_TRUE(document::duplicateFrame(f, 1));
    EXPECT_EQ(f, (std::vector<Frame>{abc[0], abc[1], abc[1], abc[2]}));
    ASSERT_TRUE(document::removeFrame(f, 1));
    EXPECT_EQ(f, abc);
    for (int bad : {-1, 3}) {
        EXPECT_FALSE(document::moveFrame(f, bad, 0));
        EXPECT_FALSE(document::moveFrame(f, 0, bad));
        EXPECT_FALSE(document::duplicateFrame(f, bad));
        EXPECT_FALSE(document::removeFrame(f, bad));
    }
    EXPECT_EQ(f, abc);
}

TEST(FrameTable, FrameShownAtAMoment) {
    FrameTable t;
    t.frames = {{0, 0, 1, 1, 100}, {0, 0, 1, 1, 50}, {0, 0, 1, 1, 0}};  // a round of 100 + 50 + 10 ms
    struct Case {
        std::optional<std::uint32_t> loop;
        std::uint64_t ms;
        int frame;
        bool ended;
    } cases[] = {
        {std::nullopt, 0, 0, false},   {std::nullopt, 99, 0, false},
        {std::nullopt, 100, 1, false}, {std::nullopt, 150, 2, false},
        {std::nullopt, 159, 2, false}, {std::nullopt, 160, 2, true},
        {0u, 160, 0, false},           {0u, 160 * 1000 + 120, 1, false},
        {1u, 160 + 5, 0, false},       {1u, 320, 2, true},
    };
    for (const Case& c : cases) {
        t.loop = c.loop;
        const auto p = document::framePosition(t, c.ms);
        EXPECT_EQ(p.frame, c.frame) << c.ms;
        EXPECT_EQ(p.ended, c.ended) << c.ms;
    }
    EXPECT_EQ(document::framePosition(FrameTable{}, 1234).frame, 0);
    // The moment the frame shown gives way, and where each frame begins.
    t.loop = 0u;
    EXPECT_EQ(document::framePosition(t, 0).changesAt, 100u);
    EXPECT_EQ(document::framePosition(t, 120).changesAt, 150u);
    EXPECT_EQ(document::framePosition(t, 160 * 3 + 155).changesAt, 160u * 4);
    EXPECT_EQ(document::frameStart(t, 2), 150u);
    EXPECT_EQ(document::frameStart(t, 3), 0u);
}

TEST(FrameTable, CycleOffsets) {
    // A range of 4 entries at 2 steps a second: one step every 500 ms.
    struct Case {
        int direction;
        std::uint64_t ms;
        int offset;
    } cases[] = {
        {ZANIME_CYCLE_FORWARD, 0, 0},     {ZANIME_CYCLE_FORWARD, 499, 0},   {ZANIME_CYCLE_FORWARD, 500, 1},
        {ZANIME_CYCLE_FORWARD, 1500, 3},  {ZANIME_CYCLE_FORWARD, 2000, 0},  {ZANIME_CYCLE_BACKWARD, 500, 3},
        {ZANIME_CYCLE_BACKWARD, 1500, 1}, {ZANIME_CYCLE_PINGPONG, 1500, 3}, {ZANIME_CYCLE_PINGPONG, 2000, 2},
        {ZANIME_CYCLE_PINGPONG, 2500, 1}, {ZANIME_CYCLE_PINGPONG, 3000, 0}, {ZANIME_CYCLE_PINGPONG, 3500, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(document::cycleOffset(CycleRange{true, 2, 5, c.direction, 200}, c.ms), c.offset)
            << c.direction << " " << c.ms;
    EXPECT_EQ(document::cycleOffset(CycleRange{false, 2, 5, 0, 200}, 500), 0);
    EXPECT_EQ(document::cycleOffset(CycleRange{true, 2, 5, 0, 0}, 500), 0);
    EXPECT_EQ(document::cycleOffset(CycleRange{true, 7, 7, 0, 200}, 500), 0);
    // Hours of play do not overflow: 10 hours at the largest rate.
    EXPECT_LT(document::cycleOffset(CycleRange{true, 0, 255, 0, 0xFFFFFFFFu}, 36000000ull), 256);
}

TEST(FrameTable, CycledPaletteRotatesOnlyTheRange) {
    std::uint8_t in[4 * 8], out[4 * 8];
    for (int i = 0; i < 32; ++i) in[i] = static_cast<std::uint8_t>(i / 4 * 10 + i % 4);
    // Entries 2..5 forward by one step: 5's colour shows at 2, 2's at 3.
    document::cycledPalette({CycleRange{true, 2, 5, ZANIME_CYCLE_FORWARD, 100}}, 1000, in, out, 8);
    const int want[8] = {0, 1, 5, 2, 3, 4, 6, 7};
    for (int e = 0; e < 8; ++e) EXPECT_EQ(out[4 * e], want[e] * 10) << e;
    // A range reaching past the table is cut at its end; the result stays in place.
    document::cycledPalette({CycleRange{true, 6, 255, ZANIME_CYCLE_FORWARD, 100}}, 1000, in, out, 8);
    EXPECT_EQ(out[4 * 6], 70);
    EXPECT_EQ(out[4 * 7], 60);
    EXPECT_EQ(out[4 * 5], 50);
    EXPECT_TRUE(document::anyCycling({CycleRange{true, 2, 5, 0, 100}}));
    EXPECT_FALSE(document::anyCycling({CycleRange{false, 2, 5, 0, 100}, CycleRange{true, 3, 3, 0, 100}}));
}

struct Listening : ZDocument::Listener {
    int anime = 0;
    void AnimeChanged() override { ++anime; }
};

std::unique_ptr<ZDocument> document(std::unique_ptr<ZImage> img) {
    EditOptions options;
    options.UNDO = 10;
    return std::make_unique<ZDocument>(nullptr, nullptr, std::move(img), &options, "sheet.bmp",
                                       testimages::window());
}

TEST(FrameTable, EditsAreHistorySteps) {
    auto doc = document(testimages::patterned(32, 32));
    Listening l;
    doc->AddListener(&l);
    const std::vector<std::uint8_t> pixels(doc->CurrentImage()->Bits, doc->CurrentImage()->Bits + 32 * 32);
    ASSERT_TRUE(doc->Frames());
    ASSERT_TRUE(doc->SetFrames(sample()));
    EXPECT_EQ(l.anime, 1);
    EXPECT_EQ(doc->UndoSteps(), 1);
    EXPECT_TRUE(doc->Modified());
    EXPECT_FALSE(doc->SetFrames(sample()));  // the same table: no step, nothing told
    EXPECT_EQ(doc->UndoSteps(), 1);
    EXPECT_EQ(l.anime, 1);

    FrameTable two = sample();
    ASSERT_TRUE(document::removeFrame(two.frames, 0));
    ASSERT_TRUE(doc->SetFrames(two));
    std::string status;
    doc->Undo(status);
    EXPECT_EQ(*doc->Frames(), sample());
    doc->Undo(status);
    EXPECT_TRUE(doc->Frames()->empty());
    doc->Redo(status);
    doc->Redo(status);
    EXPECT_EQ(*doc->Frames(), two);
    // The table is no pixel: the picture never changed.
    EXPECT_EQ(std::memcmp(doc->CurrentImage()->Bits, pixels.data(), pixels.size()), 0);
    // A later pixel step keeps the table.
    doc->Backup();
    doc->CurrentImage()->Bits[0] = 9;
    EXPECT_EQ(*doc->Frames(), two);
    doc->RemoveListener(&l);
}

TEST(FrameTable, AnotherProgramsBlockIsNotEdited) {
    auto img = testimages::patterned(8, 8);
    img->AllocAnime(1);
    AnimeFrame e{};
    e.bytes[3] = 1;
    img->SetAnime(0, 1, &e);
    img->Anime.value = 31;
    auto doc = document(std::move(img));
    EXPECT_FALSE(doc->Frames());
    EXPECT_FALSE(doc->SetFrames(sample()));
    EXPECT_EQ(doc->UndoSteps(), 0);
    EXPECT_EQ(doc->CurrentImage()->Anime.value, 31);
    EXPECT_EQ(doc->CurrentImage()->Anime.table[0].bytes[3], 1);
}

TEST(FrameTable, ToolsPassTheTableOn) {
    auto doc = document(testimages::patterned(32, 32));
    ASSERT_TRUE(doc->SetFrames(sample()));
    Listening l;
    doc->AddListener(&l);
    // What a tool sees is the block as bytes; handing it back unchanged keeps the table.
    doc->PrepareToolImage(doc->ToolCallContext()->Target, nullptr);
    doc->ToolCallContext()->Host->ApplyAnime(doc->ToolCallContext()->Host->Document);
    EXPECT_EQ(*doc->Frames(), sample());
    EXPECT_EQ(l.anime, 1);
    doc->RemoveListener(&l);
}

}  // namespace
