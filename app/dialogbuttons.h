// SPDX-License-Identifier: GPL-3.0-or-later
// The OK / Cancel pair of the program's dialogs: OK the default button, Cancel never taken by Return,
// named ButtonOK and ButtonCancel (tests find them by those names); OK calls `onOk`, Cancel rejects
// the dialog.
#pragma once

#include <functional>
#include <utility>

class QDialog;
class QPushButton;

// OK first, Cancel second.
using OkCancel = std::pair<QPushButton*, QPushButton*>;

OkCancel makeOkCancel(QDialog* dialog, std::function<void()> onOk);
