// SPDX-License-Identifier: GPL-3.0-or-later
// The document's block commands: each change one history step, undone and redone whole, announced
// with the cells it touched; a command that touches no cell takes no step.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/zdocument.h"

namespace {

// Only its address is used, as the window handle for Create and the document's tag.
int g_tag = 0;

// 6 x 4, pixel (x, y) = y * 16 + x + 1, grey ramp.
std::unique_ptr<ZImage> makeImage() {
    auto img = std::make_unique<ZImage>();
    // Returns null when Create fails. Palette entry i is grey (i, i, i, 0), and cell (5, 3) holds
    // 3 * 16 + 5 + 1 = 54 at offset 3 * 6 + 5 = 23.
    if (!img->Create(&g_tag, 6, 4, 8)) return nullptr;
    std::uint8_t pal[1024];
    for (int i = 0; i < 256; ++i) {
        pal[i * 4] = pal[i * 4 + 1] = pal[i * 4 + 2] = static_cast<std::uint8_t>(i);
        pal[i * 4 + 3] = 0;
    }
    img->SetPalette(0, 256, pal);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) img->Bits[y * 6 + x] = static_cast<std::uint8_t>(y * 16 + x + 1);
    return img;
}

std::vector<std::uint8_t> pixels(const ZDocument& d) {
    const ZImage* img = d.CurrentImage();
    // Reads Width * Height bytes as one run, the row-major layout makeImage fills at y * 6 + x.
    return {img->Bits, img->Bits + img->Width * img->Height};
}

struct Changes : ZDocument::Listener {
    std::vector<CellRect> rects;
    // A null rect is kept as all -1, which no case's announced rect equals.
    void ImageChanged(const CellRect* r) override { rects.push_back(r ? *r : CellRect{-1, -1, -1, -1}); }
};

// A 2 x 2 block of 90, 91 / 92, 93 with 91 transparent.
document::PixelBlock block2x2() {
    document::PixelBlock b;
    b.width = b.height = 2;
    b.indices = {90, 91, 92, 93};
    b.transparent = 91;
    return b;
}

struct Case {
    const char* what;
    std::function<bool(ZDocument&)> command;
    std::vector<std::pair<int, int>> cells;  // (offset, value) after the command; the rest as before
    CellRect announced;                      // ignored when nothing changes
};

TEST(DocumentBlocks, EachCommandIsOneUndoStep) {
    // Set below as o.BG_N; cleared and lifted cells take this index.
    constexpr int BG = 200;
    // In the transparent paste at (2, 1), 91 is skipped, so offset 9 keeps its value. An opaque
    // paste at (5, 3) lands only its top-left 90, at offset 23.
    const Case cases[] = {
        {"delete, dragged up-left, over the edge",
         [](ZDocument& d) {
             // The corners come in reverse order. Ordered and clipped to 6 x 4 they cover x 4..5
             // on row 2, offsets 16 and 17, announced as {4, 2, 6, 3}.
             return d.DeleteBlock({7, 3, 4, 2});
         },
         {{12 + 4, BG}, {12 + 5, BG}},
         {4, 2, 6, 3}},
        {"cut",
         [](ZDocument& d) {
             // The cut block carries the two cells' values 1 and 2 and marks BG as transparent.
             const document::PixelBlock b = d.CutBlock({0, 0, 2, 1});
             return b.width == 2 && b.height == 1 && b.indices == std::vector<std::uint8_t>{1, 2} &&
                    b.transparent == BG;
         },
         {{0, BG}, {1, BG}},
         {0, 0, 2, 1}},
        {"paste, transparent, off the top-left corner",
         [](ZDocument& d) { return d.CommitBlock(block2x2(), -1, -1, true); },
         {{0, 93}},
         {0, 0, 1, 1}},
        {"paste, opaque, off the bottom-right corner",
         [](ZDocument& d) { return d.CommitBlock(block2x2(), 5, 3, false); },
         {{23, 90}},
         {5, 3, 6, 4}},
        {"paste, transparent, inside",
         [](ZDocument& d) { return d.CommitBlock(block2x2(), 2, 1, true); },
         {{8, 90}, {14, 92}, {15, 93}},
         {2, 1, 4, 3}},
        {"move, lifted cells left at the background",
         [](ZDocument& d) {
             document::FloatingBlock f;
             f.block = d.CopyBlock({0, 0, 2, 2});
             f.lifted = CellRect{0, 0, 2, 2};
             f.transparent = false;
             // At (4, 3) the block spans rows 3..4, so only row 3 lands, at offsets 22 and 23. The
             // announced rect joins the lifted area with the landing area: {0, 0, 6, 4}.
             f.MoveTo(4, 3);  // half off the bottom
             return d.CommitFloating(f);
         },
         {{0, BG}, {1, BG}, {6, BG}, {7, BG}, {22, 1}, {23, 2}},
         {0, 0, 6, 4}},
        {"move off the image: only the lifted cells",
         [](ZDocument& d) {
             document::FloatingBlock f;
             f.block = d.CopyBlock({1, 1, 2, 2});
             f.lifted = CellRect{1, 1, 2, 2};
             // At x -5 the 2-wide block ends at x -3, wholly off the image, so only lifted cell
             // (1, 1) at offset 7 changes.
             f.MoveTo(-5, 0);
             return d.CommitFloating(f);
         },
         {{7, BG}},
         {1, 1, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditOptions o;
        o.BG_N = BG;
        ZDocument doc(nullptr, nullptr, makeImage(), &o, "blocks.bmp", &g_tag);
        Changes changes;
        doc.AddListener(&changes);
        const std::vector<std::uint8_t> before = pixels(doc);
        std::vector<std::uint8_t> after = before;
        for (const auto& [at, v] : c.cells) after[std::size_t(at)] = std::uint8_t(v);

        ASSERT_TRUE(c.command(doc));
        EXPECT_EQ(pixels(doc), after);
        EXPECT_EQ(doc.UndoSteps(), 1);
        EXPECT_TRUE(doc.Modified());
        // Exactly one announcement per command, however many cells it touches.
        ASSERT_EQ(changes.rects.size(), 1u);
        const CellRect& r = changes.rects[0];
        EXPECT_TRUE(r.x0 == c.announced.x0 && r.y0 == c.announced.y0 && r.x1 == c.announced.x1 &&
                    r.y1 == c.announced.y1)
            << r.x0 << "," << r.y0 << "," << r.x1 << "," << r.y1;

        std::string status;
        doc.Undo(status);
        EXPECT_EQ(pixels(doc), before);
        // Undo back to the starting state clears Modified again.
        EXPECT_FALSE(doc.Modified());
        doc.Redo(status);
        EXPECT_EQ(pixels(doc), after);
        doc.Undo(status);
        doc.Undo(status);
        // The second Undo finds nothing left, so status holds the no-more-history message.
        EXPECT_EQ(status, "これ以上の履歴はありません。");  // one step, no more
    }
}

TEST(DocumentBlocks, CommandsThatTouchNoCellTakeNoStep) {
    EditOptions o;
    ZDocument doc(nullptr, nullptr, makeImage(), &o, "blocks.bmp", &g_tag);
    Changes changes;
    doc.AddListener(&changes);
    // Each command touches no cell. The copy starts at x 6, the width. The cut covers rows 4..8,
    // below height 4. The delete is zero wide. The commit at (6, 0) is right of the image, and at
    // (-2, 0) the 2-wide block ends at x 0. The last block is empty.
    EXPECT_TRUE(doc.CopyBlock({6, 0, 9, 4}).empty());
    EXPECT_TRUE(doc.CutBlock({0, 4, 6, 8}).empty());
    EXPECT_FALSE(doc.DeleteBlock({2, 2, 2, 4}));
    EXPECT_FALSE(doc.CommitBlock(block2x2(), 6, 0, false));
    EXPECT_FALSE(doc.CommitBlock(block2x2(), -2, 0, false));
    EXPECT_FALSE(doc.CommitBlock(document::PixelBlock{}, 0, 0, false));
    document::FloatingBlock far;
    far.block = block2x2();
    // Extreme coordinates must be refused without wrapping round onto the image.
    far.MoveTo(INT64_MAX, INT64_MIN);
    EXPECT_FALSE(doc.CommitFloating(far));
    EXPECT_EQ(doc.UndoSteps(), 0);
    EXPECT_FALSE(doc.Modified());
    EXPECT_TRUE(changes.rects.empty());
}

}  // namespace
