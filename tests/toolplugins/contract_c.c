// SPDX-License-Identifier: GPL-3.0-or-later
/* The tool contract compiled as strict C11 (-pedantic -Werror): it must stay plain C.
 * Reports the layout the C compiler sees, for comparison with the C++ one. */
#define ZBT_DECLARE_EXPORTS
#include <zbt.h>

void toolLayoutC(size_t out[12]);

void toolLayoutC(size_t out[12]) {
    out[0] = sizeof(ToolImage);
    out[1] = offsetof(ToolImage, Selection);
    out[2] = offsetof(ToolImage, Height);
    out[3] = offsetof(ToolImage, Bits);
    out[4] = offsetof(ToolImage, Dib);
    out[5] = sizeof(ToolCallbacks);
    out[6] = offsetof(ToolCallbacks, Refresh);
    out[7] = offsetof(ToolCallbacks, ApplyAnime);
    out[8] = sizeof(ToolContext);
    out[9] = offsetof(ToolContext, Private);
    out[10] = sizeof(ToolAnime);
    out[11] = sizeof(ToolRect);
}
