// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's split save and `zubo-cli split` give the same tile files, byte for byte.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/zubmain.h"
#include "app/zubpal.h"
#include "image/zimage.h"
#include "plugin-host/zplgin.h"
#include "tests/support/appchecks.h"
#include "tests/support/scripted_dialogs.h"

using testing_support::readAll;
using testing_support::ScriptedDialogs;

// The scratch folder serves as the editor's program folder and as the CLI's --plugins folder, so
// both sides use the one dibport.zbi copied into it.
class TestCliSplit : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // m_quiet is created before m_main and reset after it, so scripted answers stay in place for
    // the main window's whole life.
    std::unique_ptr<ScriptedDialogs> m_quiet;
    std::unique_ptr<TWMain> m_main;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Runs zubo-cli with the plug-ins of the scratch program folder; gives its exit status.
    int cli(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral(ZUBO_CLI), QStringList{"--plugins", m_dir.path()} + args);
        // waitForFinished(-1) waits with no timeout. A process that fails to start, or exits
        // abnormally below, gives -1, so a crash never passes as exit code 0.
        if (!p.waitForFinished(-1)) return -1;
        const QByteArray err = p.readAllStandardError();
        if (!err.isEmpty()) qWarning("%s", err.constData());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        const QString from = QDir(QStringLiteral(ZUBO_OUT)).filePath("dibport.zbi");
        QVERIFY(QFile::copy(from, path("dibport.zbi")));
        m_quiet = std::make_unique<ScriptedDialogs>();
        m_main = std::make_unique<TWMain>(path("zubo").toStdString());
        // A non-empty file-host list shows the copied plug-in was found in the program folder.
        QVERIFY(!m_main->FileHost()->List.empty());
    }
    void cleanupTestCase() {
        m_main.reset();
        m_quiet.reset();
    }

    void sameTiles_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("tw");
        QTest::addColumn<int>("th");
        QTest::addColumn<QString>("jobs");
        // Tile counts from the formula below: 101 x 37 by 24 x 16 gives 5 x 3 = 15 tiles with
        // short ones on the right and bottom; 9 x 9 by 64 x 8 gives 1 x 2 = 2.
        QTest::newRow("edges both ways") << 101 << 37 << 24 << 16 << "1";
        QTest::newRow("more than 4096 tiles, two processes") << 520 << 70 << 8 << 8 << "2";
        QTest::newRow("one tile larger than the image") << 9 << 9 << 64 << 8 << "1";
    }
    void sameTiles() {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, tw);
        QFETCH(int, th);
        QFETCH(QString, jobs);
        // The data tag with spaces turned into underscores names one folder per row, so rows never
        // mix their tiles.
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
        QVERIFY(QDir(m_dir.path()).mkpath(tag + "/editor"));
        QVERIFY(QDir(m_dir.path()).mkpath(tag + "/cli"));

        // A document with every index and an uneven palette, saved whole and split by the editor.
        auto image = std::make_unique<ZImage>();
        QVERIFY(image->Create(static_cast<WindowHandle>(m_main.get()), w, h, 8));
        std::uint8_t pal[1024];
        // Every fourth byte is 0 and the rest follow (i * 29 + 7) & 0xFF: bytes 0, 1, 2 are 7, 36
        // and 65, so no two neighbouring entries match.
        for (int i = 0; i < 1024; ++i)
            pal[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 0 : (i * 29 + 7) & 0xFF);
        image->SetPalette(0, 256, pal);
        // The row term i / w shifts each row against the one above: with w = 101, cell 101 gets
        // (707 + 1) % 256 = 196.
        for (int i = 0; i < w * h; ++i) image->Bits[i] = static_cast<std::uint8_t>((i * 7 + i / w) % 256);
        const QString docName = path(tag + "/editor/sprite.bmp");
        m_main->AddDocument(docName.toStdString(), std::move(image));
        TWPal* doc = m_main->DocumentList().back().window;
        doc->findChild<QLineEdit*>("EditSPX")->setText(QString::number(tw));
        doc->findChild<QLineEdit*>("EditSPY")->setText(QString::number(th));
        {
            ScriptedDialogs dialogs;
            doc->SaveFile(true, false);
            doc->SaveSplit(true, false, true);
            // No prompt may have been raised by either save.
            QVERIFY(dialogs.prompts.empty());
        }
        const QString whole = path(tag + "/whole.bmp");
        // Moving the whole image out leaves only tiles in the editor folder, and the CLI reads it
        // from here.
        QVERIFY(QFile::rename(docName, whole));

        // The CLI splits the saved document under the same name in another folder.
        QCOMPARE(cli({"split", whole, "--size", QStringLiteral("%1x%2").arg(tw).arg(th), "--out",
                      path(tag + "/cli/sprite.bmp"), "-j", jobs}),
                 0);
        const QStringList editorTiles = QDir(path(tag + "/editor")).entryList(QDir::Files, QDir::Name);
        const QStringList cliTiles = QDir(path(tag + "/cli")).entryList(QDir::Files, QDir::Name);
        // Ceiling division per axis, so a partial tile at an edge still counts.
        const int expected = ((w + tw - 1) / tw) * ((h + th - 1) / th);
        QCOMPARE(editorTiles.size(), expected);
        QCOMPARE(cliTiles, editorTiles);
        for (const QString& name : editorTiles) {
            const QByteArray a = readAll(path(tag + "/editor/" + name));
            // The non-empty check keeps two unreadable files from comparing equal.
            QVERIFY2(!a.isEmpty() && a == readAll(path(tag + "/cli/" + name)), qPrintable(name));
        }
    }
};

QTEST_MAIN(TestCliSplit)
#include "test_cli_split.moc"
