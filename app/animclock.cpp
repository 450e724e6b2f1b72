// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/animclock.h"

namespace animclock {

std::optional<std::uint64_t> nextCycleStep(const std::vector<document::CycleRange>& cycles,
                                           std::uint64_t elapsedMs) {
    std::optional<std::uint64_t> next;
    for (const document::CycleRange& c : cycles) {
        if (!document::isCycling(c)) continue;
        // cycleOffset counts elapsed * rate / 100000 steps: step n begins at ceil(n * 100000 / rate).
        const std::uint64_t steps = elapsedMs * c.rate / 100000u;
        // The division rounds up by adding rate - 1 first: rate 300 at 1000 ms gives steps 3, then
        // at = (400000 + 299) / 300 = 1334, the first whole millisecond of step 4.
        const std::uint64_t at = ((steps + 1) * 100000u + c.rate - 1) / c.rate;
        // The earliest step over all cycling ranges wins; the result stays empty only when no
        // range cycles.
        if (!next || at < *next) next = at;
    }
    return next;
}

std::optional<std::uint64_t> nextFrameChange(const document::FrameTable& table, std::uint64_t elapsedMs) {
    // With one frame or none, what is shown never changes.
    if (table.frames.size() < 2) return std::nullopt;
    const document::PlayPosition position = document::framePosition(table, elapsedMs);
    if (position.ended) return std::nullopt;
    return position.changesAt;
}

}  // namespace animclock
