// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog seam in a process without the widget library (as zubo-cli and the document layer
// link it): with no seam installed, a box can be neither shown nor waited for, so its message goes
// to standard error and the answer is the one that changes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/dialogs.h"

namespace {

TEST(NoWindowDialogs, MessageGoesToStderrAndChangesNothing) {
    struct Case {
        platform::Buttons buttons;
        platform::Answer answer;
    };
    for (const Case& c : {Case{platform::Buttons::Ok, platform::Answer::Ok},
                          Case{platform::Buttons::OkCancel, platform::Answer::Cancel},
                          Case{platform::Buttons::YesNo, platform::Answer::No},
                          Case{platform::Buttons::YesNoCancel, platform::Answer::Cancel},
                          Case{platform::Buttons::RetryCancel, platform::Answer::Cancel}}) {
        testing::internal::CaptureStderr();
        const platform::Answer answer =
            platform::messageBox(nullptr, "Two\nlines", "Caption", platform::Icon::Question, c.buttons);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Caption: Two lines\n");
    }
    testing::internal::CaptureStderr();
    platform::messageBox(nullptr, "Plain", "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), platform::applicationTitle() + ": Plain\n");
}

TEST(NoWindowDialogs, OtherDialogsAreDeclined) {
    platform::FileRequest request;
    request.path = "kept.bmp";
    EXPECT_FALSE(platform::dialogs().openFile(request));
    EXPECT_FALSE(platform::dialogs().saveFile(request));
    EXPECT_EQ(request.path, "kept.bmp");
    std::uint32_t colour = 0x123456;
    EXPECT_FALSE(platform::dialogs().chooseColour(nullptr, colour));
    EXPECT_EQ(colour, 0x123456u);
    std::string folder = "/tmp";
    EXPECT_FALSE(platform::dialogs().chooseFolder(nullptr, "Folder", folder));
    EXPECT_EQ(folder, "/tmp");
}

}  // namespace
