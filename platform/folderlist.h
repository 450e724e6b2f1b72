// SPDX-License-Identifier: GPL-3.0-or-later
// Folder listing with a wildcard pattern.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct FolderEntry {
    std::string name;       // the entry's name, without the folder
    bool isFolder = false;  // a folder (or a link to one); a dangling or looping link is not
};

// Entries of `folder` whose names match `pattern` ('*' any run, '?' one character), compared
// without regard to ASCII case, sorted by name (bytewise) so that listings are repeatable. '?' takes
// one UTF-8 character; "*.*" takes every name, also those without a dot, as the system listing does.
// A missing or unreadable folder gives an empty list.
std::vector<FolderEntry> listFolder(const std::string& folder, const std::string& pattern);

bool wildcardMatch(const std::string& pattern, const std::string& name);

}  // namespace platform
