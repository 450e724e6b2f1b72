// SPDX-License-Identifier: GPL-3.0-or-later
// When what an animation shows changes next: the player and the edit window's colour cycling wait
// on a one-shot timer for that moment instead of ticking.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "document/frametable.h"

namespace animclock {

// The first moment after `elapsedMs` at which a cycling range takes a step; none when no range ever
// does (all off, rate 0 or a single entry).
std::optional<std::uint64_t> nextCycleStep(const std::vector<document::CycleRange>& cycles,
                                           std::uint64_t elapsedMs);
// The first moment after `elapsedMs` at which the frame shown changes; none with fewer than two
// frames or once the animation has ended.
std::optional<std::uint64_t> nextFrameChange(const document::FrameTable& table, std::uint64_t elapsedMs);

}  // namespace animclock
