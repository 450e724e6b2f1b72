// SPDX-License-Identifier: GPL-3.0-or-later
// Closing the tool plug-ins' dialogs, as the tool host must before it unloads the tools, without the
// widget library: the list of those dialogs (tooldialogs.h) lives in zplatformwidgets and hands its
// closer here when it takes its first dialog. Where none was ever taken there is nothing to close.
#pragma once

namespace platform {

// Deletes every registered tool dialog at once (not later: its code may be about to be unloaded).
void closeToolDialogs();

// What closeToolDialogs() calls; set by the tool dialog list.
void setToolDialogCloser(void (*closeAll)());

}  // namespace platform
