// SPDX-License-Identifier: GPL-3.0-or-later
// zanime.h: the bytes each writer puts in an entry, what each reader takes from them, and blocks
// that are not ZUBO's left alone by every helper.
#include <gtest/gtest.h>
#include <zanime.h>
#include <zbi.h>
#include <zbt.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

// Defined in zanime_c.c. It fills the same four entries through the C build of the helpers and
// reports the claim, frame count, loop count and cycle lookup.
extern "C" void zanimeFromC(std::uint8_t table[4 * ZANIME_ENTRY_BYTES], std::int32_t* value,
                            std::int32_t counts[4]);

namespace {

using Entry = std::array<std::uint8_t, ZANIME_ENTRY_BYTES>;

// One entry size across zanime.h, zbi.h and zbt.h, so a table passes between them unconverted.
static_assert(ZANIME_ENTRY_BYTES == ZBI_FRAME_BYTES);
static_assert(int(ZANIME_ENTRY_BYTES) == int(ZBT_ANIME_ENTRY_SIZE));

// With a non-zero fill, any byte a writer leaves untouched shows up in the comparisons.
Entry filled(std::uint8_t byte) {
    Entry e;
    e.fill(byte);
    return e;
}

}  // namespace

TEST(Zanime, WritersLayOutTheBytesLittleEndian) {
    struct Case {
        const char* name;
        Entry written;
        Entry expected;
    };
    Entry frame = filled(0xEE), loop = filled(0xEE), cycle = filled(0xEE), off = filled(0xEE);
    // Kind 1 goes in the first two bytes. x, y, width and height follow as 16-bit little-endian
    // values, then delay as 32-bit: 0x0102 is stored as 02 01.
    const ZAnimeFrame f{0x0102, 0x0304, 0x0506, 0x0708, 0x0A0B0C0D};
    zanime_write_frame(frame.data(), &f);
    const ZAnimeLoop l{0x01020304};
    zanime_write_loop(loop.data(), &l);
    // The cycle layout is kind 3, on at byte 2, first at 4, last at 5, direction at 6 (pingpong as
    // 2, forward as 0), and rate as 32-bit from byte 8.
    const ZAnimeCycle c{1, 16, 31, ZANIME_CYCLE_PINGPONG, 0x11223344};
    zanime_write_cycle(cycle.data(), &c);
    const ZAnimeCycle c0{0, 200, 100, ZANIME_CYCLE_FORWARD, 0};  // last below first: held at first
    zanime_write_cycle(off.data(), &c0);
    // Expected arrays shorter than an entry are zero-filled by aggregate initialisation. Each case
    // therefore also checks that the writer clears every unused byte over the 0xEE fill.
    const Case cases[] = {
        {"frame",
         frame,
         {1, 0, 0, 0, 0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x08, 0x07, 0x0D, 0x0C, 0x0B, 0x0A}},
        {"loop", loop, {2, 0, 0, 0, 0x04, 0x03, 0x02, 0x01}},
        {"cycle", cycle, {3, 0, 1, 0, 16, 31, 2, 0, 0x44, 0x33, 0x22, 0x11}},
        {"cycle off", off, {3, 0, 0, 0, 200, 200, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.written, k.expected);
    }
}

// Each reader returns 1 only for an entry of its own kind. Otherwise it leaves its output as
// given, which the -1 and 9 sentinels below expose.
TEST(Zanime, ReadersTakeTheirKindOnly) {
    Entry frame{}, loop{}, cycle{};
    // 65535 is the top of the 16-bit field and must read back unchanged.
    const ZAnimeFrame f{3, 4, 65535, 7, 100};
    zanime_write_frame(frame.data(), &f);
    const ZAnimeLoop l{0};
    zanime_write_loop(loop.data(), &l);
    const ZAnimeCycle c{1, 0, 255, ZANIME_CYCLE_BACKWARD, 1500};
    zanime_write_cycle(cycle.data(), &c);
    Entry unknown = filled(0x5A);  // kind 0x5A5A
    const Entry zero{};            // kind 0

    struct Case {
        const char* name;
        const Entry* entry;
        int frame, loop, cycle;
    };
    const Case cases[] = {
        {"frame", &frame, 1, 0, 0},     {"loop", &loop, 0, 1, 0}, {"cycle", &cycle, 0, 0, 1},
        {"unknown", &unknown, 0, 0, 0}, {"zero", &zero, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ZAnimeFrame gotF{-1, -1, -1, -1, 9};
        ZAnimeLoop gotL{9};
        ZAnimeCycle gotC{-1, -1, -1, -1, 9};
        EXPECT_EQ(zanime_read_frame(k.entry->data(), &gotF), k.frame);
        EXPECT_EQ(zanime_read_loop(k.entry->data(), &gotL), k.loop);
        EXPECT_EQ(zanime_read_cycle(k.entry->data(), &gotC), k.cycle);
        if (k.frame) {
            EXPECT_EQ(gotF.x, 3);
            EXPECT_EQ(gotF.y, 4);
            EXPECT_EQ(gotF.width, 65535);
            EXPECT_EQ(gotF.height, 7);
            EXPECT_EQ(gotF.delay, 100u);
        } else {
            EXPECT_EQ(gotF.x, -1);  // untouched
            EXPECT_EQ(gotF.delay, 9u);
        }
        // The loop entry holds count 0, so 0 here tells a real read from the untouched 9.
        EXPECT_EQ(gotL.count, k.loop ? 0u : 9u);
        if (k.cycle) {
            EXPECT_EQ(gotC.on, 1);
            EXPECT_EQ(gotC.first, 0);
            EXPECT_EQ(gotC.last, 255);
            EXPECT_EQ(gotC.direction, ZANIME_CYCLE_BACKWARD);
            EXPECT_EQ(gotC.rate, 1500u);
        } else {
            EXPECT_EQ(gotC.first, -1);
        }
    }
}

TEST(Zanime, FrameFieldsOutOfRangeAreLimited) {
    Entry e{};
    // The writer limits each 16-bit field to 0..65535: -5 becomes 0, and both 70000 and 65536
    // become 65535. delay keeps all 32 bits.
    const ZAnimeFrame f{-5, 70000, 0, 65536, 0xFFFFFFFFu};
    zanime_write_frame(e.data(), &f);
    ZAnimeFrame got{};
    ASSERT_TRUE(zanime_read_frame(e.data(), &got));
    EXPECT_EQ(got.x, 0);
    EXPECT_EQ(got.y, 65535);
    EXPECT_EQ(got.width, 0);
    EXPECT_EQ(got.height, 65535);
    EXPECT_EQ(got.delay, 0xFFFFFFFFu);
}

// Blocks of other programs: read as having nothing, and never marked or written through the helpers.
TEST(Zanime, BlocksThatAreNotZubosAreLeftAlone) {
    struct Case {
        const char* name;
        std::int32_t value;
        std::int32_t entries;
        bool ours;
        int version;
    };
    // Together the rows show the high half must be 0x5A41 and the low half is the version.
    // 0x5A420001 differs only in the high half and is refused, and the magic in the low half is
    // refused.
    const Case cases[] = {
        {"empty", 0, 0, false, 0},
        {"ours", ZANIME_VALUE, 3, true, 1},
        {"a later layout of ours", std::int32_t(0x5A410002), 3, true, 2},
        {"value 0 with entries", 0, 3, false, 0},
        {"other magic", std::int32_t(0x5A420001), 3, false, 0},
        {"negative", -1, 3, false, 0},
        {"magic in the low half", 0x00005A41, 3, false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A frame, a loop of 2 and an unknown entry, whatever the value says.
        std::vector<std::uint8_t> table(3 * ZANIME_ENTRY_BYTES, 0x5A);
        const ZAnimeFrame f{1, 2, 3, 4, 5};
        zanime_write_frame(table.data(), &f);
        const ZAnimeLoop l{2};
        zanime_write_loop(table.data() + ZANIME_ENTRY_BYTES, &l);
        const std::vector<std::uint8_t> before = table;

        EXPECT_EQ(zanime_is_zubo(k.value) != 0, k.ours);
        EXPECT_EQ(zanime_version(k.value), k.version);
        EXPECT_EQ(zanime_count(k.value, k.entries, table.data(), ZANIME_KIND_FRAME), k.ours ? 1 : 0);
        // Unknown kinds are still counted for a block that is ours: exactly one 0x5A5A entry.
        EXPECT_EQ(zanime_count(k.value, k.entries, table.data(), 0x5A5A), k.ours ? 1 : 0);
        std::uint32_t count = 77;
        // When the block is not ours, count keeps its 77.
        EXPECT_EQ(zanime_loop_count(k.value, k.entries, table.data(), &count), k.ours ? 1 : 0);
        EXPECT_EQ(count, k.ours ? 2u : 77u);
        std::uint8_t* found = zanime_find(k.value, k.entries, table.data(), ZANIME_KIND_LOOP, 0);
        EXPECT_EQ(found, k.ours ? table.data() + ZANIME_ENTRY_BYTES : nullptr);
        // There is only one loop entry, so index 1 finds nothing, and a negative index is refused.
        EXPECT_EQ(zanime_find(k.value, k.entries, table.data(), ZANIME_KIND_LOOP, 1), nullptr);
        EXPECT_EQ(zanime_find(k.value, k.entries, table.data(), ZANIME_KIND_LOOP, -1), nullptr);

        std::int32_t value = k.value;
        // The claim succeeds on a value already ours, or on an empty block (value 0, no entries),
        // which it stamps with ZANIME_VALUE. A foreign value, or 0 with entries, stays as it was
        // and gives 0.
        const int claimed = zanime_claim(&value, k.entries);
        const bool empty = k.value == 0 && k.entries == 0;
        EXPECT_EQ(claimed, (k.ours || empty) ? 1 : 0);
        EXPECT_EQ(value, empty ? std::int32_t(ZANIME_VALUE) : k.value);
        // No helper, claim included, writes a table byte.
        EXPECT_EQ(table, before);
    }
}

// Writing one entry in place through zanime_find keeps every other entry, unknown kinds included.
TEST(Zanime, EditingAnEntryKeepsTheOthers) {
    std::vector<std::uint8_t> table(3 * ZANIME_ENTRY_BYTES);
    // Distinct bytes (i * 7 + 1) make any stray write visible.
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = std::uint8_t(i * 7 + 1);
    const ZAnimeCycle c{1, 8, 15, ZANIME_CYCLE_FORWARD, 100};
    zanime_write_cycle(table.data() + ZANIME_ENTRY_BYTES, &c);
    const std::vector<std::uint8_t> before = table;
    // The result points into the table, so writing through it edits the entry in place.
    std::uint8_t* e = zanime_find(ZANIME_VALUE, 3, table.data(), ZANIME_KIND_CYCLE, 0);
    ASSERT_NE(e, nullptr);
    ZAnimeCycle got{};
    ASSERT_TRUE(zanime_read_cycle(e, &got));
    got.on = 0;
    zanime_write_cycle(e, &got);
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Rewriting the cycle puts back the same bytes for every field but on, which sits at byte
        // 2 of the second entry.
        if (i == ZANIME_ENTRY_BYTES + 2) {
            EXPECT_EQ(table[i], 0);  // the on bit, cleared
        } else {
            EXPECT_EQ(table[i], before[i]) << i;
        }
    }
}

TEST(Zanime, CAndCppAgree) {
    std::uint8_t fromC[4 * ZANIME_ENTRY_BYTES] = {}, fromCpp[4 * ZANIME_ENTRY_BYTES] = {};
    // valueC starts at 5, but zanimeFromC sets it to 0 before claiming. The expected ZANIME_VALUE
    // therefore tests the claim of an empty block.
    std::int32_t valueC = 5, countsC[4] = {};
    zanimeFromC(fromC, &valueC, countsC);

    const ZAnimeFrame frame{16, 32, 16, 8, 120};
    const ZAnimeLoop loop{3};
    const ZAnimeCycle cycle{1, 32, 47, ZANIME_CYCLE_BACKWARD, 250};
    zanime_write_frame(fromCpp, &frame);
    zanime_write_loop(fromCpp + ZANIME_ENTRY_BYTES, &loop);
    zanime_write_cycle(fromCpp + 2 * ZANIME_ENTRY_BYTES, &cycle);
    std::memset(fromCpp + 3 * ZANIME_ENTRY_BYTES, 0x77, ZANIME_ENTRY_BYTES);

    EXPECT_EQ(valueC, std::int32_t(ZANIME_VALUE));
    EXPECT_EQ(std::memcmp(fromC, fromCpp, sizeof fromC), 0);
    // The claim gives 1, there is one frame entry, the loop count is 3, and the cycle is found at
    // the third entry.
    const std::int32_t expected[4] = {1, 1, 3, 1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(countsC[i], expected[i]) << i;
}
