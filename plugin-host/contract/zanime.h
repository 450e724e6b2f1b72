// SPDX-License-Identifier: MIT
/* ZUBO's layout of an image's animation block: the value and the table of 20-byte entries that
 * every image carries (ImageInfo.AnimeValue / AnimeFrames / ImageData.Table in zbi.h, ToolAnime in
 * zbt.h). The host stores and copies the block as opaque bytes; this header says what ZUBO's
 * plug-ins and program put in it, and gives static inline helpers to read and write it.
 *
 * The value marks the block: its upper 16 bits ZANIME_MAGIC, its lower 16 bits the layout version
 * (ZANIME_VERSION, 1 for this header). A block with another value belongs to someone else: every
 * helper below that takes a value reads nothing from such a block and writes nothing into it.
 * The one exception is the empty block (value 0, no entries), which zanime_claim may mark as ZUBO's.
 *
 * Each entry is a tagged record, all multi-byte fields little-endian whatever the platform:
 *
 *   offset  size  field
 *   0       2     kind (ZANIME_KIND_)
 *   2       2     flags, by kind
 *   4       16    fields, by kind
 *
 *   frame  (kind 1): x @4, y @6, width @8, height @10 (16-bit unsigned, the frame's rectangle in
 *                    the sheet, in pixels), delay @12 (32-bit unsigned, milliseconds before the next
 *                    frame); bytes 16..19 reserved (written 0). Frames play in table order.
 *   loop   (kind 2): count @4 (32-bit unsigned): how many times the frames play again after the
 *                    first time, as the loop count of an animated GIF; 0 = forever. Without a loop
 *                    entry the frames play once. The first loop entry counts.
 *   cycle  (kind 3): flags bit 0 = on; first @4, last @5 (palette entries, first <= last),
 *                    direction @6 (ZANIME_CYCLE_), rate @8 (32-bit unsigned, steps per second x 100:
 *                    one step moves each colour of the range one entry on).
 *
 * Entries of any other kind are kept as they are: a reader passes over them, and nothing here
 * rewrites them. A later layout keeps kind and flags where they are and the meaning of these kinds,
 * raising the version; a layout that cannot keep that takes another magic.
 *
 * C only; usable from C and C++. */
#ifndef ZUBO_CONTRACT_ZANIME_H
#define ZUBO_CONTRACT_ZANIME_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#ifdef __cplusplus
#define ZANIME_ASSERT(cond) static_assert(cond, #cond)
#define ZANIME_INLINE inline
extern "C" {
#else
#define ZANIME_ASSERT(cond) _Static_assert(cond, #cond)
#define ZANIME_INLINE static inline
#endif

enum {
    ZANIME_MAGIC = 0x5A41, /* "ZA" */
    ZANIME_VERSION = 1,
    ZANIME_VALUE = (ZANIME_MAGIC << 16) | ZANIME_VERSION,
    ZANIME_ENTRY_BYTES = 20,

    ZANIME_KIND_FRAME = 1,
    ZANIME_KIND_LOOP = 2,
    ZANIME_KIND_CYCLE = 3,

    ZANIME_CYCLE_FORWARD = 0,  /* each colour moves to the next higher entry, the last to the first */
    ZANIME_CYCLE_BACKWARD = 1, /* each colour moves to the next lower entry */
    ZANIME_CYCLE_PINGPONG = 2, /* forward, then backward, and so on */

    ZANIME_CYCLE_ON = 1, /* the cycle's flags bit: the range is cycling */

    ZANIME_MAX_SIDE = 0xFFFF /* frame coordinates and sizes are 16-bit */
};

/* One entry as bytes; the offsets of its fields are the table above. */
typedef struct ZAnimeEntry {
    uint8_t bytes[ZANIME_ENTRY_BYTES];
} ZAnimeEntry;

/* The fields of the three kinds, as numbers. */
typedef struct ZAnimeFrame {
    int32_t x, y, width, height; /* 0 .. ZANIME_MAX_SIDE */
    uint32_t delay;              /* milliseconds */
} ZAnimeFrame;

typedef struct ZAnimeLoop {
    uint32_t count; /* further plays after the first; 0 = forever */
} ZAnimeLoop;

typedef struct ZAnimeCycle {
    int32_t on;        /* nonzero: cycling */
    int32_t first;     /* palette entry 0..255 */
    int32_t last;      /* palette entry first..255 */
    int32_t direction; /* ZANIME_CYCLE_ */
    uint32_t rate;     /* steps per second x 100 */
} ZAnimeCycle;

ZANIME_ASSERT(sizeof(ZAnimeEntry) == 20);
ZANIME_ASSERT(ZANIME_VALUE == 0x5A410001);

ZANIME_INLINE uint32_t zanime_get16(const uint8_t* p) { return (uint32_t)p[0] | ((uint32_t)p[1] << 8); }
ZANIME_INLINE uint32_t zanime_get32(const uint8_t* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
ZANIME_INLINE void zanime_put16(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}
ZANIME_INLINE void zanime_put32(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

/* Whether a block with this value is ZUBO's (of any version of this layout). */
ZANIME_INLINE int zanime_is_zubo(int32_t value) { return ((uint32_t)value >> 16) == ZANIME_MAGIC; }

/* The layout version of ZUBO's block; 0 when the block is not ZUBO's. */
ZANIME_INLINE int zanime_version(int32_t value) {
    return zanime_is_zubo(value) ? (int)((uint32_t)value & 0xFFFFu) : 0;
}

/* Marks an empty block (value 0, no entries) as ZUBO's and answers 1; a block that is already
 * ZUBO's answers 1 unchanged; any other block is left untouched and answers 0. */
ZANIME_INLINE int zanime_claim(int32_t* value, int32_t entries) {
    if (zanime_is_zubo(*value)) return 1;
    if (*value != 0 || entries != 0) return 0;
    *value = ZANIME_VALUE;
    return 1;
}

/* The kind of an entry. */
ZANIME_INLINE uint32_t zanime_kind(const uint8_t* entry) { return zanime_get16(entry); }

/* Each reader fills *out and answers 1 when the entry is of its kind; otherwise 0, *out untouched. */
ZANIME_INLINE int zanime_read_frame(const uint8_t* entry, ZAnimeFrame* out) {
    if (zanime_kind(entry) != ZANIME_KIND_FRAME) return 0;
    out->x = (int32_t)zanime_get16(entry + 4);
    out->y = (int32_t)zanime_get16(entry + 6);
    out->width = (int32_t)zanime_get16(entry + 8);
    out->height = (int32_t)zanime_get16(entry + 10);
    out->delay = zanime_get32(entry + 12);
    return 1;
}

ZANIME_INLINE int zanime_read_loop(const uint8_t* entry, ZAnimeLoop* out) {
    if (zanime_kind(entry) != ZANIME_KIND_LOOP) return 0;
    out->count = zanime_get32(entry + 4);
    return 1;
}

ZANIME_INLINE int zanime_read_cycle(const uint8_t* entry, ZAnimeCycle* out) {
    if (zanime_kind(entry) != ZANIME_KIND_CYCLE) return 0;
    out->on = (int32_t)(zanime_get16(entry + 2) & ZANIME_CYCLE_ON);
    out->first = entry[4];
    out->last = entry[5];
    out->direction = entry[6];
    out->rate = zanime_get32(entry + 8);
    return 1;
}

/* Each writer fills all 20 bytes of the entry: its kind, its fields (values out of their range are
 * limited to it), the rest 0. */
ZANIME_INLINE int32_t zanime_clamp_(int32_t v, int32_t lo, int32_t hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

ZANIME_INLINE void zanime_write_frame(uint8_t* entry, const ZAnimeFrame* frame) {
    memset(entry, 0, ZANIME_ENTRY_BYTES);
    zanime_put16(entry, ZANIME_KIND_FRAME);
    zanime_put16(entry + 4, (uint32_t)zanime_clamp_(frame->x, 0, ZANIME_MAX_SIDE));
    zanime_put16(entry + 6, (uint32_t)zanime_clamp_(frame->y, 0, ZANIME_MAX_SIDE));
    zanime_put16(entry + 8, (uint32_t)zanime_clamp_(frame->width, 0, ZANIME_MAX_SIDE));
    zanime_put16(entry + 10, (uint32_t)zanime_clamp_(frame->height, 0, ZANIME_MAX_SIDE));
    zanime_put32(entry + 12, frame->delay);
}

ZANIME_INLINE void zanime_write_loop(uint8_t* entry, const ZAnimeLoop* loop) {
    memset(entry, 0, ZANIME_ENTRY_BYTES);
    zanime_put16(entry, ZANIME_KIND_LOOP);
    zanime_put32(entry + 4, loop->count);
}

ZANIME_INLINE void zanime_write_cycle(uint8_t* entry, const ZAnimeCycle* cycle) {
    const int32_t first = zanime_clamp_(cycle->first, 0, 255);
    memset(entry, 0, ZANIME_ENTRY_BYTES);
    zanime_put16(entry, ZANIME_KIND_CYCLE);
    zanime_put16(entry + 2, cycle->on ? ZANIME_CYCLE_ON : 0);
    entry[4] = (uint8_t)first;
    entry[5] = (uint8_t)zanime_clamp_(cycle->last, first, 255);
    entry[6] = (uint8_t)zanime_clamp_(cycle->direction, 0, 255);
    zanime_put32(entry + 8, cycle->rate);
}

/* In a block (value, entries, table of entries x 20 bytes): how many entries are of `kind`; 0 when
 * the block is not ZUBO's. */
ZANIME_INLINE int32_t zanime_count(int32_t value, int32_t entries, const void* table, uint32_t kind) {
    const uint8_t* t = (const uint8_t*)table;
    int32_t n = 0, i;
    if (!zanime_is_zubo(value) || !t) return 0;
    for (i = 0; i < entries; ++i)
        if (zanime_kind(t + (size_t)i * ZANIME_ENTRY_BYTES) == kind) ++n;
    return n;
}

/* The nth entry (from 0) of `kind` in a block, or null when there is none or the block is not
 * ZUBO's. The entry may be read, and written in place by the writers above. */
ZANIME_INLINE uint8_t* zanime_find(int32_t value, int32_t entries, void* table, uint32_t kind, int32_t nth) {
    uint8_t* t = (uint8_t*)table;
    int32_t i;
    if (!zanime_is_zubo(value) || !t || nth < 0) return NULL;
    for (i = 0; i < entries; ++i) {
        uint8_t* e = t + (size_t)i * ZANIME_ENTRY_BYTES;
        if (zanime_kind(e) == kind && nth-- == 0) return e;
    }
    return NULL;
}

/* The loop count of a block: 1 and *count when it has a loop entry, else 0 (play once). */
ZANIME_INLINE int zanime_loop_count(int32_t value, int32_t entries, const void* table, uint32_t* count) {
    const uint8_t* t = (const uint8_t*)table;
    ZAnimeLoop loop;
    int32_t i;
    if (!zanime_is_zubo(value) || !t) return 0;
    for (i = 0; i < entries; ++i) {
        if (zanime_read_loop(t + (size_t)i * ZANIME_ENTRY_BYTES, &loop)) {
            *count = loop.count;
            return 1;
        }
    }
    return 0;
}

ZANIME_ASSERT(offsetof(ZAnimeEntry, bytes) == 0);
ZANIME_ASSERT(sizeof(ZAnimeFrame) == 20);
ZANIME_ASSERT(sizeof(ZAnimeLoop) == 4);
ZANIME_ASSERT(sizeof(ZAnimeCycle) == 20);

#ifdef __cplusplus
}
#endif

#endif /* ZUBO_CONTRACT_ZANIME_H */
