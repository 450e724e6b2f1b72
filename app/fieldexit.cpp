#include "app/fieldexit.h"

#include <QFocusEvent>
#include <QLineEdit>

void FieldExitFilter::watch(QLineEdit* field, std::function<void()> onExit) {
    m_handlers[field] = std::move(onExit);
    field->installEventFilter(this);
}

bool FieldExitFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && !m_running) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        const bool windowOnly = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
                                reason == Qt::MenuBarFocusReason;
        const auto it = m_handlers.find(watched);
        if (!windowOnly && it != m_handlers.end()) {
            m_running = true;
            it->second();
            m_running = false;
        }
    }
    return QObject::eventFilter(watched, event);
}
