// SPDX-License-Identifier: GPL-3.0-or-later
// The open dialogs of tool plug-ins. A tool dialog holds a document's tool context and runs code
// of its tool's library, so it must go before either does: the tool host closes them all before it
// unloads the tools (closeToolDialogs, in toolclosing.h), and a document closes those it owns when it
// closes. Part of the widget library (zplatformwidgets).
#pragma once

#include <vector>

#include "platform/toolclosing.h"

class QWidget;

namespace platform {

// Registers a tool dialog; it leaves the registry by itself when it is destroyed. Its owner is its
// parent widget (the document window it was opened for). The arranger, if one is set, then sees it.
void registerToolDialog(QWidget* dialog);

// What the program does with each tool dialog as it registers, before its tool shows it (place it,
// say in its caption which document it acts on). Null: nothing.
void setToolDialogArranger(void (*arrange)(QWidget* dialog));

// Deletes the registered dialogs whose parent chain reaches `window`.
void closeToolDialogsOf(QWidget* window);

// The registered dialogs still alive, in registration order.
std::vector<QWidget*> toolDialogs();

}  // namespace platform
