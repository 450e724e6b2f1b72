#include "platform/dialogs.h"

#include "platform/qtdialogs.h"

namespace platform {

namespace {
Dialogs* g_installed = nullptr;
std::string g_title = "ZUBO";
}  // namespace

Dialogs& dialogs() { return g_installed ? *g_installed : qtDialogs(); }

Dialogs* setDialogs(Dialogs* d) {
    Dialogs* previous = g_installed;
    g_installed = d;
    return previous;
}

Answer messageBox(QWidget* owner, const std::string& text, const std::string& caption, Icon icon,
                  Buttons buttons) {
    return dialogs().message({owner, caption, text, icon, buttons});
}

const std::string& applicationTitle() { return g_title; }

void setApplicationTitle(const std::string& title) { g_title = title; }

}  // namespace platform
