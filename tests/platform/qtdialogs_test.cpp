// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qtdialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

namespace {

TEST(QtFilter, TranslatesHostFilters) {
    const std::string filter =
        "プラグイン形式|*.BMP;*.DIB|ビットマップデータ(*.bmp)|*.BMP;*.DIB|すべてのファイル (*.*)|*.*";
    const std::vector<std::string> expected = {"プラグイン形式 (*.BMP *.DIB)",
                                               "ビットマップデータ(*.bmp) (*.BMP *.DIB)",
                                               "すべてのファイル (*.*) (*.*)"};
    const auto names = platform::qtNameFilters(filter);
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(platform::qtNameFilters("").empty());
    EXPECT_EQ(platform::qtNameFilters("A|*.a;;*.b|Lonely"), std::vector<std::string>{"A (*.a *.b)"});

    // Back to the host's 1-based index, from the whole filter or from the description Qt shows.
    EXPECT_EQ(platform::filterIndexOf(names, expected[1]), 2);
    EXPECT_EQ(platform::filterIndexOf(names, "すべてのファイル (*.*)"), 3);
    EXPECT_EQ(platform::filterIndexOf(names, "ビットマップデータ(*.bmp)"), 2);
    EXPECT_EQ(platform::filterIndexOf(names, "unknown"), 1);
}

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
}

// Runs after the test above: from here on the process has an application.
TEST(QtDialogs, SaveAppendsTheDefaultExtensionInLowerCase) {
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
        EXPECT_EQ(r.defaultExt, "BMP");
    }
}

}  // namespace
