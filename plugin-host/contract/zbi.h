// SPDX-License-Identifier: MIT
/* The image-file plug-in contract: what a *.zbi library exports and the records it exchanges with
 * the program. C11 and C++ alike; the layouts below are fixed and pinned by CONTRACT_ASSERT.
 *
 * Ownership: the host allocates every buffer it hands over and frees it after the call. A plug-in
 * only reads (Save) or fills (Load) those buffers during the call and keeps no pointer after it.
 * A plug-in is loaded for one operation (list, load or save) and unloaded after it; it keeps no state
 * the host relies on from one operation to the next.
 *
 * Texts inside the records are code page 932 (Shift_JIS) bytes, NUL-terminated. Paths are NUL-
 * terminated in the system's file-name encoding (UTF-8 on Linux), passed unchanged to every call of
 * one operation. Integers are 32-bit, signed, in the platform's byte order.
 *
 * Call order of one load: GetData (0 ends it), then Load with buffers sized from GetData's answer.
 * One save: Save. Listing: GetInfo only. No C++ exception may leave an export.
 */
#ifndef ZUBO_CONTRACT_ZBI_H
#define ZUBO_CONTRACT_ZBI_H

#include <stddef.h>
#include <stdint.h>

#ifndef CONTRACT_CALL
#if defined(_WIN32) && !defined(_WIN64)
#define CONTRACT_CALL __cdecl
#else
#define CONTRACT_CALL /* cdecl is the only convention */
#endif
#endif

#ifndef CONTRACT_ASSERT
#ifdef __cplusplus
#define CONTRACT_ASSERT(cond) static_assert(cond, #cond)
#else
#define CONTRACT_ASSERT(cond) _Static_assert(cond, #cond)
#endif
#endif

/* For plug-in sources: marks an export (unmangled, visible from a library built hidden). */
#ifndef CONTRACT_EXPORT
#ifdef __cplusplus
#define CONTRACT_EXTERN_C extern "C"
#else
#define CONTRACT_EXTERN_C
#endif
#if defined(_WIN32)
#define CONTRACT_EXPORT CONTRACT_EXTERN_C __declspec(dllexport)
#else
#define CONTRACT_EXPORT CONTRACT_EXTERN_C __attribute__((visibility("default")))
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Sizes the host accepts: an image has 1 to ZBI_MAX_SIDE pixels per side. */
#define ZBI_MAX_SIDE 16384
/* Bytes of the colour table: 256 entries of blue, green, red, reserved. */
#define ZBI_PALETTE_BYTES 1024
/* Bytes of one opaque animation frame entry. */
#define ZBI_FRAME_BYTES 20

/* What a plug-in says about itself; filled by GetInfo. [call] */
typedef struct FormatInfo {
    /* Extensions read and written, each with its leading dot, ';' between them, no spaces,
     * NUL-terminated (at most 31 bytes): ".BMP;.DIB". Matched without regard to ASCII case. An
     * empty entry (";;" or a trailing ';') claims names without an extension. */
    char Extensions[32];
    /* The text shown for the plug-in in file dialogs, code page 932, NUL-terminated (at most 31
     * bytes). */
    char Description[32];
} FormatInfo;

/* The size and kind of an image; filled by GetData, or by the host for Save. [call] */
typedef struct ImageInfo {
    int32_t Width;       /* pixels per row, 1 .. ZBI_MAX_SIDE */
    int32_t Height;      /* rows, 1 .. ZBI_MAX_SIDE */
    int32_t Depth;       /* bits per pixel; the host writes 8 and refuses any other value */
    int32_t AnimeValue;  /* the image's animation value, passed through unchanged */
    int32_t AnimeFrames; /* number of ZBI_FRAME_BYTES frame entries, >= 0; 0 = none */
} ImageInfo;

/* The buffers of one image, all allocated and owned by the host. [host] */
typedef struct ImageData {
    /* ZBI_PALETTE_BYTES bytes: 256 entries of blue, green, red, reserved. */
    uint8_t* Palette;
    /* Width x Height bytes, one palette index each; rows packed top row first: pixel (x, y) is
     * byte y * Width + x. */
    uint8_t* Bits;
    /* AnimeFrames entries of ZBI_FRAME_BYTES opaque bytes, or null when AnimeFrames is 0. */
    uint8_t* Table;
} ImageData;

/* Writes both texts of `format` (a 64-byte buffer the host may not have cleared); opens no file.
 * Any value returned is ignored. */
typedef void(CONTRACT_CALL* GetInfoFn)(FormatInfo* format);
/* Examines the file at `path` and fills all five fields of `info`. Nonzero = the plug-in reads this
 * file; 0 = it cannot (it may have told the user in a message box of its own). */
typedef int32_t(CONTRACT_CALL* GetDataFn)(const char* path, ImageInfo* info);
/* Fills all ZBI_PALETTE_BYTES of data->Palette and all Width x Height bytes of data->Bits, for the
 * size its own GetData reported for the same path, and data->Table when frames were reported.
 * Nonzero = success. */
typedef int32_t(CONTRACT_CALL* LoadFn)(const char* path, ImageData* data);
/* Writes the image to `path`, replacing any file there. Reads the size from `info` and the
 * buffers of `data`. Nonzero = the whole file was written. */
typedef int32_t(CONTRACT_CALL* SaveFn)(const char* path, const ImageInfo* info, const ImageData* data);

/* The export names, looked up in this order. */
#define ZBI_EXPORT_GETINFO "GetInfo"
#define ZBI_EXPORT_GETDATA "GetData"
#define ZBI_EXPORT_LOAD "Load"
#define ZBI_EXPORT_SAVE "Save"

CONTRACT_ASSERT(sizeof(FormatInfo) == 64);
CONTRACT_ASSERT(offsetof(FormatInfo, Extensions) == 0);
CONTRACT_ASSERT(offsetof(FormatInfo, Description) == 32);
CONTRACT_ASSERT(sizeof(ImageInfo) == 20);
CONTRACT_ASSERT(offsetof(ImageInfo, Width) == 0);
CONTRACT_ASSERT(offsetof(ImageInfo, Height) == 4);
CONTRACT_ASSERT(offsetof(ImageInfo, Depth) == 8);
CONTRACT_ASSERT(offsetof(ImageInfo, AnimeValue) == 12);
CONTRACT_ASSERT(offsetof(ImageInfo, AnimeFrames) == 16);
CONTRACT_ASSERT(sizeof(ImageData) == 3 * sizeof(void*));

#ifdef __cplusplus
}
#endif

#endif /* ZUBO_CONTRACT_ZBI_H */
