// SPDX-License-Identifier: GPL-3.0-or-later
// A tool dialog's commands on a document, with the built colour replace tool loaded as the program
// loads it: each command is one undo step, and a swap's step holds the palette with the pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "document/zdocument.h"
#include "plugin-host/zplgtl.h"
#include "tests/document/testimages.h"

namespace {

std::vector<std::uint8_t> pixels(const ZDocument& doc) {
    const ZImage* img = doc.CurrentImage();
    return std::vector<std::uint8_t>(img->Bits,
                                     img->Bits + static_cast<std::size_t>(img->Width) * img->Height);
}

std::array<std::uint8_t, 1024> palette(const ZDocument& doc) {
    std::array<std::uint8_t, 1024> out{};
    doc.CurrentImage()->GetPalette(0, 256, out.data());
    return out;
}

}  // namespace

TEST(ToolDialogSteps, SwapAndReplaceAreOneUndoStepEach) {
    // The dialog needs a widget application (offscreen under the tests' environment).
    int argc = 1;
    char name[] = "document_tooldialog_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    ZPlgtl tools;
    tools.Search(ZUBO_OUT);
    std::vector<std::string> names;
    tools.ListNames(names);
    const auto found = std::find(names.begin(), names.end(), "色置換ツール");
    ASSERT_NE(found, names.end()) << "swapkit.zbt not loaded from " << ZUBO_OUT;
    const int swap = static_cast<int>(found - names.begin());

    QWidget owner;  // the document window: owns the tool's dialog
    EditOptions options;
    options.UNDO = 10;
    ZDocument doc(&tools, nullptr, testimages::patterned(6, 3), &options, "s.bmp", &owner);
    ZImage* img = doc.CurrentImage();
    for (int i = 0; i < 18; ++i)
        img->Bits[i] = static_cast<std::uint8_t>(i % 3 == 0 ? 10 : i % 3 == 1 ? 20 : 30);
    const std::uint8_t entry10[4] = {1, 2, 3, 4}, entry20[4] = {5, 6, 7, 8};
    img->SetPalette(10, 1, entry10);
    img->SetPalette(20, 1, entry20);
    const auto startPixels = pixels(doc);
    const auto startPalette = palette(doc);
    doc.SetColourIndex(20);

    // A press on a pixel of 10 picks A; nothing of the image changes.
    const ZDocument::ToolCursor at{0, 0, {}};
    doc.CallTool(swap, ZDocument::kDown, &at);
    doc.CallTool(swap, ZDocument::kUp, &at);
    EXPECT_EQ(pixels(doc), startPixels);
    EXPECT_EQ(doc.UndoSteps(), 0);

    doc.CallTool(swap, ZDocument::kDialog, &at);
    const auto dialogs = owner.findChildren<QDialog*>();
    ASSERT_EQ(dialogs.size(), 1);
    auto* swapButton = dialogs[0]->findChild<QPushButton*>("ButtonSwap");
    auto* replaceButton = dialogs[0]->findChild<QPushButton*>("ButtonReplace");
    ASSERT_TRUE(swapButton && replaceButton);

    // Swap 10 and 20: pixels and the two entries, one step.
    swapButton->click();
    EXPECT_EQ(doc.UndoSteps(), 1);
    auto swappedPixels = startPixels;
    for (auto& p : swappedPixels) p = p == 10 ? 20 : p == 20 ? 10 : p;
    auto swappedPalette = startPalette;
    std::copy(entry20, entry20 + 4, swappedPalette.begin() + 40);
    std::copy(entry10, entry10 + 4, swappedPalette.begin() + 80);
    EXPECT_EQ(pixels(doc), swappedPixels);
    EXPECT_EQ(palette(doc), swappedPalette);

    // Replace 10 (the former 20s) with the current index 20: one more step, the palette as it was.
    replaceButton->click();
    EXPECT_EQ(doc.UndoSteps(), 2);
    auto replacedPixels = swappedPixels;
    for (auto& p : replacedPixels) p = p == 10 ? 20 : p;
    EXPECT_EQ(pixels(doc), replacedPixels);
    EXPECT_EQ(palette(doc), swappedPalette);

    // One undo each: the replace, then the whole swap with its palette.
    std::string status;
    doc.Undo(status);
    EXPECT_EQ(pixels(doc), swappedPixels);
    EXPECT_EQ(palette(doc), swappedPalette);
    doc.Undo(status);
    EXPECT_EQ(pixels(doc), startPixels);
    EXPECT_EQ(palette(doc), startPalette);
    doc.Undo(status);
    EXPECT_EQ(status, "これ以上の履歴はありません。");
    doc.Redo(status);
    EXPECT_EQ(pixels(doc), swappedPixels);
    EXPECT_EQ(palette(doc), swappedPalette);

    delete dialogs[0];  // before the tool's library goes
}
