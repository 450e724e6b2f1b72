// SPDX-License-Identifier: GPL-3.0-or-later
// A request from outside to end the program (SIGTERM, SIGINT, SIGHUP on Linux), delivered on the
// user-interface thread so the program can close as it does from its own window: settings and key
// files are written, nothing is cut off half-way.
#pragma once

#include <functional>

class QObject;

namespace platform {

// Calls `handler` from the event loop of `context`'s thread each time such a request arrives.
// Installs the handlers once per process; a later call replaces the handler.
void onTerminationRequest(QObject* context, std::function<void()> handler);

}  // namespace platform
