// SPDX-License-Identifier: GPL-3.0-or-later
/* A tool for the edit window's tests: logs every call with the cursor it was given, and paints the
 * cursor cell with the current colour on Down and Drag (refreshing just that cell), so a stroke shows. */
#include <stdlib.h>
#include <string.h>

#define ZBT_DECLARE_EXPORTS
#include "zbt.h"

enum { RECORDER_MAX = 256 };

/* The private block; tests read it through the context's Private slot. */
typedef struct RecorderCall {
    int32_t kind; /* 0 Down, 1 Drag, 2 Up, 3 Dialog */
    int32_t x;
    int32_t y;
} RecorderCall;
typedef struct RecorderLog {
    int32_t count;
    RecorderCall calls[RECORDER_MAX];
} RecorderLog;

static void record(ToolContext* c, int kind) {
    RecorderLog* log = c && c->Private ? (RecorderLog*)*c->Private : NULL;
    ToolImage* t = c->Target;
    if (log && log->count < RECORDER_MAX) {
        log->calls[log->count].kind = kind;
        log->calls[log->count].x = t->CursorX;
        log->calls[log->count].y = t->CursorY;
        log->count++;
    }
    if ((kind == 0 || kind == 1) && t->CursorX >= 0 && t->CursorY >= 0 && t->CursorX < t->Width &&
        t->CursorY < t->Height) {
        ToolRect r;
        t->Bits[t->CursorY * t->Width + t->CursorX] = (uint8_t)t->ColourIndex;
        r.Left = t->CursorX;
        r.Top = t->CursorY;
        r.Right = t->CursorX + 1;
        r.Bottom = t->CursorY + 1;
        c->Host->Refresh(c->Host->Document, &r);
    }
}

ZBT_EXPORT void ZBT_CALL Info(char* name, void** slot) {
    strcpy(name, "Recorder");
    *slot = calloc(1, sizeof(RecorderLog));
}
ZBT_EXPORT void ZBT_CALL Down(ToolContext* c) { record(c, 0); }
ZBT_EXPORT void ZBT_CALL Drag(ToolContext* c) { record(c, 1); }
ZBT_EXPORT void ZBT_CALL Up(ToolContext* c) { record(c, 2); }
ZBT_EXPORT void ZBT_CALL Dialog(ToolContext* c) { record(c, 3); }
