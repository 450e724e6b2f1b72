// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qtdialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// A host filter alternates descriptions and pattern lists separated by '|', with patterns
// separated by ';'; each pair becomes the Qt form "description (p1 p2)".
TEST(QtFilter, TranslatesHostFilters) {
    const std::string filter =
        "プラグイン形式|*.BMP;*.DIB|ビットマップデータ(*.bmp)|*.BMP;*.DIB|すべてのファイル (*.*)|*.*";
    const std::vector<std::string> expected = {"プラグイン形式 (*.BMP *.DIB)",
                                               "ビットマップデータ(*.bmp) (*.BMP *.DIB)",
                                               "すべてのファイル (*.*) (*.*)"};
    const auto names = platform::qtNameFilters(filter);
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(platform::qtNameFilters("").empty());
    // An empty pattern between ";;" is dropped, and a trailing description with no pattern after
    // it yields no entry.
    EXPECT_EQ(platform::qtNameFilters("A|*.a;;*.b|Lonely"), std::vector<std::string>{"A (*.a *.b)"});

    // Back to the host's 1-based index, from the whole filter or from the description Qt shows.
    EXPECT_EQ(platform::filterIndexOf(names, expected[1]), 2);
    // A description that itself ends in a parenthesised pattern is still found; an unknown name
    // falls back to index 1, the first filter.
    EXPECT_EQ(platform::filterIndexOf(names, "すべてのファイル (*.*)"), 3);
    EXPECT_EQ(platform::filterIndexOf(names, "ビットマップデータ(*.bmp)"), 2);
    EXPECT_EQ(platform::filterIndexOf(names, "unknown"), 1);
}

// No QApplication exists yet, so each box returns a closed box's answer (No for YesNo, Ok for Ok).
// The other dialogs decline and leave their arguments alone, and the reduce offer is NotShown.
TEST(QtDialogs, WithoutAnApplicationBoxesAnswerAsClosed) {
    auto& d = platform::qtDialogs();
    EXPECT_EQ(d.message({nullptr, "c", "t", platform::Icon::Warning, platform::Buttons::YesNo}),
              platform::Answer::No);
    EXPECT_EQ(d.message({nullptr, "c", "t", platform::Icon::None, platform::Buttons::Ok}),
              platform::Answer::Ok);
    platform::FileRequest r;
    EXPECT_FALSE(d.openFile(r));
    std::uint32_t colour = 0x123456;
    EXPECT_FALSE(d.chooseColour(nullptr, colour));
    EXPECT_EQ(colour, 0x123456u);
    platform::ReduceRequest reduce;
    EXPECT_EQ(d.reduceColours(reduce), platform::ReduceAnswer::NotShown);
}

// Runs after the test above: from here on the process has an application.
TEST(QtDialogs, SaveAppendsTheDefaultExtensionInLowerCase) {
    // QApplication keeps argc and argv for its lifetime, so they are locals that outlive it, with
    // argv writable and null-terminated.
    int argc = 1;
    char name[] = "qtdialogs_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* typed;
        const char* chosen;
    } cases[] = {{"pic", "pic.bmp"}, {"pic.BMP", "pic.BMP"}, {"Pic.Bmp", "Pic.Bmp"}};
    for (const auto& c : cases) {
        platform::FileRequest r;
        r.filter = "ビットマップデータ(*.bmp)|*.BMP;*.DIB";
        r.defaultExt = "BMP";
        r.folder = dir.path().toStdString();
        // The user types a name and confirms.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            dlg->selectFile(QString::fromUtf8(c.typed));
            QMetaObject::invokeMethod(dlg, "accept");
        });
        ASSERT_TRUE(platform::qtDialogs().saveFile(r));
        EXPECT_EQ(r.path, dir.filePath(QString::fromUtf8(c.chosen)).toStdString()) << c.typed;
        // The lowercasing applies only to the chosen path; the request's defaultExt comes back as
        // given.
        EXPECT_EQ(r.defaultExt, "BMP");
    }
}

// The reduce dialog offers the request's choice and gives back the user's; closing it cancels.
TEST(QtDialogs, TheReduceDialogGivesTheChoiceBack) {
    // A fresh QApplication, since the previous test's one was destroyed when that test ended.
    int argc = 1;
    char name[] = "qtdialogs_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    platform::ReduceRequest r;
    r.text = "photo.png\nこの画像は400色を使っています。";
    r.colours = 256;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        auto* text = dlg->findChild<QLabel*>("LabelText");
        auto* spin = dlg->findChild<QSpinBox*>("SpinColours");
        auto* combo = dlg->findChild<QComboBox*>("ComboDither");
        ASSERT_TRUE(text && spin && combo);
        EXPECT_EQ(text->text().toStdString(), r.text);
        EXPECT_EQ(spin->value(), 256);
        EXPECT_EQ(spin->minimum(), 2);
        EXPECT_EQ(spin->maximum(), 256);
        EXPECT_EQ(combo->currentIndex(), 0);
        spin->setValue(12);
        // Index 2 of the combo box comes back as Dither::Ordered, as checked after the dialog
        // returns.
        combo->setCurrentIndex(2);
        dlg->accept();
    });
    ASSERT_EQ(platform::qtDialogs().reduceColours(r), platform::ReduceAnswer::Reduce);
    EXPECT_EQ(r.colours, 12);
    EXPECT_EQ(r.dither, platform::Dither::Ordered);

    // The same request is reused: rejecting the dialog gives Cancel and leaves the 12 colours from
    // the accepted run.
    QTimer::singleShot(0, [&] { qobject_cast<QDialog*>(QApplication::activeModalWidget())->reject(); });
    EXPECT_EQ(platform::qtDialogs().reduceColours(r), platform::ReduceAnswer::Cancel);
    EXPECT_EQ(r.colours, 12);  // unchanged by a cancel
}

}  // namespace
