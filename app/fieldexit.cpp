// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/fieldexit.h"

#include <QFocusEvent>
#include <QLineEdit>

namespace {
constexpr const char* kRefused = "異常値なので基本値に修正します。";
}

std::int32_t checkNumericField(QLineEdit* field, const numfield::Rule& rule,
                               const std::function<void(const std::string& text)>& tell) {
    const numfield::Checked c = numfield::check(field->text().toStdString(), rule);
    // An accepted text is left as typed; only a refused or capped one is rewritten.
    if (c.outcome == numfield::Outcome::Accepted) return c.value;
    // The message comes before the field changes: the fixed warning for a refused text, the rule's
    // own message for a capped one.
    tell(c.outcome == numfield::Outcome::Refused ? std::string(kRefused) : numfield::clampedMessage(rule));
    field->setText(QString::number(c.value));
    return c.value;
}

numfield::Rule optionRule(std::int32_t EditOptions::*field, std::int32_t notNumber) {
    const document::OptionKey& k = document::optionKey(field);
    // Only a bound whose above-range handling is Nearest acts as a cap; otherwise a value above it
    // is refused like one below.
    return {k.min, k.max, notNumber, k.def, k.above == document::OutOfRange::Nearest};
}

void FieldExitFilter::watch(QLineEdit* field, std::function<void()> onExit) {
    // Watching the same field again replaces its handler.
    m_handlers[field] = std::move(onExit);
    field->installEventFilter(this);
}

bool FieldExitFilter::eventFilter(QObject* watched, QEvent* event) {
    // m_running keeps a handler from running again while one is already running, such as when its
    // own warning moves the focus.
    if (event->type() == QEvent::FocusOut && !m_running) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // These reasons mean the focus left with the window, a pop-up or the menu bar, not to
        // another control.
        const bool windowOnly = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
                                reason == Qt::MenuBarFocusReason;
        const auto it = m_handlers.find(watched);
        if (!windowOnly && it != m_handlers.end()) {
            m_running = true;
            it->second();
            m_running = false;
        }
    }
    // The event always goes on to its normal handling; the filter never consumes it.
    return QObject::eventFilter(watched, event);
}
