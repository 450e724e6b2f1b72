// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/animclock.h"

#include <algorithm>

namespace animclock {

std::optional<std::uint64_t> nextCycleStep(const std::vector<document::CycleRange>& cycles,
                                           std::uint64_t elapsedMs) {
    std::optional<std::uint64_t> next;
    for (const document::CycleRange& c : cycles) {
        if (!c.on || c.rate == 0 || c.last <= c.first) continue;
        // cycleOffset counts elapsed * rate / 100000 steps: step n begins at ceil(n * 100000 / rate).
        const std::uint64_t steps = elapsedMs * c.rate / 100000u;
        const std::uint64_t at = ((steps + 1) * 100000u + c.rate - 1) / c.rate;
        if (!next || at < *next) next = at;
    }
    return next;
}

std::optional<std::uint64_t> nextFrameChange(const document::FrameTable& table, std::uint64_t elapsedMs) {
    if (table.frames.size() < 2) return std::nullopt;
    if (document::framePosition(table, elapsedMs, kMinDelay).ended) return std::nullopt;
    std::uint64_t round = 0;
    for (const document::Frame& f : table.frames) round += std::max(f.delay, kMinDelay);
    const std::uint64_t into = elapsedMs % round;
    std::uint64_t end = 0;
    for (const document::Frame& f : table.frames) {
        end += std::max(f.delay, kMinDelay);
        if (end > into) break;
    }
    return elapsedMs - into + end;
}

std::uint64_t frameStart(const document::FrameTable& table, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= table.frames.size()) return 0;
    std::uint64_t at = 0;
    for (std::int32_t i = 0; i < index; ++i)
        at += std::max(table.frames[static_cast<std::size_t>(i)].delay, kMinDelay);
    return at;
}

}  // namespace animclock
