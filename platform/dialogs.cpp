// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dialogs.h"

#include <cstdio>

namespace platform {

namespace {

// The default without the widget library: no box can be shown, so the message goes where a user
// of a process without windows looks, and nothing is done on its behalf.
class NoWindowDialogs final : public Dialogs {
public:
    // Line breaks become spaces so each message stays on one line of standard error. The answer is
    // the choice that changes nothing: Ok for Ok, No for YesNo, and Cancel where a Cancel button
    // exists.
    Answer message(const Message& m) override {
        std::string text = m.text;
        for (char& c : text)
            if (c == '\n' || c == '\r') c = ' ';
        const std::string& caption = m.caption.empty() ? applicationTitle() : m.caption;
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        switch (m.buttons) {
            case Buttons::Ok:
                return Answer::Ok;
            case Buttons::YesNo:
                return Answer::No;
            case Buttons::OkCancel:
            case Buttons::YesNoCancel:
            case Buttons::RetryCancel:
                return Answer::Cancel;
        }
        // A buttons value outside the listed enumerators also gets Cancel.
        return Answer::Cancel;
    }
    // Each dialog declines with false, so the request and out-parameters are left as the caller
    // set them.
    bool openFile(FileRequest&) override { return false; }
    bool saveFile(FileRequest&) override { return false; }
    bool chooseColour(QWidget*, std::uint32_t&) override { return false; }
    bool chooseFolder(QWidget*, const std::string&, std::string&) override { return false; }
    void openUrl(const std::string&) override {}
};

Dialogs* g_installed = nullptr;
Dialogs* g_default = nullptr;
std::string g_title = "ZUBO";

// Built on first use, so a process that installs its own implementation never constructs it.
Dialogs& noWindowDialogs() {
    static NoWindowDialogs instance;
    return instance;
}

}  // namespace

int Dialogs::runForm(QDialog&) { return 0; }

ReduceAnswer Dialogs::reduceColours(ReduceRequest&) { return ReduceAnswer::NotShown; }

// Lookup order: an installed one wins, then the registered default, then the standard-error
// fallback.
Dialogs& dialogs() {
    if (g_installed) return *g_installed;
    return g_default ? *g_default : noWindowDialogs();
}

void setDefaultDialogs(Dialogs* d) { g_default = d; }

// The returned previous value lets a caller restore it afterwards; setting null falls back to the
// default.
Dialogs* setDialogs(Dialogs* d) {
    Dialogs* previous = g_installed;
    g_installed = d;
    return previous;
}

Answer messageBox(QWidget* owner, const std::string& text, const std::string& caption, Icon icon,
                  Buttons buttons) {
    // The braces fill Message in field order (owner, caption, text), so text and caption swap
    // places relative to this function's parameters.
    return dialogs().message({owner, caption, text, icon, buttons});
}

const std::string& applicationTitle() { return g_title; }

void setApplicationTitle(const std::string& title) { g_title = title; }

}  // namespace platform
