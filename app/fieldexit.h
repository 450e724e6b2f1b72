// Runs a handler when a text field loses the focus, as a field's exit event: also when its text
// is unchanged, but not when the focus only leaves with the window (another window, a message box,
// a pop-up menu), so a check's own warning box does not run the check again.
#pragma once

#include <QObject>
#include <functional>
#include <map>

class QLineEdit;

class FieldExitFilter : public QObject {
public:
    void watch(QLineEdit* field, std::function<void()> onExit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::map<QObject*, std::function<void()>> m_handlers;
    bool m_running = false;
};
