// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing clip: tool strokes, tool dialogs' changes and block commits reach the clip's cells
// only, with the cells outside put back as they were, in one undo step.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/pixelblock.h"
#include "document/zdocument.h"
#include "plugin-host/zplgtl.h"

namespace {

int g_tag = 0;
WindowHandle window() { return &g_tag; }

constexpr int kW = 8, kH = 4;

// An 8 x 4 image of index 1, grey ramp palette (every entry its own colour).
std::unique_ptr<ZImage> sheet() {
    auto img = std::make_unique<ZImage>();
    if (!img->Create(window(), kW, kH, 8)) return nullptr;
    std::uint8_t pal[1024];
    for (int i = 0; i < 256; ++i) {
        pal[i * 4] = pal[i * 4 + 1] = pal[i * 4 + 2] = static_cast<std::uint8_t>(i);
        pal[i * 4 + 3] = 0;
    }
    img->SetPalette(0, 256, pal);
    std::fill(img->Bits, img->Bits + kW * kH, std::uint8_t{1});
    return img;
}

// The image row by row, one digit a cell, rows joined by '/'.
std::string cells(const ZDocument& doc) {
    std::string s;
    for (int y = 0; y < kH; ++y) {
        if (y) s += '/';
        for (int x = 0; x < kW; ++x) s += static_cast<char>('0' + doc.CurrentImage()->Bits[y * kW + x] % 10);
    }
    return s;
}

int toolNamed(ZPlgtl& tools, const std::string& name) {
    std::vector<std::string> names;
    tools.ListNames(names);
    const auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

}  // namespace

// The clip is the frame x 2..5, y 0..3 (a 4 x 4 frame in the middle of the sheet).
TEST(DrawClip, ChangesStayInsideTheClip) {
    ZPlgtl tools;
    tools.Search(ZUBO_OUT);
    const int pen = toolNamed(tools, "鉛筆ツール");
    const int fill = toolNamed(tools, "フィルツール");
    ASSERT_GE(pen, 0);
    ASSERT_GE(fill, 0);
    struct Case {
        const char* name;
        int undo;  // 0: no history, the clip works from a copy
        char op;   // 'p' pen line, 'f' fill, 'b' block commit, 'F' float commit, 'd' delete, 'n' no clip
        int x0, y0, x1, y1;
        const char* want;
    };
    const Case cases[] = {
        {"pen across the left edge", 5, 'p', 0, 1, 3, 1, "11111111/11991111/11111111/11111111"},
        {"pen across both edges", 5, 'p', 0, 2, 7, 2, "11111111/11111111/11999911/11111111"},
        {"pen wholly outside", 5, 'p', 6, 0, 7, 0, "11111111/11111111/11111111/11111111"},
        {"pen without history", 0, 'p', 0, 1, 7, 1, "11111111/11999911/11111111/11111111"},
        {"fill leaks out nowhere", 5, 'f', 3, 3, 3, 3, "11999911/11999911/11999911/11999911"},
        {"fill without history", 0, 'f', 3, 3, 3, 3, "11999911/11999911/11999911/11999911"},
        {"paste across the border", 5, 'b', 4, 1, 0, 0, "11111111/11119911/11119911/11111111"},
        {"floating paste across the border", 5, 'F', 4, 1, 0, 0, "11111111/11119911/11119911/11111111"},
        {"delete across the border", 5, 'd', 0, 0, 4, 2, "99119999/99119999/99999999/99999999"},
        {"no clip: the pen goes anywhere", 5, 'n', 0, 1, 7, 1, "11111111/99999999/11111111/11111111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditOptions o;
        o.UNDO = c.undo;
        o.BG_N = 1;
        ZDocument doc(&tools, nullptr, sheet(), &o, "clip.bmp", window());
        doc.SetColourIndex(9);
        const CellRect frame{6, 4, 2, 0};  // corners in either order
        if (c.op != 'n') doc.SetDrawClip(&frame);
        if (c.op == 'd') {
            // Index 9 all over, then the delete: only the frame's cells go back to the background.
            std::fill(doc.CurrentImage()->Bits, doc.CurrentImage()->Bits + kW * kH, std::uint8_t{9});
        }
        const std::string before = cells(doc);
        const ZDocument::ToolCursor from{c.x0, c.y0, {}}, to{c.x1, c.y1, {}};
        document::PixelBlock block;
        block.width = 4;
        block.height = 2;
        block.indices.assign(8, 9);
        block.transparent = 0;
        switch (c.op) {
            case 'p':
            case 'n':
            case 'f': {
                doc.SetTool(c.op == 'f' ? fill : pen);
                doc.UseTool(ZDocument::kDown, &from, true);
                doc.UseTool(ZDocument::kDrag, &to);
                doc.UseTool(ZDocument::kUp, &to);
                break;
            }
            case 'b':
                EXPECT_TRUE(doc.CommitBlock(block, c.x0, c.y0, true));
                break;
            case 'F':
                EXPECT_TRUE(doc.FloatBlock(block, c.x0, c.y0, true));
                EXPECT_TRUE(doc.CommitFloating());
                break;
            case 'd':
                EXPECT_TRUE(doc.DeleteBlock(CellRect{c.x0, c.y0, c.x1, c.y1}));
                break;
        }
        EXPECT_EQ(cells(doc), c.want);
        if (c.undo > 0) {
            std::string status;
            doc.Undo(status);
            EXPECT_EQ(cells(doc), before) << "one undo step takes the change back";
        }
    }
}

// A tool that changes the image from its dialog after a step of its own is clipped too, and the
// clip taken away lets the next change reach every cell again.
TEST(DrawClip, RefreshAfterAChangeStepAndClipRemoved) {
    EditOptions o;
    o.UNDO = 5;
    ZDocument doc(nullptr, nullptr, sheet(), &o, "clip.bmp", window());
    const CellRect frame{2, 0, 6, 4};
    doc.SetDrawClip(&frame);
    ASSERT_NE(doc.DrawClip(), nullptr);
    doc.BeginChange();  // as ZHostBeginChange from a tool's dialog
    std::fill(doc.CurrentImage()->Bits, doc.CurrentImage()->Bits + kW * kH, std::uint8_t{7});
    doc.ToolRefreshed(nullptr);
    EXPECT_EQ(cells(doc), "11777711/11777711/11777711/11777711");
    doc.SetDrawClip(nullptr);
    EXPECT_EQ(doc.DrawClip(), nullptr);
    doc.BeginChange();
    std::fill(doc.CurrentImage()->Bits, doc.CurrentImage()->Bits + kW * kH, std::uint8_t{3});
    doc.ToolRefreshed(nullptr);
    EXPECT_EQ(cells(doc), "33333333/33333333/33333333/33333333");
}
