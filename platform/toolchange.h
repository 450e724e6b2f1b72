// SPDX-License-Identifier: GPL-3.0-or-later
// The "begin a change" service of tool plug-ins (contract/zhost.h). The export lives here, below the
// documents, so the document layer hands in what a step means for it; with no handler set (a host
// with no documents) the service does nothing, as in a host without it.
#pragma once

namespace platform {

// Takes one history step in the document a tool names (its ToolCallbacks' Document), before the
// tool writes. The handler must check that the document is alive; it may not throw.
using BeginChangeHandler = void (*)(void* document);

// Sets the handler (null: none). The last one set wins.
void setBeginChangeHandler(BeginChangeHandler handler);

// What the exported service does: the handler, if any, with `document`.
void beginToolChange(void* document);

}  // namespace platform
