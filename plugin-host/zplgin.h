// SPDX-License-Identifier: GPL-3.0-or-later
// ZPlgin: the list of image-file plug-ins (*.zbi) and the only code that calls them.
// A listed plug-in is not loaded: each operation loads its library, calls it and unloads it, except
// inside a SaveBatch, which keeps one library loaded across many saves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/zimage.h"
#include "platform/files.h"
#include "platform/library.h"
#include "zbi.h"

// One listed plug-in.
struct _ZPIlst {
    FormatInfo Format{};  // as its GetInfo wrote it: code page 932 texts
    std::string Path;     // folder, separator, file name
};

class ZPlgin {
public:
    ZPlgin() = default;
    ~ZPlgin();
    ZPlgin(const ZPlgin&) = delete;
    ZPlgin& operator=(const ZPlgin&) = delete;

    // Appends every valid plug-in of `folder` (names matching *.ZBI, regular files only) to List,
    // in the listing's order. Finds duplicates as often as it is called: callers Clear first.
    void Search(const std::string& folder);
    void Reload(const std::string& folder);
    // A file that keeps each plug-in's format record between runs, or empty for none. Search then
    // takes the record of a plug-in whose path, size and modification time match an entry instead of
    // loading its library, and rewrites the file when it had to load one. The file is only a hint: an
    // unreadable or malformed one is ignored, and it never gives more than a plug-in's own record;
    // the library is still loaded for every use.
    void SetInfoCache(std::string path) { m_cachePath = std::move(path); }
    // Unloads any library (a batch's kept one too) and empties List.
    void Clear();

    // Loads the library at `path` into Dll and looks up its four exports: 0 loaded, 1 cannot be
    // loaded (or empty path), 2 an export is missing (the library then stays in Dll).
    int Attach(const std::string& path);
    // Clears the entry points and unloads Dll; requires a loaded library ("Dll != NULL").
    void Detach();

    // Whether the ';'-separated `list` holds `ext` (dot included), without regard to ASCII case.
    // An empty entry matches an empty extension.
    static bool HasExt(const std::string& list, const std::string& ext);
    // Path of the first listed plug-in whose extensions hold `ext`, or empty text.
    std::string FindByExt(const std::string& ext) const;
    // ".BMP;.DIB" -> ".BMP;*.DIB": the caller writes the leading '*'.
    static std::string MakePattern(const std::string& list);
    // "プラグイン形式|*...|<description>|*...|...|すべてのファイル (*.*)|*.*", in UTF-8.
    std::string MakeFilter() const;
    // Extensions (UTF-8) of the plug-in at a filter index counted from 1 (2 .. n+1), else empty.
    std::string ExtsOfFilter(int index) const;

    // Reads the file through the plug-in for its extension. Empty when no plug-in claims it, the
    // plug-in refuses it or reports a size or depth the image model cannot hold, or loading fails.
    // `window` is the owner the new image is made for (not null).
    std::unique_ptr<ZImage> LoadImage(WindowHandle window, const std::string& path);
    // Whether the plug-in said the file of the last LoadImage ends before its image does: the
    // image then holds only what the file held (ZHOST_WARNING_TRUNCATED).
    bool LastLoadTruncated() const { return m_truncated; }
    // Whether the last LoadImage gave the file's image reduced to fewer colours
    // (ZHOST_WARNING_REDUCED): it is a new image, not the file. The plug-in's words for what it did.
    bool LastLoadReduced() const { return m_reduced; }
    const std::string& LastLoadReduction() const { return m_reduction; }
    // Whether the last LoadImage failed because the user declined a question of the plug-in's
    // (ZHOST_WARNING_DECLINED): no failure to report.
    bool LastLoadDeclined() const { return m_loadDeclined; }
    // Writes `image` through the plug-in for the path's extension: 0 written, 3 not written (the
    // user declined to overwrite, no plug-in, or the plug-in failed). With `confirm` set, an
    // existing file is replaced only after the user agrees.
    int SaveImage(const std::string& path, const ZImage& image, bool confirm);
    // Whether the last SaveImage gave 3 because the user declined to overwrite, which callers that
    // report only real failures must not take for one.
    bool LastSaveDeclined() const { return m_declined; }
    // Why the last SaveImage failed, as the plug-in gave it (the system's text for the error); empty
    // when it was not a failed write or the plug-in gave no reason.
    const std::string& LastSaveReason() const { return m_saveReason; }

    // Keeps the library of the saves inside its lifetime loaded, so a split save of many tiles
    // loads its plug-in once. Batches nest; the library is unloaded when the outermost one ends.
    class SaveBatch {
    public:
        explicit SaveBatch(ZPlgin& host) : m_host(host) { m_host.BeginBatch(); }
        ~SaveBatch() { m_host.EndBatch(); }
        SaveBatch(const SaveBatch&) = delete;
        SaveBatch& operator=(const SaveBatch&) = delete;

    private:
        ZPlgin& m_host;
    };
    void BeginBatch();
    void EndBatch();
    // How many times a library was actually loaded from disk (a reused kept library not counted).
    int libraryLoads() const { return m_loads; }

    std::vector<_ZPIlst> List;
    platform::Library Dll;  // declared before the entry points it backs
    GetInfoFn GetInfo = nullptr;
    GetDataFn GetData = nullptr;
    SaveFn Save = nullptr;
    LoadFn Load = nullptr;

private:
    void clearEntryPoints();
    void release();  // Detach when a library is loaded

    int m_batchDepth = 0;
    platform::Library m_kept;  // a batch's detached library, reused by Attach of the same path
    std::string m_keptPath;
    std::string m_dllPath;
    int m_loads = 0;
    bool m_declined = false;
    bool m_truncated = false;
    bool m_reduced = false;
    bool m_loadDeclined = false;
    std::string m_reduction;
    std::string m_saveReason;
    std::string m_cachePath;
};
