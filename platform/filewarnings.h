// SPDX-License-Identifier: GPL-3.0-or-later
// The program's side of ZHostFileWarning (contract/zhost.h): what an image-file plug-in says about
// the file of the call in progress, kept for the code that made the call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct FileWarning {
    std::int32_t kind = 0;  // a ZHOST_WARNING_ value
    std::string text;
};

// Collects the warnings given for `path` while it lives. Scopes nest; the innermost one collects,
// and a warning for another path or with no scope open is dropped.
class FileWarningScope {
public:
    explicit FileWarningScope(std::string path);
    ~FileWarningScope();
    FileWarningScope(const FileWarningScope&) = delete;
    FileWarningScope& operator=(const FileWarningScope&) = delete;

    const std::vector<FileWarning>& warnings() const { return m_warnings; }
    // The first warning of `kind`, or null.
    const FileWarning* find(std::int32_t kind) const;

private:
    friend void giveFileWarning(const char* path, std::int32_t kind, const char* text);
    std::string m_path;
    std::vector<FileWarning> m_warnings;
    FileWarningScope* m_outer = nullptr;
};

// Hands a warning to the innermost scope (what the exported service does).
void giveFileWarning(const char* path, std::int32_t kind, const char* text);

}  // namespace platform
