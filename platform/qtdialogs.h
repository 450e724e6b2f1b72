// SPDX-License-Identifier: GPL-3.0-or-later
// The seam's default implementation, on Qt widgets.
#pragma once

#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace platform {
Dialogs& qtDialogs();

// The file hosts' filter "Description|pattern;pattern|Description|pattern" as Qt name filters,
// one per entry: "Description (pattern pattern)". A trailing description without patterns is
// dropped, as the system dialog ignores it.
std::vector<std::string> qtNameFilters(const std::string& filter);
// The 1-based entry of `chosen` among `nameFilters`, given whole or as its description alone (as
// Qt reports it when the patterns are hidden); 1 when it is none of them.
int filterIndexOf(const std::vector<std::string>& nameFilters, const std::string& chosen);
}  // namespace platform
