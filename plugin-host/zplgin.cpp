// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin-host/zplgin.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/filewarnings.h"
#include "platform/folderlist.h"
#include "platform/paths.h"
#include "platform/zassert.h"
#include "plugin-host/recordcache.h"
#include "zhost.h"

// LoadImage checks the reported sides against kMaxSide only, so the contract's limit must be the
// same number.
static_assert(ZBI_MAX_SIDE == ZImage::kMaxSide, "the contract's size limit is the image model's");
// The frame table crosses to plug-ins as raw bytes, so the struct must be exactly the contract's
// frame size.
static_assert(sizeof(AnimeFrame) == ZBI_FRAME_BYTES);

namespace {

constexpr const char* kUnit = "zplgin";

// More frame entries than any plug-in has a reason to report; bounds the table a plug-in can
// make the host allocate.
constexpr std::int32_t kMaxAnimeFrames = 1 << 16;

// A record text: at most the field's size even when a plug-in left out the NUL.
std::string fieldText(const char (&field)[32]) { return std::string(field, strnlen(field, sizeof field)); }

// Plug-in texts are code page 932; the program shows and compares UTF-8.
std::string fieldUtf8(const char (&field)[32]) { return platform::sjisToUtf8(fieldText(field)); }

// The cache holds each plug-in's FormatInfo as GetInfo wrote it.
constexpr const char* kCacheKind = "ZUBO file plug-in records 1";
// Records are stored byte for byte; a cache written with another FormatInfo size fails the length
// check in parseHex and is ignored.
constexpr std::size_t kRecordSize = sizeof(FormatInfo);

// Only a regular file may go to the loader: a FIFO named like a plug-in would block it.
bool isRegularFile(const std::string& path) {
    // The error_code overload turns a missing or unreadable path into false instead of an
    // exception.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

ZPlgin::~ZPlgin() { Clear(); }

void ZPlgin::Search(const std::string& folder) {
    using namespace pluginhost;
    // With no cache path, nothing is read or written and every plug-in's library is loaded.
    const RecordCache cached =
        m_cachePath.empty() ? RecordCache{} : readRecordCache(m_cachePath, kCacheKind, kRecordSize);
    // Only plug-ins found in this run go into the new cache, so entries for removed files drop
    // out.
    RecordCache seen;
    bool loaded = false;
    for (const platform::FolderEntry& entry : platform::listFolder(folder, "*.ZBI")) {
        if (entry.isFolder) continue;
        // The extension is checked again, so only names ending in .ZBI in any ASCII case pass,
        // whatever the listing's pattern matched.
        if (platform::upperAscii(platform::extensionPart(entry.name)) != ".ZBI") continue;
        const std::string path = platform::joinPath(folder, entry.name);
        if (!isRegularFile(path)) continue;
        _ZPIlst record;
        record.Path = path;
        Stamp stamp;
        // A file whose stamp cannot be read is loaded and left out of the new cache.
        const bool stamped = !m_cachePath.empty() && stampOf(path, stamp);
        // Both size and time must match; a plug-in rebuilt at the same size but with a new time is
        // loaded again.
        if (const auto hit = cached.find(path);
            stamped && hit != cached.end() && hit->second.stamp == stamp) {
            std::memcpy(&record.Format, hit->second.bytes.data(), kRecordSize);
        } else {
            if (Attach(path) != 0) {
                // Attach returns 2 with the library still in Dll, so it must be unloaded before
                // skipping the file.
                release();
                continue;
            }
            loaded = true;
            // Called before Detach, which clears the entry point.
            GetInfo(&record.Format);
            Detach();
        }
        if (stamped)
            seen[path] =
                CachedRecord{stamp, std::string(reinterpret_cast<const char*>(&record.Format), kRecordSize)};
        List.push_back(std::move(record));
    }
    // Rewritten when a library had to be loaded or a listed plug-in is gone.
    if (!m_cachePath.empty() && (loaded || seen.size() != cached.size()))
        writeRecordCache(m_cachePath, kCacheKind, seen);
}

void ZPlgin::Reload(const std::string& folder) {
    // Clear comes first because Search appends and would otherwise list each plug-in twice.
    Clear();
    Search(folder);
}

void ZPlgin::Clear() {
    release();
    // The batch's kept library is closed too, so no plug-in library stays loaded after Clear.
    m_kept.close();
    m_keptPath.clear();
    List.clear();
}

int ZPlgin::Attach(const std::string& path) {
    if (path.empty()) return 1;
    if (Dll) Detach();
    // Inside a batch, the library kept by the last Detach is reused without reopening, and m_loads
    // does not count it.
    if (m_batchDepth > 0 && m_kept && path == m_keptPath) {
        Dll = std::move(m_kept);
        m_keptPath.clear();
    } else {
        m_kept.close();  // a batch keeps one library at most
        m_keptPath.clear();
        // Checked here too, because the path may come from a list made before the file changed.
        if (!isRegularFile(path)) return 1;
        Dll = platform::Library::open(path);
        if (!Dll) return 1;
        ++m_loads;
    }
    m_dllPath = path;
    GetInfo = Dll.symbol<GetInfoFn>(ZBI_EXPORT_GETINFO);
    GetData = Dll.symbol<GetDataFn>(ZBI_EXPORT_GETDATA);
    Load = Dll.symbol<LoadFn>(ZBI_EXPORT_LOAD);
    Save = Dll.symbol<SaveFn>(ZBI_EXPORT_SAVE);
    // All four exports are required; the library stays in Dll but no entry point is left set.
    if (!GetInfo || !GetData || !Load || !Save) {
        clearEntryPoints();  // a half-set table must not be called
        return 2;
    }
    return 0;
}

void ZPlgin::Detach() {
    ZASSERT_TEXT(kUnit, static_cast<bool>(Dll), "Dll != NULL");
    clearEntryPoints();
    // During a batch, the library moves to m_kept instead of closing, so the next Attach of the
    // same path reuses it.
    if (m_batchDepth > 0) {
        m_kept = std::move(Dll);
        m_keptPath = m_dllPath;
    } else {
        Dll.close();
    }
    m_dllPath.clear();
}

void ZPlgin::clearEntryPoints() {
    GetInfo = nullptr;
    GetData = nullptr;
    Save = nullptr;
    Load = nullptr;
}

void ZPlgin::release() {
    if (Dll) Detach();
}

void ZPlgin::BeginBatch() { ++m_batchDepth; }

void ZPlgin::EndBatch() {
    // An EndBatch without a matching BeginBatch leaves the depth at zero and does nothing.
    if (m_batchDepth > 0 && --m_batchDepth == 0) {
        m_kept.close();
        m_keptPath.clear();
    }
}

// For example, list ".BMP;.DIB" and ext ".dib": wanted becomes ".DIB", the first entry fails and
// the second matches; a trailing ';' adds an empty entry.
bool ZPlgin::HasExt(const std::string& list, const std::string& ext) {
    const std::string wanted = platform::upperAscii(ext);
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = list.find(';', start);
        const std::string entry =
            list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (platform::upperAscii(entry) == wanted) return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

// When two plug-ins claim the same extension, the earlier one in List wins; texts are converted
// from code page 932 on each call.
std::string ZPlgin::FindByExt(const std::string& ext) const {
    for (const _ZPIlst& record : List) {
        if (HasExt(fieldUtf8(record.Format.Extensions), ext)) return record.Path;
    }
    return {};
}

std::string ZPlgin::MakePattern(const std::string& list) {
    std::string out;
    out.reserve(list.size() + 4);
    for (char c : list) {
        out += c;
        if (c == ';') out += '*';
    }
    return out;
}

// The combined entry appears only when a plug-in exists, which puts the per-plug-in entries at
// filter indices 2 .. n+1.
std::string ZPlgin::MakeFilter() const {
    std::string filter;
    if (!List.empty()) {
        filter += "プラグイン形式|*";
        for (std::size_t i = 0; i < List.size(); ++i) {
            if (i > 0) filter += ";*";
            filter += MakePattern(fieldUtf8(List[i].Format.Extensions));
        }
        filter += "|";
    }
    for (const _ZPIlst& record : List) {
        filter += fieldUtf8(record.Format.Description);
        filter += "|*";
        filter += MakePattern(fieldUtf8(record.Format.Extensions));
        filter += "|";
    }
    filter += "すべてのファイル (*.*)|*.*";
    return filter;
}

std::string ZPlgin::ExtsOfFilter(int index) const {
    // With three plug-ins, indices 2, 3 and 4 give List[0], List[1] and List[2], while 1
    // (combined) and 5 (all files) give empty; with no plug-ins, no index passes.
    if (index < 2 || static_cast<std::size_t>(index) > List.size() + 1) return {};
    return fieldUtf8(List[static_cast<std::size_t>(index) - 2].Format.Extensions);
}

std::unique_ptr<ZImage> ZPlgin::LoadImage(WindowHandle window, const std::string& path) {
    // Reset first, so an early return never leaves the results of an earlier load.
    m_truncated = false;
    m_reduced = false;
    m_loadDeclined = false;
    m_reduction.clear();
    // A path whose extension no plug-in claims yields an empty path, which Attach rejects with 1;
    // release unloads a library left loaded after code 2.
    if (Attach(FindByExt(platform::extensionPart(path))) != 0) {
        release();
        return nullptr;
    }
    // What the plug-in says about this file while it reads it (zhost.h).
    const platform::FileWarningScope warnings(path);
    ImageInfo info{};
    // GetData reports only size, depth and animation; zero means the plug-in refuses the file.
    if (GetData(path.c_str(), &info) == 0) {
        Detach();
        return nullptr;
    }
    // Whatever the plug-in reports must fit the image model before anything is made from it.
    if (info.Depth != 8 || info.Width <= 0 || info.Height <= 0 || info.Width > ZImage::kMaxSide ||
        info.Height > ZImage::kMaxSide || info.AnimeFrames < 0 || info.AnimeFrames > kMaxAnimeFrames) {
        Detach();
        return nullptr;
    }
    auto image = std::make_unique<ZImage>();
    if (!image->Create(window, info.Width, info.Height, info.Depth)) {
        Detach();
        return nullptr;
    }
    image->Anime.value = info.AnimeValue;

    // Zero-filled, so any entries the plug-in does not write stay zero.
    std::vector<std::uint8_t> palette(ZBI_PALETTE_BYTES, 0);
    std::vector<AnimeFrame> table;
    if (info.AnimeFrames > 0) {
        image->ResizeAnime(info.AnimeFrames);
        table.assign(static_cast<std::size_t>(info.AnimeFrames), AnimeFrame{});
    }
    ImageData data{palette.data(), image->Bits,
                   table.empty() ? nullptr : reinterpret_cast<std::uint8_t*>(table.data())};
    // The plug-in writes pixels straight into the new image's Bits.
    const std::int32_t loaded = Load(path.c_str(), &data);

    // Copied before the result is checked; on failure the image is discarded anyway.
    image->SetPalette(0, 256, palette.data());
    if (!table.empty() && image->Anime.table) image->SetAnime(0, info.AnimeFrames, table.data());
    Detach();
    if (loaded == 0) {
        // A declined load still returns nothing, but callers can tell it apart from an error.
        m_loadDeclined = warnings.find(ZHOST_WARNING_DECLINED) != nullptr;
        return nullptr;
    }
    // When ResizeAnime left no table, the frames could not be kept, so the image is refused.
    if (info.AnimeFrames > 0 && !image->Anime.table) return nullptr;  // no room for the frames
    m_truncated = warnings.find(ZHOST_WARNING_TRUNCATED) != nullptr;
    if (const platform::FileWarning* w = warnings.find(ZHOST_WARNING_REDUCED)) {
        m_reduced = true;
        m_reduction = w->text;
    }
    return image;
}

int ZPlgin::SaveImage(const std::string& path, const ZImage& image, bool confirm) {
    m_declined = false;
    m_saveReason.clear();
    // Asked only when the file exists; any answer other than Ok stops the save and marks it
    // declined.
    if (confirm && platform::fileExists(path)) {
        const platform::Answer answer =
            platform::messageBox(nullptr, "ファイルがすでに存在します。\n上書きしますか？", "上書き確認",
                                 platform::Icon::Warning, platform::Buttons::OkCancel);
        if (answer != platform::Answer::Ok) {
            m_declined = true;
            return 3;
        }
    }
    if (Attach(FindByExt(platform::extensionPart(path))) != 0) {
        release();
        return 3;
    }
    // Only an 8-bit image with pixels has the layout the contract hands over.
    if (!image.Bits || image.Depth != 8 || image.Palsize != 256 || image.Width <= 0 || image.Height <= 0) {
        Detach();
        return 3;
    }
    // Frames count only when a table exists; a negative count is treated as zero.
    const std::int32_t frames = image.Anime.table ? image.Anime.frames : 0;
    ImageInfo info{image.Width, image.Height, 8, image.Anime.value, frames > 0 ? frames : 0};
    std::vector<std::uint8_t> palette(ZBI_PALETTE_BYTES, 0);
    image.GetPalette(0, 256, palette.data());
    std::vector<AnimeFrame> table;
    if (info.AnimeFrames > 0) {
        table.resize(static_cast<std::size_t>(info.AnimeFrames));
        image.GetAnime(0, info.AnimeFrames, table.data());
    }
    ImageData data{palette.data(), image.Bits,
                   table.empty() ? nullptr : reinterpret_cast<std::uint8_t*>(table.data())};
    // The scope spans the Save call, so warnings about this path are collected while the plug-in
    // writes.
    const platform::FileWarningScope warnings(path);
    const std::int32_t saved = Save(path.c_str(), &info, &data);
    // A write-failed warning from a save that still succeeded is ignored.
    if (const platform::FileWarning* w = warnings.find(ZHOST_WARNING_WRITE_FAILED); w && saved == 0)
        m_saveReason = w->text;
    Detach();
    // The plug-in's nonzero success maps to 0 and its zero to 3.
    return saved != 0 ? 0 : 3;
}
