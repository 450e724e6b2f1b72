// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program driven as a user drives it: the real windows and the four real plug-ins in a
// scratch program folder, input through widget events and menu items, only the file dialogs and
// message boxes answered by the scripted seam. A second case starts the built program as a process.
#include <unistd.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/bitmapview.h"
#include "app/zubedit.h"
#include "app/zubmain.h"
#include "app/zubnew.h"
#include "app/zubpal.h"
#include "image/zimage.h"
#include "keys/zkeychg.h"
#include "tests/support/children.h"
#include "tests/support/scripted_dialogs.h"

using testing_support::child;
using testing_support::ScriptedDialogs;

namespace {

constexpr int kWidth = 41;  // odd: each BMP row carries three fill bytes
constexpr int kHeight = 30;
constexpr int kScale = 4;
constexpr int kInk = 5;                           // the palette entry the pen draws with
constexpr std::uint32_t kNewColour = 0x00FD11C8;  // 0x00BBGGRR: red 200, green 17, blue 253

const char* const kPlugins[] = {"dibport.zbi", "inkline.zbt", "pourkit.zbt", "turnkit.zbt"};

QString out(const char* name) { return QDir(QStringLiteral(ZUBO_OUT)).filePath(QString::fromLatin1(name)); }

QByteArray pixelsOf(const ZImage& image) {
    return QByteArray(reinterpret_cast<const char*>(image.Bits), qsizetype{image.Width} * image.Height);
}

QByteArray paletteOf(const ZImage& image) {
    QByteArray entries(256 * 4, '\0');
    image.GetPalette(0, 256, entries.data());
    return entries;
}

// The pixels as rows of digits, '.' for 0, so a failure shows the picture.
QString art(const QByteArray& pixels, int width) {
    QString text;
    for (qsizetype i = 0; i < pixels.size(); ++i) {
        const int v = static_cast<std::uint8_t>(pixels[i]);
        text += v == 0 ? QChar('.') : v < 10 ? QChar('0' + v) : QChar('#');
        if ((i + 1) % width == 0) text += QLatin1Char('\n');
    }
    return text;
}

// The view pixel at the centre of cell (x, y) of an unscrolled view.
QPoint cellPoint(int x, int y) { return QPoint(x * kScale + kScale / 2, y * kScale + kScale / 2); }

// A right click as the window system delivers it: the button, then the context menu event, which
// QTest's mouse functions do not send.
void rightClick(QWidget* widget, QPoint pos) {
    QTest::mouseClick(widget, Qt::RightButton, Qt::NoModifier, pos);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &menu);
}

// Clicks `action` in a menu that is up, as the user picks it with the mouse.
void pick(QMenu* menu, QAction* action) {
    QVERIFY(menu->isVisible());
    QVERIFY(action->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
    QVERIFY(!menu->isVisible());
}

// Clicks the list's line that reads `text`.
void clickLine(QListWidget* list, const QString& text, Qt::MouseButton button = Qt::LeftButton) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    list->scrollToItem(found[0]);
    const QPoint pos = list->visualItemRect(found[0]).center();
    if (button == Qt::RightButton)
        rightClick(list->viewport(), pos);
    else
        QTest::mouseClick(list->viewport(), button, Qt::NoModifier, pos);
    QCOMPARE(list->currentItem(), found[0]);
}

void clickTab(QTabWidget* pages, QWidget* page) {
    const int index = pages->indexOf(page);
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, Qt::NoModifier,
                      pages->tabBar()->tabRect(index).center());
    QCOMPARE(pages->currentWidget(), page);
}

// Replaces a field's text by typing, then leaves it with Tab, which runs its exit check.
void typeAndLeave(QLineEdit* field, const QString& text) {
    QTest::mouseClick(field, Qt::LeftButton);
    QVERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Tab);
    QVERIFY(!field->hasFocus());
}

std::uint32_t le32(const QByteArray& b, int at) {
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

}  // namespace

// Runs a checking helper and stops the test when it failed.
#define STEP(call)                              \
    do {                                        \
        call;                                   \
        if (QTest::currentTestFailed()) return; \
    } while (false)

class TestEndToEnd : public QObject {
    Q_OBJECT

private slots:
    // New image, pen stroke, palette entry, undo and redo, save as BMP and load again: the loaded
    // document holds the same pixels and palette, and the file has the 8-bit BMP layout.
    void drawSaveLoad() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const char* name : kPlugins)
            QVERIFY2(QFile::copy(out(name), dir.filePath(QString::fromLatin1(name))), name);
        ScriptedDialogs dialogs;
        TWMain main(dir.filePath(QStringLiteral("zubo")).toStdString());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));

        // "新規作成" from the file list's menu; the size typed into the dialog, then OK.
        main.RunNewDialog = [](TWNew& dlg) {
            dlg.show();
            for (auto [field, text] : {std::pair{child<QLineEdit>(dlg, "EditX"), "41"},
                                       std::pair{child<QLineEdit>(dlg, "EditY"), "30"}}) {
                QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(field, QString::fromLatin1(text));
            }
            QTest::mouseClick(child<QPushButton>(dlg, "ButtonOK"), Qt::LeftButton);
            return dlg.result();
        };
        STEP(rightClick(child<QListWidget>(main, "ListFile")->viewport(), QPoint(20, 20)));
        STEP(pick(child<QMenu>(main, "PopFile"), child<QAction>(main, "PNew")));
        QCOMPARE(main.DocumentList().size(), std::size_t{1});
        TWPal* doc = main.DocumentList()[0].window;
        QVERIFY(doc && doc->isVisible());
        QCOMPARE(doc->CurrentImage()->Width, kWidth);
        QCOMPARE(doc->CurrentImage()->Height, kHeight);
        QCOMPARE(doc->Views().size(), std::size_t{1});
        TWEdit* view = doc->Views()[0];
        QVERIFY(QTest::qWaitForWindowExposed(view));
        const QByteArray blank = pixelsOf(*doc->CurrentImage());
        const QByteArray firstPalette = paletteOf(*doc->CurrentImage());
        QCOMPARE(blank, QByteArray(kWidth * kHeight, '\0'));

        // The pen from the tool list (keyboard), ink from the palette view, x4 with Alt + click.
        auto* tools = doc->findChild<QComboBox*>(QStringLiteral("ComboTool"));
        QVERIFY(tools);
        const int pen = tools->findText(QStringLiteral("鉛筆ツール"));
        QVERIFY(pen >= 0);
        QTest::keyClick(tools, Qt::Key_Home);
        for (int i = 0; i < pen; ++i) QTest::keyClick(tools, Qt::Key_Down);
        QCOMPARE(tools->currentIndex(), pen);
        QTest::mouseClick(child<BitmapView>(doc, "ImagePal"), Qt::LeftButton, Qt::NoModifier,
                          QPoint(kInk * 16 + 8, 6));
        QCOMPARE(doc->CurrentColourIndex(), kInk);
        for (int i = 0; i < 2; ++i)
            QTest::mouseClick(child<QWidget>(view, "ImageEdit"), Qt::LeftButton, Qt::AltModifier,
                              QPoint(3, 3));
        QCOMPARE(view->Scale(), kScale);
        QCOMPARE(view->ScrollPosX(), 0);
        QCOMPARE(view->ScrollPosY(), 0);

        // A drag from cell (3, 4) through (20, 9) to the last cell of the last row.
        QTest::mousePress(child<QWidget>(view, "ImageEdit"), Qt::LeftButton, Qt::NoModifier, cellPoint(3, 4));
        QTest::mouseMove(child<QWidget>(view, "ImageEdit"), cellPoint(11, 6));
        QTest::mouseMove(child<QWidget>(view, "ImageEdit"), cellPoint(20, 9));
        QTest::mouseMove(child<QWidget>(view, "ImageEdit"), cellPoint(kWidth - 1, kHeight - 1));
        QTest::mouseRelease(child<QWidget>(view, "ImageEdit"), Qt::LeftButton, Qt::NoModifier,
                            cellPoint(kWidth - 1, kHeight - 1));
        QCOMPARE(view->Mode(), TWEdit::Idle);
        const QByteArray stroke = pixelsOf(*doc->CurrentImage());
        const auto at = [&](int x, int y) { return int(std::uint8_t(stroke[y * kWidth + x])); };
        for (QPoint p : {QPoint(3, 4), QPoint(11, 6), QPoint(20, 9), QPoint(kWidth - 1, kHeight - 1)})
            QVERIFY2(at(p.x(), p.y()) == kInk, qPrintable(art(stroke, kWidth)));
        QVERIFY2(std::all_of(stroke.begin(), stroke.end(), [](char v) { return v == 0 || v == kInk; }),
                 qPrintable(art(stroke, kWidth)));
        QVERIFY2(stroke.count(char(kInk)) >= kWidth - 1 - 3, qPrintable(art(stroke, kWidth)));  // unbroken

        // Palette entry 5: red and green typed into their fields, blue with the scroll bar.
        doc->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(doc));
        STEP(typeAndLeave(child<QLineEdit>(doc, "EditR"), QStringLiteral("200")));
        STEP(typeAndLeave(child<QLineEdit>(doc, "EditG"), QStringLiteral("17")));
        QTest::keyClick(child<QScrollBar>(doc, "ScrB"), Qt::Key_End);
        for (int i = 0; i < 2; ++i)  // the bar's left arrow
            QTest::mouseClick(child<QScrollBar>(doc, "ScrB"), Qt::LeftButton, Qt::NoModifier,
                              QPoint(3, child<QScrollBar>(doc, "ScrB")->height() / 2));
        QCOMPARE(child<QLineEdit>(doc, "EditB")->text(), QStringLiteral("253"));
        QCOMPARE(doc->GetEntryColour(kInk), kNewColour);
        const QByteArray edited = paletteOf(*doc->CurrentImage());
        QVERIFY(edited != firstPalette);
        QCOMPARE(edited.mid(0, kInk * 4), firstPalette.mid(0, kInk * 4));  // only entry 5 changed
        QCOMPARE(edited.mid(kInk * 4 + 4), firstPalette.mid(kInk * 4 + 4));
        QCOMPARE(view->Surface().pixel(cellPoint(3, 4)), qRgb(200, 17, 253));  // the view shows it

        // "アンドゥ" from the view's pop-up (Ctrl + right click): the stroke and the colour go.
        QTest::mouseClick(child<QWidget>(view, "ImageEdit"), Qt::RightButton, Qt::ControlModifier,
                          cellPoint(30, 3));
        STEP(pick(child<QMenu>(view, "PopEdit"), child<QAction>(view, "PUndo")));
        QCOMPARE(view->StatusText(0), QStringLiteral("アンドゥ"));
        QCOMPARE(pixelsOf(*doc->CurrentImage()), blank);
        QCOMPARE(paletteOf(*doc->CurrentImage()), firstPalette);
        QCOMPARE(child<QLineEdit>(doc, "EditR")->text(), QString::number(doc->GetEntryColour(kInk) & 0xFF));
        QCOMPARE(view->Surface().pixel(cellPoint(3, 4)),
                 QColor(doc->GetEntryColour(0) & 0xFF, doc->GetEntryColour(0) >> 8 & 0xFF,
                        doc->GetEntryColour(0) >> 16 & 0xFF)
                     .rgb());

        // Redo through a key the user binds on the key page: Ctrl+Y for "リドゥ".
        STEP(clickTab(child<QTabWidget>(main, "PageMain"), child<QWidget>(main, "TabKey")));
        QTest::mouseClick(child<QCheckBox>(main, "CheckCtrl"), Qt::LeftButton, Qt::NoModifier,
                          QPoint(5, child<QCheckBox>(main, "CheckCtrl")->height() / 2));
        QVERIFY(child<QCheckBox>(main, "CheckCtrl")->isChecked());
        STEP(clickLine(child<QListWidget>(main, "ListKey"), QStringLiteral("Ctrl+Y")));
        STEP(clickLine(child<QListWidget>(main, "ListDo"), QString::fromUtf8(kActionCaptions[ActRedo])));
        QTest::mouseClick(child<QPushButton>(main, "ButtonKeyset"), Qt::LeftButton);
        QCOMPARE(main.Keys()->Lookup(kModCtrl, 'Y'), std::int32_t{ActRedo});
        QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(view->StatusText(0), QStringLiteral("リドゥ"));
        QCOMPARE(pixelsOf(*doc->CurrentImage()), stroke);
        QCOMPARE(paletteOf(*doc->CurrentImage()), edited);

        // "別名セーブ" for the selected document: a name without extension, the BMP type chosen.
        STEP(clickTab(child<QTabWidget>(main, "PageMain"), child<QWidget>(main, "TabFile")));
        const QString listed = child<QListWidget>(main, "ListFile")->item(0)->text();
        STEP(clickLine(child<QListWidget>(main, "ListFile"), listed,
                       Qt::RightButton));  // selects the line and opens the menu
        // The type's first extension, as the plug-in names it, completes the name.
        const QString saved = dir.filePath(QStringLiteral("picture.BMP"));
        dialogs.answerFile(dir.filePath(QStringLiteral("picture")).toStdString(), 2);
        dialogs.answer(platform::Answer::Ok);
        STEP(pick(child<QMenu>(main, "PopFile"), child<QAction>(main, "PSave")));
        QVERIFY2(QFile::exists(saved), qPrintable(QDir(dir.path()).entryList().join(' ')));
        QCOMPARE(QString::fromStdString(doc->FileName()), saved);
        QCOMPARE(QString::fromStdString(main.DocumentList()[0].Path()), saved);
        QCOMPARE(dialogs.prompts.size(), std::size_t{2});
        QCOMPARE(dialogs.prompts[0].kind, std::string("save"));
        QVERIFY2(dialogs.prompts[0].filter.find("*.bmp") != std::string::npos,
                 dialogs.prompts[0].filter.c_str());
        QCOMPARE(dialogs.prompts[1].text, std::string("セーブしました。"));
        QCOMPARE(dialogs.prompts[1].icon, platform::Icon::Information);

        // The file: headers, the whole colour table, then the rows bottom first, each padded to 4 bytes.
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const int rowBytes = (kWidth + 3) / 4 * 4;
        QCOMPARE(bytes.size(), qsizetype{1078 + rowBytes * kHeight});
        QCOMPARE(bytes.left(2), QByteArray("BM"));
        QCOMPARE(le32(bytes, 2), std::uint32_t(bytes.size()));
        QCOMPARE(le32(bytes, 10), 1078u);
        QCOMPARE(le32(bytes, 14), 40u);
        QCOMPARE(le32(bytes, 18), std::uint32_t(kWidth));
        QCOMPARE(le32(bytes, 22), std::uint32_t(kHeight));  // positive: bottom row first
        QCOMPARE(le32(bytes, 26), 1u | 8u << 16);           // one plane, 8 bits per pixel
        QCOMPARE(le32(bytes, 30), 0u);                      // uncompressed
        QCOMPARE(bytes.mid(54, 1024), edited);
        for (int y = 0; y < kHeight; ++y) {
            const QByteArray row = bytes.mid(1078 + (kHeight - 1 - y) * rowBytes, rowBytes);
            QCOMPARE(row.left(kWidth), stroke.mid(y * kWidth, kWidth));
            QCOMPARE(row.mid(kWidth), QByteArray(rowBytes - kWidth, '\0'));
        }

        // "ロード" brings it back as a second document with every pixel and all 256 entries.
        STEP(rightClick(child<QListWidget>(main, "ListFile")->viewport(),
                        child<QListWidget>(main, "ListFile")
                            ->visualItemRect(child<QListWidget>(main, "ListFile")->item(0))
                            .center()));
        dialogs.answerFile(saved.toStdString(), 1);
        STEP(pick(child<QMenu>(main, "PopFile"), child<QAction>(main, "PLoad")));
        QCOMPARE(dialogs.prompts.back().kind, std::string("open"));
        QCOMPARE(main.DocumentList().size(), std::size_t{2});
        TWPal* loaded = main.DocumentList()[1].window;
        QVERIFY(loaded && loaded != doc);
        QCOMPARE(QString::fromStdString(main.DocumentList()[1].Path()), saved);
        QCOMPARE(loaded->CurrentImage()->Width, kWidth);
        QCOMPARE(loaded->CurrentImage()->Height, kHeight);
        QCOMPARE(art(pixelsOf(*loaded->CurrentImage()), kWidth), art(pixelsOf(*doc->CurrentImage()), kWidth));
        QCOMPARE(pixelsOf(*loaded->CurrentImage()), pixelsOf(*doc->CurrentImage()));
        for (int i = 0; i < 256; ++i)
            QVERIFY2(loaded->GetEntryColour(i) == doc->GetEntryColour(i), qPrintable(QString::number(i)));
        QCOMPARE(paletteOf(*loaded->CurrentImage()), paletteOf(*doc->CurrentImage()));
        QCOMPARE(dialogs.unexpected, 0);
    }

    // The built program in a copy of its folder: it starts offscreen and keeps running; a second
    // start meanwhile ends at once with 1. SIGTERM ends it as its own close does, settings written.
    void programProcess() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const char* name : {"zubo", "libzplatform.so", "libzplatformwidgets.so", "dibport.zbi",
                                 "inkline.zbt", "pourkit.zbt", "turnkit.zbt"})
            QVERIFY2(QFile::copy(out(name), dir.filePath(QString::fromLatin1(name))), name);
        // A private runtime folder holds the instance lock, so no other run of the program (or of
        // these tests) on this machine takes part.
        const QString runtime = dir.filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkdir(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        const QString program = dir.filePath(QStringLiteral("zubo"));

        QProcess first;
        first.setProcessEnvironment(env);
        first.setWorkingDirectory(dir.path());
        first.start(program, {});
        QVERIFY(first.waitForStarted());
        const bool ended = first.waitForFinished(2000);
        const QByteArray firstErrors = first.readAllStandardError();
        QVERIFY2(!ended, qPrintable(QStringLiteral("ended by itself with %1: %2")
                                        .arg(first.exitCode())
                                        .arg(QString::fromUtf8(firstErrors))));
        QVERIFY(QFile::exists(QStringLiteral("%1/zubo-ZUBOMUTEX-%2.lock").arg(runtime).arg(::getuid())));

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(program, {});
        QVERIFY(second.waitForStarted());
        if (!second.waitForFinished(30000)) {
            second.kill();
            second.waitForFinished();
            QFAIL("the second instance kept running");
        }
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        QCOMPARE(first.state(), QProcess::Running);  // the second start left the first alone

        first.terminate();
        if (!first.waitForFinished(10000)) {
            first.kill();
            first.waitForFinished();
        }
        const QByteArray errors = firstErrors + first.readAllStandardError();
        for (const char* fault : {"AddressSanitizer", "runtime error:", "LeakSanitizer"})
            QVERIFY2(!errors.contains(fault), errors.constData());
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("zubo.ini"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("zubo.zkd"))));
    }
};

QTEST_MAIN(TestEndToEnd)
#include "test_e2e.moc"
