// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/recovery.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "document/optionkeys.h"
#include "document/zdocument.h"
#include "platform/inifile.h"
#include "plugin-host/zplgin.h"

namespace document {

namespace {

namespace fs = std::filesystem;
// The one section that every record's keys live in.
constexpr const char* kSection = "RECOVERY";
// A folder holds at most this many documents; more would be a folder nobody cleared.
constexpr int kMaxNumber = 9999;

}  // namespace

std::string recoveryFolder(const std::string& settingsPath) {
    // A settings file in folder cfg gives cfg/zubo.recovery.
    return (fs::path(settingsPath).parent_path() / "zubo.recovery").string();
}

bool writeRecovery(const std::string& folder, const ZDocument& doc, ZPlgin& files, std::string* why) {
    std::error_code ec;
    // Creating a folder that already exists is not an error.
    fs::create_directories(folder, ec);
    if (ec) {
        if (why) *why = folder + ": " + ec.message();
        return false;
    }
    // The first number for which neither file exists, so that a leftover of either kind keeps its
    // number from being reused.
    int n = 1;
    while (n <= kMaxNumber && (fs::exists(fs::path(folder) / (std::to_string(n) + ".bmp"), ec) ||
                               fs::exists(fs::path(folder) / (std::to_string(n) + ".ini"), ec)))
        ++n;
    if (n > kMaxNumber) {
        if (why) *why = folder + ": full";
        return false;
    }
    const std::string image = (fs::path(folder) / (std::to_string(n) + ".bmp")).string();
    const std::string record = (fs::path(folder) / (std::to_string(n) + ".ini")).string();
    // The image goes first; a nonzero result from SaveImage is taken as failure, and any partial
    // file is removed.
    if (files.SaveImage(image, *doc.CurrentImage(), false) != 0) {
        fs::remove(image, ec);
        if (why) *why = image + ": not written";
        return false;
    }
    // The record last: a record names a complete image.
    platform::IniFile ini(record);
    const EditOptions& o = doc.Options();
    // The && chain skips every write after the first one that fails.
    bool ok = ini.writeString(kSection, "FILE", doc.FileName()) &&
              ini.writeInt(kSection, "HASFILE", doc.HasFile() ? 1 : 0);
    for (const OptionKey& k : kOptionKeys) {
        // The document holds its slot count in UNDO; the record keeps the steps, as the settings do.
        const std::int32_t value = k.field == &EditOptions::UNDO ? o.UNDO - 1 : o.*(k.field);
        ok = ok && ini.writeInt(kSection, k.key, value);
    }
    // The image is removed as well, so that no number is left holding half a pair.
    if (!ok) {
        fs::remove(record, ec);
        fs::remove(image, ec);
        if (why) *why = record + ": not written";
    }
    return ok;
}

std::vector<RecoveredDocument> listRecovery(const std::string& folder) {
    std::vector<std::pair<int, RecoveredDocument>> found;
    std::error_code ec;
    // Any error ends the scan quietly; a missing folder gives an empty list.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path path = it->path();
        if (path.extension() != ".ini" || !it->is_regular_file(ec)) continue;
        const std::string stem = path.stem().string();
        // The stem must be one to four digits, which matches the numbers writeRecovery makes and
        // keeps std::stoi from throwing; "0012" counts as 12.
        if (stem.empty() || stem.size() > 4 ||
            !std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        RecoveredDocument r;
        r.record = path.string();
        r.image = (path.parent_path() / (stem + ".bmp")).string();
        if (!fs::is_regular_file(r.image, ec)) continue;
        const platform::IniFile ini(r.record);
        r.fileName = ini.readString(kSection, "FILE", "");
        // A record without a file name is not offered.
        if (r.fileName.empty()) continue;
        r.hasFile = ini.readInt(kSection, "HASFILE", 1) != 0;
        for (const OptionKey& k : kOptionKeys)
            r.options.*(k.field) = ini.readInt(kSection, k.key, r.options.*(k.field));
        found.emplace_back(std::stoi(stem), std::move(r));
    }
    // Sorted by number, since directory order is unspecified; 9 comes before 10.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<RecoveredDocument> out;
    for (auto& f : found) out.push_back(std::move(f.second));
    return out;
}

void removeRecovery(const RecoveredDocument& recovered) {
    std::error_code ec;
    fs::remove(recovered.record, ec);
    fs::remove(recovered.image, ec);
    // Removing a folder that still holds files fails, and the error is ignored, so the folder goes
    // with its last pair.
    fs::remove(fs::path(recovered.record).parent_path(), ec);  // only when empty
}

}  // namespace document
