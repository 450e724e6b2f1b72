// SPDX-License-Identifier: GPL-3.0-or-later
// A tool plug-in's side of the "begin a change" service (contract/zhost.h).
#pragma once

namespace platform::plugin {

// Asks the host for an undo step in `document` before the tool writes its image; false when the
// host offers no such service (the change then joins the state before it, as it always did).
bool hostBeginChange(void* document);

}  // namespace platform::plugin
