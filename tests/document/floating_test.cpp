// SPDX-License-Identifier: GPL-3.0-or-later
// The document's floating block: lifted or pasted, moved and turned over the image without changing
// it, told to every listener, committed as one step or dropped without a trace.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/zdocument.h"

namespace {

int g_tag = 0;
constexpr int kW = 8, kH = 6, kBG = 200;

// kW x kH, pixel (x, y) = y * 16 + x + 1.
std::unique_ptr<ZImage> makeImage() {
    auto img = std::make_unique<ZImage>();
    if (!img->Create(&g_tag, kW, kH, 8)) return nullptr;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) img->Bits[y * kW + x] = static_cast<std::uint8_t>(y * 16 + x + 1);
    return img;
}

std::vector<std::uint8_t> pixels(const ZDocument& d) {
    const ZImage* img = d.CurrentImage();
    return {img->Bits, img->Bits + img->Width * img->Height};
}

std::uint8_t& cell(std::vector<std::uint8_t>& p, int x, int y) { return p[std::size_t(y * kW + x)]; }

std::string text(const CellRect* r) {
    if (!r) return "none";
    return std::to_string(r->x0) + "," + std::to_string(r->y0) + "," + std::to_string(r->x1) + "," +
           std::to_string(r->y1);
}

// What the listener heard, in order: "F before>after" and "I rect".
struct Heard : ZDocument::Listener {
    std::vector<std::string> said;
    void ImageChanged(const CellRect* r) override { said.push_back("I " + text(r)); }
    void FloatingChanged(const CellRect* before, const CellRect* after) override {
        said.push_back("F " + text(before) + ">" + text(after));
    }
    std::vector<std::string> take() { return std::exchange(said, {}); }
};

using Said = std::vector<std::string>;

struct FloatingTest : ::testing::Test {
    FloatingTest() {
        EditOptions o;
        o.BG_N = kBG;
        doc = std::make_unique<ZDocument>(nullptr, nullptr, makeImage(), &o, "float.bmp", &g_tag);
        doc->AddListener(&heard);
    }
    ~FloatingTest() override { doc->RemoveListener(&heard); }
    std::unique_ptr<ZDocument> doc;
    Heard heard;
};

TEST_F(FloatingTest, MoveFloatsWithoutWritingAndCommitsAsOneStep) {
    const std::vector<std::uint8_t> before = pixels(*doc);
    ASSERT_TRUE(doc->LiftBlock({3, 2, 1, 1}));  // dragged up-left: cells 1..2 x 1
    ASSERT_NE(doc->Floating(), nullptr);
    EXPECT_EQ(doc->Floating()->x, 1);
    EXPECT_EQ(doc->Floating()->y, 1);
    EXPECT_TRUE(doc->Floating()->transparent);
    EXPECT_EQ(doc->Floating()->block.transparent, kBG);
    EXPECT_EQ(heard.take(), (Said{"F none>1,1,3,2"}));

    EXPECT_TRUE(doc->MoveFloating(2, 3));
    EXPECT_FALSE(doc->MoveFloating(0, 0));  // no change, no news
    EXPECT_TRUE(doc->MoveFloatingTo(4, 4));
    EXPECT_EQ(heard.take(), (Said{"F 1,1,3,2>3,4,5,5", "F 3,4,5,5>4,4,6,5"}));
    EXPECT_EQ(pixels(*doc), before);
    EXPECT_EQ(doc->UndoSteps(), 0);
    EXPECT_FALSE(doc->Modified());

    ASSERT_TRUE(doc->CommitFloating());
    EXPECT_EQ(doc->Floating(), nullptr);
    std::vector<std::uint8_t> moved = before;
    cell(moved, 1, 1) = cell(moved, 2, 1) = kBG;
    cell(moved, 4, 4) = 16 + 1 + 1;
    cell(moved, 5, 4) = 16 + 2 + 1;
    EXPECT_EQ(pixels(*doc), moved);
    EXPECT_EQ(doc->UndoSteps(), 1);
    EXPECT_EQ(heard.take(), (Said{"I 1,1,6,5", "F 1,1,6,5>none"}));
    EXPECT_FALSE(doc->CommitFloating());  // nothing floats any more
    std::string status;
    doc->Undo(status);
    EXPECT_EQ(pixels(*doc), before);
    doc->Undo(status);
    EXPECT_EQ(status, "これ以上の履歴はありません。");
}

TEST_F(FloatingTest, DropLeavesPixelsAndHistoryAsTheyWere) {
    ASSERT_TRUE(doc->DeleteBlock({0, 0, 1, 1}));  // one step to undo, then one to redo
    std::string status;
    doc->Undo(status);
    const std::vector<std::uint8_t> before = pixels(*doc);
    const bool modified = doc->Modified();
    heard.take();

    ASSERT_TRUE(doc->LiftBlock({2, 2, 5, 4}));
    doc->MoveFloating(-4, 3);
    doc->TurnFloating(document::BlockTurn::TurnClockwise);
    heard.take();
    EXPECT_TRUE(doc->DropFloating());
    EXPECT_EQ(doc->Floating(), nullptr);
    // The lifted cells come back: the drop names them with the block's cells.
    const Said said = heard.take();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "F -2,2,5,8>none");
    EXPECT_EQ(pixels(*doc), before);
    EXPECT_EQ(doc->Modified(), modified);
    EXPECT_EQ(doc->UndoSteps(), 0);
    EXPECT_FALSE(doc->DropFloating());
    doc->Redo(status);  // the undone step is still there to redo
    EXPECT_EQ(status, "リドゥ");
}

// Undo while a block floats takes the float away and nothing else; Redo leaves it floating; any
// change that takes a step commits it first, as a step of its own.
TEST_F(FloatingTest, HistoryAndOtherChangesWithAFloat) {
    ASSERT_TRUE(doc->DeleteBlock({7, 5, 8, 6}));
    const std::vector<std::uint8_t> deleted = pixels(*doc);
    document::PixelBlock b;
    b.width = 2;
    b.height = 1;
    b.indices = {90, 91};
    ASSERT_TRUE(doc->FloatBlock(b, 0, 0, false));
    std::string status;
    doc->Redo(status);
    EXPECT_EQ(status, "これ以上の履歴はありません。");
    EXPECT_NE(doc->Floating(), nullptr);
    doc->Undo(status);
    EXPECT_EQ(doc->Floating(), nullptr);
    EXPECT_EQ(pixels(*doc), deleted);
    EXPECT_EQ(doc->UndoSteps(), 1);

    // A stroke's step, a block command: commit, then the command.
    ASSERT_TRUE(doc->FloatBlock(b, 0, 0, false));
    heard.take();
    doc->BeginStroke();
    EXPECT_EQ(doc->Floating(), nullptr);
    EXPECT_EQ(doc->UndoSteps(), 3);
    EXPECT_EQ(heard.take(), (Said{"I 0,0,2,1", "F 0,0,2,1>none"}));
    doc->Undo(status);
    EXPECT_EQ(pixels(*doc)[0], 90);  // the commit is a step of its own
    doc->Undo(status);
    EXPECT_EQ(pixels(*doc), deleted);

    ASSERT_TRUE(doc->FloatBlock(b, 3, 3, false));
    ASSERT_TRUE(doc->DeleteBlock({3, 3, 4, 4}));
    EXPECT_EQ(doc->Floating(), nullptr);
    EXPECT_EQ(pixels(*doc)[3 * kW + 3], kBG);
    EXPECT_EQ(pixels(*doc)[3 * kW + 4], 91);
    // A new lift or paste commits the one before.
    ASSERT_TRUE(doc->FloatBlock(b, 5, 0, false));
    ASSERT_TRUE(doc->LiftBlock({0, 0, 1, 1}));
    EXPECT_EQ(pixels(*doc)[5], 90);
    // A save commits too, whether or not the file could be written.
    doc->MoveFloating(0, 5);
    EXPECT_EQ(doc->Save(false), ZDocument::SaveResult::Failed);
    EXPECT_EQ(doc->Floating(), nullptr);
    EXPECT_EQ(pixels(*doc)[0], kBG);
    EXPECT_EQ(pixels(*doc)[5 * kW], 1);
}

TEST_F(FloatingTest, TurnsKeepTheCentreAndMirrorsThePlace) {
    ASSERT_TRUE(doc->LiftBlock({1, 1, 5, 3}));  // 4 x 2
    heard.take();
    ASSERT_TRUE(doc->TurnFloating(document::BlockTurn::TurnClockwise));
    const document::FloatingBlock& f = *doc->Floating();
    EXPECT_EQ(f.block.width, 2);
    EXPECT_EQ(f.block.height, 4);
    EXPECT_EQ(f.x, 2);
    EXPECT_EQ(f.y, 0);
    // The left column, read bottom to top, is the top row now.
    EXPECT_EQ(f.block.indices[0], 2 * 16 + 1 + 1);
    EXPECT_EQ(f.block.indices[1], 16 + 1 + 1);
    ASSERT_TRUE(doc->TurnFloating(document::BlockTurn::TurnAnticlockwise));
    EXPECT_EQ(doc->Floating()->x, 1);
    EXPECT_EQ(doc->Floating()->y, 1);
    ASSERT_TRUE(doc->TurnFloating(document::BlockTurn::MirrorLeftRight));
    EXPECT_EQ(doc->Floating()->x, 1);
    EXPECT_EQ(doc->Floating()->block.indices[0], 16 + 4 + 1);
    EXPECT_EQ(heard.take(), (Said{"F 1,1,5,3>2,0,4,4", "F 2,0,4,4>1,1,5,3", "F 1,1,5,3>1,1,5,3"}));
    doc->DropFloating();
    EXPECT_FALSE(doc->TurnFloating(document::BlockTurn::TurnHalf));
    EXPECT_FALSE(doc->MoveFloating(1, 1));
}

TEST_F(FloatingTest, NothingFloatsFromNothing) {
    EXPECT_FALSE(doc->LiftBlock({kW, 0, kW + 3, 2}));
    EXPECT_FALSE(doc->LiftBlock({2, 2, 2, 5}));
    EXPECT_FALSE(doc->FloatBlock(document::PixelBlock{}, 0, 0, true));
    EXPECT_EQ(doc->Floating(), nullptr);
    EXPECT_TRUE(heard.said.empty());
    // A float wholly off the image, with nothing lifted, goes at its commit without a step.
    document::PixelBlock b;
    b.width = b.height = 1;
    b.indices = {9};
    ASSERT_TRUE(doc->FloatBlock(b, -5, 0, true));
    EXPECT_FALSE(doc->CommitFloating());
    EXPECT_EQ(doc->Floating(), nullptr);
    EXPECT_EQ(doc->UndoSteps(), 0);
}

// RenderArea gives, for any part of the image, exactly the cells Render gives there.
TEST(FloatingRender, AreaMatchesTheWholeRender) {
    auto img = makeImage();
    const std::vector<std::uint8_t> image(img->Bits, img->Bits + kW * kH);
    document::FloatingBlock f;
    f.block = document::takeBlock(*img, {0, 0, 3, 2}, 3);  // cell (2, 0) holds 3: transparent
    f.lifted = CellRect{0, 0, 3, 2};
    f.MoveTo(4, 3);
    std::vector<std::uint8_t> whole = image;
    f.Render(whole.data(), kW, kH, kBG);
    const CellRect areas[] = {{0, 0, kW, kH}, {1, 1, 6, 5}, {5, 3, 6, 4}, {6, 0, 8, 2}, {0, 4, 3, 6}};
    for (const CellRect& a : areas) {
        SCOPED_TRACE(text(&a));
        const int w = a.x1 - a.x0, h = a.y1 - a.y0;
        std::vector<std::uint8_t> part;
        for (int y = a.y0; y < a.y1; ++y)
            for (int x = a.x0; x < a.x1; ++x) part.push_back(image[std::size_t(y * kW + x)]);
        f.RenderArea(part.data(), a, kBG);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(part[std::size_t(y * w + x)], whole[std::size_t((y + a.y0) * kW + x + a.x0)])
                    << x + a.x0 << "," << y + a.y0;
    }
    const CellRect bounds = f.Bounds();
    EXPECT_EQ(text(&bounds), "0,0,7,5");
}

}  // namespace
