// SPDX-License-Identifier: GPL-3.0-or-later
/* zanime.h compiled as strict C11 (-pedantic -Werror): its helpers must stay plain C. Writes one
 * entry of each kind and reads a block, for comparison with what C++ makes of the same calls. */
#include <zanime.h>

void zanimeFromC(uint8_t table[4 * ZANIME_ENTRY_BYTES], int32_t* value, int32_t counts[4]);

void zanimeFromC(uint8_t table[4 * ZANIME_ENTRY_BYTES], int32_t* value, int32_t counts[4]) {
    const ZAnimeFrame frame = {16, 32, 16, 8, 120};
    const ZAnimeLoop loop = {3};
    const ZAnimeCycle cycle = {1, 32, 47, ZANIME_CYCLE_BACKWARD, 250};
    uint32_t count = 0;
    *value = 0;
    counts[0] = zanime_claim(value, 0);
    zanime_write_frame(table, &frame);
    zanime_write_loop(table + ZANIME_ENTRY_BYTES, &loop);
    zanime_write_cycle(table + 2 * ZANIME_ENTRY_BYTES, &cycle);
    memset(table + 3 * ZANIME_ENTRY_BYTES, 0x77, ZANIME_ENTRY_BYTES);
    counts[1] = zanime_count(*value, 4, table, ZANIME_KIND_FRAME);
    counts[2] = zanime_loop_count(*value, 4, table, &count) ? (int32_t)count : -1;
    counts[3] = zanime_find(*value, 4, table, ZANIME_KIND_CYCLE, 0) == table + 2 * ZANIME_ENTRY_BYTES;
}
