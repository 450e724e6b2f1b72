// SPDX-License-Identifier: GPL-3.0-or-later
// The canvas commands of the edit window: the canvas size dialog (run through the dialog seam) and
// the crop to the selection. Every view of the document, hidden ones included, follows the new size
// after the change and after its undo and redo: scroll range, surface, cursor and selection.
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "app/zubcanvas.h"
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

// The surface pixel at the middle of cell (cx, cy).
std::uint32_t cellPixel(TWEdit* v, int cx, int cy) {
    const int s = v->Scale();
    const int x = cx * s - v->ScrollPosX() + s / 2, y = cy * s - v->ScrollPosY() + s / 2;
    return reinterpret_cast<const std::uint32_t*>(v->Surface().constScanLine(y))[x];
}

bool sameCells(const CellRect& a, const CellRect& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

// The dialog answered as a user would: the two sides typed, an anchor chosen, OK.
std::function<int(QDialog&)> answer(const char* width, const char* height, int anchor) {
    return [=](QDialog& form) {
        auto& dialog = static_cast<TWCanvas&>(form);
        child<QLineEdit>(&dialog, "EditX")->setText(QString::fromLatin1(width));
        child<QLineEdit>(&dialog, "EditY")->setText(QString::fromLatin1(height));
        dialog.AnchorClick(anchor);
        dialog.ButtonOKClick();
        return dialog.result();
    };
}

}  // namespace

class TestZubcanvas : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<TWMain> m_main;
    int m_count = 0;

    TWEdit* open(int w, int h, int scaleIndex) {
        m_main->AddDocument(m_dir.filePath(QStringLiteral("c%1.bmp").arg(m_count++)).toStdString(),
                            makeImage(m_main.get(), w, h));
        TWEdit* v = m_main->DocumentList().back().window->Views()[0];
        prepare(v, scaleIndex);
        v->FormActivate();
        return v;
    }
    // Another view of v's document.
    TWEdit* another(TWEdit* v, int scaleIndex) {
        pal(v)->OpenView();
        TWEdit* w = pal(v)->Views().back();
        prepare(w, scaleIndex);
        return w;
    }
    static void prepare(TWEdit* v, int scaleIndex) {
        v->resize(300, 300);
        QCoreApplication::processEvents();
        v->layout()->activate();
        child<QComboBox>(v, "ComboScale")->setCurrentIndex(scaleIndex);
        v->ComboScaleChange();
    }
    static TWPal* pal(TWEdit* v) { return static_cast<TWPal*>(v->Host()); }
    static ZDocument& doc(TWEdit* v) { return pal(v)->Doc(); }

    // What a view of the image's present size shows: the scroll range and surface of a view opened
    // now at the same scale, within that range, and the same as redrawing all of it.
    void followsTheImage(TWEdit* v) {
        TWEdit* fresh = another(v, child<QComboBox>(v, "ComboScale")->currentIndex());
        QCOMPARE(v->ScrollMax(), fresh->ScrollMax());
        QCOMPARE(v->Surface().size(), fresh->Surface().size());
        fresh->close();
        QVERIFY(v->ScrollPosX() <= v->ScrollMax().x() && v->ScrollPosY() <= v->ScrollMax().y());
        const ZImage* image = v->Image();
        QVERIFY(v->CursorX() >= 0 && v->CursorX() < image->Width);
        QVERIFY(v->CursorY() >= 0 && v->CursorY() < image->Height);
        const QImage shown = v->Surface().copy();
        v->Redraw(nullptr, true);
        QCOMPARE(shown, v->Surface());
    }

    static QString sizeText(TWEdit* v) { return child<QLineEdit>(pal(v), "EditSize")->text(); }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QFile ini(m_dir.filePath(QStringLiteral("zubo.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[EDIT]\r\nBG_N=7\r\nUNDO=10\r\n");
        ini.close();
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_main = std::make_unique<TWMain>(m_dir.filePath(QStringLiteral("zubo")).toStdString());
    }
    void cleanupTestCase() {
        m_main.reset();
        QCOMPARE(m_dialogs->unexpected, 0);
        m_dialogs.reset();
    }

    // The fields start at the image's size and the anchor at the centre; a side that is no whole
    // number from 1 to 16384 is refused with a message and the dialog stays open.
    void dialogTakesASizeAndAnAnchor() {
        TWCanvas dialog(nullptr, 37, 23);
        QCOMPARE(child<QLineEdit>(&dialog, "EditX")->text(), QStringLiteral("37"));
        QCOMPARE(child<QLineEdit>(&dialog, "EditY")->text(), QStringLiteral("23"));
        QCOMPARE(dialog.Anchor(), ZDocument::CanvasAnchor::Centre);
        QVERIFY(child<QToolButton>(&dialog, "ButtonAnchor4")->isChecked());
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        const std::size_t prompts = m_dialogs->prompts.size();
        const char* refused[][2] = {{"0", "10"}, {"10", "16385"}, {"ten", "10"}, {"10", ""}, {"-5", "10"}};
        for (const auto& r : refused) {
            child<QLineEdit>(&dialog, "EditX")->setText(QString::fromLatin1(r[0]));
            child<QLineEdit>(&dialog, "EditY")->setText(QString::fromLatin1(r[1]));
            m_dialogs->answer(platform::Answer::Ok);
            dialog.ButtonOKClick();
            QCOMPARE(accepted.count(), 0);
            QCOMPARE(m_dialogs->prompts.back().text,
                     std::string("幅と高さには 1 から 16384 までの整数を入力してください。"));
        }
        QCOMPARE(m_dialogs->prompts.size(), prompts + std::size(refused));
        child<QLineEdit>(&dialog, "EditX")->setText(QStringLiteral("16384"));
        child<QLineEdit>(&dialog, "EditY")->setText(QStringLiteral("1"));
        child<QToolButton>(&dialog, "ButtonAnchor8")->click();
        dialog.ButtonOKClick();
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(dialog.Width(), 16384);
        QCOMPARE(dialog.Height(), 1);
        QCOMPARE(dialog.Anchor(), ZDocument::CanvasAnchor::BottomRight);
        for (int i = 0; i < 9; ++i)
            QCOMPARE(
                child<QToolButton>(&dialog, qPrintable(QStringLiteral("ButtonAnchor%1").arg(i)))->isChecked(),
                i == 8);
    }

    // The menu's canvas size: the image grows to the right and shrinks at the bottom; every view,
    // at x8, at x1 and hidden, follows it, and the undo and redo of it.
    void resizeAndItsUndoReachEveryView() {
        TWEdit* v8 = open(40, 30, 3);
        TWEdit* v1 = another(v8, 0);
        TWEdit* hidden = another(v8, 0);
        hidden->PlaceCursor(39, 29);
        hidden->PHideClick();
        // Scrolled to the far corner, with the cursor and selection near it.
        v8->RunAction(ActViewRight);
        for (int i = 0; i < 400; ++i) v8->RunAction(ActViewDown);
        QCOMPARE(v8->ScrollPosY(), v8->ScrollMax().y());
        v8->PlaceCursor(39, 29);
        v8->PlaceSelection({30, 18, 35, 22});
        child<QToolButton>(v8, "ButtonMG")->setChecked(true);
        doc(v8).SetOption(&EditOptions::MG_X, 4);
        doc(v8).SetOption(&EditOptions::MG_Y, 4);
        const QPoint max8 = v8->ScrollMax(), max1 = v1->ScrollMax();

        m_dialogs->answerForm(answer("60", "20", 0));  // top-left
        v8->RunAction(ActCanvasSize);
        const ZImage* image = v8->Image();
        QCOMPARE(image->Width, 60);
        QCOMPARE(image->Height, 20);
        QCOMPARE(int(image->Bits[19 * 60 + 39]), original(39, 19));
        QCOMPARE(int(image->Bits[0 * 60 + 40]), kBG);
        QCOMPARE(doc(v8).UndoSteps(), 1);
        QCOMPARE(sizeText(v8), QStringLiteral("60 x 20"));
        QCOMPARE(v8->CursorX(), 39);
        QCOMPARE(v8->CursorY(), 19);
        QVERIFY(sameCells(v8->Selection(), {30, 18, 35, 20}));  // cut at the new bottom edge
        QVERIFY(v8->ScrollMax() != max8);
        followsTheImage(v8);
        followsTheImage(v1);
        QCOMPARE(cellPixel(v1, 50, 10), entryPixel(kBG));
        QCOMPARE(cellPixel(v1, 20, 19), entryPixel(original(20, 19)));
        QCOMPARE(hidden->CursorY(), 19);  // on the image for a tool, while hidden
        const QPoint grown8 = v8->ScrollMax(), grown1 = v1->ScrollMax();

        v8->RunAction(ActUndo);
        QCOMPARE(v8->Image()->Width, 40);
        QCOMPARE(v8->Image()->Height, 30);
        QCOMPARE(int(v8->Image()->Bits[29 * 40 + 39]), original(39, 29));
        QCOMPARE(sizeText(v8), QStringLiteral("40 x 30"));
        QCOMPARE(v8->ScrollMax(), max8);
        QCOMPARE(v1->ScrollMax(), max1);
        followsTheImage(v8);
        followsTheImage(v1);

        v1->RunAction(ActRedo);
        QCOMPARE(v8->Image()->Width, 60);
        QCOMPARE(v8->ScrollMax(), grown8);
        QCOMPARE(v1->ScrollMax(), grown1);
        QCOMPARE(sizeText(v8), QStringLiteral("60 x 20"));
        followsTheImage(v8);

        // A view hidden meanwhile shows the size of now when shown again.
        hidden->show();
        QCoreApplication::processEvents();
        QCOMPARE(hidden->ScrollMax(), grown1);
        followsTheImage(hidden);
        QCOMPARE(cellPixel(hidden, 50, 10), entryPixel(kBG));

        // Cancelled, or the size it has: nothing changes.
        m_dialogs->answerForm([](QDialog&) { return int(QDialog::Rejected); });
        v8->RunAction(ActCanvasSize);
        m_dialogs->answerForm(answer("60", "20", 4));
        v8->RunAction(ActCanvasSize);
        QCOMPARE(doc(v8).UndoSteps(), 1);
    }

    // The menu's crop: to the selection as the block commands read it; the selection goes, the
    // cursor stays on the image, other views clip theirs. Without a selection the status bar says
    // so. A floating block is committed first and the crop takes its cells.
    void cropToTheSelection() {
        TWEdit* v = open(40, 30, 2);
        TWEdit* other = another(v, 0);
        other->PlaceSelection({0, 0, 40, 30});
        v->PlaceCursor(35, 28);
        v->PlaceSelection({30, 25, 10, 5});  // corners the other way round
        v->RunAction(ActCropToSelection);
        const ZImage* image = v->Image();
        QCOMPARE(image->Width, 20);
        QCOMPARE(image->Height, 20);
        QCOMPARE(int(image->Bits[0]), original(10, 5));
        QCOMPARE(int(image->Bits[19 * 20 + 19]), original(29, 24));
        QVERIFY(sameCells(v->Selection(), {}));
        QCOMPARE(v->CursorX(), 19);
        QCOMPARE(v->CursorY(), 19);
        QVERIFY(sameCells(other->Selection(), {0, 0, 20, 20}));
        QCOMPARE(sizeText(v), QStringLiteral("20 x 20"));
        followsTheImage(v);
        followsTheImage(other);

        v->RunAction(ActCropToSelection);  // nothing selected now
        QCOMPARE(v->StatusText(0), QStringLiteral("切り抜く範囲が選択されていません。"));
        QCOMPARE(doc(v).UndoSteps(), 1);

        v->RunAction(ActUndo);
        QCOMPARE(v->Image()->Width, 40);
        QCOMPARE(int(v->Image()->Bits[29 * 40 + 39]), original(39, 29));
        followsTheImage(v);
        followsTheImage(other);

        document::PixelBlock block;
        block.width = 3;
        block.height = 2;
        block.indices.assign(6, 99);
        QVERIFY(doc(v).FloatBlock(block, 38, 5, false));  // partly off the image
        v->RunAction(ActCropToSelection);
        QCOMPARE(v->Image()->Width, 2);
        QCOMPARE(v->Image()->Height, 2);
        QCOMPARE(int(v->Image()->Bits[0]), 99);
        QCOMPARE(doc(v).UndoSteps(), 2);  // the float's commit, then the crop
        followsTheImage(v);
    }
};

QTEST_MAIN(TestZubcanvas)
#include "test_zubcanvas.moc"
