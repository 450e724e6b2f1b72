// SPDX-License-Identifier: MIT
/* The tool plug-in contract: the records a document lends to a tool on every call, the host
 * functions the tool may call back, and the five exports of a tool library (*.zbt).
 *
 * Ownership tags on every field:
 *   [host] the document owns it and keeps it alive as long as the document lives;
 *   [call] valid until the call returns, or in a tool dialog until its next Refill;
 *   [tool] the tool owns it.
 * The only memory that crosses the boundary the other way is the tool's private block: the tool
 * allocates it with malloc() in Info, the host releases it with free() when it unloads the tool.
 *
 * C only; usable from C and C++. Fields keep one order on every build; 32-bit builds have the
 * offsets shown, 64-bit builds the natural alignment of the same order. All functions are cdecl.
 * Texts are code page 932 (Shift_JIS), NUL-terminated. */
#ifndef ZUBO_CONTRACT_ZBT_H
#define ZUBO_CONTRACT_ZBT_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define ZBT_CALL __cdecl
#else
#define ZBT_CALL
#endif

#ifdef __cplusplus
#define ZBT_ASSERT(cond) static_assert(cond, #cond)
#define ZBT_EXTERN_C extern "C"
extern "C" {
#else
#define ZBT_ASSERT(cond) _Static_assert(cond, #cond)
#define ZBT_EXTERN_C
#endif

/* A tool library marks each of its exports with ZBT_EXPORT (it builds with hidden visibility). */
#if defined(_WIN32)
#define ZBT_EXPORT ZBT_EXTERN_C __declspec(dllexport)
#else
#define ZBT_EXPORT ZBT_EXTERN_C __attribute__((visibility("default")))
#endif

/* The records' fields and the host functions are laid out as aligned tables. */
/* clang-format off */
enum {
    ZBT_NAME_SIZE = 32,        /* Info's name buffer: at most 31 bytes and a NUL */
    ZBT_PALETTE_SIZE = 1024,   /* 256 entries of blue, green, red, reserved */
    ZBT_ANIME_ENTRY_SIZE = 20  /* one opaque animation frame entry */
};

/* A cell rectangle in image pixels; right and bottom excluded. Corners may come in either order
 * and may lie outside the image: the host sorts them and limits the rectangle to the image. */
typedef struct ToolRect {
    int32_t Left;
    int32_t Top;
    int32_t Right;
    int32_t Bottom;
} ToolRect;

/* [host] The document's copy of the image's animation block, refilled before every call. */
typedef struct ToolAnime {
    int32_t value;   /* carried with the frame table; no part of the program interprets it */
    int32_t frames;  /* number of entries in table, >= 0 */
    void *table;     /* [host] frames x ZBT_ANIME_ENTRY_SIZE bytes; meaningless when frames is 0 */
} ToolAnime;

/* [host] What the tool works on; the document refills it before every call. */
typedef struct ToolImage {
    int32_t ColourIndex;   /* current colour index, 0..255 */
    int32_t CursorX;       /* cursor column of the active edit window; may lie outside the image */
    int32_t CursorY;       /* cursor row */
    int32_t Selection[4];  /* x0, y0, x1, y1 as dragged, unsorted; all 0 when never selected */
    int32_t Width;         /* image width in pixels, > 0 */
    int32_t Height;        /* image height in pixels, > 0 */
    uint8_t *Bits;         /* [call] the image's pixels themselves: pixel (x, y) at y * Width + x */
    uint8_t *Palette;      /* [host] ZBT_PALETTE_SIZE bytes, a copy; reaches the image through ApplyPalette */
    ToolAnime *Anime;      /* [host] a copy; reaches the image through ApplyAnime */
    void *Dib;             /* [call] the platform's drawing handle for the image; may be null */
} ToolImage;

/* Host functions. `document` is always the Document field of the callbacks. */
typedef void (ZBT_CALL *ToolRefreshFn)(void *document, const ToolRect *rect); /* null: whole views */
typedef void (ZBT_CALL *ToolRefillFn)(void *document, ToolImage *image);
typedef void *(ZBT_CALL *ToolGetActiveFn)(void *document); /* the document activated last, or null */
typedef void (ZBT_CALL *ToolApplyPaletteFn)(void *document);
typedef void (ZBT_CALL *ToolApplyAnimeFn)(void *document);

/* [host] The document's side of the boundary. */
typedef struct ToolCallbacks {
    void *Module;                    /* [call] the called tool's own library handle */
    void *Window;                    /* [host] the document window (a QWidget*): owns the tool's dialogs */
    void *Document;                  /* [host] opaque; a tool dialog may replace it with GetActive's answer */
    ToolRefreshFn Refresh;           /* redraw a rectangle (or null: everything) in the document's views */
    ToolRefillFn Refill;             /* fill a ToolImage from the document, as before each call */
    ToolGetActiveFn GetActive;
    ToolApplyPaletteFn ApplyPalette; /* Palette buffer -> image, palette view repainted */
    ToolApplyAnimeFn ApplyAnime;     /* Anime record -> image */
} ToolCallbacks;

/* [host] Passed by address to Down, Drag, Up and Dialog. */
typedef struct ToolContext {
    ToolImage *Target;
    ToolCallbacks *Host;
    void **Private; /* [host] the called tool's private slot; set by the host before each call */
} ToolContext;

/* The five exports, looked up by these exact names. One function may stand under several names. */
typedef void (ZBT_CALL *ToolInfoFn)(char *name, void **privateSlot); /* name: ZBT_NAME_SIZE bytes */
typedef void (ZBT_CALL *ToolCallFn)(ToolContext *context);
typedef ToolCallFn ToolDownFn;
typedef ToolCallFn ToolDragFn;
typedef ToolCallFn ToolUpFn;
typedef ToolCallFn ToolDialogFn;

/* A tool library defines ZBT_DECLARE_EXPORTS before including this header, so that its
 * definitions are checked against the contract. The host never declares these names. */
#ifdef ZBT_DECLARE_EXPORTS
ZBT_EXPORT void ZBT_CALL Info(char *name, void **privateSlot);
ZBT_EXPORT void ZBT_CALL Down(ToolContext *context);
ZBT_EXPORT void ZBT_CALL Drag(ToolContext *context);
ZBT_EXPORT void ZBT_CALL Up(ToolContext *context);
ZBT_EXPORT void ZBT_CALL Dialog(ToolContext *context);
#endif

/* clang-format on */

#define ZBT_PTR_SIZE sizeof(void*)
ZBT_ASSERT(sizeof(ToolRect) == 16);
ZBT_ASSERT(offsetof(ToolImage, ColourIndex) == 0);
ZBT_ASSERT(offsetof(ToolImage, CursorX) == 4);
ZBT_ASSERT(offsetof(ToolImage, CursorY) == 8);
ZBT_ASSERT(offsetof(ToolImage, Selection) == 12);
ZBT_ASSERT(offsetof(ToolImage, Width) == 28);
ZBT_ASSERT(offsetof(ToolImage, Height) == 32);
ZBT_ASSERT(offsetof(ToolImage, Bits) == (ZBT_PTR_SIZE == 4 ? 36 : 40));
ZBT_ASSERT(offsetof(ToolImage, Palette) == offsetof(ToolImage, Bits) + ZBT_PTR_SIZE);
ZBT_ASSERT(offsetof(ToolImage, Anime) == offsetof(ToolImage, Bits) + 2 * ZBT_PTR_SIZE);
ZBT_ASSERT(offsetof(ToolImage, Dib) == offsetof(ToolImage, Bits) + 3 * ZBT_PTR_SIZE);
ZBT_ASSERT(sizeof(ToolImage) == (ZBT_PTR_SIZE == 4 ? 52 : 72));
ZBT_ASSERT(sizeof(ToolAnime) == 8 + ZBT_PTR_SIZE);
ZBT_ASSERT(offsetof(ToolAnime, table) == 8);
ZBT_ASSERT(offsetof(ToolCallbacks, Module) == 0);
ZBT_ASSERT(offsetof(ToolCallbacks, Window) == 1 * ZBT_PTR_SIZE);
ZBT_ASSERT(offsetof(ToolCallbacks, Document) == 2 * ZBT_PTR_SIZE);
ZBT_ASSERT(offsetof(ToolCallbacks, Refresh) == 3 * ZBT_PTR_SIZE);
ZBT_ASSERT(offsetof(ToolCallbacks, Refill) == 4 * ZBT_PTR_SIZE);
ZBT_ASSERT(offsetof(ToolCallbacks, GetActive) == 5 * ZBT_PTR_SIZE);
ZBT_ASSERT(offsetof(ToolCallbacks, ApplyPalette) == 6 * ZBT_PTR_SIZE);
ZBT_ASSERT(offsetof(ToolCallbacks, ApplyAnime) == 7 * ZBT_PTR_SIZE);
ZBT_ASSERT(sizeof(ToolCallbacks) == 8 * ZBT_PTR_SIZE);
ZBT_ASSERT(offsetof(ToolContext, Target) == 0);
ZBT_ASSERT(offsetof(ToolContext, Host) == ZBT_PTR_SIZE);
ZBT_ASSERT(offsetof(ToolContext, Private) == 2 * ZBT_PTR_SIZE);
ZBT_ASSERT(sizeof(ToolContext) == 3 * ZBT_PTR_SIZE);

#ifdef __cplusplus
}
#endif

#endif /* ZUBO_CONTRACT_ZBT_H */
