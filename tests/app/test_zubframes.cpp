// SPDX-License-Identifier: GPL-3.0-or-later
// Frames of a sprite sheet in the edit window: the frame table dialog's operations, frame mode (one
// frame in the view, Page Up / Page Down stepping, drawing clipped to the frame, following the table
// through undo) and the onion skin, compared cell by cell on the offscreen surface.
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "app/onionskin.h"
#include "app/zubedit.h"
#include "app/zubframes.h"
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
constexpr std::uint16_t kPageUp = 33, kPageDown = 34;

std::uint32_t at(const QImage& surface, int x, int y) {
    return reinterpret_cast<const std::uint32_t*>(surface.constScanLine(y))[x];
}

QWidget* imageEdit(TWEdit* v) { return child<QWidget>(v, "ImageEdit"); }

// Frames as "x,y wxh d" joined by spaces.
QString framesText(const std::vector<document::Frame>& frames) {
    QStringList out;
    for (const document::Frame& f : frames)
        out << QStringLiteral("%1,%2 %3x%4 %5").arg(f.x).arg(f.y).arg(f.width).arg(f.height).arg(f.delay);
    return out.join(' ');
}

// A third of the way from `under` to `over`, per channel, as the onion skin defines it.
std::uint32_t oneThird(std::uint32_t under, std::uint32_t over) {
    std::uint32_t out = 0xFF000000u;
    for (int shift : {0, 8, 16}) {
        const int u = int(under >> shift & 255), o = int(over >> shift & 255);
        out |= std::uint32_t((2 * u + o + 1) / 3) << shift;
    }
    return out;
}

}  // namespace

class TestZubframes : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<TWMain> m_main;
    int m_count = 0;

    TWEdit* open(int w, int h, int scaleIndex) {
        m_main->AddDocument(m_dir.filePath(QStringLiteral("f%1.bmp").arg(m_count++)).toStdString(),
                            makeImage(m_main.get(), w, h));
        TWEdit* v = m_main->DocumentList().back().window->Views()[0];
        v->resize(300, 300);
        QCoreApplication::processEvents();
        v->layout()->activate();
        v->FormActivate();
        setScale(v, scaleIndex);
        return v;
    }
    static ZDocument& doc(TWEdit* v) { return static_cast<TWPal*>(v->Host())->Doc(); }
    static void setScale(TWEdit* v, int index) {
        child<QComboBox>(v, "ComboScale")->setCurrentIndex(index);
        v->ComboScaleChange();
    }
    // The sheet cut into cells of w x h, as one history step.
    static void makeFrames(TWEdit* v, int w, int h) {
        document::FrameTable table;
        table.frames = document::gridFrames(v->Image()->Width, v->Image()->Height, w, h, 100);
        QVERIFY(doc(v).SetFrames(table));
    }
    // Every view pixel shows the sheet cell under it, and only cells of the frame show.
    static bool showsFrame(TWEdit* v, const CellRect& frame) {
        const QImage& surface = v->Surface();
        const int s = v->Scale();
        if (surface.width() != (frame.x1 - frame.x0) * s || surface.height() != (frame.y1 - frame.y0) * s) {
            qWarning("surface %d x %d", surface.width(), surface.height());
            return false;
        }
        const ZImage* image = v->Image();
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x) {
                const int cx = (x + v->ScrollPosX()) / s, cy = (y + v->ScrollPosY()) / s;
                if (cx < frame.x0 || cx >= frame.x1 || cy < frame.y0 || cy >= frame.y1) return false;
                // The cursor outline inverts a few pixels of its cell.
                if (cx == v->CursorX() && cy == v->CursorY()) continue;
                if (at(surface, x, y) != entryPixel(image->Bits[cy * image->Width + cx])) {
                    qWarning("pixel %d,%d cell %d,%d scroll %d,%d", x, y, cx, cy, v->ScrollPosX(),
                             v->ScrollPosY());
                    return false;
                }
            }
        return true;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        const QString tool = QDir(QStringLiteral(ZUBO_EDIT_TOOLS)).filePath(QStringLiteral("recorder.zbt"));
        QVERIFY(QFile::copy(tool, m_dir.filePath(QStringLiteral("recorder.zbt"))));
        QFile ini(m_dir.filePath(QStringLiteral("zubo.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[EDIT]\r\nBG_N=7\r\nUNDO=10\r\nMG_X=4\r\nMG_Y=2\r\n");
        ini.close();
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_main = std::make_unique<TWMain>(m_dir.filePath(QStringLiteral("zubo")).toStdString());
        ZKeychg* k = m_main->Keys();
        k->ClearKeys();
        // Page Up and Page Down zoom, as the suggested keys have it.
        k->Bind(ActZoomIn, 0, kPageUp);
        k->Bind(ActZoomOut, 0, kPageDown);
    }
    void cleanupTestCase() {
        m_main.reset();
        QCOMPARE(m_dialogs->unexpected, 0);
        m_dialogs.reset();
    }

    // The dialog's operations on its copy of the table, each from the same start: four frames of
    // 4 x 4 along the top of a 16 x 8 sheet, the second selected.
    void dialogOperations_data() {
        QTest::addColumn<QString>("script");  // field=value;... then the operation
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("frames");
        QTest::addColumn<QString>("message");  // what a refusal says, in part
        const QString start = QStringLiteral("0,0 4x4 100 4,0 4x4 100 8,0 4x4 100 12,0 4x4 100");
        QTest::newRow("by size") << "w=8;h=4;d=50;make" << true
                                 << "0,0 8x4 50 8,0 8x4 50 0,4 8x4 50 8,4 8x4 50"
                                 << "";
        QTest::newRow("by size, width 0") << "w=0;make" << false << start << "幅には 1 から 16";
        QTest::newRow("by size, wider than the sheet") << "w=17;make" << false << start << "幅には";
        QTest::newRow("by size, height junk") << "h=4x;make" << false << start << "高さには 1 から 8";
        QTest::newRow("by size, huge number") << "w=99999999999;make" << false << start << "幅には";
        QTest::newRow("by size, negative delay") << "d=-1;make" << false << start << "遅延には 0 から 655350";
        QTest::newRow("by size, delay too long") << "d=655351;make" << false << start << "遅延には";
        QTest::newRow("add the selection") << "d=30;add" << true << start + " 1,2 3x5 30"
                                           << "";
        QTest::newRow("up") << "up" << true << "4,0 4x4 100 0,0 4x4 100 8,0 4x4 100 12,0 4x4 100"
                            << "";
        QTest::newRow("down") << "down" << true << "0,0 4x4 100 8,0 4x4 100 4,0 4x4 100 12,0 4x4 100"
                              << "";
        QTest::newRow("down from the last") << "sel=3;down" << false << start << "";
        QTest::newRow("duplicate") << "dup" << true
                                   << "0,0 4x4 100 4,0 4x4 100 4,0 4x4 100 8,0 4x4 100 12,0 4x4 100"
                                   << "";
        QTest::newRow("remove two") << "sel=1-2;remove" << true << "0,0 4x4 100 12,0 4x4 100"
                                    << "";
        QTest::newRow("delay of two")
            << "sel=2-3;fd=0;delay" << true << "0,0 4x4 100 4,0 4x4 100 8,0 4x4 0 12,0 4x4 0"
            << "";
        QTest::newRow("delay junk") << "fd=ten;delay" << false << start << "遅延には";
    }
    void dialogOperations() {
        QFETCH(QString, script);
        QFETCH(bool, done);
        QFETCH(QString, frames);
        QFETCH(QString, message);
        document::FrameTable table;
        table.frames = document::gridFrames(16, 4, 4, 4, 100);
        const CellRect selection{4, 7, 1, 2};  // corners in either order
        TWFrames dialog(nullptr, table, 16, 8, 4, 4, &selection);
        dialog.SelectFrames(1, 1);
        ScriptedDialogs dialogs;
        if (!message.isEmpty()) dialogs.answer(platform::Answer::Ok);
        bool result = false;
        for (const QString& step : script.split(';')) {
            const QString name = step.section('=', 0, 0), value = step.section('=', 1);
            const auto field = [&](const char* edit) { child<QLineEdit>(&dialog, edit)->setText(value); };
            if (name == "w") field("EditWidth");
            if (name == "h") field("EditHeight");
            if (name == "d") field("EditDelay");
            if (name == "fd") field("EditFrameDelay");
            if (name == "sel")
                dialog.SelectFrames(value.section('-', 0, 0).toInt(), value.section('-', -1).toInt());
            if (name == "make") result = dialog.MakeBySize();
            if (name == "add") result = dialog.AddSelection();
            if (name == "up") result = dialog.MoveUp();
            if (name == "down") result = dialog.MoveDown();
            if (name == "dup") result = dialog.Duplicate();
            if (name == "remove") result = dialog.Remove();
            if (name == "delay") result = dialog.ApplyDelay();
        }
        QCOMPARE(result, done);
        QCOMPARE(framesText(dialog.Table().frames), frames);
        QCOMPARE(child<QTreeWidget>(&dialog, "ListFrames")->topLevelItemCount(),
                 qsizetype(dialog.Table().frames.size()));
        if (message.isEmpty()) {
            QCOMPARE(dialogs.prompts.size(), std::size_t(0));
        } else {
            QCOMPARE(dialogs.prompts.size(), std::size_t(1));
            QVERIFY2(QString::fromStdString(dialogs.prompts[0].text).contains(message),
                     dialogs.prompts[0].text.c_str());
        }
    }

    // The loop field: empty plays once, 0 forever; junk keeps the dialog open with a message.
    void dialogLoopField() {
        const document::FrameTable table;
        TWFrames dialog(nullptr, table, 16, 8, 4, 4, nullptr);
        QVERIFY(!child<QWidget>(&dialog, "ButtonAdd")->isEnabled());  // nothing selected in the view
        ScriptedDialogs dialogs;
        dialogs.answer(platform::Answer::Ok);
        child<QLineEdit>(&dialog, "EditLoop")->setText(QStringLiteral("-3"));
        dialog.ButtonOKClick();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialogs.prompts.size(), std::size_t(1));
        child<QLineEdit>(&dialog, "EditLoop")->setText(QStringLiteral("0"));
        dialog.ButtonOKClick();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.Table().loop, std::optional<std::uint32_t>(0));
        TWFrames once(nullptr, dialog.Table(), 16, 8, 4, 4, nullptr);
        QCOMPARE(child<QLineEdit>(&once, "EditLoop")->text(), QStringLiteral("0"));
        child<QLineEdit>(&once, "EditLoop")->setText(QString());
        once.ButtonOKClick();
        QVERIFY(!once.Table().loop);
    }

    // Through the edit window: the key opens the dialog with the split size (from the document
    // window's fields) and OK applies the table as one undo step; Cancel changes nothing.
    void dialogFromTheWindow() {
        TWEdit* v = open(64, 16, 0);
        m_dialogs->answerForm([](QDialog& form) {
            auto& d = static_cast<TWFrames&>(form);
            // The split fields start at 32 x 32, which does not fit the sheet's height: make 16 x 16.
            if (child<QLineEdit>(&d, "EditWidth")->text() != QStringLiteral("32"))
                return int(QDialog::Rejected);
            child<QLineEdit>(&d, "EditWidth")->setText(QStringLiteral("16"));
            child<QLineEdit>(&d, "EditHeight")->setText(QStringLiteral("16"));
            if (!d.MakeBySize()) return int(QDialog::Rejected);
            d.ButtonOKClick();
            return d.result();
        });
        v->FormKeyDown('F', kModCtrl | kModShift);
        QVERIFY(doc(v).Frames());
        QCOMPARE(framesText(doc(v).Frames()->frames),
                 QStringLiteral("0,0 16x16 100 16,0 16x16 100 32,0 16x16 100 48,0 16x16 100"));
        QCOMPARE(doc(v).UndoSteps(), 1);
        m_dialogs->answerForm([](QDialog& form) {
            static_cast<TWFrames&>(form).Remove();
            return int(QDialog::Rejected);
        });
        v->RunAction(ActFrames);
        QCOMPARE(doc(v).Frames()->frames.size(), std::size_t(4));
        QCOMPARE(doc(v).UndoSteps(), 1);
        v->PUndoClick();
        QVERIFY(doc(v).Frames()->frames.empty());
    }

    // Frame mode: one frame in the view at sheet coordinates; Page Up / Page Down step with wrap,
    // as do the actions; outside frame mode the keys zoom. Without frames it stays off.
    void frameModeAndStepping() {
        TWEdit* v = open(16, 8, 2);  // x4
        v->RunAction(ActFrameMode);
        QVERIFY(!v->FrameMode());
        QVERIFY(v->StatusText(0).contains(QStringLiteral("フレームがありません")));
        makeFrames(v, 4, 4);  // 4 across, 2 down
        v->PlaceCursor(1, 2);
        v->FormKeyDown('F', kModCtrl);
        QVERIFY(v->FrameMode());
        v->RefreshMenus();
        QVERIFY(child<QAction>(v, "MFrameMode")->isChecked());
        QCOMPARE(v->StatusText(0), QStringLiteral("フレーム 1/8"));
        QVERIFY(v->windowTitle().endsWith(QStringLiteral("フレーム 1/8")));
        QVERIFY(showsFrame(v, CellRect{0, 0, 4, 4}));
        QCOMPARE(doc(v).DrawClip()->x1, 4);
        v->FormKeyDown(kPageDown, 0);
        QCOMPARE(v->CurrentFrame(), 1);
        QCOMPARE(v->Scale(), 4);  // not zoomed
        QVERIFY(showsFrame(v, CellRect{4, 0, 8, 4}));
        QCOMPARE(v->CursorX(), 5);  // the same place in the frame
        QCOMPARE(v->CursorY(), 2);
        QCOMPARE(doc(v).DrawClip()->x0, 4);
        // A movement with no button held (the test library would only move the system cursor).
        QMouseEvent hover(QEvent::MouseMove, QPointF(2, 6), QPointF(imageEdit(v)->mapToGlobal(QPoint(2, 6))),
                          Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(imageEdit(v), &hover);
        QVERIFY(v->StatusText(1).startsWith(QStringLiteral("4,1 ")));  // the sheet's coordinates
        v->FormKeyDown(kPageUp, 0);
        v->FormKeyDown(kPageUp, 0);
        QCOMPARE(v->CurrentFrame(), 7);  // wrapped
        QVERIFY(showsFrame(v, CellRect{12, 4, 16, 8}));
        QCOMPARE(v->StatusText(0), QStringLiteral("フレーム 8/8"));
        for (int i = 0; i < 6; ++i) v->RunAction(ActCursorRight);
        QCOMPARE(v->CursorX(), 15);  // the cursor keys keep to the frame
        for (int i = 0; i < 6; ++i) v->RunAction(ActCursorUp);
        QCOMPARE(v->CursorY(), 4);
        v->RunAction(ActNextFrame);
        QCOMPARE(v->CurrentFrame(), 0);
        v->RunAction(ActPreviousFrame);
        QCOMPARE(v->CurrentFrame(), 7);
        // The tiled view leaves frame mode, and the clip goes with it.
        v->RunAction(ActTiledView);
        QVERIFY(!v->FrameMode());
        QCOMPARE(doc(v).DrawClip(), nullptr);
        v->RunAction(ActTiledView);
        // Outside frame mode Page Down zooms out again.
        v->FormKeyDown(kPageDown, 0);
        QCOMPARE(v->Scale(), 2);
        QCOMPARE(v->Surface().width(), 32);
    }

    // The view follows the table: a new table, its undo and redo, and a table left without frames.
    void frameModeFollowsTheTable() {
        TWEdit* v = open(16, 8, 0);
        makeFrames(v, 4, 4);
        v->RunAction(ActFrameMode);
        v->RunAction(ActNextFrame);
        QVERIFY(showsFrame(v, CellRect{4, 0, 8, 4}));
        makeFrames(v, 8, 8);  // two frames now; the second is the right half
        QVERIFY(showsFrame(v, CellRect{8, 0, 16, 8}));
        QCOMPARE(v->StatusText(0), QStringLiteral("フレーム 2/2"));
        v->PUndoClick();
        QVERIFY(showsFrame(v, CellRect{4, 0, 8, 4}));
        v->PRedoClick();
        QVERIFY(showsFrame(v, CellRect{8, 0, 16, 8}));
        QVERIFY(doc(v).SetFrames(document::FrameTable{}));
        QVERIFY(!v->FrameMode());
        QCOMPARE(doc(v).DrawClip(), nullptr);
        QCOMPARE(v->Surface().width(), 16);
        v->PUndoClick();
        QVERIFY(!v->FrameMode());  // frame mode is the user's to turn on again
    }

    // A stroke that leaves the frame draws only inside it; one undo takes it back whole.
    void drawingStaysInTheFrame() {
        TWEdit* v = open(16, 8, 2);
        makeFrames(v, 4, 4);
        v->RunAction(ActFrameMode);
        v->RunAction(ActNextFrame);  // cells 4..7 x 0..3
        doc(v).SetColourIndex(200);
        const int s = v->Scale();
        QTest::mousePress(imageEdit(v), Qt::LeftButton, Qt::NoModifier,
                          QPoint(2 * s + 1, 1 * s + 1));               // (6, 1)
        QTest::mouseMove(imageEdit(v), QPoint(3 * s + 1, 1 * s + 1));  // (7, 1)
        QTest::mouseMove(imageEdit(v), QPoint(4 * s + 1, 1 * s + 1));  // (8, 1)
        QTest::mouseMove(imageEdit(v), QPoint(4 * s + 1, 4 * s + 1));  // (8, 4)
        QTest::mouseMove(imageEdit(v), QPoint(-s + 1, 1 * s + 1));     // (3, 1)
        QTest::mouseRelease(imageEdit(v), Qt::LeftButton, Qt::NoModifier, QPoint(-s + 1, 1 * s + 1));
        // The image object changes with undo: read it each time.
        const auto cell = [&](int x, int y) { return int(v->Image()->Bits[y * 16 + x]); };
        QCOMPARE(cell(6, 1), 200);
        QCOMPARE(cell(7, 1), 200);
        QCOMPARE(cell(8, 1), original(8, 1));
        QCOMPARE(cell(8, 4), original(8, 4));
        QCOMPARE(cell(3, 1), original(3, 1));
        QVERIFY(showsFrame(v, CellRect{4, 0, 8, 4}));
        QCOMPARE(doc(v).UndoSteps(), 2);  // the table, the stroke
        v->PUndoClick();
        QCOMPARE(cell(6, 1), original(6, 1));
        // Frame mode off: the stroke reaches every cell.
        v->RunAction(ActFrameMode);
        QTest::mousePress(imageEdit(v), Qt::LeftButton, Qt::NoModifier, QPoint(8 * s + 1, 1 * s + 1));
        QTest::mouseRelease(imageEdit(v), Qt::LeftButton, Qt::NoModifier, QPoint(8 * s + 1, 1 * s + 1));
        QCOMPARE(cell(8, 1), 200);
    }

    void onionThird() {
        QCOMPARE(onion::third(0xFF000000u, 0xFFFFFFFFu), 0xFF555555u);
        QCOMPARE(onion::third(0xFF0000FFu, 0xFF000000u), 0xFF0000AAu);
        QCOMPARE(onion::third(0x00102030u, 0x00102031u), 0x00102030u);  // rounds to the nearest
        QCOMPARE(onion::third(0x00102030u, 0x00102032u), 0x00102031u);
    }

    // The onion skin, cell by cell: see-through cells of the shown frame (the background index,
    // a fully transparent entry) show the background colour with the previous frame's cell at a
    // third over it, then the next frame's; see-through neighbours add nothing; other cells show
    // their own colour. The same at x1 and x4.
    void onionSkin_data() {
        QTest::addColumn<int>("scaleIndex");
        QTest::newRow("x1") << 0;
        QTest::newRow("x4") << 2;
    }
    void onionSkin() {
        QFETCH(int, scaleIndex);
        TWEdit* v = open(12, 4, scaleIndex);
        ZImage* image = v->Image();
        // Entry 200 (no cell's own) is fully transparent.
        constexpr int kClear = 200;
        std::uint8_t e[4];
        image->GetPalette(kClear, 1, e);
        e[3] = 255;
        image->SetPalette(kClear, 1, e);
        // The middle frame (cells 4..7): row 0 background, row 1 transparent, rows 2-3 as they were.
        for (int x = 4; x < 8; ++x) {
            image->Bits[0 * 12 + x] = kBG;
            image->Bits[1 * 12 + x] = kClear;
        }
        // Frame 0 lets the background through at (0, 0); frame 2 at (9, 0) and (10, 1).
        image->Bits[0 * 12 + 0] = kBG;
        image->Bits[0 * 12 + 9] = kBG;
        image->Bits[1 * 12 + 10] = kClear;
        makeFrames(v, 4, 4);
        v->RunAction(ActFrameMode);
        v->RunAction(ActNextFrame);
        v->PlaceCursor(100, 100);  // no outline over the cells compared
        v->RunAction(ActOnionSkin);
        v->RefreshMenus();
        QVERIFY(child<QAction>(v, "MOnionSkin")->isChecked());
        const auto seeThrough = [](int i) { return i == kBG || i == kClear; };
        const int s = v->Scale();
        for (int y = 0; y < 4; ++y)
            for (int dx = 0; dx < 4; ++dx) {
                const int index = image->Bits[y * 12 + 4 + dx];
                const int before = image->Bits[y * 12 + dx], after = image->Bits[y * 12 + 8 + dx];
                std::uint32_t want = entryPixel(index);
                if (seeThrough(index) && (!seeThrough(before) || !seeThrough(after))) {
                    want = entryPixel(kBG);
                    if (!seeThrough(before)) want = oneThird(want, entryPixel(before));
                    if (!seeThrough(after)) want = oneThird(want, entryPixel(after));
                }
                if (index == kClear && want == entryPixel(kClear))
                    continue;  // the checkerboard: not compared
                for (int py = 0; py < s; ++py)
                    for (int px = 0; px < s; ++px)
                        QVERIFY2(
                            at(v->Surface(), dx * s + px, y * s + py) == want,
                            qPrintable(
                                QStringLiteral("cell %1,%2 pixel %3,%4").arg(4 + dx).arg(y).arg(px).arg(py)));
            }
        // (4, 0): only the next frame adds (frame 0 shows the background there).
        QCOMPARE(at(v->Surface(), 0, 0), oneThird(entryPixel(kBG), entryPixel(image->Bits[8])));
        // A change in the next frame shows in the skin at once.
        doc(v).BeginChange();
        image = v->Image();
        image->Bits[0 * 12 + 8] = 3;
        const CellRect changed{8, 0, 9, 1};
        doc(v).NotifyImageChanged(&changed);
        QCOMPARE(at(v->Surface(), 0, 0), oneThird(entryPixel(kBG), entryPixel(3)));
        // And one in the previous frame: (1, 0) under the shown (5, 0).
        doc(v).BeginChange();
        image = v->Image();
        const std::uint32_t before = oneThird(entryPixel(kBG), entryPixel(image->Bits[1]));
        image->Bits[1] = 4;
        const CellRect previous{1, 0, 2, 1};
        doc(v).NotifyImageChanged(&previous);
        QVERIFY(before != oneThird(entryPixel(kBG), entryPixel(4)));
        QCOMPARE(at(v->Surface(), 1 * v->Scale(), 0),
                 oneThird(entryPixel(kBG), entryPixel(4)));  // (9, 0): BG
        // Off: the cells show as they are.
        v->RunAction(ActOnionSkin);
        QCOMPARE(at(v->Surface(), 0, 0), entryPixel(kBG));
    }

    // The アニメーション menu after 表示, its items with their default keys.
    void animationMenu() {
        TWEdit* v = open(8, 8, 0);
        QStringList titles;
        for (const QAction* a : child<QMenuBar>(v, "MenuEdit")->actions()) titles << a->text();
        QCOMPARE(titles.indexOf(QStringLiteral("アニメーション")),
                 titles.indexOf(QStringLiteral("表示")) + 1);
        v->RefreshMenus();
        QStringList items;
        for (const QAction* a : child<QMenu>(v, "MAnime")->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(items, (QStringList{"フレーム設定...\tShift+Ctrl+F", "-", "フレームモード\tCtrl+F",
                                     "前のフレーム\tCtrl+PageUp", "次のフレーム\tCtrl+PageDown",
                                     "オニオンスキン\tCtrl+O", "-", "プレーヤー\tCtrl+P",
                                     "カラーサイクル\tShift+Ctrl+C"}));
        const std::pair<const char*, int> runs[] = {{"MFrames", ActFrames},
                                                    {"MFrameMode", ActFrameMode},
                                                    {"MPreviousFrame", ActPreviousFrame},
                                                    {"MNextFrame", ActNextFrame},
                                                    {"MOnionSkin", ActOnionSkin}};
        for (const auto& [name, action] : runs) QCOMPARE(child<QAction>(v, name)->data().toInt(), action);
        QVERIFY(child<QAction>(v, "MOnionSkin")->isCheckable());
    }
};

QTEST_MAIN(TestZubframes)
#include "test_zubframes.moc"
