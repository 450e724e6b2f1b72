// SPDX-License-Identifier: GPL-3.0-or-later
// The edit window and the floating block: every view of the document draws it cell-exact at any
// magnification; the mouse moves the selection by drag and commits with a click outside; the cursor
// keys move the float.
#include <QComboBox>
#include <QLayout>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "app/zubedit.h"
#include "app/zubmain.h"
#include "app/zubpal.h"
#include "image/zimage.h"
#include "keys/zkeychg.h"
#include "tests/support/children.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/viewimage.h"

using testing_support::child;
using testing_support::entryPixel;
using testing_support::makeImage;
using testing_support::original;
using testing_support::ScriptedDialogs;

namespace {

constexpr int kBG = 7;  // BG_N of the test's settings

std::uint32_t at(const QImage& surface, int x, int y) {
    return reinterpret_cast<const std::uint32_t*>(surface.constScanLine(y))[x];
}

// The surface pixel at the middle of cell (cx, cy).
std::uint32_t cellPixel(TWEdit* v, int cx, int cy) {
    const int s = v->Scale();
    return at(v->Surface(), cx * s - v->ScrollPosX() + s / 2, cy * s - v->ScrollPosY() + s / 2);
}

// A 4 x 3 block of 240 + its cell number, with 245 (the cell (1, 1)) transparent.
document::PixelBlock block4x3() {
    document::PixelBlock b;
    b.width = 4;
    b.height = 3;
    for (int i = 0; i < 12; ++i) b.indices.push_back(static_cast<std::uint8_t>(240 + i));
    b.transparent = 245;
    return b;
}

QWidget* imageEdit(TWEdit* v) { return child<QWidget>(v, "ImageEdit"); }

}  // namespace

class TestZubeditBlocks : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ScriptedDialogs> m_quiet;
    std::unique_ptr<TWMain> m_main;
    int m_count = 0;

    TWEdit* open(int w, int h, int scaleIndex) {
        m_main->AddDocument(m_dir.filePath(QStringLiteral("b%1.bmp").arg(m_count++)).toStdString(),
                            makeImage(m_main.get(), w, h));
        TWEdit* v = m_main->DocumentList().back().window->Views()[0];
        v->resize(300, 300);
        QCoreApplication::processEvents();
        v->layout()->activate();
        v->FormActivate();
        setScale(v, scaleIndex);
        return v;
    }
    static TWPal* pal(TWEdit* v) { return static_cast<TWPal*>(v->Host()); }
    static ZDocument& doc(TWEdit* v) { return pal(v)->Doc(); }
    static void setScale(TWEdit* v, int index) {
        child<QComboBox>(v, "ComboScale")->setCurrentIndex(index);
        v->ComboScaleChange();
    }
    // What the view shows after redrawing all of it equals what its partial redraws left.
    static bool matchesWholeRedraw(TWEdit* v) {
        const QImage partial = v->Surface().copy();
        v->Redraw(nullptr, true);
        return partial == v->Surface();
    }
    static void press(TWEdit* v, Qt::KeyboardModifiers m, int cx, int cy) {
        QTest::mousePress(imageEdit(v), Qt::LeftButton, m, QPoint(cx * v->Scale() + 1, cy * v->Scale() + 1));
    }
    static void moveTo(TWEdit* v, int cx, int cy) {
        QTest::mouseMove(imageEdit(v), QPoint(cx * v->Scale() + 1, cy * v->Scale() + 1));
    }
    static void release(TWEdit* v, int cx, int cy) {
        QTest::mouseRelease(imageEdit(v), Qt::LeftButton, Qt::NoModifier,
                            QPoint(cx * v->Scale() + 1, cy * v->Scale() + 1));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QFile ini(m_dir.filePath(QStringLiteral("zubo.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[EDIT]\r\nBG_N=7\r\nUNDO=10\r\n");
        ini.close();
        m_quiet = std::make_unique<ScriptedDialogs>();
        m_main = std::make_unique<TWMain>(m_dir.filePath(QStringLiteral("zubo")).toStdString());
    }
    void cleanupTestCase() {
        m_main.reset();
        QCOMPARE(m_quiet->unexpected, 0);
        m_quiet.reset();
    }

    // Two views of one document, at x1 and x8, both show the float over the image, cell-exact, with
    // the selection outline on its cells; moved, both follow, and what they show is what a whole
    // redraw shows.
    void everyViewShowsTheFloat() {
        TWEdit* v1 = open(40, 30, 0);
        pal(v1)->ButtonEditClick();
        TWEdit* v8 = pal(v1)->Views()[1];
        v8->resize(300, 300);
        QCoreApplication::processEvents();
        setScale(v8, 3);
        QCOMPARE(v8->Scale(), 8);
        // A lifted move: its cells show the background where the block left them.
        QVERIFY(doc(v1).LiftBlock({1, 1, 3, 2}));
        QVERIFY(doc(v1).MoveFloatingTo(1, 5));
        QVERIFY(doc(v1).FloatBlock(block4x3(), 5, 4, true));  // commits the move first
        QCOMPARE(doc(v1).UndoSteps(), 1);
        for (TWEdit* v : {v1, v8}) {
            QCOMPARE(cellPixel(v, 1, 1), entryPixel(kBG));
            QCOMPARE(cellPixel(v, 1, 5), entryPixel(original(1, 1)));
            // The float's inner cells (its border lies under the outline at x1).
            QCOMPARE(cellPixel(v, 7, 5), entryPixel(246));
            QCOMPARE(cellPixel(v, 6, 5), entryPixel(original(6, 5)));  // transparent
            if (v == v8) QCOMPARE(cellPixel(v, 8, 4), entryPixel(243));
            const int s = v->Scale();
            QCOMPARE(v->SelectionOutline(), QRect(5 * s, 4 * s, 4 * s, 3 * s));
            QVERIFY(matchesWholeRedraw(v));
        }
        // The image itself is untouched.
        QCOMPARE(int(v1->Image()->Bits[4 * 40 + 5]), original(5, 4));

        // A grid over the float at x8, as over the image.
        doc(v8).SetOption(&EditOptions::MG_X, 1);
        doc(v8).SetOption(&EditOptions::MG_Y, 1);
        doc(v8).SetOption(&EditOptions::MG_C, 0x0000FF);
        child<QToolButton>(v8, "ButtonMG")->setChecked(true);
        v8->ButtonMGClick();
        QCOMPARE(at(v8->Surface(), 7 * 8 + 7, 5 * 8 + 3), 0xFFFF0000u);
        QCOMPARE(at(v8->Surface(), 7 * 8 + 3, 5 * 8 + 3), entryPixel(246));

        const QImage before = v8->Surface().copy();
        QVERIFY(doc(v1).MoveFloating(3, 2));
        for (TWEdit* v : {v1, v8}) {
            QCOMPARE(cellPixel(v, 7, 5), entryPixel(original(7, 5)));
            QCOMPARE(cellPixel(v, 10, 7), entryPixel(246));
            QVERIFY(matchesWholeRedraw(v));
        }
        QVERIFY(v8->Surface() != before);
        QVERIFY(doc(v1).DropFloating());
        for (TWEdit* v : {v1, v8}) {
            QCOMPARE(cellPixel(v, 10, 7), entryPixel(original(10, 7)));
            QVERIFY(matchesWholeRedraw(v));
        }
        v8->close();
    }

    // A drag that starts inside the selection lifts it and moves it by cells, keeping the grab
    // offset; a click inside it without a drag lifts nothing; a click outside the float commits it
    // and draws nothing; a drag inside the float moves it again.
    void dragMovesAndAClickOutsideCommits() {
        TWEdit* v = open(20, 20, 2);
        ZDocument& d = doc(v);
        press(v, Qt::ShiftModifier, 2, 2);
        moveTo(v, 6, 5);
        release(v, 6, 5);
        QCOMPARE(v->Selection().x1, 6);
        const int steps = d.UndoSteps();

        press(v, Qt::NoModifier, 3, 3);
        release(v, 3, 3);
        QVERIFY(!v->Floating());
        press(v, Qt::NoModifier, 3, 3);
        QCOMPARE(v->Mode(), TWEdit::MoveBlock);
        moveTo(v, 5, 6);
        QVERIFY(v->Floating());
        QCOMPARE(d.Floating()->x, 4);
        QCOMPARE(d.Floating()->y, 5);
        moveTo(v, 4, 6);
        release(v, 4, 6);
        QCOMPARE(d.Floating()->x, 3);
        QCOMPARE(v->Mode(), TWEdit::Idle);
        QCOMPARE(int(v->Image()->Bits[2 * 20 + 2]), original(2, 2));  // nothing written yet
        QCOMPARE(d.UndoSteps(), steps);

        // Drag inside the float: it moves on.
        press(v, Qt::NoModifier, 6, 7);
        moveTo(v, 7, 7);
        release(v, 7, 7);
        QCOMPARE(d.Floating()->x, 4);
        QCOMPARE(d.Floating()->y, 5);

        // A click outside commits: one step, no stroke.
        press(v, Qt::NoModifier, 15, 15);
        QVERIFY(!v->Floating());
        QCOMPARE(v->Mode(), TWEdit::Idle);
        release(v, 15, 15);
        QCOMPARE(d.UndoSteps(), steps + 1);
        QCOMPARE(int(v->Image()->Bits[2 * 20 + 2]), kBG);
        QCOMPARE(int(v->Image()->Bits[5 * 20 + 4]), original(2, 2));
        QCOMPARE(int(v->Image()->Bits[15 * 20 + 15]), original(15, 15));
        // The selection marks the block where it went.
        QCOMPARE(v->Selection().x0, 4);
        QCOMPARE(v->Selection().y1, 8);
        QVERIFY(matchesWholeRedraw(v));
    }

    // The cursor keys move the float one cell, with Shift one main-grid step; other keys, other
    // modifiers and no float leave it. Unbound Escape drops it, unbound Enter commits it.
    void keysMoveTheFloat() {
        TWEdit* v = open(30, 30, 1);
        ZDocument& d = doc(v);
        QVERIFY(!v->MoveFloatByKey(39, 0));
        d.SetOption(&EditOptions::MG_X, 4);
        d.SetOption(&EditOptions::MG_Y, 3);
        v->PlaceSelection({2, 2, 5, 4});
        d.LiftBlock(v->Selection());
        QVERIFY(v->MoveFloatByKey(39, 0));
        QVERIFY(v->MoveFloatByKey(40, 0));
        QCOMPARE(d.Floating()->x, 3);
        QCOMPARE(d.Floating()->y, 3);
        QVERIFY(v->MoveFloatByKey(37, kModShift));
        QVERIFY(v->MoveFloatByKey(38, kModShift));
        QCOMPARE(d.Floating()->x, -1);
        QCOMPARE(d.Floating()->y, 0);
        QVERIFY(!v->MoveFloatByKey(39, kModCtrl));
        QVERIFY(!v->MoveFloatByKey('A', 0));
        QCOMPARE(d.Floating()->x, -1);
        QVERIFY(matchesWholeRedraw(v));

        v->FormKeyDown(27, 0);
        QVERIFY(!v->Floating());
        QCOMPARE(int(v->Image()->Bits[2 * 30 + 2]), original(2, 2));
        QCOMPARE(v->Selection().x0, 2);
        QCOMPARE(v->Selection().x1, 5);
        d.LiftBlock(v->Selection());
        v->MoveFloatByKey(39, kModShift);
        v->FormKeyDown(13, 0);
        QVERIFY(!v->Floating());
        QCOMPARE(int(v->Image()->Bits[2 * 30 + 6]), original(2, 2));
        QCOMPARE(int(v->Image()->Bits[2 * 30 + 2]), kBG);
    }

    // Select all, none, nudge (at least one cell stays on the image), delete, and undo of a float.
    // A copied block pastes as a float that lets the image show through its background cells; the
    // opaque paste (Ctrl+Shift+V out of the box) covers the image with them, and commits so.
    void pasteTransparentOrOpaque() {
        TWEdit* v = open(10, 8, 0);
        ZDocument& d = doc(v);
        v->PlaceSelection({0, 0, 2, 2});
        v->CopyClick();
        v->PasteClick();
        QVERIFY(v->Floating());
        QVERIFY(d.Floating()->transparent);
        v->DropFloat();
        v->FormKeyDown('V', kModCtrl | kModShift);
        QVERIFY(v->Floating());
        QVERIFY(!d.Floating()->transparent);
        v->DropFloat();
    }

    void selectionCommands() {
        TWEdit* v = open(10, 8, 0);
        ZDocument& d = doc(v);
        v->SelectAll();
        QCOMPARE(v->Selection().x1, 10);
        QCOMPARE(v->Selection().y1, 8);
        v->NudgeSelection(50, -50);
        QCOMPARE(v->Selection().x0, 9);
        QCOMPARE(v->Selection().y0, -7);
        v->SelectNone();
        v->NudgeSelection(1, 1);
        v->DeleteClick();
        v->CopyClick();
        QCOMPARE(d.UndoSteps(), 0);
        v->PlaceSelection({1, 1, 3, 3});
        v->DeleteClick();
        QCOMPARE(d.UndoSteps(), 1);
        QCOMPARE(int(v->Image()->Bits[10 + 1]), kBG);
        QVERIFY(d.LiftBlock({4, 4, 6, 6}));
        v->PlaceSelection({4, 4, 6, 6});
        d.MoveFloating(2, 0);
        v->NudgeSelection(0, 1);  // the float's, while it floats
        QCOMPARE(d.Floating()->y, 5);
        QCOMPARE(v->Selection().y0, 5);
        v->PUndoClick();  // takes the float away, nothing else
        QVERIFY(!v->Floating());
        QCOMPARE(v->Selection().x0, 4);  // where it was lifted from
        QCOMPARE(v->Selection().y0, 4);
        QCOMPARE(int(v->Image()->Bits[10 + 1]), kBG);
        QCOMPARE(d.UndoSteps(), 1);
    }
};

QTEST_MAIN(TestZubeditBlocks)
#include "test_zubedit_blocks.moc"
