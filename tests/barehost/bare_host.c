// SPDX-License-Identifier: GPL-3.0-or-later
/* A host of nobody's making: plain C, linked with libc (and libdl) only. It loads one plug-in with
 * RTLD_NOW, so any symbol the library leaves for a host to supply fails the load, looks up its
 * contract exports and calls them the way the contract allows.
 *
 *   bare_host <library.zbi|library.zbt> [box <text>]
 *
 * An image-file plug-in writes a small image and reads it back (a BMP one also reads a truecolour
 * file, reduced as a host that asks nothing gets it). A tool draws on a small image and
 * opens its settings. With "box", the plug-in is made to show a message box (a file that is not
 * an image; a tool's settings) and, with no host to show it, must write `text` to stderr. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "zbi.h"
#include "zbt.h"

static int failures = 0;

#define CHECK(cond)                                                               \
    do {                                                                          \
        if (!(cond)) {                                                            \
            fprintf(stderr, "bare_host: %s:%d: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                           \
        }                                                                         \
    } while (0)

static void* need(void* lib, const char* name) {
    void* p = dlsym(lib, name);
    if (!p) {
        fprintf(stderr, "bare_host: export %s missing\n", name);
        exit(1);
    }
    return p;
}

/* Everything written to stderr between capture_begin and capture_end. */
static int g_saved = -1;
static FILE* g_capture = NULL;

static void capture_begin(void) {
    fflush(stderr);
    g_capture = tmpfile();
    if (!g_capture) exit(2);
    g_saved = dup(2);
    dup2(fileno(g_capture), 2);
}

static char* capture_end(void) {
    fflush(stderr);
    dup2(g_saved, 2);
    close(g_saved);
    long n = ftell(g_capture);
    if (n < 0) n = 0;
    char* text = calloc(1, (size_t)n + 1);
    if (!text) exit(2);
    rewind(g_capture);
    n = (long)fread(text, 1, (size_t)n, g_capture);
    text[n] = 0;
    fclose(g_capture);
    fprintf(stderr, "bare_host: the plug-in wrote to stderr: \"%s\"\n", text);
    return text;
}

static char g_folder[] = "/tmp/bare_host.XXXXXX";

static void remove_file(const char* path) { unlink(path); }

static void image_file_plugin(void* lib, const char* box) {
    GetInfoFn getInfo = (GetInfoFn)need(lib, ZBI_EXPORT_GETINFO);
    GetDataFn getData = (GetDataFn)need(lib, ZBI_EXPORT_GETDATA);
    LoadFn load = (LoadFn)need(lib, ZBI_EXPORT_LOAD);
    SaveFn save = (SaveFn)need(lib, ZBI_EXPORT_SAVE);

    FormatInfo format;
    memset(&format, 0x55, sizeof format);
    getInfo(&format);
    CHECK(memchr(format.Extensions, 0, sizeof format.Extensions) != NULL);
    CHECK(format.Extensions[0] == '.');

    /* A round trip through the plug-in's own file writing and reading. */
    char path[64];
    const char* dot = strchr(format.Extensions, ';');
    snprintf(path, sizeof path, "%s/image%.*s", g_folder,
             (int)(dot ? (size_t)(dot - format.Extensions) : strlen(format.Extensions)), format.Extensions);
    uint8_t palette[ZBI_PALETTE_BYTES], bits[6] = {1, 2, 3, 4, 5, 250};
    for (int i = 0; i < ZBI_PALETTE_BYTES; ++i) palette[i] = (uint8_t)(i % 4 == 3 ? 0 : i * 7);
    ImageInfo info = {3, 2, 8, 0, 0};
    ImageData data = {palette, bits, NULL};
    CHECK(save(path, &info, &data) != 0);
    ImageInfo read;
    memset(&read, 0x55, sizeof read);
    CHECK(getData(path, &read) != 0);
    CHECK(read.Width == 3 && read.Height == 2 && read.Depth == 8);
    uint8_t palette2[ZBI_PALETTE_BYTES] = {0}, bits2[6] = {0};
    ImageData data2 = {palette2, bits2, NULL};
    CHECK(load(path, &data2) != 0);
    CHECK(memcmp(bits, bits2, sizeof bits) == 0);
    CHECK(memcmp(palette, palette2, sizeof palette) == 0);
    remove_file(path);

    /* A 24-bit BMP of 400 colours: with no host to ask, reduced to 256 without dithering, and said
     * on stderr. */
    if (strncmp(format.Extensions, ".BMP", 4) == 0) {
        enum { W = 20, H = 20 };
        uint8_t file[54 + W * 3 * H];
        memset(file, 0, sizeof file);
        const uint32_t fields[][2] = {{2, sizeof file}, {10, 54}, {14, 40}, {18, W}, {22, H}};
        for (size_t f = 0; f < sizeof fields / sizeof fields[0]; ++f)
            for (int b = 0; b < 4; ++b) file[fields[f][0] + b] = (uint8_t)(fields[f][1] >> (8 * b));
        file[0] = 'B';
        file[1] = 'M';
        file[26] = 1;
        file[28] = 24;
        for (int i = 0; i < W * H; ++i) {
            file[54 + 3 * i] = (uint8_t)(i * 5);
            file[54 + 3 * i + 1] = (uint8_t)(i / 3);
            file[54 + 3 * i + 2] = (uint8_t)(i % 7 * 30);
        }
        snprintf(path, sizeof path, "%s/truecolour.bmp", g_folder);
        FILE* f = fopen(path, "wb");
        if (!f || fwrite(file, 1, sizeof file, f) != sizeof file) exit(2);
        fclose(f);
        uint8_t tcBits[W * H];
        ImageData tc = {palette2, tcBits, NULL};
        capture_begin();
        CHECK(getData(path, &read) != 0);
        CHECK(read.Width == W && read.Height == H && read.Depth == 8);
        CHECK(load(path, &tc) != 0);
        char* said = capture_end();
        CHECK(strstr(said, "400色を256色に減色しました（ディザなし）") != NULL);
        free(said);
        int differ = 0;
        for (int i = 1; i < W * H; ++i) differ += tcBits[i] != tcBits[0];
        CHECK(differ > 0);
        remove_file(path);
    }

    if (box) {
        snprintf(path, sizeof path, "%s/junk%.*s", g_folder,
                 (int)(dot ? (size_t)(dot - format.Extensions) : strlen(format.Extensions)),
                 format.Extensions);
        FILE* f = fopen(path, "wb");
        if (!f) exit(2);
        for (int i = 0; i < 200; ++i) fputc('x', f);
        fclose(f);
        capture_begin();
        const int32_t answer = getData(path, &read);
        char* said = capture_end();
        CHECK(answer == 0);
        CHECK(strstr(said, box) != NULL);
        free(said);
        remove_file(path);
    }
}

static int g_refreshes = 0;
static void ZBT_CALL host_refresh(void* document, const ToolRect* rect) {
    (void)document;
    (void)rect;
    ++g_refreshes;
}
static void ZBT_CALL host_refill(void* document, ToolImage* image) {
    (void)document;
    (void)image;
}
static void* ZBT_CALL host_get_active(void* document) { return document; }
static void ZBT_CALL host_apply(void* document) { (void)document; }

static void tool_plugin(void* lib, const char* box) {
    ToolInfoFn info = (ToolInfoFn)need(lib, "Info");
    ToolCallFn down = (ToolCallFn)need(lib, "Down");
    ToolCallFn drag = (ToolCallFn)need(lib, "Drag");
    ToolCallFn up = (ToolCallFn)need(lib, "Up");
    ToolCallFn dialog = (ToolCallFn)need(lib, "Dialog");

    char name[ZBT_NAME_SIZE];
    void* privateBlock = NULL;
    memset(name, 0, sizeof name);
    info(name, &privateBlock);
    CHECK(name[0] != 0 && memchr(name, 0, sizeof name) != NULL);

    uint8_t bits[8 * 8] = {0}, palette[ZBT_PALETTE_SIZE] = {0};
    ToolAnime anime = {0, 0, NULL};
    ToolImage image = {5, 2, 3, {0, 0, 0, 0}, 8, 8, bits, palette, &anime, NULL};
    ToolCallbacks callbacks = {lib,        NULL,      &image, host_refresh, host_refill, host_get_active,
                               host_apply, host_apply};
    ToolContext context = {&image, &callbacks, &privateBlock};
    down(&context);
    image.CursorX = 6;
    drag(&context);
    up(&context);

    /* The settings: a box with no host to show it, or a dialog that needs a widget application the
     * host does not run; neither may take the process down. */
    capture_begin();
    dialog(&context);
    char* said = capture_end();
    if (box) CHECK(strstr(said, box) != NULL);
    free(said);
    free(privateBlock);
}

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && strcmp(argv[2], "box") == 0)) {
        fprintf(stderr, "usage: bare_host <library.zbi|library.zbt> [box <text>]\n");
        return 2;
    }
    const char* path = argv[1];
    const char* box = argc == 4 ? argv[3] : NULL;
    const size_t n = strlen(path);
    const int tool = n > 4 && strcmp(path + n - 4, ".zbt") == 0;

    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        fprintf(stderr, "bare_host: cannot load %s: %s\n", path, dlerror());
        return 1;
    }
    if (!mkdtemp(g_folder)) return 2;
    if (tool)
        tool_plugin(lib, box);
    else
        image_file_plugin(lib, box);
    rmdir(g_folder);
    /* A tool stays loaded: the widget library it brought along leaves a few bytes of its own
     * behind when unloaded, which the leak checker of a sanitizer build would report. */
    if (!tool) CHECK(dlclose(lib) == 0);
    if (failures) return 1;
    printf("bare_host: %s loads and works with no host services\n", path);
    return 0;
}
