// SPDX-License-Identifier: GPL-3.0-or-later
// A file that keeps what each plug-in said about itself between runs, so that a start need not load
// plug-ins that have not changed: one entry per library path, with the file's size and modification
// time and a fixed-size record. The file is only a hint: an unreadable, oversized or malformed one
// counts as empty, and an entry is used only for a file whose size and time still match.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace pluginhost {

struct Stamp {
    std::uint64_t size = 0;
    std::int64_t mtime = 0;
    bool operator==(const Stamp&) const = default;
};

struct CachedRecord {
    Stamp stamp;
    std::string bytes;  // exactly the record size the cache was read with
};

using RecordCache = std::map<std::string, CachedRecord>;

// The size and time of the file at `path`; false when they cannot be read.
bool stampOf(const std::string& path, Stamp& stamp);

// The entries of the cache file at `path` whose `kind` (the first line) matches and whose records
// are all `recordSize` bytes; empty when anything in the file is amiss.
RecordCache readRecordCache(const std::string& path, const std::string& kind, std::size_t recordSize);
// Replaces the file (through a temporary); a failure is ignored, costing only time at the next start.
void writeRecordCache(const std::string& path, const std::string& kind, const RecordCache& entries);

}  // namespace pluginhost
