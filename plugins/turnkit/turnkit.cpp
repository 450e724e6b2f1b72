// SPDX-License-Identifier: GPL-3.0-or-later
// The flip and shift tool: it works through its dialog only; strokes do nothing.
#define ZBT_DECLARE_EXPORTS
#include <cstring>

#include "plugins/turnkit/turndialog.h"
#include "zbt.h"

extern "C" {
// The one body behind Down, Drag and Up.
static void ZBT_CALL turnkitNothing(ToolContext*) {}
}

ZBT_EXPORT void ZBT_CALL Info(char* name, void**) {
    if (name) std::memcpy(name, "\x94\xbd\x93\x5d\x83\x63\x81\x5b\x83\x8b", 11);  // 反転ツール
}

ZBT_EXPORT void ZBT_CALL Down(ToolContext*) __attribute__((alias("turnkitNothing")));
ZBT_EXPORT void ZBT_CALL Drag(ToolContext*) __attribute__((alias("turnkitNothing")));
ZBT_EXPORT void ZBT_CALL Up(ToolContext*) __attribute__((alias("turnkitNothing")));

ZBT_EXPORT void ZBT_CALL Dialog(ToolContext* c) {
    if (!c || !c->Target || !c->Host) return;
    try {
        turnkit::openTurnDialog(c);
    } catch (...) {
        // Nothing may cross the boundary; without memory there is simply no dialog.
    }
}
