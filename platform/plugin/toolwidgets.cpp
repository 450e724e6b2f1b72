// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/plugin/toolwidgets.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "platform/plugin/host.h"
#include "platform/titlefit.h"
#include "zhost.h"

namespace platform::plugin {

namespace {

// Maps the contract's icon code onto Qt's; a code it does not know shows no icon instead of
// failing.
QMessageBox::Icon iconOf(std::int32_t icon) {
    switch (icon) {
        case ZHOST_ICON_INFORMATION:
            return QMessageBox::Information;
        case ZHOST_ICON_WARNING:
            return QMessageBox::Warning;
        case ZHOST_ICON_ERROR:
            return QMessageBox::Critical;
        case ZHOST_ICON_QUESTION:
            return QMessageBox::Question;
        default:
            return QMessageBox::NoIcon;
    }
}

// Any button set it does not know falls back to a lone Ok, so the box always has a button that
// closes it with an answer.
QMessageBox::StandardButtons buttonsOf(std::int32_t buttons) {
    switch (buttons) {
        case ZHOST_BUTTONS_OKCANCEL:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case ZHOST_BUTTONS_YESNO:
            return QMessageBox::Yes | QMessageBox::No;
        case ZHOST_BUTTONS_YESNOCANCEL:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case ZHOST_BUTTONS_RETRYCANCEL:
            return QMessageBox::Retry | QMessageBox::Cancel;
        default:
            return QMessageBox::Ok;
    }
}

// Turns exec()'s result back into a ZHOST_ answer; `buttons` is used only for the fallback, so a
// box left without pressing a button answers as one never shown would.
std::int32_t answerOf(int button, std::int32_t buttons) {
    switch (button) {
        case QMessageBox::Ok:
            return ZHOST_ANSWER_OK;
        case QMessageBox::Cancel:
            return ZHOST_ANSWER_CANCEL;
        case QMessageBox::Yes:
            return ZHOST_ANSWER_YES;
        case QMessageBox::No:
            return ZHOST_ANSWER_NO;
        case QMessageBox::Retry:
            return ZHOST_ANSWER_RETRY;
        default:
            return unattendedAnswer(buttons);  // closed by its title bar
    }
}

// Dialogs opened in a host that keeps no list of them: deleted when the library is unloaded, as
// their code goes with it. The list itself is destroyed then, after its destructor ran.
class OwnDialogs {
public:
    // Runs when the library is unloaded and its statics are destroyed. A QPointer goes null once
    // its dialog is deleted elsewhere, so only dialogs still alive are deleted here, each once,
    // even if one was added twice.
    ~OwnDialogs() {
        for (auto& d : m_list)
            if (!d.isNull()) delete d.data();
    }
    // Drops the pointers that have gone null before appending, so the list grows only with dialogs
    // still open; it does not check for duplicates.
    void add(QWidget* dialog) {
        m_list.erase(std::remove_if(m_list.begin(), m_list.end(), [](const auto& p) { return p.isNull(); }),
                     m_list.end());
        m_list.emplace_back(dialog);
    }

private:
    std::vector<QPointer<QWidget>> m_list;
};
// One per loaded copy of the library; its destructor is what deletes the dialogs at unload.
OwnDialogs g_ownDialogs;

}  // namespace

// qobject_cast of a null instance gives null, so a process with no application, or only a
// QCoreApplication, gets false, as does any thread but the application's.
bool widgetsAvailable() {
    const QCoreApplication* app = QCoreApplication::instance();
    return qobject_cast<const QApplication*>(app) && app->thread() == QThread::currentThread();
}

std::int32_t toolMessageBox(void* owner, const char* text, const char* caption, std::int32_t icon,
                            std::int32_t buttons) {
    // ZHOST_ANSWER_NONE means the host has no box service; any other value is the user's answer
    // and is passed on as it is.
    const std::int32_t answer = hostMessageBox(owner, text, caption, icon, buttons);
    if (answer != ZHOST_ANSWER_NONE) return answer;
    if (!widgetsAvailable()) {
        messageToStderr(text, caption);
        return unattendedAnswer(buttons);
    }
    // A null text or caption shows as empty; `owner` must be a QWidget or null, since it is cast
    // without a check.
    QMessageBox box(iconOf(icon), QString::fromUtf8(caption ? caption : ""),
                    QString::fromUtf8(text ? text : ""), buttonsOf(buttons), static_cast<QWidget*>(owner));
    return answerOf(box.exec(), buttons);
}

// A null dialog is ignored. When the host takes the dialog it also closes it, so it goes on the
// own list only when the host declines.
void registerToolDialog(QWidget* dialog) {
    if (!dialog || hostRegisterToolDialog(dialog)) return;
    g_ownDialogs.add(dialog);
}

void fitTitle(QWidget* dialog) {
    if (!dialog) return;
    // For example, a title 200 pixels wide needs 320 with the 120 of extras; a dialog 300 wide is
    // fixed at 320, and one 400 wide is left as it is.
    const int wanted = titleFitWidth(dialog->windowTitle());
    // Only ever widens. setFixedWidth also pins the width, so the user can no longer resize the
    // dialog sideways.
    if (wanted > dialog->width()) dialog->setFixedWidth(wanted);
}

}  // namespace platform::plugin
