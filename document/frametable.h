// SPDX-License-Identifier: GPL-3.0-or-later
// The frame table of a sprite sheet as values: ZUBO's layout of an image's animation block
// (plugin-host/contract/zanime.h) read into frames, a loop count and colour-cycling ranges, edited,
// and written back; plus what the views need to play it (which frame shows when, the palette a
// cycling range shows at a moment). No window here: the player, the edit window and zubo-cli share it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "document/zubtypes.h"
#include "image/zimage.h"

namespace document {

struct Frame {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t delay = 100;  // milliseconds before the next frame

    bool operator==(const Frame&) const = default;
};

struct CycleRange {
    bool on = true;
    std::int32_t first = 0;  // palette entries, first <= last
    std::int32_t last = 0;
    std::int32_t direction = 0;  // ZANIME_CYCLE_FORWARD, _BACKWARD, _PINGPONG
    std::uint32_t rate = 100;    // steps per second x 100

    bool operator==(const CycleRange&) const = default;
};

struct FrameTable {
    std::vector<Frame> frames;
    std::optional<std::uint32_t> loop;  // further plays after the first; 0 = forever; none: once
    std::vector<CycleRange> cycles;
    // Entries of kinds this program does not know, kept as they came, written after the known ones.
    std::vector<AnimeFrame> others;

    bool operator==(const FrameTable& o) const;
    bool empty() const { return entryCount() == 0; }
    // How many entries of the block hold it.
    std::size_t entryCount() const { return frames.size() + (loop ? 1 : 0) + cycles.size() + others.size(); }
};

// The image's block read as ZUBO's; nullopt when it belongs to another program (a value that is not
// ZUBO's on a non-empty block), which is then passed on untouched and not edited. An empty block
// reads as an empty table.
std::optional<FrameTable> readFrameTable(const ZImage& image);
// The entries that hold `table`: frames in their order, the loop, the cycles, then the others.
std::vector<AnimeFrame> frameEntries(const FrameTable& table);
// Writes `table` as the image's block (an empty table leaves an empty block of value 0). False when
// no room could be had for the entries; the image's block is then empty.
bool writeFrameTable(ZImage& image, const FrameTable& table);

// Frame sizes and counts a table may hold.
constexpr std::int32_t kMaxFrames = 16384;
constexpr std::uint32_t kMaxDelay = 655350;  // ms: what a GIF can carry

// Whole cells of width x height over a sheet, row by row, each with `delay`; empty when the size is
// not at least 1 x 1 or no whole cell fits. At most kMaxFrames cells.
std::vector<Frame> gridFrames(std::int32_t sheetWidth, std::int32_t sheetHeight, std::int32_t width,
                              std::int32_t height, std::uint32_t delay);
// A frame's rectangle cut to the sheet; false when nothing of it lies on the sheet.
bool frameOnSheet(const Frame& frame, std::int32_t sheetWidth, std::int32_t sheetHeight, CellRect& out);

// Edits of the frame list; each returns false (the list unchanged) for an index out of range.
bool moveFrame(std::vector<Frame>& frames, std::int32_t from, std::int32_t to);
bool duplicateFrame(std::vector<Frame>& frames, std::int32_t index);  // the copy right after it
bool removeFrame(std::vector<Frame>& frames, std::int32_t index);

// Playing. A frame shows for its delay, and at least this long (a delay of 0 included).
constexpr std::uint32_t kMinPlayDelay = 10;
// The frame shown `elapsedMs` after the start, whether the animation has ended there (it then stays
// on its last frame), and until then the moment that frame gives way to the next one (or the play
// ends).
struct PlayPosition {
    std::int32_t frame = 0;
    bool ended = false;
    std::uint64_t changesAt = 0;
};
PlayPosition framePosition(const FrameTable& table, std::uint64_t elapsedMs);
// The moment frame `index` begins in the first play (0 for an index out of range).
std::uint64_t frameStart(const FrameTable& table, std::int32_t index);

// How many entries a cycling range has moved its colours on after `elapsedMs` (forward: up, the last
// to the first), in 0 .. size-1; 0 for a range that is off or has rate 0.
std::int32_t cycleOffset(const CycleRange& cycle, std::uint64_t elapsedMs);
// The colour table shown `elapsedMs` after cycling began: each active range rotated by its offset.
// Entries are 4 bytes each as the image holds them; ranges past `entries` are cut off.
void cycledPalette(const std::vector<CycleRange>& cycles, std::uint64_t elapsedMs, const std::uint8_t* in,
                   std::uint8_t* out, std::int32_t entries);
// Whether a range moves its colours at all: on, a rate above 0 and two entries or more.
inline bool isCycling(const CycleRange& c) { return c.on && c.rate > 0 && c.last > c.first; }
// Whether any range would change what is shown over time.
bool anyCycling(const std::vector<CycleRange>& cycles);

}  // namespace document
