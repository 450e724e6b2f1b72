// SPDX-License-Identifier: GPL-3.0-or-later
// The document window's core: creation, the undo ring, tool calls and saving, with the real
// plug-ins loaded from a scratch program folder.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <cerrno>
#include <memory>
#include <string>

#include "app/zubedit.h"
#include "app/zubmain.h"
#include "app/zubpal.h"
#include "image/zimage.h"
#include "keys/zkeychg.h"
#include "platform/syserror.h"
#include "platform/titlefit.h"
#include "platform/tooldialogs.h"
#include "plugin-host/contract/zbt.h"
#include "plugin-host/zplgin.h"
#include "plugin-host/zplgtl.h"
#include "tests/support/appchecks.h"
#include "tests/support/children.h"
#include "tests/support/scripted_dialogs.h"

using testing_support::child;
using testing_support::readAll;
using testing_support::ScriptedDialogs;

namespace {

// A w x h image whose pixel (x, y) is (x + 3 * y) % 251 + 1, so no pixel is 0, and a grey ramp.
std::unique_ptr<ZImage> makeImage(QWidget* wnd, int w, int h) {
    auto img = std::make_unique<ZImage>();
    if (!img->Create(static_cast<WindowHandle>(wnd), w, h, 8)) return nullptr;
    std::uint8_t pal[1024];
    for (int i = 0; i < 256; ++i) {
        pal[i * 4] = pal[i * 4 + 1] = pal[i * 4 + 2] = static_cast<std::uint8_t>(i);
        pal[i * 4 + 3] = 0;
    }
    img->SetPalette(0, 256, pal);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img->Bits[y * w + x] = static_cast<std::uint8_t>((x + 3 * y) % 251 + 1);
    return img;
}

int pixel(const ZImage* img, int x, int y) { return img->Bits[y * img->Width + x]; }

}  // namespace

class TestZubpal : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ScriptedDialogs> m_quiet;  // answers any box no test asked for
    std::unique_ptr<TWMain> m_main;

    std::string path(const QString& name) const { return m_dir.filePath(name).toStdString(); }

    // A document window made as the main window makes one, with its own UNDO.
    TWPal* makeDoc(int w, int h, int undo, const std::string& name) {
        EditOptions options = m_main->Options();
        options.UNDO = undo;
        return new TWPal(m_main.get(), m_main->Keys(), m_main->ToolHost(), m_main->FileHost(),
                         makeImage(m_main.get(), w, h), &options, name);
    }

    // A document listed by the main window (so that SetDocumentPath and the active mark reach it).
    TWPal* addDoc(int w, int h, const std::string& name) {
        m_main->AddDocument(name, makeImage(m_main.get(), w, h));
        return m_main->DocumentList().back().window;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        for (const char* file : {"dibport.zbi", "inkline.zbt", "pourkit.zbt", "turnkit.zbt"}) {
            const QString from = QDir(QStringLiteral(ZUBO_OUT)).filePath(QString::fromLatin1(file));
            QVERIFY2(QFile::copy(from, m_dir.filePath(QString::fromLatin1(file))), file);
        }
        m_quiet = std::make_unique<ScriptedDialogs>();
        m_main = std::make_unique<TWMain>(path("zubo"));
        QCOMPARE(m_main->ToolHost()->Count(), 3);
        QVERIFY(!m_main->FileHost()->List.empty());
    }

    void cleanupTestCase() {
        m_main.reset();
        m_quiet.reset();
    }

    void creation() {
        ScriptedDialogs dialogs;
        auto* doc = makeDoc(64, 32, 0, path("sub/a.bmp"));
        QCOMPARE(doc->windowTitle(), QStringLiteral("a.bmp"));
        QCOMPARE(doc->size(), QSize(265, 393));
        QCOMPARE(doc->Views().size(), std::size_t{1});
        QVERIFY(doc->Views()[0]->isVisible());
        QCOMPARE(doc->CurrentImage()->Width, 64);
        QCOMPARE(pixel(doc->CurrentImage(), 5, 1), 9);
        auto* tabs = doc->findChild<QTabWidget*>("PagePal");
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(0), QStringLiteral("パレット"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("レイヤー"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("オプション"));
        auto* combo = doc->findChild<QComboBox*>("ComboTool");
        QVERIFY(combo && combo->isEnabled());
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->currentIndex(), 0);
        QVERIFY(!doc->findChild<QToolButton*>("ButtonEdit")->icon().isNull());
        QVERIFY(!doc->findChild<QToolButton*>("ButtonTool")->icon().isNull());
        delete doc;
        QCOMPARE(dialogs.unexpected, 0);
    }

    void noTools() {
        ScriptedDialogs dialogs;
        ZPlgtl none;
        EditOptions options;
        auto* doc = new TWPal(m_main.get(), m_main->Keys(), &none, m_main->FileHost(),
                              makeImage(m_main.get(), 8, 8), &options, path("c.bmp"));
        auto* combo = doc->findChild<QComboBox*>("ComboTool");
        QCOMPARE(combo->count(), 1);
        QCOMPARE(combo->itemText(0), QStringLiteral("NO TOOL PLUGIN!"));
        QVERIFY(!combo->isEnabled());
        QVERIFY(!doc->findChild<QToolButton*>("ButtonTool")->isEnabled());
        const int before = pixel(doc->CurrentImage(), 0, 0);
        doc->CallTool(ZDocument::kDown);  // calls nothing
        QCOMPARE(pixel(doc->CurrentImage(), 0, 0), before);
        delete doc;
    }

    void editButton() {
        auto* doc = makeDoc(8, 8, 1, path("d.bmp"));
        doc->ButtonEditClick();
        doc->ButtonEditClick();
        QCOMPARE(doc->Views().size(), std::size_t{3});
        doc->Views()[1]->hide();
        doc->ButtonEditClick();
        QCOMPARE(doc->Views().size(), std::size_t{3});
        QVERIFY(doc->Views()[1]->isVisible());
        doc->ButtonEditClick();
        QCOMPARE(doc->Views().size(), std::size_t{4});
        // The close box only hides the document window.
        doc->show();
        doc->close();
        QVERIFY(!doc->isVisible());
        QVERIFY(m_main->Documents().back() == doc);
        delete doc;
    }

    void toolSeesActiveView() {
        auto* doc = makeDoc(10, 6, 1, path("t.bmp"));
        doc->ButtonEditClick();
        TWEdit* first = doc->Views()[0];
        TWEdit* second = doc->Views()[1];
        first->PlaceCursor(1, first->CursorY());
        second->PlaceCursor(7, 4);
        second->PlaceSelection(CellRect{6, 5, 2, 1});  // dragged up and to the left
        doc->MarkActiveView(second);
        QVERIFY(second->IsActive() && !first->IsActive());
        doc->SelectColour(9);

        ToolImage img{};
        doc->PrepareToolImage(&img);
        QCOMPARE(img.CursorX, 7);
        QCOMPARE(img.CursorY, 4);
        QCOMPARE(img.Selection[0], 6);
        QCOMPARE(img.Selection[1], 5);
        QCOMPARE(img.Selection[2], 2);
        QCOMPARE(img.Selection[3], 1);
        QCOMPARE(img.ColourIndex, 9);
        QCOMPARE(img.Width, 10);
        QCOMPARE(img.Height, 6);
        QCOMPARE(img.Bits, doc->CurrentImage()->Bits);
        QCOMPARE(int(img.Palette[9 * 4]), 9);

        // With no view marked the previous fill stays.
        doc->MarkActiveView(nullptr);
        second->PlaceCursor(2, second->CursorY());
        doc->PrepareToolImage(&img);
        QCOMPARE(img.CursorX, 7);

        // The pen sets the pixel under the active view's cursor.
        doc->MarkActiveView(second);
        doc->Doc().SetTool(0);
        doc->Doc().Backup();
        doc->CallTool(ZDocument::kDown);
        doc->CallTool(ZDocument::kUp);
        QCOMPARE(pixel(doc->CurrentImage(), 2, 4), 9);
        QCOMPARE(pixel(doc->CurrentImage(), 1, 0), 2);
        delete doc;
    }

    void selectTool() {
        auto* doc = makeDoc(4, 4, 1, path("s.bmp"));
        auto* combo = doc->findChild<QComboBox*>("ComboTool");
        doc->Doc().SetTool(2);
        QCOMPARE(combo->currentIndex(), 2);
        doc->Doc().SetTool(5);  // beyond three tools: unchanged
        QCOMPARE(combo->currentIndex(), 2);
        delete doc;
    }

    // The tools' records name the document window as their dialogs' owner; a tool dialog opened
    // through a document closes with it.
    void toolDialogClosesWithDocument() {
        auto* doc = makeDoc(6, 6, 1, path("three.bmp"));
        QCOMPARE(doc->ToolCallContext()->Host->Window, static_cast<void*>(static_cast<QWidget*>(doc)));
        doc->Doc().SetTool(0);
        doc->ButtonToolClick();
        QCOMPARE(platform::toolDialogs().size(), std::size_t{1});
        delete doc;
        QVERIFY(platform::toolDialogs().empty());
    }

    void splitSave_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QString>("spx");
        QTest::addColumn<QString>("spy");
        QTest::addColumn<int>("tw");
        QTest::addColumn<int>("th");
        QTest::addColumn<int>("tiles");
        QTest::newRow("unchecked 4 and letters") << 40 << 20 << "4"
                                                 << "ab" << 32 << 32 << 2;
    }

    void splitSave() {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QString, spx);
        QFETCH(QString, spy);
        QFETCH(int, tw);
        QFETCH(int, th);
        QFETCH(int, tiles);
        ScriptedDialogs dialogs;
        const QString folder = QStringLiteral("split-%1").arg(QTest::currentDataTag()).replace(' ', '_');
        QVERIFY(QDir(m_dir.path()).mkpath(folder));
        auto* doc = makeDoc(w, h, 1, path(folder + "/sprite.bmp"));
        doc->findChild<QLineEdit*>("EditSPX")->setText(spx);
        doc->findChild<QLineEdit*>("EditSPY")->setText(spy);
        const int loadsBefore = m_main->FileHost()->libraryLoads();
        doc->SaveSplit(true, false, true);
        QVERIFY(dialogs.prompts.empty());
        QCOMPARE(m_main->FileHost()->libraryLoads() - loadsBefore, 1);

        QStringList names = QDir(m_dir.filePath(folder)).entryList(QDir::Files, QDir::Name);
        QCOMPARE(names.size(), tiles);
        const int columns = (w + tw - 1) / tw;
        for (int n = 0; n < tiles; ++n) {
            const QString name =
                "sprite_" + QStringLiteral("%1").arg(n, 3, 16, QChar('0')).toUpper() + ".bmp";
            QCOMPARE(names[n], name);
            auto tile = m_main->FileHost()->LoadImage(m_main.get(), path(folder + "/" + name));
            QVERIFY(tile);
            QCOMPARE(tile->Width, tw);
            QCOMPARE(tile->Height, th);
            const int ox = (n % columns) * tw;
            const int oy = (n / columns) * th;
            for (int y = 0; y < th; ++y)
                for (int x = 0; x < tw; ++x) {
                    const bool inside = ox + x < w && oy + y < h;
                    const int want = inside ? pixel(doc->CurrentImage(), ox + x, oy + y) : 0;
                    if (pixel(tile.get(), x, y) != want)
                        QFAIL(qPrintable(QStringLiteral("tile %1 pixel %2,%3").arg(n).arg(x).arg(y)));
                }
        }
        delete doc;
    }

    void saveAs() {
        QVERIFY(QDir(m_dir.path()).mkpath("as"));
        TWPal* doc = addDoc(16, 8, path("as/orig.bmp"));
        QVERIFY(doc);
        {
            // Cancelled: nothing changes.
            ScriptedDialogs dialogs;
            dialogs.answerFile("");
            doc->SaveFile(false, true);
            QCOMPARE(doc->FileName(), path("as/orig.bmp"));
            QCOMPARE(dialogs.prompts.size(), std::size_t{1});
            QCOMPARE(dialogs.prompts[0].kind, std::string("save"));
            QCOMPARE(dialogs.prompts[0].text, path("as/orig.bmp"));
            QCOMPARE(dialogs.prompts[0].filter, m_main->FileHost()->MakeFilter());
        }
        // A second edit window, hidden: it follows the name too.
        doc->ButtonEditClick();
        QCOMPARE(doc->Views().size(), std::size_t{2});
        doc->Views()[1]->hide();
        {
            // Written under a new name: reported, and every caption and status panel follows.
            ScriptedDialogs dialogs;
            dialogs.answerFile(path("as/new.bmp"), 2);
            dialogs.answer(platform::Answer::Ok);
            doc->SaveFile(false, true);
            QCOMPARE(dialogs.unexpected, 0);
            QCOMPARE(dialogs.prompts.size(), std::size_t{2});
            QCOMPARE(dialogs.prompts[1].text, std::string("セーブしました。"));
            QCOMPARE(dialogs.prompts[1].caption, std::string("ZUBO -Palette-"));
            QCOMPARE(dialogs.prompts[1].icon, platform::Icon::Information);
            QCOMPARE(dialogs.prompts[1].owner, static_cast<QWidget*>(doc));
            QVERIFY(QFile::exists(m_dir.filePath("as/new.bmp")));
            QCOMPARE(doc->FileName(), path("as/new.bmp"));
            QCOMPARE(m_main->DocumentList().back().Path(), path("as/new.bmp"));
            QCOMPARE(doc->windowTitle(), QStringLiteral("new.bmp"));
            QCOMPARE(doc->findChild<QLineEdit*>("EditFile")->text().toStdString(), path("as/new.bmp"));
            for (TWEdit* view : doc->Views()) {
                QCOMPARE(view->windowTitle().toStdString(), path("as/new.bmp"));
                QCOMPARE(view->StatusText(0), QStringLiteral("new.bmp"));
            }
        }
        {
            // Overwrite declined: the failure message, and the name stays.
            ScriptedDialogs dialogs;
            QVERIFY(QFile::copy(m_dir.filePath("as/new.bmp"), m_dir.filePath("as/other.bmp")));
            dialogs.answerFile(path("as/other.bmp"), 2);
            dialogs.answer(platform::Answer::Cancel);
            dialogs.answer(platform::Answer::Ok);
            doc->SaveFile(false, true);
            QCOMPARE(dialogs.unexpected, 0);
            QCOMPARE(dialogs.prompts.size(), std::size_t{3});
            QCOMPARE(dialogs.prompts[1].text, std::string("ファイルがすでに存在します。\n上書きしますか？"));
            QCOMPARE(dialogs.prompts[2].text, std::string("セーブに失敗しました。"));
            QCOMPARE(dialogs.prompts[2].icon, platform::Icon::Warning);
            QCOMPARE(doc->FileName(), path("as/new.bmp"));
            QCOMPARE(m_main->DocumentList().back().Path(), path("as/new.bmp"));
        }
        {
            // The type chosen in the dialog gives a typed name its extension; the filter index
            // and the default extension persist to the next use.
            ScriptedDialogs dialogs;
            dialogs.answerFile(path("as/pic"), 2);
            dialogs.answer(platform::Answer::Ok);
            doc->SaveFile(false, false);
            QCOMPARE(dialogs.prompts.back().text, std::string("セーブしました。"));
            QCOMPARE(dialogs.unexpected, 0);
            QCOMPARE(doc->FileName(), path("as/pic.BMP"));
            QVERIFY(QFile::exists(m_dir.filePath("as/pic.BMP")));
            dialogs.answerFile("");
            doc->SaveFile(false, false);
            QCOMPARE(dialogs.prompts.back().defaultExt, std::string("BMP"));
        }
        {
            // All plug-in formats: no default extension, no plug-in for "pic2", the failure.
            ScriptedDialogs dialogs;
            dialogs.answerFile(path("as/pic2"), 1);
            dialogs.answer(platform::Answer::Ok);
            doc->SaveFile(false, false);
            QCOMPARE(dialogs.unexpected, 0);
            QCOMPARE(dialogs.prompts.back().text, std::string("セーブに失敗しました。"));
            QVERIFY(!QFile::exists(m_dir.filePath("as/pic2")));
            QCOMPARE(doc->FileName(), path("as/pic.BMP"));
        }
    }

    void inPlace() {
        QVERIFY(QDir(m_dir.path()).mkpath("inplace"));
        TWPal* doc = addDoc(16, 8, path("inplace/x.bmp"));
        {
            // Written in place: silent.
            ScriptedDialogs dialogs;
            doc->SaveFile(true, true);
            QVERIFY(dialogs.prompts.empty());
            QVERIFY(QFile::exists(m_dir.filePath("inplace/x.bmp")));
        }
        {
            // Overwrite declined in place: the old file stays and nothing is reported as a failure.
            const QByteArray before = readAll(m_dir.filePath("inplace/x.bmp"));
            doc->CurrentImage()->Bits[0] = 9;
            ScriptedDialogs dialogs;
            dialogs.answer(platform::Answer::Cancel);
            doc->SaveFile(true, true);
            QCOMPARE(dialogs.prompts.size(), std::size_t{1});
            QCOMPARE(dialogs.prompts[0].caption, std::string("上書き確認"));
            QCOMPARE(readAll(m_dir.filePath("inplace/x.bmp")), before);
        }
        // A name no plug-in takes: the failure is reported, not kept silent.
        TWPal* fresh = addDoc(16, 8, path("inplace/新規作成0"));
        {
            ScriptedDialogs dialogs;
            dialogs.answer(platform::Answer::Ok);
            fresh->SaveFile(true, false);
            QCOMPARE(dialogs.unexpected, 0);
            QCOMPARE(dialogs.prompts.size(), std::size_t{1});
            QCOMPARE(dialogs.prompts[0].text, std::string("セーブに失敗しました。"));
            QCOMPARE(dialogs.prompts[0].caption, std::string("ZUBO -Palette-"));
        }
        {
            // Split in place under such a name: every tile fails, reported once.
            ScriptedDialogs dialogs;
            dialogs.answer(platform::Answer::Ok);
            fresh->SaveSplit(true, false, true);
            QCOMPARE(dialogs.unexpected, 0);
            QCOMPARE(dialogs.prompts.size(), std::size_t{1});
            QCOMPARE(dialogs.prompts[0].text, std::string("セーブに失敗しました。"));
        }
        // A folder that is not there: the system's reason on a second line, whole or split.
        TWPal* lost = addDoc(16, 8, path("gone/x.bmp"));
        const std::string noFolder = "セーブに失敗しました。\n" + platform::errorText(ENOENT);
        for (const bool split : {false, true}) {
            ScriptedDialogs dialogs;
            dialogs.answer(platform::Answer::Ok);
            if (split)
                lost->SaveSplit(true, false, true);
            else
                lost->SaveFile(true, false);
            QCOMPARE(dialogs.unexpected, 0);
            QCOMPARE(dialogs.prompts.size(), std::size_t{1});
            QCOMPARE(dialogs.prompts[0].text, noFolder);
            QCOMPARE(dialogs.prompts[0].icon, platform::Icon::Warning);
        }
    }

    // A new image has no file: saving it in place (Ctrl+S, the edit menu) asks for a name as a save
    // under a new name does, then writes there; a cancelled question writes nothing and says nothing.
    void saveNewImage() {
        QVERIFY(QDir(m_dir.path()).mkpath("fresh"));
        TWPal* doc = addDoc(16, 8, path("新規作成0"));
        doc->Doc().SetHasFile(false);
        TWEdit* view = doc->Views()[0];
        m_main->Keys()->Bind(ActSave, kModCtrl, 'S');
        {
            ScriptedDialogs dialogs;
            dialogs.answerFile("");
            QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
            QCOMPARE(dialogs.unexpected, 0);
            QCOMPARE(dialogs.prompts.size(), std::size_t{1});
            QCOMPARE(dialogs.prompts[0].kind, std::string("save"));
            QCOMPARE(dialogs.prompts[0].text, path("新規作成0"));
            QVERIFY(!QFile::exists(m_dir.filePath("新規作成0")));
            QVERIFY(!doc->Doc().HasFile());
        }
        {
            ScriptedDialogs dialogs;
            dialogs.answerFile(path("fresh/pic.bmp"), 2);
            dialogs.answer(platform::Answer::Ok);
            QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
            QCOMPARE(dialogs.unexpected, 0);
            QCOMPARE(dialogs.prompts.size(), std::size_t{2});
            QCOMPARE(dialogs.prompts[0].kind, std::string("save"));
            QCOMPARE(dialogs.prompts[1].text, std::string("セーブしました。"));
            QVERIFY(QFile::exists(m_dir.filePath("fresh/pic.bmp")));
            QCOMPARE(doc->FileName(), path("fresh/pic.bmp"));
            QCOMPARE(m_main->DocumentList().back().Path(), path("fresh/pic.bmp"));
            QVERIFY(doc->Doc().HasFile());
        }
        {
            // From now on it has a file: the edit menu's save writes it in place, asking nothing.
            ScriptedDialogs dialogs;
            doc->CurrentImage()->Bits[0] = 7;
            view->PSaveClick();
            QVERIFY(dialogs.prompts.empty());
            const QByteArray bytes = readAll(m_dir.filePath("fresh/pic.bmp"));
            QVERIFY(!bytes.isEmpty());
        }
        m_main->Keys()->ClearKeys();
    }

    // A changed document carries "*" before its name in its window's caption, its edit windows'
    // captions and its line of the document list, until it is saved or undone back to what was saved.
    void unsavedMarker() {
        QVERIFY(QDir(m_dir.path()).mkpath("mark"));
        const std::string file = path("mark/m.bmp");
        EditOptions options = m_main->Options();
        options.UNDO = 4;
        TWPal* doc = m_main->AddDocument(file, makeImage(m_main.get(), 16, 8), &options);
        QVERIFY(doc);
        doc->ButtonEditClick();
        doc->Views()[1]->hide();
        const int row = static_cast<int>(m_main->DocumentList().size()) - 1;
        // The document window's caption, the edit windows' captions and the list line, as shown and
        // as they should be.
        auto shown = [&] {
            QStringList texts{doc->windowTitle()};
            for (TWEdit* view : doc->Views()) texts << view->windowTitle();
            return texts << child<QListWidget>(m_main, "ListFile")->item(row)->text();
        };
        auto marked = [&](bool on) {
            const QString star = on ? QStringLiteral("*") : QString();
            QStringList texts{star + QStringLiteral("m.bmp")};
            for (std::size_t i = 0; i < doc->Views().size(); ++i)
                texts << star + QString::fromStdString(file);
            const bool full = child<QRadioButton>(m_main, "RadioPathFull")->isChecked();
            return texts << star + (full ? QString::fromStdString(file) : QStringLiteral("m.bmp"));
        };
        QCOMPARE(shown(), marked(false));
        std::string status;
        doc->Doc().Backup();  // a stroke's history step
        QCOMPARE(shown(), marked(true));
        doc->Doc().Undo(status);
        QCOMPARE(shown(), marked(false));
        doc->Doc().Redo(status);
        QCOMPARE(shown(), marked(true));
        {
            ScriptedDialogs dialogs;
            QVERIFY(doc->SaveFile(true, false));
        }
        QCOMPARE(shown(), marked(false));
        // A colour edit changes the saved state in place: undo cannot reach it again.
        doc->SetEntryColour(3, 0x102030);
        QCOMPARE(shown(), marked(true));
        doc->Doc().Backup();
        doc->Doc().Undo(status);
        QCOMPARE(shown(), marked(true));
        // The tools' changes count too, through the host's refresh.
        {
            ScriptedDialogs dialogs;
            QVERIFY(doc->SaveFile(true, false));
        }
        QCOMPARE(shown(), marked(false));
        ToolContext* context = doc->ToolCallContext();
        context->Host->Refresh(context->Host->Document, nullptr);
        QCOMPARE(shown(), marked(true));
        // The list shows the marker in both of its forms, and a newly opened edit window has it.
        child<QRadioButton>(m_main, "RadioPathName")->setChecked(true);
        m_main->GroupPathClick();
        QCOMPARE(child<QListWidget>(m_main, "ListFile")->item(row)->text(), QStringLiteral("*m.bmp"));
        child<QRadioButton>(m_main, "RadioPathFull")->setChecked(true);
        m_main->GroupPathClick();
        QCOMPARE(child<QListWidget>(m_main, "ListFile")->item(row)->text(),
                 QStringLiteral("*") + QString::fromStdString(file));
        doc->OpenView();
        QCOMPARE(shown(), marked(true));
        // Saved under a new name: the captions name it, unmarked.
        {
            ScriptedDialogs dialogs;
            dialogs.answerFile(path("mark/n.bmp"), 2);
            dialogs.answer(platform::Answer::Ok);
            QVERIFY(doc->SaveFile(false, false));
        }
        QCOMPARE(doc->windowTitle(), QStringLiteral("n.bmp"));
        QCOMPARE(doc->Views()[0]->windowTitle().toStdString(), path("mark/n.bmp"));
        QCOMPARE(child<QListWidget>(m_main, "ListFile")->item(row)->text().toStdString(), path("mark/n.bmp"));
    }

    // A tool dialog's caption is its tool's title and the name of the document it will act on: the
    // one activated last, else the one it last acted on. It is wide enough for that caption and
    // opens beside its document window, off it.
    void toolDialogCaption() {
        QVERIFY(QDir(m_dir.path()).mkpath("td"));
        TWPal* a = addDoc(8, 8, path("td/a.bmp"));
        TWPal* b = addDoc(8, 8, path("td/b.bmp"));
        a->show();
        a->FormActivate();
        auto* combo = a->findChild<QComboBox*>("ComboTool");
        const int flip = combo->findText(QStringLiteral("反転ツール"));
        QVERIFY(flip >= 0);
        combo->setCurrentIndex(flip);
        a->ButtonToolClick();
        QCOMPARE(platform::toolDialogs().size(), std::size_t{1});
        QWidget* dialog = platform::toolDialogs().back();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("反転, 移動 - a.bmp"));
        QVERIFY(dialog->width() >= platform::titleFitWidth(dialog->windowTitle()));
        QVERIFY(!dialog->frameGeometry().intersects(a->frameGeometry()));

        b->FormActivate();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("反転, 移動 - b.bmp"));
        b->Views()[0]->activateWindow();
        a->ViewActivated(a->Views()[0]);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("反転, 移動 - a.bmp"));
        b->FormActivate();
        {
            // Renamed by a save: the caption follows.
            ScriptedDialogs dialogs;
            dialogs.answerFile(path("td/a much longer name than before.bmp"), 2);
            dialogs.answer(platform::Answer::Ok);
            QVERIFY(b->SaveFile(false, false));
        }
        QCOMPARE(dialog->windowTitle(), QStringLiteral("反転, 移動 - a much longer name than before.bmp"));
        QVERIFY(dialog->width() >= platform::titleFitWidth(dialog->windowTitle()));

        // The active document closes: the dialog goes back to the one it was opened for.
        const int row = static_cast<int>(m_main->DocumentList().size()) - 1;
        QCOMPARE(m_main->DocumentList().back().window, b);
        child<QListWidget>(m_main, "ListFile")->setCurrentRow(row);
        m_main->PEndClick();
        QCOMPARE(platform::toolDialogs().size(), std::size_t{1});
        QCOMPARE(dialog->windowTitle(), QStringLiteral("反転, 移動 - a.bmp"));
        platform::closeToolDialogs();
    }

    // When the histories' budget drops old steps, every edit window of the document says how many
    // steps of undo are left.
    void historyTrimmedShown() {
        auto* doc = makeDoc(64, 64, 10, path("trim.bmp"));
        doc->ButtonEditClick();
        const std::int64_t slot = doc->Doc().HistoryBytesOwn();
        ZDocument::SetHistoryBudget(ZDocument::HistoryBytes() + 2 * slot + slot / 2);
        for (int i = 0; i < 4; ++i) doc->Doc().Backup();
        ZDocument::SetHistoryBudget(0);
        QCOMPARE(doc->Doc().UndoSteps(), 2);
        for (TWEdit* view : doc->Views())
            QCOMPARE(view->StatusText(0),
                     QStringLiteral("履歴のメモリが上限に達しました。アンドゥできるのは 2 回です。"));
        delete doc;
    }

    void activation() {
        TWPal* doc = addDoc(8, 8, path("act.bmp"));
        doc->FormActivate();
        QCOMPARE(m_main->ActiveDocument(), doc);
        QVERIFY(doc->Doc().IsActive());
        QCOMPARE(ZDocument::Active(), &doc->Doc());
    }
};

QTEST_MAIN(TestZubpal)
#include "test_zubpal.moc"
