// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a handler when a text field loses the focus, as a field's exit event: also when its text
// is unchanged, but not when the focus only leaves with the window (another window, a message box,
// a pop-up menu), so a check's own warning box does not run the check again.
#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <string>

#include "app/numfield.h"
#include "document/optionkeys.h"

class QLineEdit;

// The exit check of a numeric field: the value `field` holds by `rule`. A refused text is replaced by
// the default and a capped one by the cap, each after `tell` has shown its message.
std::int32_t checkNumericField(QLineEdit* field, const numfield::Rule& rule,
                               const std::function<void(const std::string& text)>& tell);

// The exit rule of an option's field by the option's bounds: a value below them is refused, one above
// them refused too unless the bound is a cap, which it then becomes. `notNumber` is what a text that
// is no number counts as.
numfield::Rule optionRule(std::int32_t EditOptions::*field, std::int32_t notNumber = -1);

class FieldExitFilter : public QObject {
public:
    void watch(QLineEdit* field, std::function<void()> onExit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::map<QObject*, std::function<void()>> m_handlers;
    bool m_running = false;
};
