// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/plugin/host.h"

#include <dlfcn.h>

#include <cstdio>

#include "zhost.h"

namespace platform::plugin {

void* hostSymbol(const char* name) {
    // The whole process in load order: the program and the libraries it loaded at start, whose
    // exports are global (this library's own are hidden).
    return dlsym(RTLD_DEFAULT, name);
}

std::int32_t hostMessageBox(void* owner, const char* text, const char* caption, std::int32_t icon,
                            std::int32_t buttons) {
    // A missing export yields ZHOST_ANSWER_NONE, the same as a host that could not show the box.
    const auto box = reinterpret_cast<ZHostMessageBoxFn>(hostSymbol(ZHOST_MESSAGE_BOX));
    return box ? box(owner, text, caption, icon, buttons) : ZHOST_ANSWER_NONE;
}

// Picks the declining answer: No for Yes/No, Cancel for any box with a Cancel button, and Ok for
// everything else, including unknown values.
std::int32_t unattendedAnswer(std::int32_t buttons) {
    switch (buttons) {
        case ZHOST_BUTTONS_YESNO:
            return ZHOST_ANSWER_NO;
        case ZHOST_BUTTONS_OKCANCEL:
        case ZHOST_BUTTONS_YESNOCANCEL:
        case ZHOST_BUTTONS_RETRYCANCEL:
            return ZHOST_ANSWER_CANCEL;
        default:
            return ZHOST_ANSWER_OK;
    }
}

void messageToStderr(const char* text, const char* caption) {
    // A null caption or text prints as empty, so a null caption with text "x" gives ": x".
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
}

std::int32_t messageBoxOrStderr(void* owner, const char* text, const char* caption, std::int32_t icon,
                                std::int32_t buttons) {
    // Any answer other than NONE is the user's and is returned unchanged; only NONE falls through
    // to stderr.
    const std::int32_t answer = hostMessageBox(owner, text, caption, icon, buttons);
    if (answer != ZHOST_ANSWER_NONE) return answer;
    messageToStderr(text, caption);
    return unattendedAnswer(buttons);
}

bool hostRegisterToolDialog(void* dialog) {
    const auto add = reinterpret_cast<ZHostRegisterToolDialogFn>(hostSymbol(ZHOST_REGISTER_TOOL_DIALOG));
    if (!add) return false;
    // The service returns nothing, so true only means the host has it.
    add(dialog);
    return true;
}

bool hostFileWarning(const char* path, std::int32_t kind, const char* text) {
    const auto warn = reinterpret_cast<ZHostFileWarningFn>(hostSymbol(ZHOST_FILE_WARNING));
    if (!warn) return false;
    // As with registration, true only says the service exists, not what the host did with the
    // warning.
    warn(path, kind, text);
    return true;
}

std::int32_t hostReduceDialog(void* owner, const char* text, std::int32_t* colours, std::int32_t* dither) {
    const auto ask = reinterpret_cast<ZHostReduceDialogFn>(hostSymbol(ZHOST_REDUCE_DIALOG));
    // Without the service, `colours` and `dither` are left untouched.
    return ask ? ask(owner, text, colours, dither) : ZHOST_ANSWER_NONE;
}

}  // namespace platform::plugin
