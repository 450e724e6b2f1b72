// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/plugin/toolchange.h"

#include "platform/plugin/host.h"
#include "zhost.h"

namespace platform::plugin {

bool hostBeginChange(void* document) {
    // Looked up once: a pen calls this on every drag, and the process's exports do not change while
    // the tool is loaded.
    static const auto begin = reinterpret_cast<ZHostBeginChangeFn>(hostSymbol(ZHOST_BEGIN_CHANGE));
    if (!begin) return false;
    begin(document);
    return true;
}

}  // namespace platform::plugin
