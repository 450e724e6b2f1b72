// Folder listing with a wildcard pattern.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct FolderEntry {
    std::string name;      // the entry's name, without the folder
    bool isFolder = false; // a folder (or a link to one)
};

// Entries of `folder` whose names match `pattern` ('*' any run, '?' one character), compared
// without regard to ASCII case, sorted by name so that listings are repeatable.
// A missing or unreadable folder gives an empty list.
std::vector<FolderEntry> listFolder(const std::string& folder, const std::string& pattern);

bool wildcardMatch(const std::string& pattern, const std::string& name);

}  // namespace platform
