// SPDX-License-Identifier: GPL-3.0-or-later
/* A test-only image-file plug-in whose answers the test scripts through the file it is given.
 * The file is text: "W H D V F R" = the Width, Height, Depth, AnimeValue and AnimeFrames that
 * GetData reports, and the value Load returns. Load fills the buffers with known patterns; Save
 * writes one text line describing what it was handed. FAKE_VARIANT picks the build:
 *   1  ".FAK;.BMP", a code page 932 description ("テスト(*.fak)")
 *   2  ".NUL;" (its empty entry claims names without an extension)
 *   3  ".NOS" without the Save export (so not a plug-in for the host)
 */
#include <stdio.h>
#include <string.h>
#include <zbi.h>

#if FAKE_VARIANT == 1
#define FAKE_EXTS ".FAK;.BMP"
#define FAKE_DESC "\x83\x65\x83\x58\x83\x67(*.fak)"
#elif FAKE_VARIANT == 2
#define FAKE_EXTS ".NUL;"
#define FAKE_DESC "No extension"
#else
#define FAKE_EXTS ".NOS"
#define FAKE_DESC "No save"
#define FAKE_NO_SAVE
#endif

static int32_t g_width, g_height, g_frames, g_loadResult;

CONTRACT_EXPORT void CONTRACT_CALL GetInfo(FormatInfo* format) {
    memset(format, 0x5A, sizeof *format); /* anything the texts do not cover stays dirty */
    strcpy(format->Extensions, FAKE_EXTS);
    strcpy(format->Description, FAKE_DESC);
}

CONTRACT_EXPORT int32_t CONTRACT_CALL GetData(const char* path, ImageInfo* info) {
    FILE* f = fopen(path, "r");
    int w, h, d, v, n, r;
    int got;
    if (!f) return 0;
    got = fscanf(f, "%d %d %d %d %d %d", &w, &h, &d, &v, &n, &r);
    fclose(f);
    if (got != 6) return 0;
    info->Width = w;
    info->Height = h;
    info->Depth = d;
    info->AnimeValue = v;
    info->AnimeFrames = n;
    g_width = w;
    g_height = h;
    g_frames = n;
    g_loadResult = r;
    return 1;
}

CONTRACT_EXPORT int32_t CONTRACT_CALL Load(const char* path, ImageData* data) {
    int32_t i;
    (void)path;
    for (i = 0; i < ZBI_PALETTE_BYTES; ++i) data->Palette[i] = (uint8_t)(i * 7 + 1);
    for (i = 0; i < g_width * g_height; ++i) data->Bits[i] = (uint8_t)(i * 3 + 1);
    for (i = 0; i < g_frames * ZBI_FRAME_BYTES; ++i) data->Table[i] = (uint8_t)(i + 100);
    return g_loadResult;
}

#ifndef FAKE_NO_SAVE
CONTRACT_EXPORT int32_t CONTRACT_CALL Save(const char* path, const ImageInfo* info, const ImageData* data) {
    FILE* f = fopen(path, "w");
    int32_t last = info->Width * info->Height - 1;
    if (!f) return 0;
    fprintf(f, "saved %d %d %d %d %d pal %d %d %d %d bits %d %d table %d\n", (int)info->Width,
            (int)info->Height, (int)info->Depth, (int)info->AnimeValue, (int)info->AnimeFrames,
            data->Palette[0], data->Palette[1], data->Palette[2], data->Palette[3], data->Bits[0],
            data->Bits[last], data->Table ? data->Table[0] : -1);
    return fclose(f) == 0;
}
#endif
