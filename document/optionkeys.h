// SPDX-License-Identifier: GPL-3.0-or-later
// The editing options as files keep them: each EditOptions field's key (section "EDIT" of the
// settings file, the record of a recovery file), its default and its bounds. The settings file, the
// recovery files and the option pages all take them from here, so a key or a bound is written once.
#pragma once

#include <cstdint>
#include <iterator>
#include <limits>

#include "document/zdocument.h"
#include "document/zubtypes.h"

namespace document {

// Every document allocates its layer slots from LAYER.
constexpr std::int32_t kMaxLayers = 100;

// What a value outside an option's bounds becomes.
enum class OutOfRange {
    Default,  // the option's default: the value means nothing
    Nearest,  // the bound it passed: the bound is a cap kept for sound arithmetic or memory
};

struct OptionKey {
    const char* key;
    std::int32_t EditOptions::*field;
    std::int32_t def;
    std::int32_t min;
    std::int32_t max;
    OutOfRange below;
    OutOfRange above;
};

namespace detail {
constexpr std::int32_t kAny = std::numeric_limits<std::int32_t>::max();
}  // namespace detail

// In the order of EditOptions, which is the order the files hold them in.
inline constexpr OptionKey kOptionKeys[] = {
    {"BG_N", &EditOptions::BG_N, EditOptions{}.BG_N, 0, 255, OutOfRange::Default, OutOfRange::Default},
    // Colours are taken as they stand.
    {"MG_C", &EditOptions::MG_C, EditOptions{}.MG_C, -detail::kAny - 1, detail::kAny, OutOfRange::Nearest,
     OutOfRange::Nearest},
    // The views divide by the spacings and multiply them by the magnification.
    {"MG_X", &EditOptions::MG_X, EditOptions{}.MG_X, 1, kMaxGridSpacing, OutOfRange::Default,
     OutOfRange::Nearest},
    {"MG_Y", &EditOptions::MG_Y, EditOptions{}.MG_Y, 1, kMaxGridSpacing, OutOfRange::Default,
     OutOfRange::Nearest},
    {"SG_C", &EditOptions::SG_C, EditOptions{}.SG_C, -detail::kAny - 1, detail::kAny, OutOfRange::Nearest,
     OutOfRange::Nearest},
    {"SG_X", &EditOptions::SG_X, EditOptions{}.SG_X, 1, kMaxGridSpacing, OutOfRange::Default,
     OutOfRange::Nearest},
    {"SG_Y", &EditOptions::SG_Y, EditOptions{}.SG_Y, 1, kMaxGridSpacing, OutOfRange::Default,
     OutOfRange::Nearest},
    // Every document allocates its history and layer slots from these.
    {"UNDO", &EditOptions::UNDO, EditOptions{}.UNDO, 0, ZDocument::kMaxHistory, OutOfRange::Nearest,
     OutOfRange::Nearest},
    {"LAYER", &EditOptions::LAYER, EditOptions{}.LAYER, 0, kMaxLayers, OutOfRange::Nearest,
     OutOfRange::Nearest},
};
static_assert(std::size(kOptionKeys) * sizeof(std::int32_t) == sizeof(EditOptions), "one row per option");

// The row of `field`.
const OptionKey& optionKey(std::int32_t EditOptions::*field);

// `value` as the key's bounds leave it.
std::int32_t boundOption(const OptionKey& key, std::int32_t value);

// Every option brought into its bounds, as a value read from a file must be before it reaches a
// document.
void boundOptions(EditOptions& options);

}  // namespace document
