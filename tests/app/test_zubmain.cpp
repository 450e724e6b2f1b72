// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: start-up and shutdown with the settings and key files, the settings pages, the key
// page and the program's single instance. Every window lives in a scratch program folder.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <climits>
#include <memory>
#include <set>
#include <string>

#include "app/zubmain.h"
#include "image/zimage.h"
#include "keys/zkeychg.h"
#include "platform/inifile.h"
#include "platform/instancelock.h"
#include "plugin-host/zplgin.h"
#include "plugin-host/zplgtl.h"
#include "tests/support/appchecks.h"
#include "tests/support/children.h"
#include "tests/support/scripted_dialogs.h"

using testing_support::child;
using testing_support::optionsText;
using testing_support::readAll;
using testing_support::ScriptedDialogs;
using testing_support::writeAll;

namespace {

// The save group as "r1|r2 checked|unchecked enabled|disabled".
QString saveState(const TWMain& m) {
    // The radio part checks RadioSave2 before RadioSave1 and falls back to "none" when neither is
    // checked, so a result reads like "r2 checked enabled", the form the data rows compare
    // against.
    return QStringLiteral("%1 %2 %3")
        .arg(child<QRadioButton>(m, "RadioSave2")->isChecked()   ? "r2"
             : child<QRadioButton>(m, "RadioSave1")->isChecked() ? "r1"
                                                                 : "none")
        .arg(child<QCheckBox>(m, "CheckSave")->isChecked() ? "checked" : "unchecked")
        .arg(child<QCheckBox>(m, "CheckSave")->isEnabled() ? "enabled" : "disabled");
}

// The keys of an INI file in file order, sections as "[NAME]".
QStringList keysInOrder(const QByteArray& file) {
    // Splitting on '\n' alone still handles CRLF files, because trimmed() drops the trailing '\r'.
    // Blank lines are skipped, a line starting with '[' is kept whole, and any other line is cut
    // at its first '='. A repeated key shows up twice, so comparing the list also checks that
    // nothing is written twice.
    QStringList keys;
    for (const QByteArray& raw : file.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty()) continue;
        keys << (line.startsWith('[') ? line : line.section('=', 0, 0).trimmed());
    }
    return keys;
}

}  // namespace

// init() gives every test function a fresh scratch folder, and the program path inside it is what
// each main window is built from. The tests then look for the settings and key files beside that
// path.
class TestZubmain : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // Joins a name onto the current test's scratch folder. It is only valid after init() has made
    // m_dir.
    QString file(const QString& name) const { return m_dir->filePath(name); }
    // The program path TWMain is built from. ini() and keyFile() name the files the tests expect
    // next to it.
    std::string program() const { return file(QStringLiteral("zubo")).toStdString(); }
    QString ini() const { return file(QStringLiteral("zubo.ini")); }
    QString keyFile() const { return file(QStringLiteral("zubo.zkd")); }
    // Each call builds a new main window that reads whatever settings and key files exist at that
    // moment. Destroying the window writes the settings, as firstStart shows: the file is missing
    // while the window lives and present afterwards.
    std::unique_ptr<TWMain> start() { return std::make_unique<TWMain>(program()); }

    // Copies one file plug-in (.zbi) and three tool plug-ins (.zbt) from the build output,
    // matching the counts [1] and [3] that pluginPage expects. A failed QVERIFY2 here returns from
    // this helper only, naming the file that could not be copied.
    void copyPlugins(const QString& folder) {
        QDir().mkpath(folder);
        for (const char* name : {"dibport.zbi", "inkline.zbt", "pourkit.zbt", "turnkit.zbt"})
            QVERIFY2(QFile::copy(QDir(QStringLiteral(ZUBO_OUT)).filePath(QString::fromLatin1(name)),
                                 QDir(folder).filePath(QString::fromLatin1(name))),
                     name);
    }

private slots:
    // Runs before every test function. Replacing the unique_ptr deletes the previous
    // QTemporaryDir, so no test sees files left by another.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // Neither a settings file nor a key file exists, so every value comes from the program's
    // defaults.
    void firstStart() {
        ScriptedDialogs dialogs;
        {
            // The inner scope destroys the window before the file checks below, because the files
            // are only written when it goes.
            auto m = start();
            QCOMPARE(m->windowTitle(), QStringLiteral("ZUBO -Main-"));
            // Fixed start geometry. Equal minimum and maximum sizes mean the window cannot be
            // resized.
            QCOMPARE(m->pos(), QPoint(218, 253));
            QCOMPARE(m->size(), QSize(306, 201));
            QCOMPARE(m->minimumSize(), m->maximumSize());
            QCOMPARE(child<QTabWidget>(m, "PageMain")->count(), 5);
            const char* tabs[] = {"ファイル", "基本設定", "キー設定", "プラグイン", "その他"};
            for (int i = 0; i < 5; ++i)
                QCOMPARE(child<QTabWidget>(m, "PageMain")->tabText(i), QString::fromUtf8(tabs[i]));
            QCOMPARE(child<QTabWidget>(m, "PageMain")->currentIndex(), 0);
            QCOMPARE(m->NewCounter(), 0);
            QVERIFY(m->acceptDrops());
            // The nine options in the order of the EDIT keys checked below: BG_N 0, MG_C 65535,
            // MG_X 1, MG_Y 1, SG_C 255, SG_X 16, SG_Y 16, UNDO 50, LAYER 1.
            QCOMPARE(optionsText(m->Options()), QStringLiteral("0,65535,1,1,255,16,16,50,1"));
            // The seven field texts are joined with nothing between them:
            // "0"+"1"+"1"+"16"+"16"+"50"+"1" gives "0111616501". The two colours have no text
            // field and are checked through FillColour instead.
            QCOMPARE(child<QLineEdit>(m, "EditBG")->text() + child<QLineEdit>(m, "EditMX")->text() +
                         child<QLineEdit>(m, "EditMY")->text() + child<QLineEdit>(m, "EditSX")->text() +
                         child<QLineEdit>(m, "EditSY")->text() + child<QLineEdit>(m, "EditUndo")->text() +
                         child<QLineEdit>(m, "EditLayer")->text(),
                     QStringLiteral("0111616501"));
            // The colour squares carry their value only as the frame's fill, read back through
            // FillColour.
            QCOMPARE(TWMain::FillColour(child<QFrame>(m, "ColMG")), 65535u);
            QCOMPARE(TWMain::FillColour(child<QFrame>(m, "ColSG")), 255u);
            QCOMPARE(saveState(*m), QStringLiteral("r1 unchecked disabled"));
            QCOMPARE(m->GroupPathIndex(), 0);
            // With no settings, both plug-in folders default to the program's own folder.
            QCOMPARE(child<QLineEdit>(m, "EditPlgF")->text(), m_dir->path());
            QCOMPARE(child<QLineEdit>(m, "EditPlgT")->text(), m_dir->path());
            QCOMPARE(child<QLabel>(m, "LabelPlgF")->text(), QStringLiteral("プラグイン数 [0]"));
            QCOMPARE(child<QLabel>(m, "LabelPlgT")->text(), QStringLiteral("プラグイン数 [0]"));
            // With no file plug-in loaded, the open filter holds only the all-files entry;
            // pluginPage returns to this after loading an empty folder.
            QCOMPARE(m->OpenFilter(), std::string("すべてのファイル (*.*)|*.*"));
            // The key list holds one line per key, KEYMAX in all, with no modifier prefix while no
            // modifier box is ticked.
            QCOMPARE(child<QListWidget>(m, "ListKey")->count(), KEYMAX);
            QCOMPARE(child<QListWidget>(m, "ListKey")->item(0)->text(), QStringLiteral("Left"));
            // Nothing is written while the window is alive.
            QVERIFY(!QFile::exists(ini()));
        }
        // No dialog opened during start-up or shutdown without a scripted answer queued for it.
        QCOMPARE(dialogs.unexpected, 0);
        // Written from nothing: SYSTEM with its six keys, then EDIT with the nine options in order and
        // the histories' memory budget (0: the default).
        QCOMPARE(keysInOrder(readAll(ini())),
                 QStringList({"[SYSTEM]", "X", "Y", "PATH", "PLGF", "PLGT", "SAVE", "[EDIT]", "BG_N", "MG_C",
                              "MG_X", "MG_Y", "SG_C", "SG_X", "SG_Y", "UNDO", "LAYER", "HISTMEM"}));
        // Reading the written file back: X holds the window's start position, and PLGT holds the
        // program folder.
        const platform::IniFile written(ini().toStdString());
        QCOMPARE(written.readInt("SYSTEM", "X", 0), 218);
        QCOMPARE(written.readString("SYSTEM", "PLGT", "?"), m_dir->path().toStdString());
        // No key file: the table began with the suggested set, and the file holds it.
        const std::vector<KeyBinding> suggested = TWMain::SuggestedBindings();
        QCOMPARE(readAll(keyFile()),
                 QByteArray(reinterpret_cast<const char*>(serializeKeys(suggested).data()),
                            qsizetype(8 * suggested.size())));
    }

    // An installed program finds its plug-ins in lib/zubo/plugins and keeps its settings and key
    // files in the user's folder, where they survive a restart; nothing is written beside it.
    void installedProgramKeepsItsFilesInTheUserFolder() {
        // An installed layout: the binary is prefix/bin/zubo and its plug-ins are in
        // prefix/lib/zubo/plugins.
        ScriptedDialogs dialogs;
        const QString plugins = file(QStringLiteral("prefix/lib/zubo/plugins"));
        copyPlugins(plugins);
        QVERIFY(QDir().mkpath(file(QStringLiteral("prefix/bin"))));
        const std::string exe = file(QStringLiteral("prefix/bin/zubo")).toStdString();
        const QString config = file(QStringLiteral("config"));
        // Pointing XDG_CONFIG_HOME into the scratch folder keeps the real user configuration
        // untouched. The variable is cleared again at the end of the test.
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        const QString userIni = config + QStringLiteral("/zubo/zubo.ini");
        {
            TWMain m(exe);
            QCOMPARE(child<QLineEdit>(m, "EditPlgF")->text(), plugins);
            QCOMPARE(child<QLineEdit>(m, "EditPlgT")->text(), plugins);
            // The copied set holds one file plug-in (dibport.zbi), hence [1].
            QCOMPARE(child<QLabel>(m, "LabelPlgF")->text(), QStringLiteral("プラグイン数 [1]"));
            QCOMPARE(m.SettingsPath(), userIni.toStdString());
            QVERIFY(child<QLabel>(m, "LabelSettings")->text().contains(userIni));
            // The exit handler applies the typed value to the options, so the settings written at
            // shutdown carry UNDO 7.
            child<QLineEdit>(m, "EditUndo")->setText(QStringLiteral("7"));
            m.EditUndoExit();
        }
        // Both files land under config/zubo and neither lands next to the binary.
        QVERIFY(QFile::exists(userIni));
        QVERIFY(QFile::exists(config + QStringLiteral("/zubo/zubo.zkd")));
        QVERIFY(!QFile::exists(file(QStringLiteral("prefix/bin/zubo.ini"))));
        QVERIFY(!QFile::exists(file(QStringLiteral("prefix/bin/zubo.zkd"))));
        {
            // The restart reads the user-folder settings and gets back the 7 set above.
            TWMain again(exe);
            QCOMPARE(again.Options().UNDO, 7);
        }
        qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(dialogs.unexpected, 0);
    }

    // pathIndex is the radio group's index after start-up; writtenPath is what PATH reads back as
    // after shutdown.
    void settingsFile_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("save");
        QTest::addColumn<int>("pathIndex");
        QTest::addColumn<QString>("plgf");  // "<dir>" stands for the program folder
        QTest::addColumn<int>("writtenPath");

        // Fifty undo steps unless the file says otherwise: the histories share one memory budget.
        const QString defaults = QStringLiteral("0,65535,1,1,255,16,16,50,1");
        // An existing but empty file places the window at 50,50, not at the first-start position.
        QTest::newRow("empty file") << QByteArray() << QPoint(50, 50) << defaults << "r1 unchecked disabled"
                                    << 0 << "<dir>" << 0;
        // "$30" reads as hex 48 and "0x00FF00" as 65280. UNDO=abc reads as no number and falls
        // back to 50, while the other keys keep what they say.
        QTest::newRow("values as read, hex and junk")
            << QByteArray(
                   "[SYSTEM]\r\nX=-20\r\nY=$30\r\n[EDIT]\r\nMG_C=0x00FF00\r\nUNDO=abc\r\nSG_X=200\r\n"
                   "BG_N=7\r\nLAYER=3\r\n")
            << QPoint(-20, 48) << "7,65280,1,1,255,200,16,50,3"
            << "r1 unchecked disabled" << 0 << "<dir>" << 0;
        // SAVE works as two bits: 1 ticks the box under the first radio, 2 selects the second
        // radio, which alone enables the box, and 3 gives both.
        QTest::newRow("SAVE 1") << QByteArray("[SYSTEM]\nSAVE=1\n") << QPoint(50, 50) << defaults
                                << "r1 checked disabled" << 0 << "<dir>" << 0;
        QTest::newRow("SAVE 2") << QByteArray("[SYSTEM]\nSAVE=2\n") << QPoint(50, 50) << defaults
                                << "r2 unchecked enabled" << 0 << "<dir>" << 0;
        QTest::newRow("SAVE 3") << QByteArray("[SYSTEM]\nSAVE=3\n") << QPoint(50, 50) << defaults
                                << "r2 checked enabled" << 0 << "<dir>" << 0;
        // The section name and key are matched regardless of case and with spaces around '='. PATH
        // 5 selects index 1 and is written back as 1, and an empty PLGF stays empty instead of
        // becoming the program folder.
        QTest::newRow("PATH 5, empty PLGF") << QByteArray("[system]\npath = 5\nPLGF=\n") << QPoint(50, 50)
                                            << defaults << "r1 unchecked disabled" << 1 << "" << 1;
        // A negative PATH selects no radio (index -1) and is written back as -1.
        QTest::newRow("PATH -3") << QByteArray("[SYSTEM]\nPATH=-3\n") << QPoint(50, 50) << defaults
                                 << "r1 unchecked disabled" << -1 << "<dir>" << -1;
        // Values that would harm a document or the window are brought into range.
        QTest::newRow("hostile numbers")
            << QByteArray(
                   "[SYSTEM]\nX=-2147483648\nY=99999999999\n[EDIT]\nBG_N=300\nMG_X=0\nMG_Y=-5\n"
                   "SG_X=2147483647\nSG_Y=16\nUNDO=2147483647\nLAYER=-2147483648\n")
            << QPoint(-TWMain::kMaxWindowEdge, 50) << "0,65535,1,1,255,16384,16,100,0"
            << "r1 unchecked disabled" << 0 << "<dir>" << 0;
        // 4096 bytes from a fixed formula, the same on every run; nothing in them may change a
        // default.
        QByteArray garbage;
        for (int i = 0; i < 4096; ++i) garbage.append(static_cast<char>((i * 37 + 11) & 0xFF));
        QTest::newRow("binary garbage")
            << garbage << QPoint(50, 50) << defaults << "r1 unchecked disabled" << 0 << "<dir>" << 0;
        // The megabyte of digits cannot be read as a number, so UNDO takes its default of 50. The
        // MG_X line after it is still read, giving 4 in the third place.
        QTest::newRow("1 MB line") << ("[EDIT]\nUNDO=" + QByteArray(1 << 20, '7') + "\nMG_X=4\n")
                                   << QPoint(50, 50) << "0,65535,4,1,255,16,16,50,1"
                                   << "r1 unchecked disabled" << 0 << "<dir>" << 0;
    }

    // Each row writes the given content, checks the state it starts with, shuts down, checks the
    // written keys, then starts again and expects the same options and save state.
    void settingsFile() {
        QFETCH(QByteArray, content);
        QFETCH(QPoint, pos);
        QFETCH(QString, options);
        QFETCH(QString, save);
        QFETCH(int, pathIndex);
        QFETCH(QString, plgf);
        QFETCH(int, writtenPath);
        writeAll(ini(), content);
        ScriptedDialogs dialogs;
        {
            auto m = start();
            QCOMPARE(m->pos(), pos);
            QCOMPARE(optionsText(m->Options()), options);
            QCOMPARE(saveState(*m), save);
            QCOMPARE(m->GroupPathIndex(), pathIndex);
            // QString(plgf) makes a copy, since replace() changes the string it is called on.
            QCOMPARE(child<QLineEdit>(m, "EditPlgF")->text(),
                     QString(plgf).replace(QStringLiteral("<dir>"), m_dir->path()));
        }
        QCOMPARE(dialogs.unexpected, 0);
        // What is written reads back as the same state.
        const platform::IniFile written(ini().toStdString());
        // The fallbacks 99 and -1 differ from every expected value, so a missing key fails the
        // comparison.
        QCOMPARE(written.readInt("SYSTEM", "PATH", 99), writtenPath);
        QCOMPARE(written.readInt("SYSTEM", "X", 99), pos.x());
        // Field 7 of the options text is UNDO; in the hostile row it comes back as 100.
        QCOMPARE(written.readInt("EDIT", "UNDO", -1), options.section(',', 7, 7).toInt());
        {
            // The second window reads the file the first one wrote.
            auto again = start();
            QCOMPARE(optionsText(again->Options()), options);
            QCOMPARE(saveState(*again), save);
        }
    }

    // A folder name that is not UTF-8 comes back as valid text, and the program still starts and ends.
    void invalidUtf8Folder() {
        // The folder name holds bytes that are not valid UTF-8 after a readable prefix.
        writeAll(ini(), QByteArray("[SYSTEM]\nPLGT=/nowhere/\xff\xfe\xc3(\n"));
        ScriptedDialogs dialogs;
        {
            auto m = start();
            // That folder does not exist, so no tool plug-in loads.
            QCOMPARE(m->ToolHost()->Count(), 0);
        }
        QCOMPARE(dialogs.unexpected, 0);
        // After shutdown the value written back must be valid UTF-8 and still start with the
        // readable prefix.
        const std::string plgt = platform::IniFile(ini().toStdString()).readString("SYSTEM", "PLGT", "");
        QVERIFY(QUtf8StringView(plgt).isValidUtf8());
        QVERIFY(QString::fromStdString(plgt).startsWith(QStringLiteral("/nowhere/")));
    }

    // Every key changed through the page reaches the file and comes back on the next start.
    void roundTrip() {
        // Sets every value on the page through its own handler, closes the window, and checks that
        // a new window shows them all.
        ScriptedDialogs dialogs;
        const QString plugins = file(QStringLiteral("plug"));
        {
            auto m = start();
            // The position is saved at shutdown, so moving the window here is enough.
            m->move(123, 77);
            // Field and exit-handler pairs in EditOptions order without the colours. The loop
            // gives them 2 to 8, so the expected text is "2,MG,3,4,SG,5,6,7,8", with the colours
            // in the second and fifth places.
            const std::pair<QLineEdit*, void (TWMain::*)()> fields[] = {
                {child<QLineEdit>(m, "EditBG"), &TWMain::EditBGExit},
                {child<QLineEdit>(m, "EditMX"), &TWMain::EditMXExit},
                {child<QLineEdit>(m, "EditMY"), &TWMain::EditMYExit},
                {child<QLineEdit>(m, "EditSX"), &TWMain::EditSXExit},
                {child<QLineEdit>(m, "EditSY"), &TWMain::EditSYExit},
                {child<QLineEdit>(m, "EditUndo"), &TWMain::EditUndoExit},
                {child<QLineEdit>(m, "EditLayer"), &TWMain::EditLayerExit}};
            int value = 2;
            for (auto [edit, handler] : fields) {
                edit->setText(QString::number(value++));
                ((*m).*handler)();
            }
            // Queues the result for the next colour dialog; the mouse-down handler opens that
            // dialog and takes the colour.
            dialogs.answerColour(true, 0x00123456);
            m->ColMGMouseDown();
            dialogs.answerColour(true, 0x00654321);
            m->ColSGMouseDown();
            // Second radio plus the ticked box gives "r2 checked enabled", the SAVE 3 state of the
            // data rows.
            child<QRadioButton>(m, "RadioSave2")->click();
            child<QCheckBox>(m, "CheckSave")->setChecked(true);
            // RadioPathName is index 1 of the path group, as GroupPathIndex reads back after the
            // restart.
            child<QRadioButton>(m, "RadioPathName")->click();
            // The plug-in folders are only typed, with no exit handler or reload; the restart
            // still finds them, so they are saved from the field text.
            child<QLineEdit>(m, "EditPlgF")->setText(plugins + QStringLiteral("/f"));
            child<QLineEdit>(m, "EditPlgT")->setText(plugins + QStringLiteral("/t"));
        }
        QCOMPARE(dialogs.unexpected, 0);
        // A new window reads the files the first one wrote at shutdown.
        auto m = start();
        QCOMPARE(m->pos(), QPoint(123, 77));
        QCOMPARE(optionsText(m->Options()),
                 QStringLiteral("2,%1,3,4,%2,5,6,7,8").arg(0x00123456).arg(0x00654321));
        QCOMPARE(child<QLineEdit>(m, "EditLayer")->text(), QStringLiteral("8"));
        QCOMPARE(TWMain::FillColour(child<QFrame>(m, "ColSG")), 0x00654321u);
        QCOMPARE(saveState(*m), QStringLiteral("r2 checked enabled"));
        QCOMPARE(m->GroupPathIndex(), 1);
        QCOMPARE(child<QLineEdit>(m, "EditPlgF")->text(), plugins + QStringLiteral("/f"));
        QCOMPARE(child<QLineEdit>(m, "EditPlgT")->text(), plugins + QStringLiteral("/t"));
    }

    // A settings file that cannot be written is named in a box, and the program still ends (the key
    // file is written all the same).
    void unwritableSettings() {
        // A folder where the settings file should be makes writing it fail.
        QVERIFY(QDir().mkdir(ini()));  // a folder where the file should be
        ScriptedDialogs dialogs;
        // One Ok answer is queued for the box that shutdown shows.
        dialogs.answer(platform::Answer::Ok);
        // Builds and destroys a window at once; the write, and its failure, happen on destruction.
        start().reset();
        QCOMPARE(dialogs.prompts.size(), std::size_t{1});
        QCOMPARE(dialogs.prompts[0].caption, std::string("ZUBO"));
        QVERIFY(QString::fromStdString(dialogs.prompts[0].text).contains(ini()));
        // The key file is written even though the settings file was not.
        QVERIFY(QFile::exists(keyFile()));
    }

    // The histories' memory budget: shown in MiB (the default is half the physical memory), set by
    // the field, kept in the settings file as HISTMEM (0: the default), read back at the next start.
    void historyBudgetField() {
        // The budget is read through ZDocument's static functions rather than one window, so it is
        // reset at the end for the tests that follow.
        ScriptedDialogs dialogs;
        const std::int64_t def = ZDocument::DefaultHistoryBudget();
        {
            auto m = start();
            // The field shows whole MiB: the default budget in bytes shifted right by 20.
            QCOMPARE(child<QLineEdit>(m, "EditHistMem")->text(), QString::number(def >> 20));
            child<QLineEdit>(m, "EditHistMem")->setText(QStringLiteral("512"));
            m->EditHistMemExit();
            // 512 MiB is 512 << 20 bytes.
            QCOMPARE(ZDocument::HistoryBudget(), std::int64_t{512} << 20);
            // The refusal of the next value shows one box, which takes this queued Ok.
            dialogs.answer(platform::Answer::Ok);
            child<QLineEdit>(m, "EditHistMem")
                ->setText(QStringLiteral("8"));  // below the least budget: refused
            // A refused value resets the budget to the default, not to the 512 MiB set before it.
            m->EditHistMemExit();
            QCOMPARE(ZDocument::HistoryBudget(), def);
            QCOMPARE(dialogs.prompts.size(), std::size_t{1});
            child<QLineEdit>(m, "EditHistMem")->setText(QStringLiteral("700"));
            m->EditHistMemExit();
        }
        // HISTMEM holds the MiB figure, 700, not bytes.
        QCOMPARE(platform::IniFile(ini().toStdString()).readInt("EDIT", "HISTMEM", -1), 700);
        // Setting 0 puts the in-process budget back to the default, so the next window can only
        // get 700 from the file.
        ZDocument::SetHistoryBudget(0);
        {
            auto m = start();
            QCOMPARE(child<QLineEdit>(m, "EditHistMem")->text(), QStringLiteral("700"));
            QCOMPARE(ZDocument::HistoryBudget(), std::int64_t{700} << 20);
        }
        // Leaves the budget at the default for the tests that follow.
        ZDocument::SetHistoryBudget(0);
        QCOMPARE(dialogs.unexpected, 0);
    }

    // shown is the field text after the exit handler runs, stored is the option value, and box is
    // the exact message text; an empty box means none is expected.
    void numericFields_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("box");  // the message shown, if any
        const QString refusedText = QStringLiteral("異常値なので基本値に修正します。");
        // 300 is out of the background index range, so the field and the option go back to the
        // default 0 with a box.
        QTest::newRow("BG 300") << "EditBG"
                                << "300"
                                << "0" << 0 << refusedText;
        // 255 is the top of the background index range and is taken as typed.
        QTest::newRow("BG 255") << "EditBG"
                                << "255"
                                << "255" << 255 << QString();
        QTest::newRow("BG letters") << "EditBG"
                                    << "ab"
                                    << "0" << 0 << refusedText;
        // The two margin fields take 1 to 255; 0 and 256 both go back to 1.
        QTest::newRow("MX 0") << "EditMX"
                              << "0"
                              << "1" << 1 << refusedText;
        QTest::newRow("MX 255") << "EditMX"
                                << "255"
                                << "255" << 255 << QString();
        QTest::newRow("MY 256") << "EditMY"
                                << "256"
                                << "1" << 1 << refusedText;
        // An empty field is refused like a bad number and takes the default 16.
        QTest::newRow("SX empty") << "EditSX"
                                  << ""
                                  << "16" << 16 << refusedText;
        // A full-width digit is refused instead of being read as 8.
        QTest::newRow("SY full-width") << "EditSY"
                                       << "８"
                                       << "16" << 16 << refusedText;
        // Refused and not a number both give the default, fifty steps.
        QTest::newRow("Undo -1") << "EditUndo"
                                 << "-1"
                                 << "50" << 50 << refusedText;
        // Zero undo steps is accepted as typed.
        QTest::newRow("Undo 0") << "EditUndo"
                                << "0"
                                << "0" << 0 << QString();
        // Letters give no box: the field keeps the text while the option takes the default of 50.
        QTest::newRow("Undo letters") << "EditUndo"
                                      << "abc"
                                      << "abc" << 50 << QString();
        // Histories and layers are bounded by the memory each document takes: above the bound the
        // value is brought down to it, and the message names the range.
        const QString capped = QStringLiteral("0 から 100 までの値にしてください。100 に修正します。");
        // Above the bound there is no refusal to the default but a cut to 100, with a message that
        // names the range.
        QTest::newRow("Undo above bound") << "EditUndo"
                                          << "101"
                                          << "100" << 100 << capped;
        // A number beyond the int range is cut to 100 the same way, not refused.
        QTest::newRow("Undo huge") << "EditUndo"
                                   << "99999999999"
                                   << "100" << 100 << capped;
        QTest::newRow("Layer above bound") << "EditLayer"
                                           << "500"
                                           << "100" << 100 << capped;
        // Zero layers is accepted as typed.
        QTest::newRow("Layer 0") << "EditLayer"
                                 << "0"
                                 << "0" << 0 << QString();
        // As with Undo, letters leave the text in place and set the option to its default, 1 for
        // LAYER.
        QTest::newRow("Layer letters") << "EditLayer"
                                       << "x"
                                       << "x" << 1 << QString();
    }

    // Each row works on one field: it first sets a value that field accepts, then types the row's
    // text and checks the field, the option and the message box.
    void numericFields() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, stored);
        QFETCH(QString, box);
        const bool refused = !box.isEmpty();
        ScriptedDialogs dialogs;
        auto m = start();
        // Ties a field's name to its widget, its exit handler and the EditOptions member it sets,
        // so one loop can check any field.
        struct Row {
            const char* name;
            QLineEdit* edit;
            void (TWMain::*exit)();
            std::int32_t EditOptions::*value;
        };
        const Row rows[] = {
            {"EditBG", child<QLineEdit>(m, "EditBG"), &TWMain::EditBGExit, &EditOptions::BG_N},
            {"EditMX", child<QLineEdit>(m, "EditMX"), &TWMain::EditMXExit, &EditOptions::MG_X},
            {"EditMY", child<QLineEdit>(m, "EditMY"), &TWMain::EditMYExit, &EditOptions::MG_Y},
            {"EditSX", child<QLineEdit>(m, "EditSX"), &TWMain::EditSXExit, &EditOptions::SG_X},
            {"EditSY", child<QLineEdit>(m, "EditSY"), &TWMain::EditSYExit, &EditOptions::SG_Y},
            {"EditUndo", child<QLineEdit>(m, "EditUndo"), &TWMain::EditUndoExit, &EditOptions::UNDO},
            {"EditLayer", child<QLineEdit>(m, "EditLayer"), &TWMain::EditLayerExit, &EditOptions::LAYER}};
        // Only the row named by the data runs; the others are skipped.
        for (const Row& r : rows) {
            if (field != QLatin1String(r.name)) continue;
            // Start from a value that is neither the default nor the expected result.
            r.edit->setText(QStringLiteral("5"));
            ((*m).*r.exit)();
            // 5 is accepted by every field without a box, so the prompt count below covers only
            // the typed value.
            QCOMPARE(m->Options().*r.value, 5);
            // The answer must be queued before the handler shows the box; otherwise the box would
            // count as unexpected.
            if (refused) dialogs.answer(platform::Answer::Ok);
            r.edit->setText(typed);
            ((*m).*r.exit)();
            // The text after the handler, which is the corrected value when the entry was changed.
            QCOMPARE(r.edit->text(), shown);
            QCOMPARE(m->Options().*r.value, stored);
            QCOMPARE(dialogs.prompts.size(), std::size_t{refused ? 1u : 0u});
            if (refused) {
                // The message is compared exactly, with the program's caption and a single Ok
                // button.
                QCOMPARE(QString::fromStdString(dialogs.prompts[0].text), box);
                QCOMPARE(dialogs.prompts[0].caption, std::string("ZUBO"));
                QCOMPARE(dialogs.prompts[0].buttons, platform::Buttons::Ok);
            }
        }
        QCOMPARE(dialogs.unexpected, 0);
    }

    // Fifty undo steps whenever no number of steps is given: no settings file, a value that reads as
    // no number, an entry the page refuses or one that is no number. A document made next undoes a
    // second step.
    void undoDefault_data() {
        // A row's file, if any, is written before start-up, and its typed text goes through the
        // page afterwards.
        QTest::addColumn<QByteArray>("settings");  // empty: no settings file
        QTest::addColumn<QString>("typed");        // empty: nothing typed on the page
        QTest::addColumn<bool>("refused");
        QTest::newRow("fresh settings file") << QByteArray() << QString() << false;
        QTest::newRow("UNDO reads as no number") << QByteArray("[EDIT]\nUNDO=abc\n") << QString() << false;
        QTest::newRow("UNDO empty") << QByteArray("[EDIT]\nUNDO=\n") << QString() << false;
        // The file gives 3, so the page is what must bring the value back to 50.
        QTest::newRow("page refuses -1") << QByteArray("[EDIT]\nUNDO=3\n") << "-1" << true;
        QTest::newRow("page: no number") << QByteArray("[EDIT]\nUNDO=3\n") << "x" << false;
    }

    void undoDefault() {
        QFETCH(QByteArray, settings);
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        // With no settings in the row, no file exists at start-up.
        if (!settings.isEmpty()) writeAll(ini(), settings);
        ScriptedDialogs dialogs;
        auto m = start();
        if (!typed.isEmpty()) {
            // Rows that type something first read 3 from their file, proving the 50 below comes
            // from the page.
            QCOMPARE(m->Options().UNDO, 3);
            if (refused) dialogs.answer(platform::Answer::Ok);
            child<QLineEdit>(m, "EditUndo")->setText(typed);
            m->EditUndoExit();
        }
        // Every row ends with fifty steps.
        QCOMPARE(m->Options().UNDO, 50);
        QCOMPARE(dialogs.prompts.size(), std::size_t{refused ? 1u : 0u});

        // An 8 x 8 image with 8 bits per cell, attached to the main window as a new document that
        // takes the current UNDO setting.
        auto image = std::make_unique<ZImage>();
        QVERIFY(image->Create(static_cast<WindowHandle>(m.get()), 8, 8, 8));
        TWPal* doc = m->AddDocument(file(QStringLiteral("a.bmp")).toStdString(), std::move(image));
        QVERIFY(doc);
        ZDocument& d = doc->Doc();
        // Each Backup() call records a history step and returns the image to change, so Bits[0]
        // becomes 1 and then 2 across two steps.
        for (std::uint8_t v : {1, 2}) d.Backup()->Bits[0] = v;
        std::string status;
        // Two undos need at least two kept steps: the first gives back 1 and the second the
        // starting 0.
        QCOMPARE(d.Undo(status)->Bits[0], std::uint8_t{1});
        QCOMPARE(d.Undo(status)->Bits[0], std::uint8_t{0});
        // The second undo did not run out of history.
        QVERIFY(status != "これ以上の履歴はありません。");
        QCOMPARE(dialogs.unexpected, 0);
    }

    // Leaving a field with the focus runs its check.
    void fieldExitOnFocusChange() {
        ScriptedDialogs dialogs;
        auto m = start();
        // Tab 1 is the basic settings page that holds the numeric fields.
        child<QTabWidget>(m, "PageMain")->setCurrentIndex(1);
        m->show();
        m->activateWindow();
        // Focus changes need an active window; without one the test is skipped.
        if (!QTest::qWaitForWindowActive(m.get())) QSKIP("no active window on this platform");
        child<QLineEdit>(m, "EditMX")->setFocus(Qt::TabFocusReason);
        // 0 is refused by the margin field, so the check shows a box when it runs.
        child<QLineEdit>(m, "EditMX")->setText(QStringLiteral("0"));
        // Queued before the focus moves, since moving it is what runs the check.
        dialogs.answer(platform::Answer::Ok);
        // Moving focus to the next field runs EditMX's check, which corrects the text to 1.
        child<QLineEdit>(m, "EditMY")->setFocus(Qt::TabFocusReason);
        QCOMPARE(child<QLineEdit>(m, "EditMX")->text(), QStringLiteral("1"));
        QCOMPARE(dialogs.prompts.size(), std::size_t{1});
    }

    void saveRadios() {
        ScriptedDialogs dialogs;
        // SAVE=3 starts with the second radio selected and the box ticked.
        writeAll(ini(), "[SYSTEM]\nSAVE=3\n");
        {
            auto m = start();
            // ConfirmOverwrite follows the second radio and FirstFileOnly follows the box.
            QVERIFY(m->ConfirmOverwrite() && m->FirstFileOnly());
            // Choosing the first radio disables the box but leaves it ticked.
            child<QRadioButton>(m, "RadioSave1")->click();
            QCOMPARE(saveState(*m), QStringLiteral("r1 checked disabled"));
            QVERIFY(!m->ConfirmOverwrite());
            QVERIFY(m->FirstFileOnly());  // passed on unchanged while disabled
        }
        // First radio with the box ticked is written as SAVE 1, the same encoding the data rows
        // read.
        QCOMPARE(platform::IniFile(ini().toStdString()).readInt("SYSTEM", "SAVE", -1), 1);
    }

    // The two squares share one dialog: it opens with the colour last chosen, black at first.
    void colourDialog() {
        ScriptedDialogs dialogs;
        auto m = start();
        // A cancelled dialog leaves MG_C at its default 65535.
        dialogs.answerColour(false, 0x00000000);
        m->ColMGMouseDown();
        QCOMPARE(m->Options().MG_C, 65535);
        dialogs.answerColour(true, 0x0000FF00);
        m->ColMGMouseDown();
        dialogs.answerColour(true, 0x00FF0000);
        m->ColSGMouseDown();
        // The colour each dialog opened with: 0, then 0 again, because the cancel changed nothing,
        // then the green chosen for MG, even though the last dialog was for SG.
        std::vector<std::uint32_t> opened;
        for (const auto& p : dialogs.prompts) opened.push_back(p.colour);
        QCOMPARE(opened, (std::vector<std::uint32_t>{0, 0, 0x0000FF00}));
        QCOMPARE(m->Options().MG_C, 0x0000FF00);
        QCOMPARE(m->Options().SG_C, 0x00FF0000);
        QCOMPARE(TWMain::FillColour(child<QFrame>(m, "ColMG")), 0x0000FF00u);
        // The colour dialog is owned by the main window.
        QCOMPARE(dialogs.prompts[0].owner, static_cast<QWidget*>(m.get()));
    }

    void pluginPage() {
        // Copied into the program folder, which both plug-in folders default to.
        copyPlugins(m_dir->path());
        const QString empty = file(QStringLiteral("empty"));
        QDir().mkdir(empty);
        ScriptedDialogs dialogs;
        {
            auto m = start();
            // One file plug-in and three tool plug-ins are found.
            QCOMPARE(child<QLabel>(m, "LabelPlgF")->text(), QStringLiteral("プラグイン数 [1]"));
            QCOMPARE(child<QLabel>(m, "LabelPlgT")->text(), QStringLiteral("プラグイン数 [3]"));
            // With a file plug-in loaded, the open filter starts with the plug-in format entry.
            QVERIFY(m->OpenFilter().rfind("プラグイン形式|*", 0) == 0);

            // "参照" only changes the field; "再読込み" scans it.
            dialogs.answerFolder(true, empty.toStdString());
            // The folder dialog is answered with the empty folder. Only the field changes; the
            // tools loaded before stay until the reload.
            m->ButtonDirTClick();
            QCOMPARE(dialogs.prompts.back().caption, std::string("ツールプラグインフォルダ"));
            QCOMPARE(child<QLineEdit>(m, "EditPlgT")->text(), empty);
            QCOMPARE(m->ToolHost()->Count(), 3);
            // The reload scans the field's folder, which is empty, so the count drops to 0.
            m->ButtonLoadTClick();
            QCOMPARE(m->ToolHost()->Count(), 0);
            QCOMPARE(child<QLabel>(m, "LabelPlgT")->text(), QStringLiteral("プラグイン数 [0]"));

            // A cancelled folder dialog leaves the field as it was.
            dialogs.answerFolder(false, "");
            m->ButtonDirFClick();
            QCOMPARE(dialogs.prompts.back().caption, std::string("ファイルプラグインフォルダ"));
            QCOMPARE(child<QLineEdit>(m, "EditPlgF")->text(), m_dir->path());
            // Text typed into the field is what the reload scans, so it takes effect without the
            // dialog.
            child<QLineEdit>(m, "EditPlgF")->setText(empty);
            m->ButtonLoadFClick();
            // With no file plug-in the filter goes back to the all-files entry alone.
            QCOMPARE(m->OpenFilter(), std::string("すべてのファイル (*.*)|*.*"));
            QCOMPARE(child<QLabel>(m, "LabelPlgF")->text(), QStringLiteral("プラグイン数 [0]"));
        }
        QCOMPARE(dialogs.unexpected, 0);
        // Shutdown writes the tool folder from the field.
        QCOMPARE(platform::IniFile(ini().toStdString()).readString("SYSTEM", "PLGT", ""),
                 empty.toStdString());
    }

    void infoPage() {
        ScriptedDialogs dialogs;
        auto m = start();
        // Two spaces separate the name from the version part.
        QCOMPARE(child<QLabel>(m, "LabelVersion")->text(), QStringLiteral("ZUBO  -ver 0.11-"));
        QVERIFY(child<QLabel>(m, "LabelVersion")->font().bold() &&
                child<QLabel>(m, "LabelVersion")->font().italic());
        QCOMPARE(child<QLabel>(m, "LabelMail")->text(), QString::fromLatin1(TWMain::kMailAddress));
        QCOMPARE(child<QLabel>(m, "LabelUrl")->cursor().shape(), Qt::PointingHandCursor);
        // Tab 4 holds the link label, and the window must be exposed for the click to reach it.
        child<QTabWidget>(m, "PageMain")->setCurrentIndex(4);
        m->show();
        QVERIFY(QTest::qWaitForWindowExposed(m.get()));
        QTest::mouseClick(child<QLabel>(m, "LabelUrl"), Qt::LeftButton);
        // The click goes through the dialogs hook, which records the address instead of opening
        // it.
        QCOMPARE(dialogs.urls, std::vector<std::string>{TWMain::kWebAddress});
    }

    // "推奨設定" fills an empty table at once and asks before it replaces bindings; the key file follows.
    void suggestedBindings() {
        ScriptedDialogs dialogs;
        auto m = start();
        const auto suggested = TWMain::SuggestedBindings();
        // Compares modifiers, key and action element by element, so the order of bindings matters
        // too.
        const auto sameAs = [](const std::vector<KeyBinding>& a, const std::vector<KeyBinding>& b) {
            return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](auto& x, auto& y) {
                       return x.modifiers == y.modifiers && x.key == y.key && x.action == y.action;
                   });
        };
        // No key file at start-up: the table holds the suggested set.
        QVERIFY(sameAs(m->Keys()->Bindings(), suggested));  // no key file: the suggested set
        // No key of the set runs two commands, nor one other than its default key runs.
        for (std::size_t i = 0; i < suggested.size(); ++i) {
            // Each pair is checked once, j running only after i.
            const KeyBinding& b = suggested[i];
            for (std::size_t j = i + 1; j < suggested.size(); ++j)
                QVERIFY(!(b.modifiers == suggested[j].modifiers && b.key == suggested[j].key));
            // A suggested key that is also a default key must run the same action as that default.
            for (const KeyBinding& d : ZKeychg::DefaultKeys())
                QVERIFY(!(b.modifiers == d.modifiers && b.key == d.key && b.action != d.action));
        }
        {
            // A key file that exists is read as it is, even an empty one.
            writeAll(keyFile(), QByteArray());
            // An empty key file gives an empty table instead of the suggested set.
            auto again = start();
            QVERIFY(again->Keys()->Bindings().empty());
        }
        // The empty file is written back as it was, still 0 bytes.
        QCOMPARE(QFileInfo(keyFile()).size(), 0);
        // With an empty table the button fills it without asking.
        m->Keys()->ClearKeys();
        m->ButtonKeySuggestClick();
        QCOMPARE(dialogs.prompts.size(), std::size_t{0});
        QVERIFY(sameAs(m->Keys()->Bindings(), suggested));
        // The key file is rewritten at once, 8 bytes per binding.
        QCOMPARE(QFileInfo(keyFile()).size(), qint64(8 * suggested.size()));
        // Every suggested key is on the key page's list, and no key has two actions.
        std::set<std::pair<int, int>> keys;
        for (const KeyBinding& b : suggested) {
            // Every suggested key has a name entry, so it can appear on the key page.
            QVERIFY(std::any_of(std::begin(KeyNameTable), std::end(KeyNameTable),
                                [&](const KeyName& k) { return k.code == b.key; }));
            QVERIFY(isBindableAction(b.action));
            // The set's insert fails on a repeated modifier and key pair.
            QVERIFY(keys.insert({b.modifiers, b.key}).second);
        }
        // Modifier value 2 with 'Z' runs undo in the suggested set.
        QCOMPARE(m->Keys()->Lookup(2, 'Z'), std::int32_t(ActUndo));

        // With bindings of the user's own the page asks; No keeps them.
        m->Keys()->ClearKeys();
        // One binding of the user's own makes the table non-empty, so the button asks first.
        m->Keys()->Bind(ActUndo, 0, 'U');
        dialogs.answer(platform::Answer::No);
        m->ButtonKeySuggestClick();
        QCOMPARE(dialogs.prompts.size(), std::size_t{1});
        // The question is a Yes/No box, and No keeps the single binding.
        QCOMPARE(dialogs.prompts[0].buttons, platform::Buttons::YesNo);
        QCOMPARE(m->Keys()->Bindings().size(), std::size_t{1});
        // Yes replaces the table with the suggested set.
        dialogs.answer(platform::Answer::Yes);
        m->ButtonKeySuggestClick();
        QVERIFY(sameAs(m->Keys()->Bindings(), suggested));
        QCOMPARE(dialogs.unexpected, 0);
    }

    void keyPage() {
        // A key file present at start is loaded: Left is bound to "カーソル左移動".
        writeAll(keyFile(), QByteArray("\x00\x00\x25\x00\x02\x00\x00\x00", 8));
        ScriptedDialogs dialogs;
        auto m = start();
        // The first list's actions on their lines, the commands added since after them, then the
        // line of an unbound key.
        QCOMPARE(child<QListWidget>(m, "ListDo")->count(), 76);
        // Row 0 of the action list, then the last row of the first list's actions (46), then the
        // commands added after it.
        QCOMPARE(child<QListWidget>(m, "ListDo")->item(0)->text(), QStringLiteral("カーソル上移動"));
        QCOMPARE(child<QListWidget>(m, "ListDo")->item(46)->text(), QStringLiteral("ツールZ (26)"));
        QCOMPARE(child<QListWidget>(m, "ListDo")->item(47)->text(), QStringLiteral("コピー"));
        QCOMPARE(child<QListWidget>(m, "ListDo")->item(63)->text(), QStringLiteral("選択範囲を右へ"));
        QCOMPARE(child<QListWidget>(m, "ListDo")->item(64)->text(), QStringLiteral("不透明で貼り付け"));
        QCOMPARE(child<QListWidget>(m, "ListDo")->item(65)->text(), QStringLiteral("キャンバスサイズ"));
        QCOMPARE(child<QListWidget>(m, "ListDo")->item(66)->text(), QStringLiteral("選択範囲で切り抜き"));
        QCOMPARE(child<QListWidget>(m, "ListDo")->item(67)->text(), QStringLiteral("タイル表示"));
        QCOMPARE(child<QListWidget>(m, "ListDo")->item(68)->text(), QStringLiteral("フレームモード"));
        QCOMPARE(child<QListWidget>(m, "ListDo")->item(74)->text(), QStringLiteral("カラーサイクル"));
        // The last row stands for "no action", the row an unbound key selects.
        QCOMPARE(child<QListWidget>(m, "ListDo")->item(75)->text(), QStringLiteral("(設定なし)"));
        // Selecting Left selects row 2, the action the key file binds it to.
        child<QListWidget>(m, "ListKey")->setCurrentRow(0);
        QCOMPARE(child<QListWidget>(m, "ListDo")->currentRow(), 2);

        // Ticking Ctrl rebuilds the key list with the prefix and clears its selection.
        child<QCheckBox>(m, "CheckCtrl")->click();
        QCOMPARE(child<QListWidget>(m, "ListKey")->item(0)->text(), QStringLiteral("Ctrl+Left"));
        QCOMPARE(child<QListWidget>(m, "ListKey")->item(74)->text(), QStringLiteral("Ctrl+F24"));
        QCOMPARE(child<QListWidget>(m, "ListKey")->currentRow(), -1);
        child<QListWidget>(m, "ListKey")->setCurrentRow(40);  // Ctrl+Z, unbound
        // An unbound key selects the "no action" row.
        QCOMPARE(child<QListWidget>(m, "ListDo")->currentRow(), 75);
        m->ButtonKeysetClick();  // "(設定なし)" cannot be set
        // Nothing was bound, so the key file keeps its single 8-byte record.
        QCOMPARE(QFileInfo(keyFile()).size(), 8);

        // Selecting an action shows its keys; undo has none yet.
        child<QListWidget>(m, "ListDo")->setCurrentRow(9);  // "アンドゥ"
        QCOMPARE(child<QLineEdit>(m, "EditKey")->text(), QString());
        // Binds the selected key, Ctrl+Z, to the selected action. EditKey lists that action's
        // keys, each followed by '.', and the file gains one 8-byte record after the first.
        m->ButtonKeysetClick();
        QCOMPARE(child<QLineEdit>(m, "EditKey")->text(), QStringLiteral("Ctrl+Z."));
        QCOMPARE(readAll(keyFile()), QByteArray("\x00\x00\x25\x00\x02\x00\x00\x00"
                                                "\x02\x00\x5A\x00\x09\x00\x00\x00",
                                                16));
        QCOMPARE(m->Keys()->Lookup(kModCtrl, 'Z'), 9);

        // Selecting a bound key moves the action but leaves EditKey as it was.
        child<QListWidget>(m, "ListDo")->setCurrentRow(2);
        QCOMPARE(child<QLineEdit>(m, "EditKey")->text(), QStringLiteral("Left."));
        child<QListWidget>(m, "ListKey")->setCurrentRow(0);  // Ctrl+Left, unbound
        QCOMPARE(child<QListWidget>(m, "ListDo")->currentRow(), 75);
        child<QListWidget>(m, "ListKey")->setCurrentRow(40);
        QCOMPARE(child<QListWidget>(m, "ListDo")->currentRow(), 9);
        QCOMPARE(child<QLineEdit>(m, "EditKey")->text(), QStringLiteral("Left."));

        // A new command is bound under its own number: Ctrl+C to "コピー" (48).
        child<QListWidget>(m, "ListKey")->setCurrentRow(17);  // Ctrl+C
        // Row 47 holds action 48: past the first list, rows and action numbers no longer match.
        child<QListWidget>(m, "ListDo")->setCurrentRow(47);
        m->ButtonKeysetClick();
        QCOMPARE(child<QLineEdit>(m, "EditKey")->text(), QStringLiteral("Ctrl+C."));
        // The third record, after the two 8-byte records from before.
        QCOMPARE(readAll(keyFile()).mid(16), QByteArray("\x02\x00\x43\x00\x30\x00\x00\x00", 8));
        // Selecting another key and back reads the stored binding anew.
        child<QListWidget>(m, "ListKey")->setCurrentRow(0);
        child<QListWidget>(m, "ListKey")->setCurrentRow(17);
        QCOMPARE(child<QListWidget>(m, "ListDo")->currentRow(), 47);

        // Ticking Shift as well rebuilds the list with both prefixes.
        child<QCheckBox>(m, "CheckShift")->click();
        QCOMPARE(child<QListWidget>(m, "ListKey")->item(0)->text(), QStringLiteral("Shift+Ctrl+Left"));
        m->ButtonKeysetClick();  // no key selected after the list was rebuilt: nothing
        // Still three records, 24 bytes.
        QCOMPARE(QFileInfo(keyFile()).size(), 24);
        QCOMPARE(dialogs.unexpected, 0);
    }

    // A click in the key list selects the action of the key without scrolling the action list under
    // the user: the line under the mouse stays the one the user sees.
    void keyPageKeepsTheActionListWhereItIs() {
        // One record binding Left to action 2.
        writeAll(keyFile(), QByteArray("\x00\x00\x25\x00\x02\x00\x00\x00", 8));  // Left: action 2
        ScriptedDialogs dialogs;
        auto m = start();
        // Shown on the key tab, so the lists have real geometry and a scroll range.
        m->show();
        child<QTabWidget>(m, "PageMain")->setCurrentWidget(child<QWidget>(m, "TabKey"));
        QVERIFY(QTest::qWaitForWindowExposed(m.get()));
        QScrollBar* bar = child<QListWidget>(m, "ListDo")->verticalScrollBar();
        // The action list must be able to scroll for the check to mean anything.
        QVERIFY(bar->maximum() > 0);
        for (int line : {0, 3}) {  // the list's top, and a little way down
            bar->setValue(line);
            // setValue may clamp the value, so the value actually set is read back.
            const int before = bar->value();
            // The centre of the second key line, Right, clicked in the list's viewport.
            const QPoint middle = child<QListWidget>(m, "ListKey")
                                      ->visualItemRect(child<QListWidget>(m, "ListKey")->item(1))
                                      .center();
            QTest::mouseClick(child<QListWidget>(m, "ListKey")->viewport(), Qt::LeftButton, {},
                              middle);  // Right, unbound
            QCOMPARE(child<QListWidget>(m, "ListKey")->currentRow(), 1);
            // The "no action" row is both current and selected, yet the scroll position stays put.
            QCOMPARE(child<QListWidget>(m, "ListDo")->currentRow(), rowOfAction(ActNone));
            QVERIFY(child<QListWidget>(m, "ListDo")->item(rowOfAction(ActNone))->isSelected());
            QCOMPARE(bar->value(), before);
            // Clicking Left selects row 2 without scrolling back to it, even while the list is
            // scrolled down by 3.
            QTest::mouseClick(child<QListWidget>(m, "ListKey")->viewport(), Qt::LeftButton, {},
                              child<QListWidget>(m, "ListKey")
                                  ->visualItemRect(child<QListWidget>(m, "ListKey")->item(0))
                                  .center());  // Left
            QCOMPARE(child<QListWidget>(m, "ListDo")->currentRow(), 2);
            QCOMPARE(bar->value(), before);
        }
        QCOMPARE(dialogs.unexpected, 0);
    }

    // "解除" removes the selected key's binding and writes the key file at once, as "セット" does.
    void keyPageRemovesABinding() {
        // Three records: Left, Ctrl+Z and plain Z, the last two both bound to undo.
        writeAll(keyFile(), QByteArray("\x00\x00\x25\x00\x02\x00\x00\x00"   // Left: カーソル左移動
                                       "\x02\x00\x5A\x00\x09\x00\x00\x00"   // Ctrl+Z: アンドゥ
                                       "\x00\x00\x5A\x00\x09\x00\x00\x00",  // Z: アンドゥ
                                       24));
        ScriptedDialogs dialogs;
        auto m = start();
        // With no key selected the button does nothing, and the file keeps all 24 bytes.
        m->ButtonKeyunsetClick();  // no key selected: nothing
        QCOMPARE(QFileInfo(keyFile()).size(), 24);

        // ActUndo serves as the row number, which holds because undo lies in the first list, where
        // row and action match.
        child<QListWidget>(m, "ListDo")->setCurrentRow(ActUndo);
        QCOMPARE(child<QLineEdit>(m, "EditKey")->text(), QStringLiteral("Ctrl+Z.Z."));
        child<QCheckBox>(m, "CheckCtrl")->click();
        // Row 40 with Ctrl ticked is Ctrl+Z, which selects the undo row.
        child<QListWidget>(m, "ListKey")->setCurrentRow(40);  // Ctrl+Z
        QCOMPARE(child<QListWidget>(m, "ListDo")->currentRow(), int(ActUndo));
        // Removes only Ctrl+Z. The action list moves to the "no action" row, while EditKey keeps
        // undo's remaining key.
        m->ButtonKeyunsetClick();
        QCOMPARE(m->Keys()->Lookup(kModCtrl, 'Z'), -1);
        QCOMPARE(child<QListWidget>(m, "ListDo")->currentRow(), rowOfAction(ActNone));
        QCOMPARE(child<QLineEdit>(m, "EditKey")->text(), QStringLiteral("Z."));  // what the action still has
        // The file is rewritten without the Ctrl+Z record; the other two keep their order.
        QCOMPARE(readAll(keyFile()), QByteArray("\x00\x00\x25\x00\x02\x00\x00\x00"
                                                "\x00\x00\x5A\x00\x09\x00\x00\x00",
                                                16));
        // Ctrl+Z is now unbound, so removing it again leaves the file at 16 bytes.
        m->ButtonKeyunsetClick();  // an unbound key: nothing changes
        QCOMPARE(QFileInfo(keyFile()).size(), 16);

        // The key file cannot be written: the box names it, and the binding stays removed in memory.
        child<QCheckBox>(m, "CheckCtrl")->click();
        child<QListWidget>(m, "ListKey")->setCurrentRow(0);  // Left
        // A folder in place of the key file makes the write fail.
        QFile::remove(keyFile());
        QVERIFY(QDir().mkdir(keyFile()));
        dialogs.answer(platform::Answer::Ok);
        m->ButtonKeyunsetClick();
        // The binding is gone in memory even though the file could not be written.
        QCOMPARE(m->Keys()->Lookup(0, 0x25), -1);
        QCOMPARE(dialogs.prompts.size(), std::size_t{1});
        QVERIFY(dialogs.prompts[0].text.find(keyFile().toStdString()) != std::string::npos);
        // Removes the folder again; rmdir succeeds only while it is empty.
        QVERIFY(QDir().rmdir(keyFile()));
        QCOMPARE(dialogs.unexpected, 0);
    }

    // "終了" closes the window, which ends the program; the settings are written when it goes.
    void exitCommand() {
        ScriptedDialogs dialogs;
        auto m = start();
        m->show();
        // Counts the window's Closed signals.
        QSignalSpy closed(m.get(), &TWMain::Closed);
        // Triggers the menu action directly instead of through the menu.
        child<QAction>(m, "PExit")->trigger();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!m->isVisible());
        // The settings file exists only after the window is destroyed.
        m.reset();
        QVERIFY(QFile::exists(ini()));
    }

    // The program runs once: while another process holds the lock it ends at once with 1.
    void secondInstance() {
        // The program and its platform libraries, in the scratch folder so nothing lands beside the build.
        for (const char* name : {"zubo", "libzplatform.so", "libzplatformwidgets.so"})
            QVERIFY(QFile::copy(QDir(QStringLiteral(ZUBO_OUT)).filePath(QString::fromLatin1(name)),
                                file(QString::fromLatin1(name))));
        // The test takes the lock itself, so the program started next finds it held.
        platform::InstanceLock lock = platform::InstanceLock::acquire("ZUBOMUTEX");
        // If another process already holds the lock, the situation cannot be set up, so the test
        // is skipped.
        if (!lock) QSKIP("another instance of the program runs on this machine");
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the child run without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        second.setProcessEnvironment(env);
        // Runs the copy in the scratch folder with no arguments, so any settings it wrote would
        // land in that folder.
        second.start(file(QStringLiteral("zubo")), {});
        QVERIFY(second.waitForStarted());
        // Waits up to 60 seconds, then kills the child so a hung second instance fails the test
        // instead of blocking it.
        if (!second.waitForFinished(60000)) {
            second.kill();
            second.waitForFinished();
            QFAIL("the second instance kept running");
        }
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        // A normal exit with code 1 is how the program reports that another instance holds the
        // lock.
        QCOMPARE(second.exitCode(), 1);
        QVERIFY(!QFile::exists(ini()));  // no window was made, so nothing was written
    }
};

// QTEST_MAIN supplies main() with an application object and runs every private slot. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestZubmain)
#include "test_zubmain.moc"
