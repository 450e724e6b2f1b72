// SPDX-License-Identifier: GPL-3.0-or-later
// The program started on hostile settings, key and plug-in folders: it starts, keeps every value
// within its bounds, shows odd key records without misbehaving and writes sane files at exit.
#include <signal.h>
#include <sys/resource.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <climits>
#include <memory>
#include <string>

#include "app/zubmain.h"
#include "app/zubpal.h"
#include "image/zimage.h"
#include "keys/zkeychg.h"
#include "platform/inifile.h"
#include "platform/syserror.h"
#include "tests/support/appchecks.h"
#include "tests/support/children.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/tempdir.h"

using testing_support::child;
using testing_support::optionsText;
using testing_support::readAll;
using testing_support::ScriptedDialogs;
using testing_support::writeAll;

namespace {

// Every integer key of the settings file set to `value`.
QByteArray everyInteger(const QByteArray& value) {
    // Lines end in CRLF here, while the hand-written rows in settings_data use bare LF, so both
    // line ends reach the reader; the same value in every key lets one row push every integer
    // setting to the same edge.
    QByteArray text = "[SYSTEM]\r\n";
    for (const char* key : {"X", "Y", "SAVE", "PATH"}) text += QByteArray(key) + "=" + value + "\r\n";
    text += "[EDIT]\r\n";
    for (const char* key : {"BG_N", "MG_C", "MG_X", "MG_Y", "SG_C", "SG_X", "SG_Y", "UNDO", "LAYER"})
        text += QByteArray(key) + "=" + value + "\r\n";
    return text;
}

// One key-file record of 8 little-endian bytes: modifiers at 0, key code at 2, action at 4. For
// example, keyRecord(kModCtrl, 'Z', -1) has 5A 00 at bytes 2 and 3 and FF FF FF FF at bytes 4 to
// 7.
QByteArray keyRecord(quint16 modifiers, quint16 key, qint32 action) {
    QByteArray r(8, 0);
    qToLittleEndian(modifiers, r.data());
    qToLittleEndian(key, r.data() + 2);
    qToLittleEndian(action, r.data() + 4);
    return r;
}

using testing_support::FileSizeLimit;

}  // namespace

// Each test slot builds its hostile files in a fresh temporary folder, then starts the program on
// them through start().
class HostileApp : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Every file a test writes or checks lives in the folder init() made for that test.
    QString file(const QString& name) const { return m_dir->filePath(name); }
    QString ini() const { return file(QStringLiteral("zubo.ini")); }
    // The window is built on the base path "zubo" in the test folder, next to zubo.ini and
    // zubo.zkd. Destroying it writes the settings and key files, which is why the tests close it
    // in an inner scope or with reset() before reading those files.
    std::unique_ptr<TWMain> start() {
        return std::make_unique<TWMain>(file(QStringLiteral("zubo")).toStdString());
    }

private slots:
    // Qt Test runs init before every test function; replacing the pointer removes the previous
    // test's folder with its contents.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // Each row gives the file text, the window position expected after start-up and the expected
    // optionsText string. Values that do not parse (a prefix with no digits, or more than 32 bits)
    // expect the defaults string. The two extreme rows expect the position clamped to plus or
    // minus kMaxWindowEdge and each option at its own bound.
    void settings_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<QString>("options");
        const QString defaults = QStringLiteral("0,65535,1,1,255,16,16,50,1");
        QTest::newRow("bare 0x") << everyInteger("0x") << QPoint(50, 50) << defaults;
        QTest::newRow("bare $") << everyInteger("$") << QPoint(50, 50) << defaults;
        QTest::newRow("beyond 32 bits") << everyInteger("99999999999") << QPoint(50, 50) << defaults;
        QTest::newRow("INT_MIN") << everyInteger("-2147483648")
                                 << QPoint(-TWMain::kMaxWindowEdge, -TWMain::kMaxWindowEdge)
                                 << "0,-2147483648,1,1,-2147483648,16,16,0,0";
        QTest::newRow("INT_MAX") << everyInteger("2147483647")
                                 << QPoint(TWMain::kMaxWindowEdge, TWMain::kMaxWindowEdge)
                                 << "0,2147483647,16384,16384,2147483647,16384,16384,100,100";
        // Zero and negative spacings still give 16,16 in the options, while UNDO=3 comes through.
        QTest::newRow("grid spacings 0 and -1")
            << QByteArray("[EDIT]\nMG_X=0\nMG_Y=-1\nSG_X=-1\nSG_Y=0\nUNDO=3\n") << QPoint(50, 50)
            << "0,65535,1,1,255,16,16,3,1";
        // Only the first section of a name counts, and in it the first line of a key.
        QTest::newRow("repeated keys and sections") << QByteArray(
                                                           "[EDIT]\nUNDO=5\nUNDO=7\n[SYSTEM]\nX=10\nX=20\n["
                                                           "EDIT]\nLAYER=9\n[edit]\nBG_N=3\n[SYSTEM]\nY=30\n")
                                                    << QPoint(10, 50) << "0,65535,1,1,255,16,16,5,1";
        // Each 0x5C here follows a byte the row name treats as a lead byte, so a reader that
        // splits folders on the byte value alone would cut inside a character. Only UNDO=2 shows
        // in the options.
        QTest::newRow("Shift_JIS folders with 0x5C trail bytes")
            << QByteArray(
                   "[SYSTEM]\nPLGF=C:\\\x83\x5c\x83\x74\x83\x67\\\x95\x5c\\\nPLGT=\x95\x5c\x5c\\\n[EDIT]"
                   "\nUNDO=2\n")
            << QPoint(50, 50) << "0,65535,1,1,255,16,16,2,1";
    }

    // A round trip. The first window reads the row's file and writes it back at exit. The written
    // file must hold the same position and valid UTF-8 folders, and a second window started on it
    // must show the same options.
    void settings() {
        QFETCH(QByteArray, content);
        QFETCH(QPoint, pos);
        QFETCH(QString, options);
        writeAll(ini(), content);
        ScriptedDialogs dialogs;
        {
            auto m = start();
            QCOMPARE(m->pos(), pos);
            QCOMPARE(optionsText(m->Options()), options);
        }
        // No box may appear for any row, since none was scripted.
        QCOMPARE(dialogs.unexpected, 0);
        // What was written reads back as the same state, and its folder texts are valid UTF-8.
        const platform::IniFile written(ini().toStdString());
        // The INT_MIN default makes a missing X or Y fail the comparison, because no row expects
        // INT_MIN as a position.
        QCOMPARE(written.readInt("SYSTEM", "X", INT_MIN), pos.x());
        QCOMPARE(written.readInt("SYSTEM", "Y", INT_MIN), pos.y());
        for (const char* key : {"PLGF", "PLGT"})
            QVERIFY(QUtf8StringView(written.readString("SYSTEM", key, "")).isValidUtf8());
        auto again = start();
        QCOMPARE(optionsText(again->Options()), options);
    }

    // Key records no page can make (actions -1, 47, 2^31 - 1, INT_MIN; key codes 0 and 0xFFFF; every
    // modifier bit) are shown as unbound, never indexed with, and written back as they were.
    void oddKeyRecords() {
        // Eight records, followed by three bytes that make no whole record. The final comparison
        // expects the saved file to hold the eight records alone.
        const QByteArray records = keyRecord(0, 'A', ActUndo) + keyRecord(kModCtrl, 'Z', -1) +
                                   keyRecord(0, 'B', ActNone) + keyRecord(kModShift, 'C', INT_MAX) +
                                   keyRecord(kModAlt, 'D', INT_MIN) + keyRecord(0, 0, ActUndo) +
                                   keyRecord(0xFFFF, 0xFFFF, ActRedo) + keyRecord(7, 112, ActSave);
        writeAll(file(QStringLiteral("zubo.zkd")), records + QByteArray("\x01\x02\x03", 3));
        ScriptedDialogs dialogs;
        {
            auto m = start();
            // Every modifier combination (bit 1 Shift, bit 2 Ctrl, bit 4 Alt) and every key row
            // must select an action row within [0, kActionRows), whatever action the record holds.
            for (int mods = 0; mods < 8; ++mods) {
                child<QCheckBox>(m, "CheckShift")->setChecked(mods & 1);
                child<QCheckBox>(m, "CheckCtrl")->setChecked(mods & 2);
                child<QCheckBox>(m, "CheckAlt")->setChecked(mods & 4);
                m->CheckShiftClick();
                QCOMPARE(child<QListWidget>(m, "ListKey")->count(), KEYMAX);
                for (int row = 0; row < KEYMAX; ++row) {
                    child<QListWidget>(m, "ListKey")->setCurrentRow(row);
                    m->ListKeyClick();
                    QVERIFY(child<QListWidget>(m, "ListDo")->currentRow() >= 0 &&
                            child<QListWidget>(m, "ListDo")->currentRow() < kActionRows);
                }
            }
            // Selects the modifiers and key row as a user would, then returns the action row the
            // page shows for them.
            auto shown = [&](int mods, int row) {
                child<QCheckBox>(m, "CheckShift")->setChecked(mods & 1);
                child<QCheckBox>(m, "CheckCtrl")->setChecked(mods & 2);
                child<QCheckBox>(m, "CheckAlt")->setChecked(mods & 4);
                m->CheckShiftClick();
                child<QListWidget>(m, "ListKey")->setCurrentRow(row);
                m->ListKeyClick();
                return child<QListWidget>(m, "ListDo")->currentRow();
            };
            // An in-range action shows at its own row number, as with ActUndo and ActSave. The
            // records holding -1, 47, INT_MAX and INT_MIN all show the ActNone row instead.
            QCOMPARE(shown(0, 15), int(ActUndo));                  // A
            QCOMPARE(shown(kModCtrl, 40), rowOfAction(ActNone));   // Ctrl+Z -> -1
            QCOMPARE(shown(0, 16), rowOfAction(ActNone));          // B -> 47
            QCOMPARE(shown(kModShift, 17), rowOfAction(ActNone));  // Shift+C -> 2^31 - 1
            QCOMPARE(shown(kModAlt, 18), rowOfAction(ActNone));    // Alt+D -> INT_MIN
            QCOMPARE(shown(7, 51), int(ActSave));                  // Shift+Ctrl+Alt+F1
            // Each text is bounded by 8 records at 25 characters each, the length of
            // "Shift+Ctrl+Alt+BackSpace.".
            for (int row = 0; row < kActionRows - 1; ++row) {
                child<QListWidget>(m, "ListDo")->setCurrentRow(row);
                m->ListDoClick();
                QVERIFY(child<QLineEdit>(m, "EditKey")->text().size() <= 8 * 25);
            }
            // ActUndo is bound to A and to key code 0, so the expected text is "A." followed by a
            // lone "." for the key with no name.
            child<QListWidget>(m, "ListDo")->setCurrentRow(ActUndo);
            m->ListDoClick();
            QCOMPARE(child<QLineEdit>(m, "EditKey")->text(), QStringLiteral("A.."));
            // The record with all 16 modifier bits set and key 0xFFFF is expected to show as the
            // three modifier names and no key name.
            child<QListWidget>(m, "ListDo")->setCurrentRow(ActRedo);
            m->ListDoClick();
            QCOMPARE(child<QLineEdit>(m, "EditKey")->text(), QStringLiteral("Shift+Ctrl+Alt+."));
        }
        QCOMPARE(dialogs.unexpected, 0);
        // After exit the key file holds the records exactly, and the three-byte tail is gone.
        QCOMPARE(readAll(file(QStringLiteral("zubo.zkd"))), records);
    }

    // A plug-in folder of junk at start-up: the real plug-ins are counted, the rest passed over.
    void junkPluginFolder() {
        // One real .zbi and one real .zbt are copied from the build output, so each label must
        // count exactly 1 despite the junk beside them.
        const QString folder = file(QStringLiteral("plug"));
        QVERIFY(QDir().mkpath(folder));
        for (const char* name : {"dibport.zbi", "inkline.zbt"})
            QVERIFY(QFile::copy(QDir(QStringLiteral(ZUBO_OUT)).filePath(QString::fromLatin1(name)),
                                QDir(folder).filePath(QString::fromLatin1(name))));
        const QByteArray library =
            readAll(QDir(QStringLiteral(ZUBO_OUT)).filePath(QStringLiteral("dibport.zbi")));
        // For each extension the folder gets an empty file, a text file, the first third of a
        // library, and a symbolic link named loop that points at itself.
        for (const char* ext : {".zbi", ".zbt"}) {
            writeAll(folder + "/empty" + ext, QByteArray());
            writeAll(folder + "/text" + ext, "text\n");
            writeAll(folder + "/cut" + ext, library.left(library.size() / 3));
            QVERIFY(QFile::link(QStringLiteral("loop") + ext, folder + "/loop" + ext));
        }
        // Folders whose names carry plug-in extensions must be passed over like files that fail to
        // load.
        QVERIFY(QDir(folder).mkdir(QStringLiteral("a.zbt")));
        QVERIFY(QDir(folder).mkdir(QStringLiteral("b.zbi")));
        // 1000 files alternate between .zbi for odd i and .zbt for even i; file i holds i % 50
        // bytes of char(i), from 0 to 49 bytes.
        for (int i = 0; i < 1000; ++i)
            writeAll(folder + QStringLiteral("/junk%1.%2").arg(i).arg(i % 2 ? "zbi" : "zbt"),
                     QByteArray(i % 50, char(i)));
        // Both plug-in folder keys point at the same junk folder.
        writeAll(ini(), "[SYSTEM]\nPLGF=" + folder.toUtf8() + "\nPLGT=" + folder.toUtf8() + "\n");
        ScriptedDialogs dialogs;
        {
            auto m = start();
            QCOMPARE(child<QLabel>(m, "LabelPlgF")->text(), QStringLiteral("プラグイン数 [1]"));
            QCOMPARE(child<QLabel>(m, "LabelPlgT")->text(), QStringLiteral("プラグイン数 [1]"));
        }
        QCOMPARE(dialogs.unexpected, 0);
    }

    // A BMP cut to half its bytes opens with what it holds, and one box says so; a whole one
    // opens without a word.
    void truncatedBmpOpensWithOneBox() {
        // An 8-bit bottom-up BMP. Pixel data starts at 1078: a 14-byte file header, a 40-byte info
        // header and a 256-entry palette of 4 bytes each. Width 640 is a multiple of 4, so rows
        // carry no padding.
        QVERIFY(QFile::copy(QDir(QStringLiteral(ZUBO_OUT)).filePath(QStringLiteral("dibport.zbi")),
                            file(QStringLiteral("dibport.zbi"))));
        const int w = 640, h = 480;
        QByteArray bmp(1078, 0);
        const auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, bmp.data() + at); };
        bmp[0] = 'B';
        bmp[1] = 'M';
        put32(2, 1078 + w * h);
        put32(10, 1078);
        put32(14, 40);
        put32(18, w);
        put32(22, h);
        qToLittleEndian(quint16(1), bmp.data() + 26);
        qToLittleEndian(quint16(8), bmp.data() + 28);
        bmp += QByteArray(w * h, char(7));  // every pixel index 7
        writeAll(file(QStringLiteral("whole.bmp")), bmp);
        // Half of 308278 bytes is 154139, which leaves 153061 pixel bytes: 239 whole rows of 640
        // and 101 bytes of the next row.
        writeAll(file(QStringLiteral("half.bmp")), bmp.left(bmp.size() / 2));

        ScriptedDialogs dialogs;
        auto m = start();
        QVERIFY(m->OpenDocument(file(QStringLiteral("whole.bmp")).toStdString()));
        // The whole file opens without any box.
        QVERIFY(dialogs.prompts.empty());
        // One Ok is queued for the single warning the cut file must raise.
        dialogs.answer(platform::Answer::Ok);
        QVERIFY(m->OpenDocument(file(QStringLiteral("half.bmp")).toStdString()));
        QCOMPARE(dialogs.unexpected, 0);
        QCOMPARE(dialogs.prompts.size(), std::size_t{1});
        QCOMPARE(dialogs.prompts[0].text,
                 std::string(
                     "half.bmp\nファイルが途中で切れています。ファイルにあった部分だけを読み込みました。"));
        QCOMPARE(dialogs.prompts[0].caption, std::string("ZUBO"));
        QCOMPARE(dialogs.prompts[0].icon, platform::Icon::Warning);
        QCOMPARE(m->DocumentList().size(), std::size_t{2});
        TWPal* doc = m->DocumentList().back().window;
        QVERIFY(doc);
        // The file holds the bottom rows (stored first); the rows above them stay index 0.
        const ZImage* image = doc->CurrentImage();
        // With heldRows = 239, the bottom row and row h - 239 hold index 7. Row 240 from the top
        // has only its first 101 pixels stored, so its last pixel stays 0, and so does row 0.
        const int heldRows = (bmp.size() / 2 - 1078) / w;
        QCOMPARE(int(image->Bits[std::size_t(h - 1) * w]), 7);
        QCOMPARE(int(image->Bits[std::size_t(h - heldRows) * w]), 7);
        QCOMPARE(int(image->Bits[std::size_t(h - heldRows - 1) * w + w - 1]), 0);
        QCOMPARE(int(image->Bits[0]), 0);
    }

    // Writes that fail part-way (split-save tiles, the settings file and the key file at exit)
    // leave every old file byte-identical, leave no temporary behind, and are reported.
    void failedWritesKeepEveryOldFile() {
        for (const char* name : {"dibport.zbi"})
            QVERIFY(QFile::copy(QDir(QStringLiteral(ZUBO_OUT)).filePath(QString::fromLatin1(name)),
                                file(QString::fromLatin1(name))));
        // The old settings and key files must survive failed writes at exit byte for byte.
        const QByteArray oldIni = "[EDIT]\r\nUNDO=4\r\n";
        const QByteArray oldKeys =
            keyRecord(kModCtrl, 'Z', ActUndo) + keyRecord(0, 'A', ActRedo) + keyRecord(0, 'B', ActSave);
        writeAll(ini(), oldIni);
        writeAll(file(QStringLiteral("zubo.zkd")), oldKeys);
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("tiles")));
        // Splitting the 64x32 image into 32x32 tiles writes two tiles over these old files.
        const QString tiles[] = {file(QStringLiteral("tiles/s_000.bmp")),
                                 file(QStringLiteral("tiles/s_001.bmp"))};
        for (const QString& t : tiles) writeAll(t, "old tile " + t.toUtf8());

        ScriptedDialogs dialogs;
        auto m = start();
        auto image = std::make_unique<ZImage>();
        QVERIFY(image->Create(m.get(), 64, 32, 8));
        m->AddDocument(file(QStringLiteral("tiles/s.bmp")).toStdString(), std::move(image));
        TWPal* doc = m->DocumentList().back().window;
        QVERIFY(doc);
        doc->findChild<QLineEdit*>(QStringLiteral("EditSPX"))->setText(QStringLiteral("32"));
        doc->findChild<QLineEdit*>(QStringLiteral("EditSPY"))->setText(QStringLiteral("32"));
        {
            // The box must carry the EFBIG error text, the error a write past the file-size limit
            // fails with.
            FileSizeLimit limit(1000);  // below one tile (1078 bytes of headers and table)
            dialogs.answer(platform::Answer::Ok);
            doc->SaveSplit(true, false, true);
            QCOMPARE(dialogs.prompts.size(), std::size_t{1});
            QCOMPARE(dialogs.prompts[0].text, "セーブに失敗しました。\n" + platform::errorText(EFBIG));
        }
        {
            // The split save already raised one box, so exit adds two more: the settings file's,
            // then the key file's.
            FileSizeLimit limit(10);  // below the settings file and the key file
            dialogs.answer(platform::Answer::Ok);
            dialogs.answer(platform::Answer::Ok);
            m.reset();  // writes the settings and the key file
            QCOMPARE(dialogs.prompts.size(), std::size_t{3});
            QVERIFY(QString::fromStdString(dialogs.prompts[1].text).contains(QStringLiteral("zubo.ini")));
            QVERIFY(QString::fromStdString(dialogs.prompts[2].text).contains(QStringLiteral("zubo.zkd")));
        }
        QCOMPARE(dialogs.unexpected, 0);
        // The old tiles are unchanged, and only those two files remain in the tiles folder, hidden
        // ones included.
        for (const QString& t : tiles) QCOMPARE(readAll(t), "old tile " + t.toUtf8());
        QCOMPARE(QDir(file(QStringLiteral("tiles"))).entryList(QDir::Files | QDir::Hidden).size(), 2);
        QCOMPARE(readAll(ini()), oldIni);
        QCOMPARE(readAll(file(QStringLiteral("zubo.zkd"))), oldKeys);
        // No temporary left behind; the plug-in record cache was written at start, before the limit.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{QStringLiteral("dibport.zbi"), QStringLiteral("zubo.ini"),
                              QStringLiteral("zubo.zkd"), QStringLiteral("zubo.zpc")}));
    }
};

// Runs every private slot of HostileApp, with init before each.
QTEST_MAIN(HostileApp)
#include "app_test.moc"
