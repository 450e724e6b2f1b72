// SPDX-License-Identifier: GPL-3.0-or-later
/* The image-file plug-in contract compiled as strict C11 (-pedantic -Werror): it must stay plain C.
 * Reports the layout the C compiler sees, for comparison with the C++ one. */
#include <zbi.h>

void contractLayoutC(size_t out[8]);

void contractLayoutC(size_t out[8]) {
    out[0] = sizeof(FormatInfo);
    out[1] = offsetof(FormatInfo, Description);
    out[2] = sizeof(ImageInfo);
    out[3] = offsetof(ImageInfo, Height);
    out[4] = offsetof(ImageInfo, Depth);
    out[5] = offsetof(ImageInfo, AnimeValue);
    out[6] = offsetof(ImageInfo, AnimeFrames);
    out[7] = sizeof(ImageData);
}
