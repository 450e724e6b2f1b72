// SPDX-License-Identifier: GPL-3.0-or-later
// The palette operations of the palette page: the menu's items, their dialogs (run through the
// dialog seam) with the choice of keeping the picture or the indices, the operation shown in the
// edit window while the dialog is open and taken back by Cancel, and the drag that moves a block.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/bitmapview.h"
#include "app/zubedit.h"
#include "app/zubmain.h"
#include "app/zubpal.h"
#include "app/zubpalop.h"
#include "image/zimage.h"
#include "tests/support/children.h"
#include "tests/support/scripted_dialogs.h"

using testing_support::child;
using testing_support::ScriptedDialogs;

namespace {

// Entry i: blue i, green (3i + 1) mod 256, red 255 - i. Pixel (x, y) of the 64 x 32 image is
// (x + 3y) mod 251 + 1.
std::unique_ptr<ZImage> makeImage(QWidget* wnd) {
    auto img = std::make_unique<ZImage>();
    if (!img->Create(static_cast<WindowHandle>(wnd), 64, 32, 8)) return nullptr;
    std::uint8_t pal[1024];
    for (int i = 0; i < 256; ++i) {
        pal[i * 4] = static_cast<std::uint8_t>(i);
        pal[i * 4 + 1] = static_cast<std::uint8_t>(3 * i + 1);
        pal[i * 4 + 2] = static_cast<std::uint8_t>(255 - i);
        pal[i * 4 + 3] = 0;
    }
    img->SetPalette(0, 256, pal);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) img->Bits[y * 64 + x] = static_cast<std::uint8_t>((x + 3 * y) % 251 + 1);
    return img;
}

std::array<std::uint32_t, 256> palette(TWPal* doc) {
    std::array<std::uint32_t, 256> p{};
    for (int i = 0; i < 256; ++i) p[std::size_t(i)] = doc->GetEntryColour(i);
    return p;
}

std::vector<std::uint8_t> pixels(TWPal* doc) {
    const ZImage* img = doc->CurrentImage();
    return {img->Bits, img->Bits + img->Width * img->Height};
}

// What every pixel shows.
std::vector<std::uint32_t> look(TWPal* doc) {
    const auto p = palette(doc);
    std::vector<std::uint32_t> out;
    for (const std::uint8_t v : pixels(doc)) out.push_back(p[v]);
    return out;
}

// Checks inside a dialog's script, which must return the dialog's result: failures are collected
// and verified once the dialog has closed.
QStringList g_failures;
#define CHECK(cond)                                                                  \
    do {                                                                             \
        if (!(cond)) g_failures << QStringLiteral(#cond " (line %1)").arg(__LINE__); \
    } while (0)

int px(int column) { return column * 16 + 7; }
int py(int row) { return row * 13 + 6; }

void select(TWPal* doc, int c0, int r0, int c1, int r1) {
    doc->ImagePalMouseDown(Qt::LeftButton, px(c0), py(r0));
    doc->ImagePalMouseMove(px(c1), py(r1));
    doc->ImagePalMouseUp(Qt::LeftButton, px(c1), py(r1));
}

// Everything a Cancel must leave as it was.
struct State {
    std::array<std::uint32_t, 256> entries;
    std::vector<std::uint8_t> pixels;
    std::int32_t undoSteps;
    std::int32_t colour;
    bool modified;
    bool operator==(const State&) const = default;
};
State stateOf(TWPal* doc) {
    return {palette(doc), pixels(doc), doc->Doc().UndoSteps(), doc->CurrentColourIndex(),
            doc->Doc().Modified()};
}

}  // namespace

class TestZubpalOps : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ScriptedDialogs> m_quiet;
    std::unique_ptr<TWMain> m_main;

    TWPal* makeDoc() {
        EditOptions options = m_main->Options();
        options.UNDO = 8;
        return new TWPal(m_main.get(), m_main->Keys(), m_main->ToolHost(), m_main->FileHost(),
                         makeImage(m_main.get()), &options, m_dir.filePath("ops.bmp").toStdString());
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_quiet = std::make_unique<ScriptedDialogs>();
        m_main = std::make_unique<TWMain>(m_dir.filePath("zubo").toStdString());
    }
    void cleanupTestCase() {
        m_main.reset();
        m_quiet.reset();
    }
    void init() {
        TWPalOp::SetSessionMode(document::PaletteMode::KeepPicture);
        g_failures.clear();
    }

    void menuItems() {
        ScriptedDialogs dialogs;
        std::unique_ptr<TWPal> doc(makeDoc());
        const std::pair<const char*, const char*> items[] = {
            {"SortPal", "並べ替え..."},    {"SwapPal", "入れ替え"},  {"MergePal", "重複をまとめる"},
            {"UnusedPal", "未使用を削除"}, {"ReducePal", "減色..."}, {"RampPal", "ランプ..."},
        };
        for (const auto& [name, text] : items)
            QCOMPARE(child<QAction>(doc, name)->text(), QString::fromUtf8(text));
        select(doc.get(), 2, 1, 4, 1);
        doc->PopPalPopup();
        QVERIFY(!child<QAction>(doc, "SwapPal")->isEnabled());
        select(doc.get(), 9, 9, 9, 9);  // a press inside a marked block would move it
        select(doc.get(), 2, 1, 2, 2);
        doc->PopPalPopup();
        QVERIFY(child<QAction>(doc, "SwapPal")->isEnabled());
    }

    // The sort dialog shows the sort in the edit window while it is open, shows the choice of
    // picture or indices, and the choice confirmed is the one the next dialog starts with.
    void sortWithPreviewAndRememberedChoice() {
        ScriptedDialogs dialogs;
        std::unique_ptr<TWPal> doc(makeDoc());
        TWEdit* view = doc->Views()[0];
        select(doc.get(), 0, 0, 15, 0);
        const auto before = stateOf(doc.get());
        document::BlockPalette entries{};
        doc->CurrentImage()->GetPalette(0, 256, entries.data());
        const document::EntryOrder order = document::sortOrder(
            entries, {}, document::blockEntries(0, 0, 15, 0), document::SortKey::Lightness, false);
        QVERIFY(order[0] != 0 && order[1] != 1);
        const auto lookBefore = look(doc.get());
        bool seen = false;
        dialogs.answerForm([&](QDialog& form) -> int {
            auto& dialog = static_cast<TWPalOp&>(form);
            CHECK(child<QRadioButton>(&dialog, "RadioKeepPicture")->isChecked());
            CHECK(child<QRadioButton>(&dialog, "RadioKeepPicture")->text() == QStringLiteral("絵を保つ"));
            CHECK(child<QRadioButton>(&dialog, "RadioKeepIndices")->text() == QStringLiteral("番号を保つ"));
            CHECK(child<QRadioButton>(&dialog, "RadioBlock")->isChecked());
            // Shown at once, the picture kept.
            CHECK(doc->GetEntryColour(0) == before.entries[order[0]]);
            CHECK(look(doc.get()) == lookBefore);
            // Keep the indices: the view shows pixel (0, 0), index 1, in its new colour.
            child<QRadioButton>(&dialog, "RadioKeepIndices")->setChecked(true);
            CHECK(pixels(doc.get()) == before.pixels);
            CHECK(view->Surface().pixel(0, 0) == displayToRgb(before.entries[order[1]]));
            CHECK(doc->Doc().UndoSteps() == before.undoSteps);
            seen = true;
            dialog.ButtonOKClick();
            return dialog.result();
        });
        doc->SortPalClick();
        QVERIFY2(g_failures.isEmpty(), qPrintable(g_failures.join(", ")));
        QVERIFY(seen);
        QCOMPARE(doc->GetEntryColour(0), before.entries[order[0]]);
        QCOMPARE(pixels(doc.get()), before.pixels);
        QCOMPARE(doc->Doc().UndoSteps(), before.undoSteps + 1);
        QCOMPARE(view->Surface().pixel(0, 0), displayToRgb(before.entries[order[1]]));
        std::string status;
        doc->Doc().Undo(status);
        QVERIFY(stateOf(doc.get()).entries == before.entries);

        // The next dialog, of any operation, starts with the indices kept.
        dialogs.answerForm([&](QDialog& form) -> int {
            auto& dialog = static_cast<TWPalOp&>(form);
            CHECK(child<QRadioButton>(&dialog, "RadioKeepIndices")->isChecked());
            return int(QDialog::Rejected);
        });
        doc->UnusedPalClick();
        QVERIFY2(g_failures.isEmpty(), qPrintable(g_failures.join(", ")));
        QCOMPARE(dialogs.unexpected, 0);
    }

    // Cancel leaves the palette, the pixels, the history (its redo included), the current colour
    // and the saved state as they were, whatever the dialog showed meanwhile.
    void cancelLeavesEverything() {
        struct Case {
            const char* name;
            std::function<void(TWPal*)> open;
            std::function<void(TWPalOp&)> fiddle;
        };
        const Case cases[] = {
            {"sort", [](TWPal* d) { d->SortPalClick(); },
             [](TWPalOp& dialog) {
                 child<QComboBox>(&dialog, "ComboKey")->setCurrentIndex(3);
                 child<QCheckBox>(&dialog, "CheckReverse")->setChecked(true);
                 child<QRadioButton>(&dialog, "RadioAll")->setChecked(true);
             }},
            {"remove unused", [](TWPal* d) { d->UnusedPalClick(); },
             [](TWPalOp& dialog) { child<QRadioButton>(&dialog, "RadioKeepIndices")->setChecked(true); }},
            {"reduce", [](TWPal* d) { d->ReducePalClick(); },
             [](TWPalOp& dialog) {
                 child<QLineEdit>(&dialog, "EditColours")->setText("3");
                 emit child<QLineEdit>(&dialog, "EditColours")->editingFinished();
             }},
            {"ramp", [](TWPal* d) { d->RampPalClick(); },
             [](TWPalOp& dialog) {
                 child<QComboBox>(&dialog, "ComboSpace")->setCurrentIndex(2);
                 child<QComboBox>(&dialog, "ComboBits")->setCurrentIndex(0);
             }},
            {"move", [](TWPal* d) { d->MoveBlockTo(200); }, [](TWPalOp&) {}},
            {"swap", [](TWPal* d) { d->SwapPalClick(); }, [](TWPalOp&) {}},
        };
        for (const Case& c : cases) {
            ScriptedDialogs dialogs;
            std::unique_ptr<TWPal> doc(makeDoc());
            // A step undone, so a redo is there to keep; the current colour inside the block.
            doc->SetEntryColour(40, 0x123456);
            doc->Doc().Backup();
            std::string status;
            doc->Doc().Undo(status);
            select(doc.get(), 1, 0, 2, 0);
            const auto before = stateOf(doc.get());
            bool changed = false;
            dialogs.answerForm([&](QDialog& form) -> int {
                auto& dialog = static_cast<TWPalOp&>(form);
                c.fiddle(dialog);
                changed = stateOf(doc.get()) != before;
                return int(QDialog::Rejected);
            });
            c.open(doc.get());
            QVERIFY2(changed, c.name);  // the dialog showed something
            QVERIFY2(stateOf(doc.get()) == before, c.name);
            doc->Doc().Redo(status);
            QVERIFY2(doc->Doc().UndoSteps() == before.undoSteps + 1, c.name);
            QCOMPARE(dialogs.unexpected, 0);
        }
    }

    // A press inside a marked block and a drag move it, the marks following; a press on one marked
    // cell starts a new marking; with Ctrl it swaps with the cell it is dropped on.
    void dragMovesTheBlock() {
        ScriptedDialogs dialogs;
        std::unique_ptr<TWPal> doc(makeDoc());
        select(doc.get(), 1, 0, 2, 0);
        const auto before = palette(doc.get());
        const auto lookBefore = look(doc.get());
        dialogs.answerForm([](QDialog& form) -> int {
            auto& dialog = static_cast<TWPalOp&>(form);
            if (dialog.Which() != TWPalOp::Kind::Move) return int(QDialog::Rejected);
            dialog.ButtonOKClick();
            return dialog.result();
        });
        doc->ImagePalMouseDown(Qt::LeftButton, px(2), py(0));
        QVERIFY(doc->MovingBlock());
        doc->ImagePalMouseMove(px(7), py(0));
        doc->ImagePalMouseUp(Qt::LeftButton, px(7), py(0));  // entry 2 to 7: the block starts at 6
        QVERIFY(!doc->MovingBlock());
        QCOMPARE(doc->GetEntryColour(6), before[1]);
        QCOMPARE(doc->GetEntryColour(7), before[2]);
        QCOMPARE(doc->GetEntryColour(1), before[3]);
        QCOMPARE(look(doc.get()), lookBefore);
        QCOMPARE(doc->SelectedBlock().x0, 6);
        QCOMPARE(doc->SelectedBlock().x1, 7);
        QCOMPARE(doc->Doc().UndoSteps(), 1);

        // One marked cell: a drag from it marks a block, as before.
        select(doc.get(), 4, 4, 4, 4);
        select(doc.get(), 4, 4, 6, 5);
        QCOMPARE(doc->SelectedBlock().x1, 6);
        QCOMPARE(doc->Doc().UndoSteps(), 1);

        // With Ctrl, one cell trades places with the one it is dropped on.
        select(doc.get(), 3, 3, 3, 3);
        const auto now = palette(doc.get());
        dialogs.answerForm([](QDialog& form) -> int {
            auto& dialog = static_cast<TWPalOp&>(form);
            if (dialog.Which() != TWPalOp::Kind::Swap) return int(QDialog::Rejected);
            dialog.ButtonOKClick();
            return dialog.result();
        });
        doc->ImagePalMouseDown(Qt::LeftButton, px(3), py(3), Qt::ControlModifier);
        doc->ImagePalMouseMove(px(9), py(12));
        doc->ImagePalMouseUp(Qt::LeftButton, px(9), py(12));
        QCOMPARE(doc->GetEntryColour(51), now[201]);
        QCOMPARE(doc->GetEntryColour(201), now[51]);
        QCOMPARE(look(doc.get()), lookBefore);
        QCOMPARE(doc->Doc().UndoSteps(), 2);
        QCOMPARE(dialogs.unexpected, 0);
    }

    // Reduce: a count outside 1 .. 256 is refused with a message and the dialog stays; a good one
    // leaves that many entries in use.
    void reduce() {
        ScriptedDialogs dialogs;
        std::unique_ptr<TWPal> doc(makeDoc());
        dialogs.answer(platform::Answer::Ok);
        dialogs.answerForm([&](QDialog& form) -> int {
            auto& dialog = static_cast<TWPalOp&>(form);
            child<QLineEdit>(&dialog, "EditColours")->setText("0");
            dialog.ButtonOKClick();
            if (dialog.result() == QDialog::Accepted) return int(QDialog::Accepted);
            child<QLineEdit>(&dialog, "EditColours")->setText("5");
            dialog.ButtonOKClick();
            return dialog.result();
        });
        doc->ReducePalClick();
        QCOMPARE(dialogs.prompts.size(), std::size_t{2});
        QCOMPARE(dialogs.prompts[1].kind, std::string("message"));
        std::array<bool, 256> used{};
        for (const std::uint8_t v : pixels(doc.get())) used[v] = true;
        QCOMPARE(int(std::count(used.begin(), used.end(), true)), 5);
        QCOMPARE(doc->Doc().UndoSteps(), 1);
        QCOMPARE(dialogs.unexpected, 0);
    }

    // A ramp in HSV quantised to 3 bits over the marked row, one step.
    void ramp() {
        ScriptedDialogs dialogs;
        std::unique_ptr<TWPal> doc(makeDoc());
        select(doc.get(), 0, 2, 15, 2);
        dialogs.answerForm([](QDialog& form) -> int {
            auto& dialog = static_cast<TWPalOp&>(form);
            child<QComboBox>(&dialog, "ComboSpace")->setCurrentIndex(1);
            child<QComboBox>(&dialog, "ComboBits")->setCurrentIndex(0);
            dialog.ButtonOKClick();
            return dialog.result();
        });
        doc->RampPalClick();
        const std::vector<int> levels = {0, 36, 73, 109, 146, 182, 219, 255};
        for (int i = 32; i < 48; ++i)
            for (const int shift : {0, 8, 16})
                QVERIFY(std::count(levels.begin(), levels.end(),
                                   int(doc->GetEntryColour(i) >> shift & 0xFF)) == 1);
        QCOMPARE(doc->Doc().UndoSteps(), 1);
        QCOMPARE(dialogs.unexpected, 0);
    }

    // Merging duplicates: one step with no dialog, nothing on screen changing; a message when there
    // is nothing to merge.
    void merge() {
        ScriptedDialogs dialogs;
        std::unique_ptr<TWPal> doc(makeDoc());
        dialogs.answer(platform::Answer::Ok);
        doc->MergePalClick();
        QCOMPARE(dialogs.prompts.size(), std::size_t{1});
        QCOMPARE(doc->Doc().UndoSteps(), 0);
        doc->SetEntryColour(5, doc->GetEntryColour(4));
        const auto lookBefore = look(doc.get());
        doc->MergePalClick();
        QCOMPARE(dialogs.prompts.size(), std::size_t{1});
        QCOMPARE(doc->Doc().UndoSteps(), 1);
        QCOMPARE(look(doc.get()), lookBefore);
        for (const std::uint8_t v : pixels(doc.get())) QVERIFY(v != 5);
    }
};

QTEST_MAIN(TestZubpalOps)
#include "test_zubpal_ops.moc"
