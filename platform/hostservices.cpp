// SPDX-License-Identifier: GPL-3.0-or-later
// The host services of zhost.h, exported as plain C functions from this library, which the program
// and every test that loads plug-ins have loaded: a plug-in finds them in the process at run time
// and so shares nothing with the program but the contract headers. These need no widget library;
// ZHostRegisterToolDialog is exported beside the tool dialog list, in zplatformwidgets.
#include <type_traits>

#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/filewarnings.h"
#include "zhost.h"

#define ZHOST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

platform::Icon iconOf(std::int32_t icon) {
    switch (icon) {
        case ZHOST_ICON_INFORMATION:
            return platform::Icon::Information;
        case ZHOST_ICON_WARNING:
            return platform::Icon::Warning;
        case ZHOST_ICON_ERROR:
            return platform::Icon::Error;
        case ZHOST_ICON_QUESTION:
            return platform::Icon::Question;
        default:
            return platform::Icon::None;
    }
}

platform::Buttons buttonsOf(std::int32_t buttons) {
    switch (buttons) {
        case ZHOST_BUTTONS_OKCANCEL:
            return platform::Buttons::OkCancel;
        case ZHOST_BUTTONS_YESNO:
            return platform::Buttons::YesNo;
        case ZHOST_BUTTONS_YESNOCANCEL:
            return platform::Buttons::YesNoCancel;
        case ZHOST_BUTTONS_RETRYCANCEL:
            return platform::Buttons::RetryCancel;
        default:
            return platform::Buttons::Ok;
    }
}

std::int32_t answerOf(platform::Answer answer) {
    switch (answer) {
        case platform::Answer::Ok:
            return ZHOST_ANSWER_OK;
        case platform::Answer::Cancel:
            return ZHOST_ANSWER_CANCEL;
        case platform::Answer::Yes:
            return ZHOST_ANSWER_YES;
        case platform::Answer::No:
            return ZHOST_ANSWER_NO;
        case platform::Answer::Retry:
            return ZHOST_ANSWER_RETRY;
    }
    return ZHOST_ANSWER_NONE;
}

}  // namespace

// Nothing may throw into a plug-in: a box that cannot be shown answers "none".
ZHOST_EXPORT std::int32_t ZHOST_CALL ZHostMessageBox(void* owner, const char* text, const char* caption,
                                                     std::int32_t icon, std::int32_t buttons) {
    try {
        return answerOf(platform::messageBox(static_cast<QWidget*>(owner), text ? text : "",
                                             caption ? caption : "", iconOf(icon), buttonsOf(buttons)));
    } catch (...) {
        return ZHOST_ANSWER_NONE;
    }
}

ZHOST_EXPORT void ZHOST_CALL ZHostFileWarning(const char* path, std::int32_t kind, const char* text) {
    try {
        platform::giveFileWarning(path, kind, text);
    } catch (...) {
    }
}

// Through the seam, so a test can answer it and a process without windows declines to ask (NONE).
ZHOST_EXPORT std::int32_t ZHOST_CALL ZHostReduceDialog(void* owner, const char* text, std::int32_t* colours,
                                                       std::int32_t* dither) {
    if (!colours || !dither) return ZHOST_ANSWER_NONE;
    try {
        platform::ReduceRequest request;
        request.owner = static_cast<QWidget*>(owner);
        request.text = text ? text : "";
        request.colours = *colours >= 2 && *colours <= 256 ? *colours : 256;
        request.dither = *dither == ZHOST_DITHER_FLOYD_STEINBERG ? platform::Dither::FloydSteinberg
                         : *dither == ZHOST_DITHER_ORDERED       ? platform::Dither::Ordered
                                                                 : platform::Dither::None;
        switch (platform::dialogs().reduceColours(request)) {
            case platform::ReduceAnswer::Cancel:
                return ZHOST_ANSWER_CANCEL;
            case platform::ReduceAnswer::NotShown:
                return ZHOST_ANSWER_NONE;
            case platform::ReduceAnswer::Reduce:
                break;
        }
        *colours = request.colours < 2 ? 2 : request.colours > 256 ? 256 : request.colours;
        *dither = request.dither == platform::Dither::FloydSteinberg ? ZHOST_DITHER_FLOYD_STEINBERG
                  : request.dither == platform::Dither::Ordered      ? ZHOST_DITHER_ORDERED
                                                                     : ZHOST_DITHER_NONE;
        return ZHOST_ANSWER_OK;
    } catch (...) {
        return ZHOST_ANSWER_NONE;
    }
}

static_assert(std::is_same_v<decltype(&ZHostMessageBox), ZHostMessageBoxFn>);
static_assert(std::is_same_v<decltype(&ZHostReduceDialog), ZHostReduceDialogFn>);
static_assert(std::is_same_v<decltype(&ZHostFileWarning), ZHostFileWarningFn>);
