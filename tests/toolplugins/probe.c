// SPDX-License-Identifier: GPL-3.0-or-later
/* Test-only tool libraries for the tool host; PROBE_VARIANT picks the shape:
 * 1 "ProbeA", 2 "ProbeA" again, 3 a code page 932 name, 4 a name filling all 32 bytes,
 * 5 no Dialog export, 6 one function exported as Down, Drag and Up. */
#include <stdlib.h>
#include <string.h>

#define ZBT_DECLARE_EXPORTS
#include "zbt.h"

/* The private block; the tests read it through the context's Private slot. */
typedef struct ProbeBlock {
    int32_t variant;
    int32_t calls[4]; /* Down, Drag, Up, Dialog */
} ProbeBlock;

static void count(ToolContext* c, int kind) {
    if (c && c->Private && *c->Private) ((ProbeBlock*)*c->Private)->calls[kind]++;
}

ZBT_EXPORT void ZBT_CALL Info(char* name, void** slot) {
    switch (PROBE_VARIANT) {
        case 3:
            strcpy(name, "\x83\x65\x83\x58\x83\x67");
            break; /* テスト */
        case 4:
            memset(name, 'L', ZBT_NAME_SIZE);
            break;
        case 2:
        case 1:
            strcpy(name, "ProbeA");
            break;
        default:
            strcpy(name, "Probe");
            break;
    }
    *slot = calloc(1, sizeof(ProbeBlock));
    if (*slot) ((ProbeBlock*)*slot)->variant = PROBE_VARIANT;
}

#if PROBE_VARIANT == 6
static void ZBT_CALL stroke(ToolContext* c) { count(c, 0); }
ZBT_EXPORT void ZBT_CALL Down(ToolContext* c) __attribute__((alias("stroke")));
ZBT_EXPORT void ZBT_CALL Drag(ToolContext* c) __attribute__((alias("stroke")));
ZBT_EXPORT void ZBT_CALL Up(ToolContext* c) __attribute__((alias("stroke")));
#else
ZBT_EXPORT void ZBT_CALL Down(ToolContext* c) { count(c, 0); }
ZBT_EXPORT void ZBT_CALL Drag(ToolContext* c) { count(c, 1); }
ZBT_EXPORT void ZBT_CALL Up(ToolContext* c) { count(c, 2); }
#endif

#if PROBE_VARIANT != 5
ZBT_EXPORT void ZBT_CALL Dialog(ToolContext* c) { count(c, 3); }
#endif
