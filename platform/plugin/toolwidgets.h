// SPDX-License-Identifier: GPL-3.0-or-later
// What a tool plug-in, which brings its own widget library, needs of the host services: message
// boxes and the list of open tool dialogs, each with a stand-in of its own for a host without them.
#pragma once

#include <cstdint>

class QWidget;

namespace platform::plugin {

// Whether widgets can be made here: the process runs a widget application and this is its thread.
bool widgetsAvailable();

// The host's message box (ZHOST_ values in and out). Without one: a box of the tool's own when
// widgets are available, else the message on stderr and the answer that changes nothing.
std::int32_t toolMessageBox(void* owner, const char* text, const char* caption, std::int32_t icon,
                            std::int32_t buttons);

// Hands a just-opened tool dialog to the host, which closes it before it unloads the tool. A host
// without that list gets none: the tool deletes its dialogs still open when its library is unloaded.
void registerToolDialog(QWidget* dialog);

// Widens a dialog of fixed size, when needed, so that its whole title shows; its controls keep
// their places. Call it once the title and the size are set.
void fitTitle(QWidget* dialog);

}  // namespace platform::plugin
