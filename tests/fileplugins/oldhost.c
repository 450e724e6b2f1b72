// SPDX-License-Identifier: GPL-3.0-or-later
/* A host from before the file warning service: it offers ZHostMessageBox (counting the boxes) and
 * nothing else of zhost.h, and links nothing of the program. It reads one file through an
 * image-file plug-in and saves it again elsewhere, the way the contract drives a plug-in.
 *
 *   old_host <library.zbi> <image file> <pixels out> <save target>
 *
 * Prints "getdata G load L size WxH boxes B save S" on stdout and writes the loaded pixels (top row
 * first) to <pixels out>. Anything the plug-in writes to stderr goes where the caller sends it. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "zbi.h"
#include "zhost.h"

static int g_boxes = 0;

__attribute__((visibility("default"))) int32_t ZHostMessageBox(void* owner, const char* text,
                                                               const char* caption, int32_t icon,
                                                               int32_t buttons) {
    (void)owner;
    (void)text;
    (void)caption;
    (void)icon;
    (void)buttons;
    ++g_boxes;
    return ZHOST_ANSWER_OK;
}

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) return 2;
    GetDataFn getData = (GetDataFn)dlsym(lib, "GetData");
    LoadFn load = (LoadFn)dlsym(lib, "Load");
    SaveFn save = (SaveFn)dlsym(lib, "Save");
    if (!getData || !load || !save) return 2;
    ImageInfo info = {0, 0, 0, 0, 0};
    const int32_t got = getData(argv[2], &info);
    int32_t loaded = 0, saved = 0;
    if (got && info.Width > 0 && info.Height > 0 && info.Width <= 16384 && info.Height <= 16384) {
        const size_t size = (size_t)info.Width * (size_t)info.Height;
        uint8_t* palette = calloc(1, ZBI_PALETTE_BYTES);
        uint8_t* bits = calloc(1, size);
        if (!palette || !bits) return 2;
        ImageData data = {palette, bits, NULL};
        loaded = load(argv[2], &data);
        FILE* out = fopen(argv[3], "wb");
        if (!out || fwrite(bits, 1, size, out) != size || fclose(out) != 0) return 2;
        info.AnimeFrames = 0;
        saved = save(argv[4], &info, &data);
        free(bits);
        free(palette);
    }
    printf("getdata %d load %d size %dx%d boxes %d save %d\n", (int)got, (int)loaded, (int)info.Width,
           (int)info.Height, g_boxes, (int)saved);
    dlclose(lib);
    return 0;
}
