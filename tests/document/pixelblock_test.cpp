// SPDX-License-Identifier: GPL-3.0-or-later
// Pixel blocks: taking cells from an image, filling, turning and writing blocks back at any position,
// and the floating block, each checked against the image cell by cell.
#include "document/pixelblock.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "image/zimage.h"
#include "plugins/turnkit/turn.h"

// The flip tool's commands are compiled in from its sources; a test has no host to ask for a step.
namespace platform::plugin {
// Defined so the turn kit's sources link into the test; it answers false for any pointer it is
// given, null included.
bool hostBeginChange(void*) { return false; }
}  // namespace platform::plugin

namespace {

using document::BlockFault;
using document::BlockTurn;
using document::PixelBlock;

// Only its address matters: it is passed as the first argument of ZImage::Create, and the value
// itself stays 0.
int g_tag = 0;

// A w x h image whose pixel (x, y) is y * 16 + x + 1 (never 0), with a grey ramp.
std::unique_ptr<ZImage> makeImage(int w, int h) {
    auto img = std::make_unique<ZImage>();
    // With 8 bits per cell, the fill below can index Bits as y * w + x, one byte per cell with no
    // gap between rows.
    if (!img->Create(&g_tag, w, h, 8)) return nullptr;
    // The palette has 256 entries of four bytes each: red, green and blue are all i, and the
    // fourth byte is 0. The take test compares these same 1024 bytes with the block's palette.
    std::uint8_t pal[1024];
    for (int i = 0; i < 256; ++i) {
        pal[i * 4] = pal[i * 4 + 1] = pal[i * 4 + 2] = static_cast<std::uint8_t>(i);
        pal[i * 4 + 3] = 0;
    }
    img->SetPalette(0, 256, pal);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img->Bits[y * w + x] = static_cast<std::uint8_t>(y * 16 + x + 1);
    return img;
}

// A w x h block whose cell (x, y) is 100 + y * w + x, with `clear` (if any) at every cell where
// (x + y) is odd.
PixelBlock makeBlock(int w, int h, int clear = -1) {
    // Example: makeBlock(3, 2, 9) gives row 0 as 100, 9, 102 and row 1 as 9, 104, 9. Without
    // `clear`, a 7 x 6 block reaches 141, which still fits a byte.
    PixelBlock b;
    EXPECT_EQ(document::allocateBlock(b, w, h, PixelBlock::kMaxForeignPixels), BlockFault::None);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.indices[std::size_t(y * w + x)] =
                static_cast<std::uint8_t>(clear >= 0 && (x + y) % 2 ? clear : 100 + y * w + x);
    // With no `clear`, transparent is -1, which no byte index can equal, so every cell of such a
    // block is opaque.
    b.transparent = clear;
    return b;
}

// The comparison is exact, so two empty rects with different corners are not equal; the tests use
// rectEmpty for cases expected to be empty.
bool sameRect(const CellRect& a, const CellRect& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

// --- taking ---

struct TakeCase {
    const char* what;
    // Corners may come in either order, as the "dragged up and left" case shows.
    CellRect selection;
    CellRect cells;  // on the 5 x 4 image; empty: an empty block
};

TEST(PixelBlockTake, ClipsTheSelectionAtEveryEdge) {
    // The far cases put corners at the int32 limits, and those selections must still come out as
    // empty blocks without a fault.
    const TakeCase cases[] = {
        {"inside", {1, 1, 3, 3}, {1, 1, 3, 3}},
        {"dragged up and left", {3, 3, 1, 1}, {1, 1, 3, 3}},
        {"over the left edge", {-2, 1, 2, 2}, {0, 1, 2, 2}},
        {"over the top edge", {1, -5, 2, 2}, {1, 0, 2, 2}},
        {"over the right edge", {3, 0, 9, 1}, {3, 0, 5, 1}},
        {"over the bottom edge", {0, 2, 1, 40}, {0, 2, 1, 4}},
        {"beyond every edge", {-3, -3, 8, 8}, {0, 0, 5, 4}},
        {"wholly left", {-4, 0, 0, 4}, {}},
        {"wholly below", {0, 4, 5, 9}, {}},
        {"wholly right, far", {INT32_MAX - 1, 0, INT32_MAX, 2}, {}},
        {"wholly above, far", {0, INT32_MIN, 2, INT32_MIN + 3}, {}},
        {"no width", {2, 0, 2, 3}, {}},
        {"no height", {0, 1, 4, 1}, {}},
    };
    auto image = makeImage(5, 4);
    for (const TakeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // It starts as TooLarge, so the None check proves that takeBlock wrote the fault.
        BlockFault fault = BlockFault::TooLarge;
        // Index 7 is passed as the transparent index, and the block must carry it unchanged.
        const PixelBlock b = document::takeBlock(*image, c.selection, 7, &fault);
        EXPECT_EQ(fault, BlockFault::None);
        EXPECT_EQ(b.transparent, 7);
        EXPECT_EQ(std::memcmp(b.palette.data(), image->Dib->colours.data(), 1024), 0);
        // For the empty cases only emptiness is required, because the corners clipRect returns for
        // an empty result are not pinned.
        EXPECT_TRUE(sameRect(document::clipRect(c.selection, 5, 4), c.cells) || document::rectEmpty(c.cells));
        // An empty expected rect {} gives width and height 0, so the cell loop below does not run.
        ASSERT_EQ(b.width, c.cells.x1 - c.cells.x0);
        ASSERT_EQ(b.height, c.cells.y1 - c.cells.y0);
        ASSERT_EQ(b.indices.size(), std::size_t(b.width) * std::size_t(b.height));
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x)
                EXPECT_EQ(b.at(x, y), image->Bits[(c.cells.y0 + y) * 5 + c.cells.x0 + x]) << x << "," << y;
    }
}

TEST(PixelBlockTake, FillCoversTheClippedCellsOnly) {
    auto image = makeImage(5, 4);
    // The corners are reversed and partly outside the image. They normalise to x 0..4 after -1 is
    // clipped to 0, and to y 2..4 after 6 is clipped to 4. Columns 0 to 3 of rows 2 and 3 become
    // 0, and column 4 keeps its ramp value.
    const CellRect filled = document::fillCells(*image, {4, 6, -1, 2}, 0);
    EXPECT_TRUE(sameRect(filled, {0, 2, 4, 4}));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(image->Bits[y * 5 + x], y >= 2 && x < 4 ? 0 : y * 16 + x + 1) << x << "," << y;
    // This rect starts at x = 5 on a 5-wide image, so it lies wholly to the right and the result
    // is empty.
    EXPECT_TRUE(document::rectEmpty(document::fillCells(*image, {5, 0, 9, 4}, 0)));
}

// --- writing back ---

// What the image shows at (x, y) after the block was written at (bx, by): brute force, cell by cell.
int expectedCell(const ZImage& before, const PixelBlock& b, int bx, int by, bool transparent, int x, int y) {
    // u and v are the cell's coordinates inside the block. They are in range only where the block
    // covers (x, y).
    const int u = x - bx, v = y - by;
    if (u >= 0 && v >= 0 && u < b.width && v < b.height) {
        const int index = b.at(u, v);
        // In transparent mode a cell equal to b.transparent shows the image beneath it; in opaque
        // mode every covered cell replaces the image.
        if (!(transparent && index == b.transparent)) return index;
    }
    return before.Bits[y * before.Width + x];
}

TEST(PixelBlockComposite, MatchesCellByCellAtEveryPositionAroundTheImage) {
    auto original = makeImage(5, 4);
    for (const bool transparent : {false, true}) {
        for (const PixelBlock& b : {makeBlock(3, 2, 9), makeBlock(7, 6, 9), makeBlock(1, 1)}) {
            // With these ranges, both the 7 x 6 and the 3 x 2 blocks go from wholly left or above
            // the 5 x 4 image to wholly right or below it. That covers every partial overlap in
            // between.
            for (int by = -7; by <= 5; ++by) {
                for (int bx = -8; bx <= 6; ++bx) {
                    SCOPED_TRACE(testing::Message() << b.width << "x" << b.height << " at " << bx << "," << by
                                                    << (transparent ? " transparent" : " opaque"));
                    // A fresh image for each position keeps earlier writes out, so each result is
                    // compared against the untouched original.
                    auto image = makeImage(5, 4);
                    const CellRect r = document::compositeBlock(*image, b, bx, by, transparent);
                    const CellRect want = document::clipRect({bx, by, bx + b.width, by + b.height}, 5, 4);
                    if (document::rectEmpty(want))
                        EXPECT_TRUE(document::rectEmpty(r));
                    else
                        EXPECT_TRUE(sameRect(r, want));
                    for (int y = 0; y < 4; ++y)
                        for (int x = 0; x < 5; ++x)
                            ASSERT_EQ(image->Bits[y * 5 + x],
                                      expectedCell(*original, b, bx, by, transparent, x, y))
                                << x << "," << y;
                }
            }
        }
    }
}

TEST(PixelBlockComposite, FarPositionsChangeNothing) {
    const PixelBlock b = makeBlock(3, 2);
    // Positions at both the int32 and int64 limits must give an empty rect and leave the image as
    // it was.
    for (const std::int64_t at : {std::int64_t{INT32_MIN}, std::int64_t{INT32_MAX}, INT64_MIN, INT64_MAX}) {
        auto image = makeImage(5, 4);
        EXPECT_TRUE(document::rectEmpty(document::compositeBlock(*image, b, at, 0, false)));
        EXPECT_TRUE(document::rectEmpty(document::compositeBlock(*image, b, 0, at, false)));
        auto fresh = makeImage(5, 4);
        // 20 bytes is the whole 5 x 4 image.
        EXPECT_EQ(std::memcmp(image->Bits, fresh->Bits, 20), 0);
    }
}

// --- turning ---

std::vector<std::uint8_t> viaFlipTool(const PixelBlock& b, int command) {
    // The flip tool works on a copy, so the block given to turnBlock afterwards is still the
    // original.
    std::vector<std::uint8_t> bits = b.indices;
    // The command covers the block's full rect, in place, with the block's own width and height.
    turnkit::applyCommand(bits.data(), b.width, b.height, {0, 0, b.width, b.height}, command);
    return bits;
}

// Square blocks keep their width and height under a quarter turn, so both results share one layout
// and compare as plain vectors.
TEST(PixelBlockTurn, SquaresTurnAsTheFlipToolTurnsThem) {
    const struct {
        BlockTurn turn;
        int command;
    } ops[] = {{BlockTurn::MirrorLeftRight, turnkit::kMirrorLeftRight},
               {BlockTurn::MirrorTopBottom, turnkit::kMirrorTopBottom},
               {BlockTurn::TurnClockwise, turnkit::kTurnClockwise},
               {BlockTurn::TurnAnticlockwise, turnkit::kTurnAnticlockwise}};
    // Sizes 1 and 3 and 5 have a centre cell that must stay put, and size 1 has nothing else.
    for (const int n : {1, 2, 3, 5}) {
        for (const auto& op : ops) {
            SCOPED_TRACE(testing::Message() << n << "x" << n << " command " << op.command);
            PixelBlock b = makeBlock(n, n);
            const std::vector<std::uint8_t> want = viaFlipTool(b, op.command);
            ASSERT_TRUE(document::turnBlock(b, op.turn));
            EXPECT_EQ(b.indices, want);
        }
    }
}

TEST(PixelBlockTurn, OddSizesTurnWhole) {
    // 3 x 2:  a b c      clockwise (2 x 3):  d a     anticlockwise:  c f     half:  f e d
    //         d e f                          e b                     b e            c b a
    //                                        f c                     a d
    const std::vector<std::uint8_t> abc = {1, 2, 3, 4, 5, 6};
    const struct {
        BlockTurn turn;
        int w, h;
        std::vector<std::uint8_t> out;
    } cases[] = {
        {BlockTurn::TurnClockwise, 2, 3, {4, 1, 5, 2, 6, 3}},
        {BlockTurn::TurnAnticlockwise, 2, 3, {3, 6, 2, 5, 1, 4}},
        {BlockTurn::TurnHalf, 3, 2, {6, 5, 4, 3, 2, 1}},
        {BlockTurn::MirrorLeftRight, 3, 2, {3, 2, 1, 6, 5, 4}},
        {BlockTurn::MirrorTopBottom, 3, 2, {4, 5, 6, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.turn));
        // The block is built by hand without allocateBlock, so only width, height and indices are
        // set.
        PixelBlock b;
        b.width = 3;
        b.height = 2;
        b.indices = abc;
        ASSERT_TRUE(document::turnBlock(b, c.turn));
        // A quarter turn swaps the sides, so 3 x 2 becomes 2 x 3; a half turn and both mirrors
        // keep 3 x 2.
        EXPECT_EQ(b.width, c.w);
        EXPECT_EQ(b.height, c.h);
        EXPECT_EQ(b.indices, c.out);
    }
    // Larger odd sizes: four quarter turns, two half turns and two mirrors each give the block back.
    for (const auto& [w, h] : {std::pair{5, 3}, std::pair{1, 7}, std::pair{7, 1}}) {
        for (const auto& [turn, times] :
             {std::pair{BlockTurn::TurnClockwise, 4}, std::pair{BlockTurn::TurnAnticlockwise, 4},
              std::pair{BlockTurn::TurnHalf, 2}, std::pair{BlockTurn::MirrorTopBottom, 2},
              std::pair{BlockTurn::MirrorLeftRight, 2}}) {
            PixelBlock b = makeBlock(w, h);
            // The copy keeps the starting cells so they can be compared after the repeated turns.
            const PixelBlock start = b;
            for (int i = 0; i < times; ++i) ASSERT_TRUE(document::turnBlock(b, turn));
            EXPECT_EQ(b.width, w);
            EXPECT_EQ(b.indices, start.indices) << w << "x" << h;
        }
        // Two clockwise quarter turns on cw must give the same cells as one half turn on acw.
        PixelBlock cw = makeBlock(w, h), acw = makeBlock(w, h);
        document::turnBlock(cw, BlockTurn::TurnClockwise);
        document::turnBlock(cw, BlockTurn::TurnClockwise);
        document::turnBlock(acw, BlockTurn::TurnHalf);
        EXPECT_EQ(cw.indices, acw.indices);
    }
}

// --- sizes ---

TEST(PixelBlockSize, AbsurdSizesAreRefused) {
    // The first three cases put the foreign limit at or above 16384 x 4096 = 67,108,864 pixels and
    // below 16384 x 4097. The 16385 cases fail under kMaxBytes even though 16385 pixels is small,
    // which means a single side of 16385 is refused. Sides of zero or less are refused too. The
    // product 2^32 x 2^32 = 2^64 does not fit in int64, and that size must still come back as
    // TooLarge.
    const struct {
        std::int64_t w, h, max;
        BlockFault fault;
    } cases[] = {
        {1, 1, PixelBlock::kMaxForeignPixels, BlockFault::None},
        {16384, 4096, PixelBlock::kMaxForeignPixels, BlockFault::None},
        {16384, 4097, PixelBlock::kMaxForeignPixels, BlockFault::TooLarge},
        {16384, 16384, ZImage::kMaxBytes, BlockFault::None},
        {16385, 1, ZImage::kMaxBytes, BlockFault::TooLarge},
        {1, 16385, ZImage::kMaxBytes, BlockFault::TooLarge},
        {0, 5, ZImage::kMaxBytes, BlockFault::TooLarge},
        {-5, -5, ZImage::kMaxBytes, BlockFault::TooLarge},
        {INT64_MAX, INT64_MAX, INT64_MAX, BlockFault::TooLarge},
        {std::int64_t{1} << 32, std::int64_t{1} << 32, INT64_MAX, BlockFault::TooLarge},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(document::checkBlockSize(c.w, c.h, c.max), c.fault) << c.w << "x" << c.h;
        // Accepted sizes are only checked, never allocated, so the test makes no large allocation.
        if (c.fault == BlockFault::None) continue;
        PixelBlock b;
        // A refused allocation must leave the block empty, with no indices.
        EXPECT_EQ(document::allocateBlock(b, c.w, c.h, c.max), c.fault);
        EXPECT_TRUE(b.empty());
        EXPECT_TRUE(b.indices.empty());
    }
}

// --- the floating block ---

TEST(FloatingBlock, RendersTheLiftedCellsAtTheBackgroundThenTheBlock) {
    auto image = makeImage(5, 4);
    document::FloatingBlock f;
    // The taken 2 x 2 block holds 1, 2 in its first row and 17, 18 in its second.
    f.block = document::takeBlock(*image, {0, 0, 2, 2}, 0);
    f.lifted = CellRect{0, 0, 2, 2};
    f.MoveBy(1, 1);  // overlaps where it came from
    f.transparent = false;
    std::vector<std::uint8_t> bits(image->Bits, image->Bits + 20);
    // Lifted cells that the block no longer covers, (0,0), (1,0) and (0,1), get the background
    // 200. The block then lands at (1,1) to (2,2) as 1, 2 / 17, 18. Cell (2,0) keeps 3. The
    // returned rect is the union of the lifted rect and the block's new cells.
    EXPECT_TRUE(sameRect(f.Render(bits.data(), 5, 4, 200), {0, 0, 3, 3}));
    const std::vector<std::uint8_t> want = {200, 200, 3,  4,  5,   //
                                            200, 1,   2,  20, 21,  //
                                            33,  17,  18, 36, 37,  //
                                            49,  50,  51, 52, 53};
    EXPECT_EQ(bits, want);

    // Moves saturate, so no cell sum overflows, and a block far off renders only the lifted cells.
    f.MoveBy(INT64_MAX, INT64_MIN);
    // The moves are clamped: x stops at kMaxOffset and y at -kMaxOffset.
    EXPECT_EQ(f.x, document::FloatingBlock::kMaxOffset);
    EXPECT_EQ(f.y, -document::FloatingBlock::kMaxOffset);
    EXPECT_FALSE(f.Contains(0, 0));
    std::vector<std::uint8_t> far(image->Bits, image->Bits + 20);
    // Once the block is off the image, only the lifted 2 x 2 is painted with 200.
    EXPECT_TRUE(sameRect(f.Render(far.data(), 5, 4, 200), {0, 0, 2, 2}));
    // MoveTo sets the position outright, unlike MoveBy, which adds to it.
    f.MoveTo(3, 2);
    // The 2 x 2 block at (3,2) covers x 3..4 and y 2..3. The right edge is exclusive, so (5,3) is
    // outside, matching the half-open Cells() rect {3, 2, 5, 4}.
    EXPECT_TRUE(f.Contains(4, 3));
    EXPECT_FALSE(f.Contains(5, 3));
    EXPECT_TRUE(sameRect(f.Cells(), {3, 2, 5, 4}));
}

}  // namespace
