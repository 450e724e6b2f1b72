// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/toolclosing.h"

namespace platform {

namespace {
// Stays null until the dialog list hands in its closer, and closing does nothing until then.
void (*g_closeAll)() = nullptr;
}  // namespace

void closeToolDialogs() {
    if (g_closeAll) g_closeAll();
}

void setToolDialogCloser(void (*closeAll)()) { g_closeAll = closeAll; }

}  // namespace platform
