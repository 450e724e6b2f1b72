#include "plugin-host/zplgin.h"

#include <charconv>
#include <cstring>
#include <filesystem>
#include <map>
#include <string_view>
#include <system_error>

#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/folderlist.h"
#include "platform/paths.h"
#include "platform/zassert.h"

static_assert(ZBI_MAX_SIDE == ZImage::kMaxSide, "the contract's size limit is the image model's");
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

// Only a regular file may go to the loader: a FIFO named like a plug-in would block it.
bool isRegularFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// --- the record cache: one line per plug-in, "<size> <mtime> <hex of Extensions> <hex of
// Description> <path>", after a first line naming the format.

constexpr const char* kCacheHeader = "ZUBO plug-in records 1";
constexpr std::size_t kMaxCacheBytes = 1 << 20;

struct Stamp {
    std::uint64_t size = 0;
    std::int64_t mtime = 0;
    bool operator==(const Stamp&) const = default;
};

struct CachedRecord {
    Stamp stamp;
    FormatInfo format{};
};

bool stampOf(const std::string& path, Stamp& stamp) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return false;
    const auto time = std::filesystem::last_write_time(path, ec);
    if (ec) return false;
    stamp.size = size;
    stamp.mtime = static_cast<std::int64_t>(time.time_since_epoch().count());
    return true;
}

void appendHex(std::string& out, const char (&field)[32]) {
    static const char digits[] = "0123456789abcdef";
    for (char c : field) {
        out += digits[static_cast<unsigned char>(c) >> 4];
        out += digits[static_cast<unsigned char>(c) & 15];
    }
}

bool parseHex(std::string_view text, char (&field)[32]) {
    if (text.size() != 2 * sizeof field) return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < sizeof field; ++i) {
        const int hi = nibble(text[2 * i]), lo = nibble(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        field[i] = static_cast<char>(hi << 4 | lo);
    }
    return true;
}

template <class T>
bool parseNumber(std::string_view text, T& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc{} && end == text.data() + text.size();
}

// The entries of the cache file; empty when it is missing, too large or malformed anywhere.
std::map<std::string, CachedRecord> readCache(const std::string& path) {
    std::vector<unsigned char> bytes;
    if (!platform::readFileLimited(path, kMaxCacheBytes, bytes)) return {};
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::map<std::string, CachedRecord> entries;
    std::size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) return {};  // cut short
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (first) {
            if (line != kCacheHeader) return {};
            first = false;
            continue;
        }
        std::string_view fields[4];
        std::string_view rest = line;
        for (std::string_view& f : fields) {
            const std::size_t space = rest.find(' ');
            if (space == std::string_view::npos) return {};
            f = rest.substr(0, space);
            rest.remove_prefix(space + 1);
        }
        CachedRecord record;
        if (!parseNumber(fields[0], record.stamp.size) || !parseNumber(fields[1], record.stamp.mtime) ||
            !parseHex(fields[2], record.format.Extensions) ||
            !parseHex(fields[3], record.format.Description) || rest.empty())
            return {};
        entries[std::string(rest)] = record;
    }
    return entries;
}

void writeCache(const std::string& path, const std::map<std::string, CachedRecord>& entries) {
    std::string text = std::string(kCacheHeader) + "\n";
    for (const auto& [file, record] : entries) {
        if (file.find('\n') != std::string::npos) continue;
        text += std::to_string(record.stamp.size) + ' ' + std::to_string(record.stamp.mtime) + ' ';
        appendHex(text, record.format.Extensions);
        text += ' ';
        appendHex(text, record.format.Description);
        text += ' ' + file + '\n';
    }
    platform::writeFileAtomic(path, text.data(), text.size());  // only a hint: a failure costs time
}

}  // namespace

ZPlgin::~ZPlgin() { Clear(); }

void ZPlgin::Search(const std::string& folder) {
    const std::map<std::string, CachedRecord> cached =
        m_cachePath.empty() ? std::map<std::string, CachedRecord>{} : readCache(m_cachePath);
    std::map<std::string, CachedRecord> seen;
    bool loaded = false;
    for (const platform::FolderEntry& entry : platform::listFolder(folder, "*.ZBI")) {
        if (entry.isFolder) continue;
        if (platform::upperAscii(platform::extensionPart(entry.name)) != ".ZBI") continue;
        const std::string path = platform::joinPath(folder, entry.name);
        if (!isRegularFile(path)) continue;
        _ZPIlst record;
        record.Path = path;
        Stamp stamp;
        const bool stamped = !m_cachePath.empty() && stampOf(path, stamp);
        if (const auto hit = cached.find(path);
            stamped && hit != cached.end() && hit->second.stamp == stamp) {
            record.Format = hit->second.format;
        } else {
            if (Attach(path) != 0) {
                release();
                continue;
            }
            loaded = true;
            GetInfo(&record.Format);
            Detach();
        }
        if (stamped) seen[path] = CachedRecord{stamp, record.Format};
        List.push_back(std::move(record));
    }
    // Rewritten when a library had to be loaded or a listed plug-in is gone.
    if (!m_cachePath.empty() && (loaded || seen.size() != cached.size())) writeCache(m_cachePath, seen);
}

void ZPlgin::Reload(const std::string& folder) {
    Clear();
    Search(folder);
}

void ZPlgin::Clear() {
    release();
    m_kept.close();
    m_keptPath.clear();
    List.clear();
}

int ZPlgin::Attach(const std::string& path) {
    if (path.empty()) return 1;
    if (Dll) Detach();
    if (m_batchDepth > 0 && m_kept && path == m_keptPath) {
        Dll = std::move(m_kept);
        m_keptPath.clear();
    } else {
        m_kept.close();  // a batch keeps one library at most
        m_keptPath.clear();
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
    if (!GetInfo || !GetData || !Load || !Save) {
        clearEntryPoints();  // a half-set table must not be called
        return 2;
    }
    return 0;
}

void ZPlgin::Detach() {
    ZASSERT_TEXT(kUnit, static_cast<bool>(Dll), "Dll != NULL");
    clearEntryPoints();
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
    if (m_batchDepth > 0 && --m_batchDepth == 0) {
        m_kept.close();
        m_keptPath.clear();
    }
}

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
    if (index < 2 || static_cast<std::size_t>(index) > List.size() + 1) return {};
    return fieldUtf8(List[static_cast<std::size_t>(index) - 2].Format.Extensions);
}

std::unique_ptr<ZImage> ZPlgin::LoadImage(WindowHandle window, const std::string& path) {
    if (Attach(FindByExt(platform::extensionPart(path))) != 0) {
        release();
        return nullptr;
    }
    ImageInfo info{};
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

    std::vector<std::uint8_t> palette(ZBI_PALETTE_BYTES, 0);
    std::vector<AnimeFrame> table;
    if (info.AnimeFrames > 0) {
        image->ResizeAnime(info.AnimeFrames);
        table.assign(static_cast<std::size_t>(info.AnimeFrames), AnimeFrame{});
    }
    ImageData data{palette.data(), image->Bits,
                   table.empty() ? nullptr : reinterpret_cast<std::uint8_t*>(table.data())};
    const std::int32_t loaded = Load(path.c_str(), &data);

    image->SetPalette(0, 256, palette.data());
    if (!table.empty() && image->Anime.table) image->SetAnime(0, info.AnimeFrames, table.data());
    Detach();
    if (loaded == 0) return nullptr;
    if (info.AnimeFrames > 0 && !image->Anime.table) return nullptr;  // no room for the frames
    return image;
}

int ZPlgin::SaveImage(const std::string& path, const ZImage& image, bool confirm) {
    m_declined = false;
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
    const std::int32_t saved = Save(path.c_str(), &info, &data);
    Detach();
    return saved != 0 ? 0 : 3;
}
