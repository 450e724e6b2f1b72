// SPDX-License-Identifier: GPL-3.0-or-later
// The canvas commands: a resize with the image placed by one of nine anchors and a crop to the
// selection, each one history step whose undo and redo bring back the size with the pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/zdocument.h"
#include "tests/document/testimages.h"

namespace {

using Anchor = ZDocument::CanvasAnchor;
using Result = ZDocument::CanvasResult;
constexpr int BG = 200;  // no pixel of the patterned image has it

struct Shot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> colours;
    int frames = 0;
    int animeValue = 0;
    std::vector<std::uint8_t> anime;
    bool operator==(const Shot&) const = default;
};

Shot shot(const ZDocument& d) {
    const ZImage* img = d.CurrentImage();
    Shot s;
    s.width = img->Width;
    s.height = img->Height;
    s.pixels.assign(img->Bits, img->Bits + std::size_t(img->Width) * std::size_t(img->Height));
    s.colours = img->Dib->colours;
    s.frames = img->Anime.frames;
    s.animeValue = img->Anime.value;
    if (img->Anime.table)
        s.anime.assign(reinterpret_cast<const std::uint8_t*>(img->Anime.table),
                       reinterpret_cast<const std::uint8_t*>(img->Anime.table + img->Anime.frames));
    return s;
}

// The 5 x 4 patterned image with an animation block of two frames.
std::unique_ptr<ZImage> source(int w = 5, int h = 4) {
    auto img = testimages::patterned(w, h);
    img->AllocAnime(2);
    AnimeFrame frames[2];
    for (int i = 0; i < 40; ++i) reinterpret_cast<std::uint8_t*>(frames)[i] = std::uint8_t(i * 7);
    img->SetAnime(0, 2, frames);
    img->Anime.value = 31;
    return img;
}

// What a width x height canvas holds with the original w x h image's top-left cell at (dx, dy).
std::vector<std::uint8_t> expected(const Shot& original, int width, int height, int dx, int dy) {
    std::vector<std::uint8_t> out(std::size_t(width) * std::size_t(height), BG);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int sx = x - dx, sy = y - dy;
            if (sx >= 0 && sy >= 0 && sx < original.width && sy < original.height)
                out[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                    original.pixels[std::size_t(sy) * std::size_t(original.width) + std::size_t(sx)];
        }
    return out;
}

struct Changes : ZDocument::Listener {
    int whole = 0;  // ImageChanged for the whole image
    int parts = 0;
    void ImageChanged(const CellRect* r) override { ++(r ? parts : whole); }
};

struct Doc {
    EditOptions options;
    std::unique_ptr<ZDocument> doc;
    Changes changes;
    explicit Doc(std::unique_ptr<ZImage> image = source(), int undo = 10) {
        options.BG_N = BG;
        options.UNDO = undo;
        doc = std::make_unique<ZDocument>(nullptr, nullptr, std::move(image), &options, "canvas.bmp",
                                          testimages::window());
        doc->AddListener(&changes);
    }
};

// The step itself: the new canvas, one step announced as a whole, then undo and redo of it.
void checkStep(Doc& d, Result result, const Shot& before, int width, int height, int dx, int dy) {
    ASSERT_EQ(result, Result::Changed);
    Shot after = before;
    after.width = width;
    after.height = height;
    after.pixels = expected(before, width, height, dx, dy);
    EXPECT_EQ(shot(*d.doc), after);  // palette and animation block as they were
    EXPECT_EQ(d.doc->UndoSteps(), 1);
    EXPECT_EQ(d.changes.whole, 1);
    EXPECT_EQ(d.changes.parts, 0);
    EXPECT_TRUE(d.doc->Modified());
    std::string status;
    d.doc->Undo(status);
    EXPECT_EQ(shot(*d.doc), before);
    EXPECT_FALSE(d.doc->Modified());
    d.doc->Redo(status);
    EXPECT_EQ(shot(*d.doc), after);
    d.doc->Undo(status);
    d.doc->Undo(status);
    EXPECT_EQ(status, "これ以上の履歴はありません。");
    EXPECT_EQ(shot(*d.doc), before);
}

TEST(Canvas, ResizeEveryAnchorGrowingShrinkingAndBoth) {
    struct Size {
        int width, height;
        int columns[3];  // dx for the left, centre and right anchors
        int rows[3];     // dy for the top, middle and bottom anchors
    };
    // From 5 x 4. A centred odd difference leaves the odd cell on the right or at the bottom.
    const Size sizes[] = {
        {8, 7, {0, 1, 3}, {0, 1, 3}},      // grow by 3 on both axes
        {2, 1, {0, -1, -3}, {0, -1, -3}},  // shrink by 3
        {6, 2, {0, 0, 1}, {0, -1, -2}},    // wider by 1, lower by 2
        {1, 9, {0, -2, -4}, {0, 2, 5}},    // narrower by 4, taller by 5
        {5, 5, {0, 0, 0}, {0, 0, 1}},      // width as it was
        {11, 4, {0, 3, 6}, {0, 0, 0}},     // height as it was
    };
    for (const Size& s : sizes) {
        for (int a = 0; a < 9; ++a) {
            SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " anchor " +
                         std::to_string(a));
            Doc d;
            const Shot before = shot(*d.doc);
            const Result r = d.doc->ResizeCanvas(s.width, s.height, static_cast<Anchor>(a));
            checkStep(d, r, before, s.width, s.height, s.columns[a % 3], s.rows[a / 3]);
        }
    }
}

TEST(Canvas, ResizeBackWithTheSameAnchorRestoresTheImage) {
    for (int a = 0; a < 9; ++a) {
        SCOPED_TRACE(a);
        Doc d(source(7, 5));
        const Shot before = shot(*d.doc);
        ASSERT_EQ(d.doc->ResizeCanvas(10, 8, static_cast<Anchor>(a)), Result::Changed);
        ASSERT_EQ(d.doc->ResizeCanvas(7, 5, static_cast<Anchor>(a)), Result::Changed);
        EXPECT_EQ(shot(*d.doc), before);
        EXPECT_EQ(d.doc->UndoSteps(), 2);
    }
}

TEST(Canvas, RefusedAndUnchangedSizesTakeNoStep) {
    Doc d;
    const Shot before = shot(*d.doc);
    const int bad[][2] = {{0, 4},
                          {5, 0},
                          {-1, 4},
                          {5, -7},
                          {ZDocument::kMaxCanvasSide + 1, 4},
                          {5, ZDocument::kMaxCanvasSide + 1},
                          {INT32_MIN, INT32_MAX}};
    for (const auto& b : bad) EXPECT_EQ(d.doc->ResizeCanvas(b[0], b[1], Anchor::Centre), Result::BadSize);
    for (int a = 0; a < 9; ++a)
        EXPECT_EQ(d.doc->ResizeCanvas(5, 4, static_cast<Anchor>(a)), Result::Unchanged);
    EXPECT_EQ(shot(*d.doc), before);
    EXPECT_EQ(d.doc->UndoSteps(), 0);
    EXPECT_EQ(d.changes.whole + d.changes.parts, 0);
    EXPECT_FALSE(d.doc->Modified());
    EXPECT_TRUE(ZDocument::CanvasSizeAcceptable(1, 1));
    EXPECT_TRUE(ZDocument::CanvasSizeAcceptable(ZImage::kMaxSide, ZImage::kMaxSide));
}

TEST(Canvas, CropToTheSelectionSortedAndClipped) {
    struct Case {
        const char* what;
        CellRect selection;
        CellRect cells;  // what is left, in the original's cells
    };
    const Case cases[] = {
        {"inside", {1, 1, 3, 4}, {1, 1, 3, 4}},
        {"corners the other way round", {4, 3, 1, 1}, {1, 1, 4, 3}},
        {"bottom-left to top-right", {0, 4, 2, 2}, {0, 2, 2, 4}},
        {"beyond the top-left edges", {-2, -1, 3, 2}, {0, 0, 3, 2}},
        {"beyond the bottom-right edges, unsorted", {9, 9, 4, 3}, {4, 3, 5, 4}},
        {"one cell", {2, 2, 3, 3}, {2, 2, 3, 3}},
        {"a whole row, wider than the image", {-5, 1, 50, 2}, {0, 1, 5, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Doc d;
        const Shot before = shot(*d.doc);
        const Result r = d.doc->CropToSelection(c.selection);
        checkStep(d, r, before, c.cells.x1 - c.cells.x0, c.cells.y1 - c.cells.y0, -c.cells.x0, -c.cells.y0);
    }
}

TEST(Canvas, CropWithoutACellOfTheImageOrOfEverythingTakesNoStep) {
    Doc d;
    const Shot before = shot(*d.doc);
    EXPECT_EQ(d.doc->CropToSelection({}), Result::NoSelection);              // no selection
    EXPECT_EQ(d.doc->CropToSelection({2, 1, 2, 3}), Result::NoSelection);    // no width
    EXPECT_EQ(d.doc->CropToSelection({5, 0, 9, 4}), Result::NoSelection);    // right of the image
    EXPECT_EQ(d.doc->CropToSelection({-3, -3, 0, 0}), Result::NoSelection);  // above and left
    EXPECT_EQ(d.doc->CropToSelection({0, 0, 5, 4}), Result::Unchanged);
    EXPECT_EQ(d.doc->CropToSelection({9, 9, -1, -1}), Result::Unchanged);
    EXPECT_EQ(shot(*d.doc), before);
    EXPECT_EQ(d.doc->UndoSteps(), 0);
    EXPECT_EQ(d.changes.whole + d.changes.parts, 0);
}

TEST(Canvas, AFloatingBlockIsCommittedFirstAsItsOwnStep) {
    Doc d;
    const Shot before = shot(*d.doc);
    document::PixelBlock block;
    block.width = block.height = 1;
    block.indices = {77};
    ASSERT_TRUE(d.doc->FloatBlock(block, 4, 3, false));
    ASSERT_EQ(d.doc->CropToSelection({2, 2, 5, 4}), Result::Changed);
    EXPECT_EQ(d.doc->Floating(), nullptr);
    EXPECT_EQ(d.doc->UndoSteps(), 2);
    EXPECT_EQ(testimages::pixel(d.doc->CurrentImage(), 2, 1), 77);  // the float's cell, cropped
    std::string status;
    d.doc->Undo(status);
    EXPECT_EQ(d.doc->CurrentImage()->Width, 5);
    EXPECT_EQ(testimages::pixel(d.doc->CurrentImage(), 4, 3), 77);
    d.doc->Undo(status);
    EXPECT_EQ(shot(*d.doc), before);
}

TEST(Canvas, SizesAlongTheHistoryRing) {
    // Three slots: steps of other sizes go round the ring, and undo, redo and a stroke after an undo
    // each find the size of their state.
    Doc d(source(), 2);
    std::string status;
    ASSERT_EQ(d.doc->ResizeCanvas(6, 4, Anchor::TopLeft), Result::Changed);
    ASSERT_EQ(d.doc->ResizeCanvas(6, 6, Anchor::TopLeft), Result::Changed);
    const Shot six = shot(*d.doc);
    d.doc->Backup()->Bits[0] = 9;  // a stroke on the 6 x 6 image
    const Shot stroked = shot(*d.doc);
    EXPECT_EQ(d.doc->UndoSteps(), 2);  // the first resize went with the oldest slot
    d.doc->Undo(status);
    EXPECT_EQ(shot(*d.doc), six);
    d.doc->Undo(status);
    EXPECT_EQ(d.doc->CurrentImage()->Width, 6);
    EXPECT_EQ(d.doc->CurrentImage()->Height, 4);
    d.doc->Undo(status);
    EXPECT_EQ(status, "これ以上の履歴はありません。");
    d.doc->Redo(status);
    d.doc->Redo(status);
    EXPECT_EQ(shot(*d.doc), stroked);
    d.doc->Undo(status);
    d.doc->Undo(status);
    ASSERT_EQ(d.doc->CropToSelection({0, 0, 2, 2}), Result::Changed);  // redo ends here
    d.doc->Redo(status);
    EXPECT_EQ(status, "これ以上の履歴はありません。");
    EXPECT_EQ(d.doc->CurrentImage()->Width, 2);
    d.doc->Undo(status);
    EXPECT_EQ(d.doc->CurrentImage()->Width, 6);
    EXPECT_EQ(d.doc->CurrentImage()->Height, 4);
}

TEST(Canvas, OneSlotResizesInPlace) {
    Doc d(source(), 0);
    ASSERT_EQ(d.doc->ResizeCanvas(3, 3, Anchor::BottomRight), Result::Changed);
    EXPECT_EQ(d.doc->CurrentImage()->Width, 3);
    EXPECT_EQ(testimages::pixel(d.doc->CurrentImage(), 0, 0), testimages::pixel(source().get(), 2, 1));
    std::string status;
    d.doc->Undo(status);
    EXPECT_EQ(status, "これ以上の履歴はありません。");
    EXPECT_EQ(d.doc->CurrentImage()->Width, 3);
    EXPECT_TRUE(d.doc->Modified());
}

}  // namespace
