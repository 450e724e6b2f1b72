// SPDX-License-Identifier: GPL-3.0-or-later
// What a tool plug-in's host functions do to the document that lent them, without any window or
// application object, with the real tools where a call needs one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/zdocument.h"
#include "plugin-host/contract/zbt.h"
#include "plugin-host/zplgtl.h"
#include "tests/document/testimages.h"

namespace {

using testimages::window;

std::unique_ptr<ZImage> makeImage(int w, int h) { return testimages::patterned(w, h); }

using testimages::pixel;

std::unique_ptr<ZDocument> open(ZPlgtl* tools, int w, int h, const std::string& name) {
    EditOptions options;
    options.UNDO = 1;
    return std::make_unique<ZDocument>(tools, nullptr, makeImage(w, h), &options, name, window());
}

}  // namespace

// Refill hands the tool the current image's palette and frames; its changes to them reach the image
// only through ApplyPalette and ApplyAnime.
TEST(ToolHost, HostFunctions) {
    auto doc = open(nullptr, 4, 4, "p.bmp");
    ZImage* img = doc->CurrentImage();
    AnimeFrame frames[3];
    for (int i = 0; i < 3; ++i) std::memset(frames[i].bytes, 10 + i, sizeof frames[i].bytes);
    img->ResizeAnime(3);
    img->SetAnime(0, 3, frames);
    img->Anime.value = 77;

    ToolContext* ctx = doc->ToolCallContext();
    ctx->Host->Refill(ctx->Host->Document, ctx->Target);
    EXPECT_EQ(ctx->Target->Anime->frames, 3);
    EXPECT_EQ(ctx->Target->Anime->value, 77);
    auto* table = static_cast<std::uint8_t*>(ctx->Target->Anime->table);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[2 * 20], 12);

    // A palette change reaches the image only through ApplyPalette.
    ctx->Target->Palette[7 * 4 + 2] = 200;
    EXPECT_EQ(doc->EntryColour(7), std::uint32_t{0x070707});
    ctx->Host->ApplyPalette(ctx->Host->Document);
    EXPECT_EQ(doc->EntryColour(7), std::uint32_t{0x0707C8});

    table[0] = 99;
    ctx->Target->Anime->frames = 2;
    ctx->Host->ApplyAnime(ctx->Host->Document);
    EXPECT_EQ(img->Anime.frames, 2);
    AnimeFrame back[2];
    img->GetAnime(0, 2, back);
    EXPECT_EQ(back[0].bytes[0], 99);

    // An image without frames leaves the table pointer as the previous fill left it.
    void* previous = ctx->Target->Anime->table;
    img->ResizeAnime(0);
    ctx->Host->Refill(ctx->Host->Document, ctx->Target);
    EXPECT_EQ(ctx->Target->Anime->frames, 0);
    EXPECT_EQ(ctx->Target->Anime->table, previous);
}

// A tool dialog may point a document's records at another document; the next call points them back,
// a document that closes leaves no records naming it, and a stale pointer is ignored.
TEST(ToolHost, RecordsPointedBack) {
    ZPlgtl tools;
    tools.Search(ZUBO_OUT);
    std::vector<std::string> names;
    tools.ListNames(names);
    const auto found = std::find(names.begin(), names.end(), "鉛筆ツール");
    ASSERT_NE(found, names.end()) << "no pen among the tools";
    const int pen = static_cast<int>(found - names.begin());

    auto one = open(&tools, 6, 6, "one.bmp");
    auto two = open(&tools, 6, 6, "two.bmp");
    ToolContext* ctx = one->ToolCallContext();
    EXPECT_EQ(ctx->Host->Document, static_cast<void*>(one.get()));
    EXPECT_EQ(ctx->Host->Window, window());

    // A dialog switched the records to the other document; the next call points them back.
    ctx->Host->Document = two.get();
    one->SetColourIndex(200);
    const ZDocument::ToolCursor at{3, 3, {}};
    one->CallTool(pen, ZDocument::kDown, &at);
    EXPECT_EQ(ctx->Host->Document, static_cast<void*>(one.get()));
    EXPECT_EQ(pixel(one->CurrentImage(), 3, 3), 200);
    EXPECT_EQ(pixel(two->CurrentImage(), 3, 3), 13);

    // A document that closes leaves no Document naming it.
    ctx->Host->Document = two.get();
    ctx->Host->Refill(two.get(), ctx->Target);
    void* const stale = ctx->Host->Document;  // what a dialog may still hold
    EXPECT_EQ(ctx->Target->Bits, two->CurrentImage()->Bits);
    two.reset();
    EXPECT_EQ(ctx->Host->Document, static_cast<void*>(one.get()));
    EXPECT_EQ(ctx->Target->Bits, one->CurrentImage()->Bits);
    // A stale pointer handed to a host function is ignored.
    ctx->Host->Refresh(stale, nullptr);
    EXPECT_EQ(ctx->Host->GetActive(stale), nullptr);
}

// A tool's refresh counts as a change of the document; GetActive names the document activated last.
TEST(ToolHost, RefreshAndGetActive) {
    auto doc = open(nullptr, 4, 4, "r.bmp");
    ToolContext* ctx = doc->ToolCallContext();
    EXPECT_FALSE(doc->Modified());
    ctx->Host->Refresh(ctx->Host->Document, nullptr);
    EXPECT_TRUE(doc->Modified());

    ZDocument::SetActive(doc.get());
    EXPECT_EQ(ctx->Host->GetActive(doc.get()), static_cast<void*>(doc.get()));
}
