// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's document list and file commands, with the real plug-ins in a scratch program folder.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "app/zubmain.h"
#include "app/zubnew.h"
#include "app/zubpal.h"
#include "image/zimage.h"
#include "platform/syserror.h"
#include "platform/tooldialogs.h"
#include "plugin-host/zplgin.h"
#include "tests/support/appchecks.h"
#include "tests/support/children.h"
#include "tests/support/scripted_dialogs.h"

using testing_support::child;
using testing_support::ScriptedDialogs;
using testing_support::writeAll;

class TestZubdocs : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<TWMain> m_main;

    std::string path(const char* name) const {
        return m_dir->filePath(QString::fromUtf8(name)).toStdString();
    }

    // A w x h BMP file written through the plug-in.
    std::string makeBmp(const char* name, int w, int h) {
        ZImage image;
        if (!image.Create(static_cast<WindowHandle>(m_main.get()), w, h, 8)) return {};
        for (int i = 0; i < w * h; ++i) image.Bits[i] = static_cast<std::uint8_t>(i * 7);
        const std::string p = path(name);
        return m_main->FileHost()->SaveImage(p, image, false) == 0 ? p : std::string();
    }

    static QByteArray readFile(const std::string& p) {
        QFile f(QString::fromStdString(p));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QStringList lines() const {
        QStringList l;
        for (int i = 0; i < child<QListWidget>(m_main, "ListFile")->count(); ++i)
            l << child<QListWidget>(m_main, "ListFile")->item(i)->text();
        return l;
    }

    QStringList paths() const {
        QStringList l;
        for (const auto& e : m_main->DocumentList()) l << QString::fromStdString(e.Path());
        return l;
    }

    // Answers the new-image dialog with a size, or cancels it (empty size); records where it stood.
    QPoint m_dialogPos;
    void answerNewDialog(const QString& width = QString(), const QString& height = QString()) {
        m_main->RunNewDialog = [this, width, height](TWNew& dlg) {
            m_dialogPos = dlg.pos();
            if (width.isEmpty()) return int(QDialog::Rejected);
            child<QLineEdit>(dlg, "EditX")->setText(width);
            child<QLineEdit>(dlg, "EditY")->setText(height);
            dlg.ButtonOKClick();
            return dlg.result();
        };
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        for (const char* name : {"dibport.zbi", "inkline.zbt", "pourkit.zbt", "turnkit.zbt"})
            QVERIFY(QFile::copy(QDir(QStringLiteral(ZUBO_OUT)).filePath(QString::fromLatin1(name)),
                                m_dir->filePath(QString::fromLatin1(name))));
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_main = std::make_unique<TWMain>(path("zubo"));
        QCOMPARE(m_main->FileHost()->List.size(), std::size_t{1});
    }

    void cleanup() {
        m_main.reset();  // closes every document without saving or asking
        QCOMPARE(m_dialogs->unexpected, 0);
        m_dialogs.reset();
    }

    void newImages() {
        answerNewDialog(QStringLiteral("320"), QStringLiteral("200"));
        m_main->PNewClick();
        QCOMPARE(m_dialogPos, m_main->pos() + QPoint(50, 50));
        answerNewDialog();  // cancelled: no document, the counter stays
        m_main->PNewClick();
        answerNewDialog(QStringLiteral("8"), QStringLiteral("9"));
        m_main->PNewClick();
        m_main->PNewClick();
        const QString folder = m_dir->path() + QLatin1Char('/');
        QCOMPARE(paths(), QStringList({folder + "新規作成0", folder + "新規作成1", folder + "新規作成2"}));
        QCOMPARE(m_main->NewCounter(), 3);
        TWPal* first = m_main->DocumentList()[0].window;
        QVERIFY(first && first->isVisible());
        QCOMPARE(first->CurrentImage()->Width, 320);
        QCOMPARE(first->CurrentImage()->Height, 200);
        QCOMPARE(first->Options()->UNDO, m_main->Options().UNDO + 1);

        // A dialog that reports OK without having made the image gives no document either.
        m_main->RunNewDialog = [](TWNew&) { return int(QDialog::Accepted); };
        m_main->PNewClick();
        QCOMPARE(m_main->DocumentList().size(), std::size_t{3});
        QCOMPARE(m_main->NewCounter(), 3);
    }

    // Entries are matched by window, not by path.
    void sameFileTwice() {
        const std::string a = makeBmp("a.bmp", 5, 3);
        QVERIFY(m_main->OpenDocument(a));
        QVERIFY(m_main->OpenDocument(a));
        const auto& list = m_main->DocumentList();
        QCOMPARE(list.size(), std::size_t{2});
        QVERIFY(list[0].window != list[1].window);
        QCOMPARE(list[1].window->CurrentImage()->Width, 5);
        list[1].window->Doc().SetFileName(path("b.bmp"));
        QCOMPARE(paths(), QStringList({QString::fromStdString(a), QString::fromStdString(path("b.bmp"))}));
        QCOMPARE(lines(), paths());
    }

    // Each window that shows a document follows it by itself: a change made on the document alone
    // reaches the main window's line, the document window's caption and pages and every edit window.
    void viewsFollowTheDocument() {
        QVERIFY(m_main->OpenDocument(makeBmp("a.bmp", 6, 4)));
        TWPal* doc = m_main->DocumentList()[0].window;
        doc->ButtonEditClick();  // a second edit window
        QCOMPARE(doc->Views().size(), std::size_t{2});
        ZDocument& d = doc->Doc();

        d.SetFileName(path("renamed.bmp"));
        QCOMPARE(lines(), QStringList({QString::fromStdString(path("renamed.bmp"))}));
        QCOMPARE(doc->windowTitle(), QStringLiteral("renamed.bmp"));
        QCOMPARE(doc->findChild<QLineEdit*>("EditFile")->text(), QString::fromStdString(path("renamed.bmp")));
        for (TWEdit* v : doc->Views())
            QCOMPARE(v->windowTitle(), QString::fromStdString(path("renamed.bmp")));

        // Pixel (1, 0) holds entry 7: every view shows the entry's new colour.
        d.SetEntryColour(7, 0x0000FF);
        for (TWEdit* v : doc->Views()) QCOMPARE(v->Surface().pixel(1, 0), qRgb(255, 0, 0));
        QCOMPARE(lines(), QStringList({"*" + QString::fromStdString(path("renamed.bmp"))}));
        QCOMPARE(doc->windowTitle(), QStringLiteral("*renamed.bmp"));

        d.SetColourIndex(7);
        QCOMPARE(doc->findChild<QLineEdit*>("EditR")->text(), QStringLiteral("255"));
        for (TWEdit* v : doc->Views()) QCOMPARE(v->ColourImage().pixel(2, 2), qRgb(255, 0, 0));

        d.SetOption(&EditOptions::BG_N, 7);
        QCOMPARE(doc->findChild<QLineEdit*>("EditBG")->text(), QStringLiteral("7"));
        for (TWEdit* v : doc->Views()) QCOMPARE(v->ColourImage().pixel(32, 8), qRgb(255, 0, 0));

        d.SetTool(2);
        QCOMPARE(doc->findChild<QComboBox*>("ComboTool")->currentIndex(), 2);

        // Undo brings the colour back everywhere.
        std::string status;
        d.Undo(status);  // nothing to undo: the entry edit took no step
        d.Backup();
        d.SetEntryColour(7, 0x00FF00);
        d.Undo(status);
        for (TWEdit* v : doc->Views()) QCOMPARE(v->Surface().pixel(1, 0), qRgb(255, 0, 0));
        QCOMPARE(doc->findChild<QLineEdit*>("EditG")->text(), QStringLiteral("0"));
    }

    void pathDisplay() {
        m_main->OpenDocument(makeBmp("x.bmp", 2, 2));
        m_main->OpenDocument(makeBmp("y.bmp", 2, 2));
        child<QRadioButton>(m_main, "RadioPathName")->click();
        QCOMPARE(lines(), QStringList({"x.bmp", "y.bmp"}));
        child<QListWidget>(m_main, "ListFile")->setCurrentRow(1);
        child<QRadioButton>(m_main, "RadioPathFull")->click();
        QCOMPARE(lines(), paths());
        QCOMPARE(child<QListWidget>(m_main, "ListFile")->currentRow(), -1);
        // With no button selected the list shows names too, as any index but 0 does.
        m_main->SetGroupPathIndex(-1);
        m_main->RefreshFileList();
        QCOMPARE(lines(), QStringList({"x.bmp", "y.bmp"}));
    }

    // Closing the second of three documents: its window and its tool dialogs go, nothing stays selected.
    void closeMiddle() {
        for (const char* name : {"1.bmp", "2.bmp", "3.bmp"})
            QVERIFY(m_main->OpenDocument(makeBmp(name, 3, 2)));
        QPointer<TWPal> middle = m_main->DocumentList()[1].window;
        QPointer<QWidget> toolDialog = new QWidget(middle.data(), Qt::Dialog);
        platform::registerToolDialog(toolDialog);
        m_main->SetActiveDocument(middle);
        QCOMPARE(m_main->ActiveDocument(), middle.data());

        child<QListWidget>(m_main, "ListFile")->setCurrentRow(1);
        m_main->PopFilePopup();
        for (QAction* a : {child<QAction>(m_main, "POSave"), child<QAction>(m_main, "PSave"),
                           child<QAction>(m_main, "POSSave"), child<QAction>(m_main, "PSSave"),
                           child<QAction>(m_main, "PEnd")})
            QVERIFY(a->isEnabled());
        m_main->PEndClick();
        QVERIFY(!middle);
        QVERIFY(!toolDialog);
        QCOMPARE(lines(),
                 QStringList({QString::fromStdString(path("1.bmp")), QString::fromStdString(path("3.bmp"))}));
        QCOMPARE(child<QListWidget>(m_main, "ListFile")->currentRow(), -1);
        QCOMPARE(m_main->ActiveDocument(), nullptr);
        m_main->PopFilePopup();
        for (QAction* a : {child<QAction>(m_main, "POSave"), child<QAction>(m_main, "PSave"),
                           child<QAction>(m_main, "POSSave"), child<QAction>(m_main, "PSSave"),
                           child<QAction>(m_main, "PEnd")})
            QVERIFY(!a->isEnabled());
        for (QAction* a : {child<QAction>(m_main, "PNew"), child<QAction>(m_main, "PLoad"),
                           child<QAction>(m_main, "PSaveAll"), child<QAction>(m_main, "PSSaveAll"),
                           child<QAction>(m_main, "PExit")})
            QVERIFY(a->isEnabled());
        m_main->PEndClick();  // nothing selected: nothing happens
        QCOMPARE(m_main->DocumentList().size(), std::size_t{2});
    }

    void activeDocument() {
        m_main->OpenDocument(makeBmp("a.bmp", 2, 2));
        m_main->OpenDocument(makeBmp("b.bmp", 2, 2));
        TWPal* a = m_main->DocumentList()[0].window;
        TWPal* b = m_main->DocumentList()[1].window;
        m_main->SetActiveDocument(b);
        QCOMPARE(m_main->ActiveDocument(), b);
        QVERIFY(!a->Doc().IsActive() && b->Doc().IsActive());
        m_main->SetActiveDocument(a);
        QCOMPARE(m_main->ActiveDocument(), a);
        QVERIFY(!b->Doc().IsActive());
    }

    void load() {
        const std::string a = makeBmp("a.bmp", 4, 4);
        QFile junk(m_dir->filePath(QStringLiteral("notes.txt")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.close();

        m_dialogs->answerFile("");  // cancelled
        m_main->PLoadClick();
        m_dialogs->answerFile(path("notes.txt"));
        m_dialogs->answer(platform::Answer::Ok);
        m_main->PLoadClick();
        m_dialogs->answerFile(a);
        m_main->PLoadClick();

        const auto& p = m_dialogs->prompts;
        QCOMPARE(p.size(), std::size_t{4});
        QCOMPARE(p[0].kind, std::string("open"));
        QCOMPARE(p[0].filter, m_main->OpenFilter());
        QCOMPARE(p[2].kind, std::string("message"));
        QCOMPARE(p[2].text, std::string("ロードに失敗しました。"));
        QCOMPARE(p[2].caption, std::string("ZUBO"));
        QCOMPARE(paths(), QStringList({QString::fromStdString(a)}));
    }

    // Dropped files open in drop order; those no plug-in reads are passed over without a word.
    void drop() {
        const std::string a = makeBmp("a.bmp", 2, 2);
        const std::string b = makeBmp("b.bmp", 3, 3);
        const std::string c = makeBmp("c.bmp", 4, 4);
        QMimeData mime;
        QList<QUrl> urls;
        for (const std::string& p : {c, path("none.txt"), a, path("missing.bmp"), b})
            urls << QUrl::fromLocalFile(QString::fromStdString(p));
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_main.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_main.get(), &dropped);
        QCOMPARE(paths(), QStringList({QString::fromStdString(c), QString::fromStdString(a),
                                       QString::fromStdString(b)}));
        QCOMPARE(m_dialogs->prompts.size(), std::size_t{0});
    }

    // Files named from outside (the command line, a later start) that cannot be opened are named in
    // one box once the others are open; with none of them openable the box still comes.
    void namedFilesThatCannotBeOpened() {
        const std::string a = makeBmp("a.bmp", 2, 2);
        const std::string b = makeBmp("b.bmp", 3, 3);
        writeAll(QString::fromStdString(path("notes.txt")), "not an image");
        m_dialogs->answer(platform::Answer::Ok);
        m_main->OpenNamedFiles({path("missing.bmp"), a, path("notes.txt"), b});
        QCOMPARE(paths(), QStringList({QString::fromStdString(a), QString::fromStdString(b)}));
        QCOMPARE(m_dialogs->prompts.size(), std::size_t{1});
        const auto& box = m_dialogs->prompts[0];
        QCOMPARE(box.caption, std::string("ZUBO"));
        QCOMPARE(box.icon, platform::Icon::Warning);
        QCOMPARE(box.text, "次のファイルを開けませんでした。\n\nファイルがありません:\n" +
                               path("missing.bmp") + "\n\n画像として読み込めません:\n" + path("notes.txt"));

        m_dialogs->answer(platform::Answer::Ok);
        m_main->OpenNamedFiles({path("gone1.bmp"), path("gone2.bmp")});
        QCOMPARE(paths().size(), 2);
        QCOMPARE(m_dialogs->prompts.size(), std::size_t{2});
        QCOMPARE(m_dialogs->prompts[1].text, "次のファイルを開けませんでした。\n\nファイルがありません:\n" +
                                                 path("gone1.bmp") + "\n" + path("gone2.bmp"));

        // Files that all open say nothing; a long list of failures is cut short.
        m_main->OpenNamedFiles({a});
        QCOMPARE(m_dialogs->prompts.size(), std::size_t{2});
        std::vector<std::string> many;
        for (int i = 0; i < 25; ++i) many.push_back(path(("m" + std::to_string(i) + ".bmp").c_str()));
        m_dialogs->answer(platform::Answer::Ok);
        m_main->OpenNamedFiles(many);
        QCOMPARE(m_dialogs->prompts.size(), std::size_t{3});
        const std::string& text = m_dialogs->prompts[2].text;
        QVERIFY(text.find(many[19]) != std::string::npos);
        QVERIFY(text.find(many[20]) == std::string::npos);
        QVERIFY(text.ends_with("\n\nほか 5 件"));
    }

    // The save-all commands reach hidden documents too and ask as the settings page says, per document.
    void saveAll() {
        m_main->PSaveAllClick();  // no documents: nothing
        QCOMPARE(m_dialogs->prompts.size(), std::size_t{0});
        const std::string a = makeBmp("a.bmp", 2, 2);
        const std::string b = makeBmp("b.bmp", 3, 2);
        m_main->OpenDocument(a);
        m_main->OpenDocument(b);
        m_main->DocumentList()[0].window->hide();
        QFile::remove(QString::fromStdString(a));
        QFile::remove(QString::fromStdString(b));
        m_main->PSaveAllClick();
        QVERIFY(QFile::exists(QString::fromStdString(a)));
        QVERIFY(QFile::exists(QString::fromStdString(b)));
        QCOMPARE(m_dialogs->prompts.size(), std::size_t{0});

        // "上書き確認する": the question is asked for each existing file, read afresh per document.
        child<QRadioButton>(m_main, "RadioSave2")->click();
        m_dialogs->answer(platform::Answer::Ok);
        m_dialogs->answer(platform::Answer::Ok);
        m_main->PSaveAllClick();
        QCOMPARE(m_dialogs->prompts.size(), std::size_t{2});
        QCOMPARE(m_dialogs->prompts[0].caption, std::string("上書き確認"));
        QCOMPARE(m_dialogs->prompts[1].caption, std::string("上書き確認"));
    }

    // Selecting a line shows its document, also one that was hidden.
    void listClickShows() {
        m_main->OpenDocument(makeBmp("a.bmp", 2, 2));
        m_main->OpenDocument(makeBmp("b.bmp", 2, 2));
        TWPal* a = m_main->DocumentList()[0].window;
        a->hide();
        child<QListWidget>(m_main, "ListFile")->setCurrentRow(0);
        QVERIFY(a->isVisible());
    }

    // "エディット終了" on a changed document asks once: save, discard or cancel. Unchanged documents
    // close without a word; a save that fails or is called off keeps the document open.
    void endAsksAboutChanges_data() {
        QTest::addColumn<bool>("change");
        QTest::addColumn<int>("answer");  // platform::Answer; -1: nothing is asked
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("fileChanged");
        QTest::newRow("unchanged") << false << -1 << false << true << false;
        QTest::newRow("discard") << true << int(platform::Answer::No) << false << true << false;
        QTest::newRow("cancel") << true << int(platform::Answer::Cancel) << false << false << false;
        QTest::newRow("save") << true << int(platform::Answer::Yes) << false << true << true;
        QTest::newRow("save fails") << true << int(platform::Answer::Yes) << true << false << false;
    }

    void endAsksAboutChanges() {
        QFETCH(bool, change);
        QFETCH(int, answer);
        QFETCH(bool, saveFails);
        QFETCH(bool, closed);
        QFETCH(bool, fileChanged);
        const std::string file = makeBmp("end.bmp", 4, 4);
        QVERIFY(m_main->OpenDocument(file));
        TWPal* doc = m_main->DocumentList()[0].window;
        if (change) doc->Doc().Backup()->Bits[0] = 200;
        const QByteArray before = readFile(file);
        if (saveFails) {
            // A folder where the file was: nothing can be written there.
            QVERIFY(QFile::remove(QString::fromStdString(file)));
            QVERIFY(QDir().mkdir(QString::fromStdString(file)));
        }
        if (answer >= 0) m_dialogs->answer(static_cast<platform::Answer>(answer));
        if (saveFails) m_dialogs->answer(platform::Answer::Ok);  // "セーブに失敗しました。"
        const std::size_t promptsBefore = m_dialogs->prompts.size();
        child<QListWidget>(m_main, "ListFile")->setCurrentRow(0);
        m_main->PEndClick();
        const std::size_t asked = answer >= 0 ? 1 : 0;
        QCOMPARE(m_dialogs->prompts.size() - promptsBefore, asked + (saveFails ? 1 : 0));
        if (asked) {
            const auto& q = m_dialogs->prompts[promptsBefore];
            QCOMPARE(q.text, file + "\nは変更されています。セーブしますか？");
            QVERIFY(q.buttons == platform::Buttons::YesNoCancel);
        }
        if (saveFails)
            QCOMPARE(m_dialogs->prompts.back().text,
                     "セーブに失敗しました。\n" + platform::errorText(EISDIR));
        QCOMPARE(m_main->DocumentList().empty(), closed);
        if (!saveFails) QCOMPARE(readFile(file) != before, fileChanged);
    }

    // Quitting asks about each changed document in turn; one cancel keeps everything open. A new
    // image without a file is saved under a name chosen then.
    void quitAsksAboutEachChangedDocument() {
        QVERIFY(m_main->OpenDocument(makeBmp("q1.bmp", 4, 4)));
        QVERIFY(m_main->OpenDocument(makeBmp("q2.bmp", 4, 4)));
        answerNewDialog(QStringLiteral("5"), QStringLiteral("5"));
        m_main->PNewClick();
        m_main->show();
        const auto& docs = m_main->DocumentList();
        docs[0].window->Doc().Backup();
        docs[2].window->SetEntryColour(3, 0x0000FF);  // a palette edit is a change too
        // The second document is unchanged: two questions at most.
        m_dialogs->answer(platform::Answer::No);
        m_dialogs->answer(platform::Answer::Cancel);
        QVERIFY(!m_main->close());
        QCOMPARE(m_dialogs->prompts.size(), std::size_t{2});
        QCOMPARE(m_main->DocumentList().size(), std::size_t{3});
        QVERIFY(m_main->isVisible());

        const std::string saved = path("named.bmp");
        m_dialogs->answer(platform::Answer::No);
        m_dialogs->answer(platform::Answer::Yes);
        m_dialogs->answerFile(saved);
        m_dialogs->answer(platform::Answer::Ok);  // "セーブしました。"
        QVERIFY(m_main->close());
        QVERIFY(QFile::exists(QString::fromStdString(saved)));
        QVERIFY(!docs[2].window->Doc().Modified());
    }

    // Ending the session writes each changed document to the recovery folder without a question;
    // the next start offers it, opens it under its own name with its pixels, changed, and clears
    // the folder.
    void sessionEndIsRecovered() {
        const std::string file = makeBmp("rec.bmp", 6, 3);
        QVERIFY(m_main->OpenDocument(file));
        QVERIFY(m_main->OpenDocument(makeBmp("same.bmp", 2, 2)));
        TWPal* doc = m_main->DocumentList()[0].window;
        doc->Doc().Backup()->Bits[5] = 77;
        doc->Doc().SetOption(&EditOptions::BG_N, 9);
        const QByteArray before = readFile(file);
        m_main->show();
        m_main->EndSession();
        QVERIFY(!m_main->isVisible());
        QCOMPARE(m_dialogs->prompts.size(), std::size_t{0});
        QCOMPARE(readFile(file), before);  // the user's own file stays as it was
        const QDir folder(QString::fromStdString(m_main->RecoveryFolder()));
        QCOMPARE(folder.entryList(QDir::Files).size(), 2);  // one image and its record

        m_main = std::make_unique<TWMain>(path("zubo"));
        m_dialogs->answer(platform::Answer::Yes);
        m_main->OfferRecovery();
        QCOMPARE(m_dialogs->prompts.size(), std::size_t{1});
        QVERIFY(m_dialogs->prompts[0].text.find(file) != std::string::npos);
        QCOMPARE(paths(), QStringList({QString::fromStdString(file)}));
        TWPal* back = m_main->DocumentList()[0].window;
        QCOMPARE(int(back->CurrentImage()->Bits[5]), 77);
        QCOMPARE(back->CurrentImage()->Width, 6);
        QCOMPARE(back->Options()->BG_N, 9);
        QVERIFY(back->Doc().Modified());
        QVERIFY(!folder.exists());
        m_main->OfferRecovery();  // nothing left to offer
        QCOMPARE(m_dialogs->prompts.size(), std::size_t{1});
        back->Doc().MarkSaved();  // let cleanup close it quietly
    }

    // A 24-bit file of 400 colours: the reduce dialog is asked, and the image opens reduced as a new
    // document that asks for a name when saved; cancelling opens nothing and reports no failure.
    void truecolourFileOpensReducedAsANewDocument() {
        const int w = 100, h = 4, row = w * 3;
        QByteArray file(54 + row * h, '\0');
        auto put32 = [&](int at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i) file[at + i] = char(v >> (8 * i));
        };
        file[0] = 'B';
        file[1] = 'M';
        put32(10, 54);
        put32(14, 40);
        put32(18, w);
        put32(22, h);
        file[26] = 1;
        file[28] = 24;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                char* p = file.data() + 54 + (h - 1 - y) * row + 3 * x;
                p[0] = char(x * 2);
                p[1] = char(y * 60);
                p[2] = char(x * 255 / (w - 1));
            }
        const std::string name = path("photo.bmp");
        writeAll(QString::fromStdString(name), file);

        m_dialogs->answerReduce(platform::ReduceAnswer::Reduce, 8, platform::Dither::Ordered);
        QVERIFY(m_main->OpenDocument(name));
        QCOMPARE(m_dialogs->reductions.size(), std::size_t{1});
        QVERIFY(m_dialogs->reductions[0].text.find("400色") != std::string::npos);
        QCOMPARE(m_dialogs->prompts.size(), std::size_t{0});
        QCOMPARE(paths(), QStringList({QString::fromStdString(name)}));
        TWPal* doc = m_main->DocumentList()[0].window;
        QVERIFY(doc->Doc().Modified());
        QVERIFY(!doc->Doc().HasFile());
        const ZImage* image = doc->CurrentImage();
        for (int i = 0; i < w * h; ++i) QVERIFY(image->Bits[i] < 8);
        doc->Doc().MarkSaved();  // let cleanup close it quietly

        // Through the open dialog: a cancel brings no failure box (cleanup fails on an unexpected one).
        m_dialogs->answerFile(name);
        m_dialogs->answerReduce(platform::ReduceAnswer::Cancel);
        m_main->PLoadClick();
        QCOMPARE(m_dialogs->reductions.size(), std::size_t{2});
        QCOMPARE(m_dialogs->prompts.size(), std::size_t{1});  // the open dialog alone
        QCOMPARE(m_main->DocumentList().size(), std::size_t{1});
    }
};

QTEST_MAIN(TestZubdocs)
#include "test_zubdocs.moc"
