// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/frametable.h"

#include <algorithm>
#include <cstring>

#include "plugin-host/contract/zanime.h"

namespace document {

// Unknown entries are compared byte for byte, in order, so the same entries in another order make
// two tables differ.
bool FrameTable::operator==(const FrameTable& o) const {
    if (frames != o.frames || loop != o.loop || cycles != o.cycles || others.size() != o.others.size())
        return false;
    for (std::size_t i = 0; i < others.size(); ++i)
        if (std::memcmp(others[i].bytes, o.others[i].bytes, sizeof others[i].bytes) != 0) return false;
    return true;
}

std::optional<FrameTable> readFrameTable(const ZImage& image) {
    // A missing table pointer counts as no entries, and a negative frame count counts as zero.
    const std::int32_t n = image.Anime.table ? std::max(image.Anime.frames, 0) : 0;
    FrameTable table;
    // An empty block is an empty table whatever its value; only a non-empty block needs ZUBO's
    // value, so three entries under another program's value give nullopt.
    if (n == 0 && !zanime_is_zubo(image.Anime.value)) return table;
    if (!zanime_is_zubo(image.Anime.value)) return std::nullopt;
    // Each entry is tried as a frame, then a loop, then a cycle; the first reader that accepts it
    // decides its kind, and an entry no reader accepts is kept in others.
    for (std::int32_t i = 0; i < n; ++i) {
        const std::uint8_t* e = image.Anime.table[i].bytes;
        ZAnimeFrame f;
        ZAnimeLoop l;
        ZAnimeCycle c;
        if (zanime_read_frame(e, &f)) {
            table.frames.push_back(Frame{f.x, f.y, f.width, f.height, f.delay});
        } else if (zanime_read_loop(e, &l)) {
            if (!table.loop) table.loop = l.count;  // the first loop entry counts
        } else if (zanime_read_cycle(e, &c)) {
            // A range whose last lies below its first is stored with last raised to first, so
            // first <= last holds.
            table.cycles.push_back(
                CycleRange{c.on != 0, c.first, std::max(c.first, c.last), c.direction, c.rate});
        } else {
            table.others.push_back(image.Anime.table[i]);
        }
    }
    return table;
}

std::vector<AnimeFrame> frameEntries(const FrameTable& table) {
    std::vector<AnimeFrame> out;
    out.reserve(table.entryCount());
    // Frames go out in list order and the loop only when set; this is the order readFrameTable
    // sorts entries back into.
    for (const Frame& f : table.frames) {
        const ZAnimeFrame z{f.x, f.y, f.width, f.height, f.delay};
        zanime_write_frame(out.emplace_back().bytes, &z);
    }
    if (table.loop) {
        const ZAnimeLoop z{*table.loop};
        zanime_write_loop(out.emplace_back().bytes, &z);
    }
    for (const CycleRange& c : table.cycles) {
        const ZAnimeCycle z{c.on ? 1 : 0, c.first, c.last, c.direction, c.rate};
        zanime_write_cycle(out.emplace_back().bytes, &z);
    }
    out.insert(out.end(), table.others.begin(), table.others.end());
    return out;
}

bool writeFrameTable(ZImage& image, const FrameTable& table) {
    const std::vector<AnimeFrame> entries = frameEntries(table);
    // The count is capped to what ZImage takes; entries past the cap are not written.
    const auto n =
        static_cast<std::int32_t>(std::min<std::size_t>(entries.size(), ZImage::kMaxAnimeFrames + 1u));
    if (!image.AllocAnime(n)) return false;  // leaves an empty block of value 0
    // The value is set only for a non-empty block; readFrameTable accepts an empty block under any
    // value.
    image.Anime.value = n > 0 ? ZANIME_VALUE : 0;
    if (n > 0) image.SetAnime(0, n, entries.data());
    return true;
}

std::vector<Frame> gridFrames(std::int32_t sheetWidth, std::int32_t sheetHeight, std::int32_t width,
                              std::int32_t height, std::uint32_t delay) {
    std::vector<Frame> out;
    // Sizes are checked before dividing, so a zero width or height never reaches the division.
    if (width < 1 || height < 1 || width > ZANIME_MAX_SIDE || height > ZANIME_MAX_SIDE) return out;
    // Example: a 100 x 50 sheet with 32 x 32 cells has 3 columns and 1 row; the leftover 4 and 18
    // pixels make no frames.
    const std::int32_t columns = sheetWidth / width;
    const std::int32_t rows = sheetHeight / height;
    delay = std::min(delay, kMaxDelay);
    for (std::int32_t r = 0; r < rows; ++r) {
        for (std::int32_t c = 0; c < columns; ++c) {
            // The frame table's coordinates are 16-bit: cells that start past them are not frames.
            if (c * width > ZANIME_MAX_SIDE || r * height > ZANIME_MAX_SIDE) continue;
            // Reaching kMaxFrames ends the whole walk, not only the current row.
            if (out.size() >= static_cast<std::size_t>(kMaxFrames)) return out;
            out.push_back(Frame{c * width, r * height, width, height, delay});
        }
    }
    return out;
}

bool frameOnSheet(const Frame& frame, std::int32_t sheetWidth, std::int32_t sheetHeight, CellRect& out) {
    // The end is summed in 64 bits so x plus width cannot overflow; x 90 and width 20 on a
    // 100-wide sheet end at 100, giving columns 90 to 99, because CellRect holds the last cell
    // rather than one past it.
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{frame.x} + frame.width, sheetWidth);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{frame.y} + frame.height, sheetHeight);
    if (frame.x < 0 || frame.y < 0 || x1 <= frame.x || y1 <= frame.y) return false;
    out = CellRect{frame.x, frame.y, static_cast<std::int32_t>(x1 - 1), static_cast<std::int32_t>(y1 - 1)};
    return true;
}

static bool inRange(const std::vector<Frame>& frames, std::int32_t i) {
    return i >= 0 && static_cast<std::size_t>(i) < frames.size();
}

bool moveFrame(std::vector<Frame>& frames, std::int32_t from, std::int32_t to) {
    if (!inRange(frames, from) || !inRange(frames, to)) return false;
    if (from == to) return true;
    // The frame is copied before erasing, and `to` is its index in the final list: from 0 to 2 in
    // [A, B, C] gives [B, C, A].
    const Frame f = frames[static_cast<std::size_t>(from)];
    frames.erase(frames.begin() + from);
    frames.insert(frames.begin() + to, f);
    return true;
}

bool duplicateFrame(std::vector<Frame>& frames, std::int32_t index) {
    if (!inRange(frames, index) || frames.size() >= static_cast<std::size_t>(kMaxFrames)) return false;
    // The frame is copied first, because inserting may reallocate the vector and a reference into
    // it would dangle.
    const Frame f = frames[static_cast<std::size_t>(index)];
    frames.insert(frames.begin() + index + 1, f);
    return true;
}

bool removeFrame(std::vector<Frame>& frames, std::int32_t index) {
    if (!inRange(frames, index)) return false;
    frames.erase(frames.begin() + index);
    return true;
}

// framePosition and frameStart both time frames through this, so their moments agree for frames
// with a delay below kMinPlayDelay.
static std::uint64_t playDelay(const Frame& f) { return std::max(f.delay, kMinPlayDelay); }

PlayPosition framePosition(const FrameTable& table, std::uint64_t elapsedMs) {
    PlayPosition p;
    if (table.frames.empty()) return p;
    std::uint64_t round = 0;
    // Each frame adds at least kMinPlayDelay and the list is not empty, so round is never 0 and
    // the divisions below are sound.
    for (const Frame& f : table.frames) round += playDelay(f);
    // No loop entry plays once; loop 0 gives plays 0, meaning forever; loop k plays k + 1 times.
    const std::uint64_t plays = table.loop ? (*table.loop == 0 ? 0 : std::uint64_t{*table.loop} + 1) : 1;
    // Example: delays 100, 0 and 50 make a round of 160; with loop 1 (two plays), the moment 320
    // is the end and shows the last frame.
    if (plays != 0 && elapsedMs / round >= plays) {
        p.frame = static_cast<std::int32_t>(table.frames.size()) - 1;
        p.ended = true;
        return p;
    }
    // The frame whose end is the first past the moment, in the round under way.
    const std::uint64_t roundStart = elapsedMs - elapsedMs % round;
    std::uint64_t end = roundStart;
    for (std::size_t i = 0; i < table.frames.size(); ++i) {
        end += playDelay(table.frames[i]);
        if (end > elapsedMs) {
            p.frame = static_cast<std::int32_t>(i);
            p.changesAt = end;
            return p;
        }
    }
    return p;  // not reached: the round's end lies past the moment
}

std::uint64_t frameStart(const FrameTable& table, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= table.frames.size()) return 0;
    std::uint64_t at = 0;
    // Play delays are summed, not stored ones, so a frame of delay 0 still moves later frames on
    // by kMinPlayDelay.
    for (std::int32_t i = 0; i < index; ++i) at += playDelay(table.frames[static_cast<std::size_t>(i)]);
    return at;
}

std::int32_t cycleOffset(const CycleRange& cycle, std::uint64_t elapsedMs) {
    // isCycling guarantees a size of at least 2 below, so the modulo and the ping-pong period are
    // never zero.
    if (!isCycling(cycle)) return 0;
    const std::int32_t size = cycle.last - cycle.first + 1;
    // Steps taken so far: elapsed seconds times the rate (hundredths of a step per second).
    const std::uint64_t steps = elapsedMs * cycle.rate / 100000u;
    switch (cycle.direction) {
        case ZANIME_CYCLE_BACKWARD:
            // Backward with size 4: steps 0, 1, 2, 3 give offsets 0, 3, 2, 1.
            return static_cast<std::int32_t>((size - steps % static_cast<std::uint64_t>(size)) % size);
        case ZANIME_CYCLE_PINGPONG: {
            // Ping-pong with size 4: the period is 6, so steps 0 to 5 give offsets 0, 1, 2, 3, 2,
            // 1 without repeating the ends.
            const std::uint64_t period = 2u * static_cast<std::uint64_t>(size - 1);
            const std::uint64_t p = steps % period;
            return static_cast<std::int32_t>(p < static_cast<std::uint64_t>(size) ? p : period - p);
        }
        default:
            return static_cast<std::int32_t>(steps % static_cast<std::uint64_t>(size));
    }
}

void cycledPalette(const std::vector<CycleRange>& cycles, std::uint64_t elapsedMs, const std::uint8_t* in,
                   std::uint8_t* out, std::int32_t entries) {
    // With in == out the copy is skipped and the rotations work in place.
    if (out != in) std::memcpy(out, in, static_cast<std::size_t>(std::max(entries, 0)) * 4);
    for (const CycleRange& c : cycles) {
        // A range is cut to the palette before its offset is taken; a range left with a negative
        // first or fewer than 2 entries is skipped.
        const std::int32_t last = std::min(c.last, entries - 1);
        const std::int32_t size = last - c.first + 1;
        if (c.first < 0 || size < 2) continue;
        const std::int32_t offset =
            cycleOffset(CycleRange{c.on, c.first, last, c.direction, c.rate}, elapsedMs);
        if (offset == 0) continue;
        // Forward by `offset`: the colour of entry first+i shows at entry first+(i+offset) mod size.
        std::uint8_t* range = out + 4 * c.first;
        // Rotating the last `offset` entries to the front moves each colour up by offset: size 4
        // with offset 1 turns a b c d into d a b c. Both bounds are multiples of 4, so entries
        // stay whole.
        std::rotate(range, range + 4 * (size - offset), range + 4 * size);
    }
}

bool anyCycling(const std::vector<CycleRange>& cycles) {
    // Ranges are judged as stored, without the cut to a palette size that cycledPalette applies.
    return std::any_of(cycles.begin(), cycles.end(), isCycling);
}

}  // namespace document
