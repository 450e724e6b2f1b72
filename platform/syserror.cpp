// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/syserror.h"

#include <cerrno>
#include <cstring>

namespace platform {

std::string errorText(int code) {
    char buf[256];
    // GNU strerror_r may return a static string instead of filling buf.
    const char* text = strerror_r(code, buf, sizeof buf);
    return text ? text : "";
}

std::string lastErrorText() { return errorText(errno); }

}  // namespace platform
