// SPDX-License-Identifier: GPL-3.0-or-later
// The host services of contract/zhost.h as a plug-in meets them inside the program: found in the
// process by name, and leading into the program's own dialog seam and write batches.
#include <gtest/gtest.h>

#include <string>

#include "platform/filewarnings.h"
#include "platform/plugin/host.h"
#include "plugin-host/zplgin.h"
#include "tests/support/scripted_dialogs.h"
#include "zhost.h"

using platform::Answer;
using platform::Buttons;
using platform::Icon;

// Each ZHOST icon and button set maps to the platform's own, and the scripted answer maps back to
// a ZHOST answer; unknown values give a box without icon and with OK only.
TEST(HostServices, MessageBoxesGoThroughTheProgramsDialogSeam) {
    struct Case {
        std::int32_t icon, buttons;
        Answer scripted;
        Icon shownIcon;
        Buttons shownButtons;
        std::int32_t answer;
    };
    const Case cases[] = {
        {ZHOST_ICON_WARNING, ZHOST_BUTTONS_OK, Answer::Ok, Icon::Warning, Buttons::Ok, ZHOST_ANSWER_OK},
        {ZHOST_ICON_NONE, ZHOST_BUTTONS_OKCANCEL, Answer::Cancel, Icon::None, Buttons::OkCancel,
         ZHOST_ANSWER_CANCEL},
        {ZHOST_ICON_QUESTION, ZHOST_BUTTONS_YESNO, Answer::No, Icon::Question, Buttons::YesNo,
         ZHOST_ANSWER_NO},
        {ZHOST_ICON_INFORMATION, ZHOST_BUTTONS_YESNOCANCEL, Answer::Yes, Icon::Information,
         Buttons::YesNoCancel, ZHOST_ANSWER_YES},
        {ZHOST_ICON_ERROR, ZHOST_BUTTONS_RETRYCANCEL, Answer::Retry, Icon::Error, Buttons::RetryCancel,
         ZHOST_ANSWER_RETRY},
        {99, -1, Answer::Ok, Icon::None, Buttons::Ok, ZHOST_ANSWER_OK},  // unknown values: plain box
    };
    // The service is found in the process by name before any call goes through it.
    ASSERT_NE(platform::plugin::hostSymbol(ZHOST_MESSAGE_BOX), nullptr);
    // The address of a local int serves only as an owner pointer; the prompt records that same
    // address cast to QWidget*.
    int owner = 0;
    for (const Case& c : cases) {
        // Icon times 10 plus buttons tells the cases apart in the trace.
        SCOPED_TRACE(c.icon * 10 + c.buttons);
        testing_support::ScriptedDialogs dialogs;
        dialogs.answer(c.scripted);
        EXPECT_EQ(platform::plugin::messageBoxOrStderr(&owner, "本文", "見出し", c.icon, c.buttons),
                  c.answer);
        ASSERT_EQ(dialogs.prompts.size(), 1u);
        const auto& p = dialogs.prompts[0];
        EXPECT_EQ(p.kind, "message");
        EXPECT_EQ(p.owner, reinterpret_cast<QWidget*>(&owner));
        EXPECT_EQ(p.text, "本文");
        EXPECT_EQ(p.caption, "見出し");
        EXPECT_EQ(p.icon, c.shownIcon);
        EXPECT_EQ(p.buttons, c.shownButtons);
    }
    testing_support::ScriptedDialogs dialogs;
    dialogs.answer(Answer::Ok);
    // Null text and caption reach the dialog as empty strings.
    EXPECT_EQ(platform::plugin::hostMessageBox(nullptr, nullptr, nullptr, ZHOST_ICON_NONE, ZHOST_BUTTONS_OK),
              ZHOST_ANSWER_OK);
    ASSERT_EQ(dialogs.prompts.size(), 1u);
    EXPECT_EQ(dialogs.prompts[0].text, "");
    EXPECT_EQ(dialogs.prompts[0].caption, "");
}

TEST(HostServices, ABoxNobodySeesTakesTheAnswerThatChangesNothing) {
    // A box nobody sees answers OK when OK is the only button, Cancel when Cancel is offered, and
    // No for Yes/No.
    EXPECT_EQ(platform::plugin::unattendedAnswer(ZHOST_BUTTONS_OK), ZHOST_ANSWER_OK);
    EXPECT_EQ(platform::plugin::unattendedAnswer(ZHOST_BUTTONS_OKCANCEL), ZHOST_ANSWER_CANCEL);
    EXPECT_EQ(platform::plugin::unattendedAnswer(ZHOST_BUTTONS_YESNO), ZHOST_ANSWER_NO);
    EXPECT_EQ(platform::plugin::unattendedAnswer(ZHOST_BUTTONS_YESNOCANCEL), ZHOST_ANSWER_CANCEL);
    EXPECT_EQ(platform::plugin::unattendedAnswer(ZHOST_BUTTONS_RETRYCANCEL), ZHOST_ANSWER_CANCEL);
}

// A file warning reaches the innermost scope open for its path, and nothing else.
TEST(HostServices, FileWarningsReachTheScopeOfTheirFile) {
    // Without any open scope, hostFileWarning returns true.
    ASSERT_NE(platform::plugin::hostSymbol(ZHOST_FILE_WARNING), nullptr);
    EXPECT_TRUE(platform::plugin::hostFileWarning("a.bmp", ZHOST_WARNING_TRUNCATED, nullptr));  // no scope
    platform::FileWarningScope outer("a.bmp");
    {
        platform::FileWarningScope inner("b.bmp");
        // While inner is open, a warning for a.bmp reaches neither inner nor outer: the final
        // count of outer is 1, from the warning after inner closes.
        platform::plugin::hostFileWarning("a.bmp", ZHOST_WARNING_TRUNCATED, nullptr);  // not inner's file
        platform::plugin::hostFileWarning("b.bmp", ZHOST_WARNING_WRITE_FAILED, "No space left on device");
        // A null path reaches no scope.
        platform::plugin::hostFileWarning(nullptr, ZHOST_WARNING_TRUNCATED, nullptr);
        ASSERT_EQ(inner.warnings().size(), 1u);
        ASSERT_NE(inner.find(ZHOST_WARNING_WRITE_FAILED), nullptr);
        EXPECT_EQ(inner.find(ZHOST_WARNING_WRITE_FAILED)->text, "No space left on device");
        EXPECT_EQ(inner.find(ZHOST_WARNING_TRUNCATED), nullptr);
    }
    platform::plugin::hostFileWarning("a.bmp", ZHOST_WARNING_TRUNCATED, nullptr);
    ASSERT_EQ(outer.warnings().size(), 1u);
    EXPECT_EQ(outer.warnings()[0].kind, ZHOST_WARNING_TRUNCATED);
    // A null text is kept as an empty string.
    EXPECT_EQ(outer.warnings()[0].text, "");
}

// The reduce dialog through the seam: the choice comes back in ZHOST_ values, out-of-range counts are
// bounded, and a seam that cannot ask answers NONE.
TEST(HostServices, TheReduceDialogPassesThroughTheSeam) {
    // The caller's count and dither (200, Floyd-Steinberg) are what the dialog offers; a chosen
    // count is bounded to 2 through 256, so 999 gives 256 and 1 gives 2.
    ASSERT_NE(platform::plugin::hostSymbol(ZHOST_REDUCE_DIALOG), nullptr);
    struct Case {
        platform::ReduceAnswer scripted;
        int colours;
        platform::Dither dither;
        std::int32_t answer, gotColours, gotDither;
    };
    const Case cases[] = {
        {platform::ReduceAnswer::Reduce, 16, platform::Dither::Ordered, ZHOST_ANSWER_OK, 16,
         ZHOST_DITHER_ORDERED},
        {platform::ReduceAnswer::Reduce, 999, platform::Dither::FloydSteinberg, ZHOST_ANSWER_OK, 256,
         ZHOST_DITHER_FLOYD_STEINBERG},
        {platform::ReduceAnswer::Reduce, 1, platform::Dither::None, ZHOST_ANSWER_OK, 2, ZHOST_DITHER_NONE},
        {platform::ReduceAnswer::Cancel, 0, platform::Dither::None, ZHOST_ANSWER_CANCEL, 200,
         ZHOST_DITHER_FLOYD_STEINBERG},
        {platform::ReduceAnswer::NotShown, 0, platform::Dither::None, ZHOST_ANSWER_NONE, 200,
         ZHOST_DITHER_FLOYD_STEINBERG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colours);
        testing_support::ScriptedDialogs dialogs;
        dialogs.answerReduce(c.scripted, c.colours, c.dither);
        std::int32_t colours = 200, dither = ZHOST_DITHER_FLOYD_STEINBERG;
        EXPECT_EQ(platform::plugin::hostReduceDialog(nullptr, "本文", &colours, &dither), c.answer);
        EXPECT_EQ(colours, c.gotColours);
        EXPECT_EQ(dither, c.gotDither);
        ASSERT_EQ(dialogs.reductions.size(), 1u);
        EXPECT_EQ(dialogs.reductions[0].text, "本文");
        EXPECT_EQ(dialogs.reductions[0].colours, 200);  // offered
        EXPECT_EQ(dialogs.reductions[0].dither, platform::Dither::FloydSteinberg);
    }
    std::int32_t colours = 256, dither = 0;
    // A null count or dither pointer gives NONE.
    EXPECT_EQ(platform::plugin::hostReduceDialog(nullptr, "x", nullptr, &dither), ZHOST_ANSWER_NONE);
    EXPECT_EQ(platform::plugin::hostReduceDialog(nullptr, "x", &colours, nullptr), ZHOST_ANSWER_NONE);
}
