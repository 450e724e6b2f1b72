// SPDX-License-Identifier: GPL-3.0-or-later
// The new-image dialog: the size it creates, what it refuses, and leaving it without an image.
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <algorithm>
#include <memory>

#include "app/translation.h"
#include "app/zubnew.h"
#include "image/zimage.h"
#include "tests/support/children.h"
#include "tests/support/scripted_dialogs.h"

using testing_support::child;
using testing_support::ScriptedDialogs;

namespace {
// The next widget Tab moves to.
QWidget* nextTabStop(QWidget* w) {
    // The do-while steps at least once, so the starting widget comes back only if the focus chain
    // wraps round to it. Widgets whose focus policy lacks Qt::TabFocus are passed over.
    do w = w->nextInFocusChain();
    while (!(w->focusPolicy() & Qt::TabFocus));
    return w;
}
}  // namespace

// Each slot builds its own TWNew dialog over a local ZImage. m_owner is passed as both owner
// arguments, and the created image is expected to record it as its window.
class TestZubnew : public QObject {
    Q_OBJECT

    QWidget m_owner;

private slots:
    // This slot checks the dialog's shape rather than image creation: a fixed size, the 256 × 256
    // default, OK as the default button and the tab order.
    void design() {
        ZImage image;
        TWNew dlg(&m_owner, &m_owner, &image);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("ZUBO -New-"));
        // The designed 182 x 57, widened as far as the caption needs in the title bar (test_formfit);
        // the buttons stay at the right edge.
        QCOMPARE(dlg.height(), 57);
        QVERIFY(dlg.width() >= 182);
        // A minimum size equal to the maximum means the user cannot resize the dialog.
        QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
        auto* editX = child<QLineEdit>(dlg, "EditX");
        auto* editY = child<QLineEdit>(dlg, "EditY");
        auto* ok = child<QPushButton>(dlg, "ButtonOK");
        auto* cancel = child<QPushButton>(dlg, "ButtonCancel");
        // QRect::right() is x + width - 1. At a width of 182, the button's last column is 175,
        // leaving columns 176 to 181, six pixels, free at the edge.
        QCOMPARE(ok->geometry().right(), dlg.width() - 7);
        QCOMPARE(editX->text(), QStringLiteral("256"));
        QCOMPARE(editY->text(), QStringLiteral("256"));
        // Width() and Height() are the dialog's numeric values, checked apart from the field texts
        // above.
        QCOMPARE(dlg.Width(), 256);
        QCOMPARE(dlg.Height(), 256);
        QVERIFY(ok->isDefault());
        QVERIFY(cancel->y() < ok->y());
        // The tab order runs EditX, EditY, OK, Cancel.
        QCOMPARE(nextTabStop(editX), static_cast<QWidget*>(editY));
        QCOMPARE(nextTabStop(editY), static_cast<QWidget*>(ok));
        QCOMPARE(nextTabStop(ok), static_cast<QWidget*>(cancel));
    }

    // Clicking OK without edits accepts at once, with no prompt recorded, and fills the image at
    // the default size.
    void confirmAtOnce() {
        ScriptedDialogs dialogs;
        ZImage image;
        TWNew dlg(&m_owner, &m_owner, &image);
        child<QPushButton>(dlg, "ButtonOK")->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(image.Width, 256);
        QCOMPARE(image.Height, 256);
        QCOMPARE(image.Depth, 8);
        // Both owner arguments are m_owner, so this shows the image records the owner widget as
        // its window handle.
        QCOMPARE(image.Wnd, static_cast<WindowHandle>(&m_owner));
        QVERIFY(image.Bits);
        QCOMPARE(dialogs.prompts.size(), std::size_t{0});
    }

    // Enter in the field that still has the focus confirms the value typed there.
    void enterInHeightField() {
        // Focus and key events reach the dialog only once it is shown and exposed.
        ScriptedDialogs dialogs;
        ZImage image;
        TWNew dlg(&m_owner, &m_owner, &image);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        child<QLineEdit>(dlg, "EditX")->setText(QStringLiteral("320"));
        // EditY takes the focus before its text changes, so Return arrives while the typed height
        // is still in the focused field, and 200 must still reach the image.
        child<QLineEdit>(dlg, "EditY")->setFocus();
        child<QLineEdit>(dlg, "EditY")->setText(QStringLiteral("200"));
        QTest::keyClick(child<QLineEdit>(dlg, "EditY"), Qt::Key_Return);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(image.Width, 320);
        QCOMPARE(image.Height, 200);
    }

    // The exit handlers are called directly. "abc" leaves Width at 256 and keeps the text, while
    // "-3" is taken as typed; no range is enforced on leaving a field.
    void exitKeepsText() {
        ZImage image;
        TWNew dlg(&m_owner, &m_owner, &image);
        child<QLineEdit>(dlg, "EditX")->setText(QStringLiteral("abc"));
        dlg.EditXExit();
        QCOMPARE(dlg.Width(), 256);
        QCOMPARE(child<QLineEdit>(dlg, "EditX")->text(), QStringLiteral("abc"));
        child<QLineEdit>(dlg, "EditY")->setText(QStringLiteral("-3"));
        dlg.EditYExit();
        QCOMPARE(dlg.Height(), -3);
    }

    // A size the image cannot have never becomes an image: the user is told and the dialog stays.
    void refusedSizes_data() {
        // Each row breaks a different rule: zero, negative, above 16384, or outside the int range
        // on either side.
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::newRow("zero") << "0"
                              << "10";
        QTest::newRow("negative") << "10"
                                  << "-5";
        QTest::newRow("above the cap") << "16385"
                                       << "1";
        QTest::newRow("beyond 32 bits") << "10"
                                        << "99999999999";
        QTest::newRow("far below") << "-99999999999"
                                   << "10";
    }

    void refusedSizes() {
        QFETCH(QString, width);
        QFETCH(QString, height);
        ScriptedDialogs dialogs;
        // The one warning box is answered Ok; a second box would count as unexpected.
        dialogs.answer(platform::Answer::Ok);
        ZImage image;
        TWNew dlg(&m_owner, &m_owner, &image);
        child<QLineEdit>(dlg, "EditX")->setText(width);
        child<QLineEdit>(dlg, "EditY")->setText(height);
        dlg.ButtonOKClick();
        // ButtonOKClick is called without exec(), so the result stays at its initial value unless
        // the dialog accepts.
        QVERIFY(dlg.result() != QDialog::Accepted);
        QVERIFY(!image.Bits);
        QCOMPARE(image.Width, 0);
        QCOMPARE(dialogs.prompts.size(), std::size_t{1});
        QCOMPARE(dialogs.prompts[0].caption, std::string("ZUBO"));
        QVERIFY(QString::fromStdString(dialogs.prompts[0].text).contains(QStringLiteral("16384")));
        // Corrected, the same dialog goes on to create the image.
        child<QLineEdit>(dlg, "EditX")->setText(QStringLiteral("16384"));
        child<QLineEdit>(dlg, "EditY")->setText(QStringLiteral("1"));
        dlg.ButtonOKClick();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(image.Width, 16384);
        QCOMPARE(image.Height, 1);
    }

    // A text that is no whole number stands for 256, as leaving the field reads it; the text stays.
    void notANumberIs256_data() {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<int>("wantWidth");
        QTest::addColumn<int>("wantHeight");
        QTest::newRow("letters") << "abc"
                                 << "10" << 256 << 10;
        QTest::newRow("blank") << " "
                               << "7" << 256 << 7;
        // The expected 256 is the same whether ２５６ is parsed or falls back, so this row only shows
        // it is not refused.
        QTest::newRow("full-width digits") << "40"
                                           << "２５６" << 40 << 256;
        // "0x20" gives 256, not 32, so a base prefix is not honoured.
        QTest::newRow("hexadecimal") << "0x20"
                                     << "0x20" << 256 << 256;
    }

    // With text that is no number, OK still accepts with no prompt, and both fields keep what was
    // typed.
    void notANumberIs256() {
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(int, wantWidth);
        QFETCH(int, wantHeight);
        ScriptedDialogs dialogs;
        ZImage image;
        TWNew dlg(&m_owner, &m_owner, &image);
        child<QLineEdit>(dlg, "EditX")->setText(width);
        child<QLineEdit>(dlg, "EditY")->setText(height);
        dlg.ButtonOKClick();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dialogs.prompts.size(), std::size_t{0});
        QCOMPARE(image.Width, wantWidth);
        QCOMPARE(image.Height, wantHeight);
        QCOMPARE(child<QLineEdit>(dlg, "EditX")->text(), width);
        QCOMPARE(child<QLineEdit>(dlg, "EditY")->text(), height);
    }

    // Qt's own dialogs read in Japanese like the program's windows.
    void qtDialogsSpeakJapanese() {
        QVERIFY(installQtJapanese());
        QVERIFY(installQtJapanese());  // once is enough; a second call changes nothing
        // Each pair is a translation context and a source text from Qt's own dialogs.
        const struct {
            const char* context;
            const char* source;
        } texts[] = {{"QFileDialog", "Look in:"},
                     {"QFileDialog", "File &name:"},
                     {"QPlatformTheme", "Cancel"},
                     {"QColorDialog", "&Red:"}};
        for (const auto& t : texts) {
            const QString shown = QCoreApplication::translate(t.context, t.source);
            // A translation must differ from its English source and contain at least one character
            // at U+3000 or above, which the English sources do not have.
            QVERIFY2(shown != QString::fromLatin1(t.source), t.source);
            QVERIFY2(std::any_of(shown.begin(), shown.end(), [](QChar c) { return c.unicode() >= 0x3000; }),
                     t.source);
        }
    }

    // Cancel and the close box leave the image untouched; Esc is tied to no button.
    void leaveWithoutImage() {
        ZImage image;
        TWNew dlg(&m_owner, &m_owner, &image);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // A plain QDialog rejects on Escape; here the dialog must stay open.
        QTest::keyClick(child<QLineEdit>(dlg, "EditX"), Qt::Key_Escape);
        QVERIFY(dlg.isVisible());
        child<QPushButton>(dlg, "ButtonCancel")->click();
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(!dlg.isVisible());
        // Shown again after Cancel, the same dialog is closed through the close box path, which
        // must also leave it Rejected.
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.close();
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(!image.Bits);
    }
};

QTEST_MAIN(TestZubnew)
#include "test_zubnew.moc"
