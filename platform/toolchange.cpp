// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/toolchange.h"

#include <type_traits>

#include "zhost.h"

namespace platform {

namespace {
BeginChangeHandler g_handler = nullptr;  // UI thread only, as every host service
}

void setBeginChangeHandler(BeginChangeHandler handler) { g_handler = handler; }

void beginToolChange(void* document) {
    if (g_handler) g_handler(document);
}

}  // namespace platform

// The C entry point the contract names; exceptions are caught so that none crosses into the tool's
// code.
extern "C" __attribute__((visibility("default"))) void ZHOST_CALL ZHostBeginChange(void* document) {
    try {
        platform::beginToolChange(document);
    } catch (...) {
    }
}

// Breaks the build if the export and the contract's function type ever differ.
static_assert(std::is_same_v<decltype(&ZHostBeginChange), ZHostBeginChangeFn>);
