// SPDX-License-Identifier: GPL-3.0-or-later
// The document without any window or application object: its changed state, the histories' memory
// budget, palette commands and tool calls, through the real plug-ins.
#include "document/zdocument.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "plugin-host/contract/zbt.h"
#include "plugin-host/contract/zhost.h"
#include "plugin-host/zplgin.h"
#include "plugin-host/zplgtl.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/tempdir.h"

namespace {

int g_tag = 0;
WindowHandle window() { return &g_tag; }

// A w x h image whose pixels are all 1, with a grey ramp for its colour table.
std::unique_ptr<ZImage> makeImage(int w, int h) {
    auto img = std::make_unique<ZImage>();
    if (!img->Create(window(), w, h, 8)) return nullptr;
    std::uint8_t pal[1024];
    for (int i = 0; i < 256; ++i) {
        pal[i * 4] = pal[i * 4 + 1] = pal[i * 4 + 2] = static_cast<std::uint8_t>(i);
        pal[i * 4 + 3] = 0;
    }
    img->SetPalette(0, 256, pal);
    std::fill(img->Bits, img->Bits + w * h, std::uint8_t{1});
    return img;
}

EditOptions withUndo(int undo) {
    EditOptions o;
    o.UNDO = undo;
    return o;
}

struct Recorder : ZDocument::Listener {
    std::vector<int> trimmed;
    int imageChanges = 0;
    int paletteChanges = 0;
    void ImageChanged(const CellRect*) override { ++imageChanges; }
    void PaletteChanged() override { ++paletteChanges; }
    void HistoryChanged(ZDocument::HistoryEvent event, std::int32_t steps) override {
        if (event == ZDocument::HistoryEvent::Trim) trimmed.push_back(steps);
    }
};

// What the document said of its changed state: '*' changed, '.' as its file, one mark per turn.
struct ModifiedTeller : ZDocument::Listener {
    std::string told;
    void ModifiedChanged(bool modified) override { told += modified ? '*' : '.'; }
};

// The turns of a '*'/'.' sequence that starts from '.'.
std::string turns(const std::string& seen) {
    std::string out;
    char last = '.';
    for (char c : seen)
        if (c != last) out += last = c;
    return out;
}

class DocumentFiles : public ::testing::Test {
protected:
    void SetUp() override {
        files.Reload(ZUBO_OUT);
        ASSERT_FALSE(files.FindByExt(".bmp").empty());
    }
    std::unique_ptr<ZDocument> open(int w, int h, int undo, const std::string& name) {
        const EditOptions o = withUndo(undo);
        return std::make_unique<ZDocument>(nullptr, &files, makeImage(w, h), &o, name, window());
    }
    testing_support::TempDir dir;
    ZPlgin files;
};

}  // namespace

// Script: 's' a stroke (a step, then a pixel changes), 'e' a palette entry edit in place, 'u' undo,
// 'r' redo, 'U' marked unsaved (recovered work), 'S' save, 'F' a save that fails, 'A' save as a new name.
// After each, '*' when the document differs from its file, '.' when not; the listener hears of each turn,
// once.
TEST_F(DocumentFiles, ChangedState) {
    struct Case {
        const char* name;
        int undo;
        const char* script;
        const char* seen;
    };
    const Case cases[] = {
        {"a stroke, undone", 10, "su", "*."},
        {"redone", 10, "sur", "*.*"},
        {"a palette edit", 10, "e", "*"},
        {"saved", 10, "sS", "*."},
        {"undo past the save", 10, "sSur", "*.*."},
        {"an edit after the save, undone", 10, "sSeu", "*.**"},
        {"a failed save changes nothing", 10, "sF", "**"},
        {"save as", 10, "sA", "*."},
        {"the saved state overwritten in a full ring", 1, "sSsuu", "*.*.."},
        {"no history", 0, "sSsu", "*.**"},
        {"undo to what was loaded", 2, "ssuu", "***."},
        {"recovered work is changed until saved", 10, "US", "*."},
    };
    for (const Case& c : cases) {
        const std::string path = dir / "d.bmp";
        std::filesystem::remove(path);
        auto doc = open(4, 3, c.undo, path);
        EXPECT_FALSE(doc->Modified()) << c.name;
        ModifiedTeller teller;
        doc->AddListener(&teller);
        std::string seen;
        int stroke = 0;
        std::string status;
        for (const char* p = c.script; *p; ++p) {
            switch (*p) {
                case 's':
                    doc->Backup()->Bits[0] = static_cast<std::uint8_t>(10 + ++stroke);
                    break;
                case 'e':
                    doc->SetEntryColour(7, 0x123456);
                    break;
                case 'u':
                    doc->Undo(status);
                    break;
                case 'r':
                    doc->Redo(status);
                    break;
                case 'U':
                    doc->MarkUnsaved();
                    break;
                case 'S':
                    EXPECT_EQ(doc->Save(false), ZDocument::SaveResult::Written) << c.name;
                    break;
                case 'F': {
                    doc->SetFileName(dir / "no such folder/d.bmp");
                    testing_support::ScriptedDialogs quiet;  // the plug-in reports its failure here
                    EXPECT_EQ(doc->Save(false), ZDocument::SaveResult::Failed) << c.name;
                    break;
                }
                case 'A':
                    EXPECT_EQ(doc->SaveAs(dir / "other.bmp", false), ZDocument::SaveResult::Written)
                        << c.name;
                    EXPECT_EQ(doc->FileName(), dir / "other.bmp");
                    break;
            }
            seen += doc->Modified() ? '*' : '.';
        }
        EXPECT_EQ(seen, c.seen) << c.name;
        EXPECT_EQ(teller.told, turns(seen)) << c.name;
        doc->RemoveListener(&teller);
    }
}

// A save-as that fails keeps the name of the file the document still is.
TEST_F(DocumentFiles, FailedSaveAsKeepsTheName) {
    auto doc = open(4, 3, 5, dir / "keep.bmp");
    doc->Backup();
    testing_support::ScriptedDialogs quiet;
    EXPECT_EQ(doc->SaveAs(dir / "missing/x.bmp", false), ZDocument::SaveResult::Failed);
    EXPECT_EQ(doc->FileName(), dir / "keep.bmp");
    EXPECT_TRUE(doc->Modified());
}

// Tool calls act at the cursor and selection handed in, with the current colour, and count as changes.
TEST_F(DocumentFiles, ToolCallAtTheGivenCursor) {
    ZPlgtl tools;
    tools.Search(ZUBO_OUT);
    std::vector<std::string> names;
    tools.ListNames(names);
    ASSERT_FALSE(names.empty());
    const EditOptions o = withUndo(3);
    ZDocument doc(&tools, &files, makeImage(8, 6), &o, dir / "t.bmp", window());
    int pen = -1;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == "鉛筆ツール") pen = static_cast<int>(i);
    ASSERT_GE(pen, 0) << "no pen among the tools";
    doc.SetColourIndex(9);
    doc.Backup();
    const ZDocument::ToolCursor at{5, 2, CellRect{1, 1, 3, 3}};
    doc.CallTool(pen, ZDocument::kDown, &at);
    doc.CallTool(pen, ZDocument::kUp, &at);
    EXPECT_EQ(doc.CurrentImage()->Bits[2 * 8 + 5], 9);
    EXPECT_TRUE(doc.Modified());
    const ToolImage* target = doc.ToolCallContext()->Target;
    EXPECT_EQ(target->CursorX, 5);
    EXPECT_EQ(target->Selection[2], 3);
    // Without a cursor the fill keeps the last one.
    doc.PrepareToolImage(doc.ToolCallContext()->Target, nullptr);
    EXPECT_EQ(target->CursorX, 5);
}

// Palette paste and gradient take one history step each; undo brings the table back.
TEST_F(DocumentFiles, PaletteCommandsTakeOneStep) {
    auto doc = open(2, 2, 5, dir / "p.bmp");
    EXPECT_FALSE(doc->PastePalette(0, 0));  // nothing copied yet
    EXPECT_EQ(doc->UndoSteps(), 0);
    doc->CopyPalette(PaletteBlock{2, 0, 0, 0});  // entries 0..2, corners in either order
    ASSERT_TRUE(doc->PastePalette(14, 15));      // cut off after two columns
    EXPECT_EQ(doc->UndoSteps(), 1);
    EXPECT_EQ(doc->EntryColour(15 * 16 + 14), 0x000000u);
    EXPECT_EQ(doc->EntryColour(15 * 16 + 15), 0x010101u);
    EXPECT_EQ(doc->EntryColour(0), 0x000000u);    // nothing wrapped onto the first row
    doc->GradePalette(PaletteBlock{0, 1, 3, 1});  // entries 16..19 from 16 to 19: unchanged ramp
    EXPECT_EQ(doc->UndoSteps(), 2);
    doc->SetEntryColour(19, 0xFFFFFF);
    doc->GradePalette(PaletteBlock{0, 1, 3, 1});
    EXPECT_EQ(doc->EntryColour(17), 0x606060u);
    std::string status;
    doc->Undo(status);
    doc->Undo(status);
    doc->Undo(status);
    EXPECT_EQ(doc->EntryColour(15 * 16 + 15), 0xFFFFFFu);
    EXPECT_FALSE(doc->Modified());
}

// All histories stay within the budget: the oldest steps go first, the current state never, and
// the document is told how many steps it has left.
TEST_F(DocumentFiles, HistoryBudget) {
    const std::int64_t before = ZDocument::HistoryBudget();
    auto one = open(100, 100, 20, dir / "a.bmp");
    Recorder heard;
    one->AddListener(&heard);
    const std::int64_t slot = one->HistoryBytesOwn();
    ZDocument::SetHistoryBudget(slot * 4 + slot / 2);  // room for four states

    std::string status;
    for (int i = 1; i <= 6; ++i) {
        one->Backup()->Bits[0] = static_cast<std::uint8_t>(10 + i);
        EXPECT_LE(ZDocument::HistoryBytes(), ZDocument::HistoryBudget()) << "after stroke " << i;
    }
    EXPECT_EQ(one->UndoSteps(), 3);
    ASSERT_FALSE(heard.trimmed.empty());
    EXPECT_EQ(heard.trimmed.back(), 3);
    for (int expected : {15, 14, 13}) {
        one->Undo(status);
        EXPECT_EQ(one->CurrentImage()->Bits[0], expected);
    }
    one->Undo(status);
    EXPECT_EQ(status, "これ以上の履歴はありません。");
    for (int i = 0; i < 3; ++i) one->Redo(status);
    EXPECT_EQ(one->CurrentImage()->Bits[0], 16);

    // A second document takes its steps from the first, which keeps its current state.
    auto two = open(100, 100, 20, dir / "b.bmp");
    for (int i = 0; i < 3; ++i) two->Backup();
    EXPECT_LE(ZDocument::HistoryBytes(), ZDocument::HistoryBudget());
    EXPECT_GE(two->UndoSteps(), 1);
    EXPECT_EQ(one->CurrentImage()->Bits[0], 16);

    // A budget below one state: edits go on in place, without undo.
    ZDocument::SetHistoryBudget(slot);
    two->Backup()->Bits[0] = 99;
    EXPECT_EQ(two->UndoSteps(), 0);
    EXPECT_EQ(two->CurrentImage()->Bits[0], 99);
    EXPECT_TRUE(two->Modified());
    one->RemoveListener(&heard);
    ZDocument::SetHistoryBudget(before);
}

// Every change to the image is one undo step: a stroke takes its step before its Down, and a tool
// that writes from its dialog asks for one through the host's "begin a change" service, which the
// program exports for the plug-ins to find by name.
TEST_F(DocumentFiles, ToolChangesAreOneStepEach) {
    const auto begin = reinterpret_cast<ZHostBeginChangeFn>(dlsym(RTLD_DEFAULT, ZHOST_BEGIN_CHANGE));
    ASSERT_NE(begin, nullptr) << "the program offers no " ZHOST_BEGIN_CHANGE;
    ZPlgtl tools;
    tools.Search(ZUBO_OUT);
    std::vector<std::string> names;
    tools.ListNames(names);
    const auto found = std::find(names.begin(), names.end(), "鉛筆ツール");
    ASSERT_NE(found, names.end()) << "no pen among the tools";
    const int pen = static_cast<int>(found - names.begin());
    const EditOptions o = withUndo(10);
    ZDocument doc(&tools, &files, makeImage(8, 4), &o, dir / "c.bmp", window());
    ZDocument other(&tools, &files, makeImage(8, 4), &o, dir / "o.bmp", window());
    doc.SetColourIndex(9);
    auto row = [&](ZDocument& d, int y) {
        std::string s;
        for (int x = 0; x < 8; ++x) s += static_cast<char>('0' + d.CurrentImage()->Bits[y * 8 + x] % 10);
        return s;
    };
    // A line with the pen, as the edit window draws it: one step, whatever the pen asks for itself.
    doc.BeginStroke();
    const ZDocument::ToolCursor from{1, 2, {}}, to{4, 2, {}};
    doc.CallTool(pen, ZDocument::kDown, &from);
    doc.CallTool(pen, ZDocument::kDrag, &to);
    doc.CallTool(pen, ZDocument::kUp, &to);
    EXPECT_EQ(row(doc, 2), "19999111");
    EXPECT_EQ(doc.UndoSteps(), 1);

    // Two applies of a dialog that mirrors the row, each asking first: two more steps. The image the
    // tool was given stays the one being edited.
    ToolImage* target = doc.ToolCallContext()->Target;
    void* const asDocument = doc.ToolCallContext()->Host->Document;
    for (int apply = 0; apply < 2; ++apply) {
        doc.RefillToolImage(target);
        begin(asDocument);
        ASSERT_EQ(target->Bits, doc.CurrentImage()->Bits);
        std::reverse(target->Bits + 2 * 8, target->Bits + 3 * 8);
    }
    EXPECT_EQ(doc.UndoSteps(), 3);
    EXPECT_EQ(row(doc, 2), "19999111");

    std::string status;
    doc.Undo(status);
    EXPECT_EQ(row(doc, 2), "11199991");  // the second mirror alone is gone
    doc.Undo(status);
    EXPECT_EQ(row(doc, 2), "19999111");  // the line stays
    doc.Undo(status);
    EXPECT_EQ(row(doc, 2), "11111111");
    doc.Undo(status);
    EXPECT_EQ(status, "これ以上の履歴はありません。");

    // A stroke from a caller that took no step: the pen asks for it at its Down, once per stroke.
    doc.CallTool(pen, ZDocument::kDown, &from);
    doc.CallTool(pen, ZDocument::kDrag, &to);
    doc.CallTool(pen, ZDocument::kUp, &to);
    EXPECT_EQ(doc.UndoSteps(), 1);
    doc.Undo(status);
    EXPECT_EQ(row(doc, 2), "11111111");

    // The step goes to the document named, the one a dialog follows; anything else is ignored.
    begin(&other);
    EXPECT_EQ(other.UndoSteps(), 1);
    EXPECT_EQ(doc.UndoSteps(), 0);
    int stranger = 0;
    begin(&stranger);
    begin(nullptr);
    EXPECT_EQ(other.UndoSteps(), 1);
    EXPECT_EQ(doc.UndoSteps(), 0);
}

namespace {

// Every announcement, one letter each: i image (+ the rectangle's corner), p palette, h history
// (s step, u undo, r redo, t trim, with the steps left), o options, n name, m changed state, c colour,
// t tool.
struct Journal : ZDocument::Listener {
    std::string heard;
    void ImageChanged(const CellRect* r) override {
        heard += r ? "i" + std::to_string(r->x0) + "," + std::to_string(r->y0) + " " : std::string("i ");
    }
    void PaletteChanged() override { heard += "p "; }
    void HistoryChanged(ZDocument::HistoryEvent event, std::int32_t steps) override {
        const char* kinds = "surt";
        heard += std::string("h") + kinds[static_cast<int>(event)] + std::to_string(steps) + " ";
    }
    void OptionsChanged() override { heard += "o "; }
    void NameChanged() override { heard += "n "; }
    void ModifiedChanged(bool modified) override { heard += modified ? "m* " : "m. "; }
    void ColourChanged(std::int32_t index) override { heard += "c" + std::to_string(index) + " "; }
    void ToolChanged(std::int32_t tool) override { heard += "t" + std::to_string(tool) + " "; }
};

}  // namespace

// Each change is told once to every listener, after it happened; what changes nothing tells nothing.
TEST_F(DocumentFiles, EveryChangeIsToldToEveryListener) {
    ZPlgtl tools;
    tools.Search(ZUBO_OUT);
    ASSERT_GE(tools.Count(), 2);
    struct Case {
        const char* name;
        std::function<void(ZDocument&)> change;
        const char* heard;
    };
    const std::string other = dir / "other.bmp";
    const Case cases[] = {
        {"a palette entry", [](ZDocument& d) { d.SetEntryColour(3, 0x102030); }, "m* p "},
        {"a gradient: one step, one palette news",
         [](ZDocument& d) {
             d.GradePalette(PaletteBlock{0, 0, 3, 0});
         },
         "m* hs1 p "},
        {"a palette file",
         [](ZDocument& d) {
             document::Palette palette;
             palette.count = 2;
             palette.entries.fill(0xFF);
             d.LoadPalette(palette);
         },
         "m* hs1 p "},
        {"a step, undone and redone",
         [](ZDocument& d) {
             std::string status;
             d.Backup();
             d.Undo(status);
             d.Redo(status);
         },
         "m* hs1 m. hu0 m* hr1 "},
        {"undo with nothing to undo",
         [](ZDocument& d) {
             std::string s;
             d.Undo(s);
         },
         ""},
        {"an option", [](ZDocument& d) { d.SetOption(&EditOptions::MG_X, 5); }, "o "},
        {"an option set to what it is",
         [](ZDocument& d) { d.SetOption(&EditOptions::MG_X, d.Options().MG_X); }, ""},
        {"the ring's size is not an option", [](ZDocument& d) { d.SetOption(&EditOptions::UNDO, 3); }, ""},
        {"a new name", [](ZDocument& d) { d.SetFileName("elsewhere.bmp"); }, "n "},
        {"saved as", [&](ZDocument& d) { d.SaveAs(other, false); }, "n "},
        {"the colour", [](ZDocument& d) { d.SetColourIndex(9); }, "c9 "},
        {"the colour it is, and one outside",
         [](ZDocument& d) {
             d.SetColourIndex(0);
             d.SetColourIndex(256);
         },
         ""},
        {"a tool, and one beyond the list",
         [](ZDocument& d) {
             d.SetTool(1);
             d.SetTool(99);
         },
         "t1 "},
        {"pixels a tool refreshed",
         [](ZDocument& d) {
             const CellRect r{2, 1, 3, 2};
             d.NotifyImageChanged(&r);
         },
         "i2,1 "},
    };
    for (const Case& c : cases) {
        const EditOptions o = withUndo(5);
        ZDocument doc(&tools, &files, makeImage(4, 3), &o, dir / "d.bmp", window());
        Journal first, second;
        doc.AddListener(&first);
        doc.AddListener(&second);
        doc.AddListener(&first);  // told once all the same
        c.change(doc);
        EXPECT_EQ(first.heard, c.heard) << c.name;
        EXPECT_EQ(second.heard, c.heard) << c.name;
        doc.RemoveListener(&first);
        doc.RemoveListener(&second);
    }
}

// A listener that goes while the document tells others is not told again, nor is anything after.
TEST_F(DocumentFiles, ListenerLeavingWhileTold) {
    auto doc = open(4, 3, 5, dir / "d.bmp");
    Journal second;
    struct Leaver : ZDocument::Listener {
        ZDocument* doc;
        Journal* other;
        int told = 0;
        void PaletteChanged() override {
            ++told;
            doc->RemoveListener(other);
            doc->RemoveListener(this);
        }
    } first;
    first.doc = doc.get();
    first.other = &second;
    doc->AddListener(&first);
    doc->AddListener(&second);
    doc->SetEntryColour(1, 0x010203);
    doc->SetEntryColour(2, 0x010203);
    EXPECT_EQ(first.told, 1);
    EXPECT_EQ(second.heard, "m* ");  // the changed state came before the palette
}
