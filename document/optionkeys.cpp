// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/optionkeys.h"

namespace document {

const OptionKey& optionKey(std::int32_t EditOptions::*field) {
    for (const OptionKey& k : kOptionKeys)
        if (k.field == field) return k;
    // Every field of EditOptions has its row; the table's test checks it.
    return kOptionKeys[0];
}

std::int32_t boundOption(const OptionKey& key, std::int32_t value) {
    if (value < key.min) return key.below == OutOfRange::Default ? key.def : key.min;
    if (value > key.max) return key.above == OutOfRange::Default ? key.def : key.max;
    return value;
}

void boundOptions(EditOptions& options) {
    for (const OptionKey& k : kOptionKeys) options.*(k.field) = boundOption(k, options.*(k.field));
}

}  // namespace document
