// SPDX-License-Identifier: GPL-3.0-or-later
// The system's text for the calling thread's last error.
#pragma once

#include <string>

namespace platform {

std::string lastErrorText();
std::string errorText(int code);

}  // namespace platform
