// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin-host/zplgtl.h"

#include <cstdlib>
#include <cstring>

#include "platform/folderlist.h"
#include "platform/paths.h"
#include "platform/toolclosing.h"
#include "platform/zassert.h"
#include "plugin-host/recordcache.h"

// Returns on the first missing export with the library still open and the earlier entry points
// set. The callers in this file follow a failed Attach with Detach to unload it. Path is stored
// only once every export is found.
int _ZPlgtl::Attach(const std::string& path) {
    if (path.empty()) return 1;
    // Reattaching first frees the old private block and unloads the old library, so nothing from
    // the previous tool lingers.
    if (Module) Detach();
    Module = platform::Library::open(path);
    if (!Module) return 1;
    Info = Module.symbol<ToolInfoFn>("Info");
    if (!Info) return 2;
    Down = Module.symbol<ToolDownFn>("Down");
    if (!Down) return 2;
    Drag = Module.symbol<ToolDragFn>("Drag");
    if (!Drag) return 2;
    Up = Module.symbol<ToolUpFn>("Up");
    if (!Up) return 2;
    Dialog = Module.symbol<ToolDialogFn>("Dialog");
    if (!Dialog) return 2;
    Path = path;
    std::memset(Name, 0, sizeof Name);
    // Info gets the zeroed name buffer and the private slot, where the tool may store a block that
    // Detach later frees.
    Info(Name, &Private);
    Name[ZBT_NAME_SIZE - 1] = '\0';  // a tool that fills the whole buffer still gives a string
    return 0;
}

void _ZPlgtl::Detach() {
    Info = nullptr;
    Down = nullptr;
    Drag = nullptr;
    Up = nullptr;
    Dialog = nullptr;
    std::free(Private);
    Private = nullptr;
    // The entry points are nulled before the library is unloaded, so none is left pointing into
    // unmapped code.
    Module.close();
    Path.clear();
}

ZPlgtl::~ZPlgtl() { Clear(); }

namespace {

constexpr const char* kCacheKind = "ZUBO tool plug-in records 1";

}  // namespace

// A tool whose cached stamp matches is listed with its cached name and is not loaded. Any other
// tool is loaded now, and a tool that fails to load is dropped. Each stamped tool is recorded in
// seen so the cache can be rewritten from it.
void ZPlgtl::Search(const std::string& folder) {
    using namespace pluginhost;
    if (!List.empty()) Clear();
    const RecordCache cached =
        m_cachePath.empty() ? RecordCache{} : readRecordCache(m_cachePath, kCacheKind, ZBT_NAME_SIZE);
    RecordCache seen;
    bool loaded = false;
    for (const auto& entry : platform::listFolder(folder, "*.ZBT")) {
        if (entry.isFolder) continue;
        // The extension is checked again, upper-cased, so a name ending in .zbt in any letter case
        // is kept, whatever the listing pattern matched.
        if (platform::upperAscii(platform::extensionPart(entry.name)) != ".ZBT") continue;
        const std::string path = platform::joinPath(folder, entry.name);
        auto tool = std::make_unique<_ZPlgtl>();
        Stamp stamp;
        // Without a cache file, or when stampOf fails, the tool is neither looked up nor recorded.
        const bool stamped = !m_cachePath.empty() && stampOf(path, stamp);
        if (const auto hit = cached.find(path);
            stamped && hit != cached.end() && hit->second.stamp == stamp) {
            tool->Path = path;  // listed, not loaded
            std::memcpy(tool->Name, hit->second.bytes.data(), ZBT_NAME_SIZE);
            tool->Name[ZBT_NAME_SIZE - 1] = '\0';
        } else if (tool->Attach(path) == 0) {
            loaded = true;
        } else {
            tool->Detach();
            continue;
        }
        // All ZBT_NAME_SIZE bytes are stored, including those after the terminator.
        if (stamped) seen[path] = CachedRecord{stamp, std::string(tool->Name, ZBT_NAME_SIZE)};
        List.push_back(std::move(tool));
    }
    // The cache is rewritten when a tool was loaded or the record count changed. For example, 3
    // cached records but only 2 matching files gives 2 ≠ 3, so the removed tool's record is
    // dropped.
    if (!m_cachePath.empty() && (loaded || seen.size() != cached.size()))
        writeRecordCache(m_cachePath, kCacheKind, seen);
}

_ZPlgtl* ZPlgtl::attachListed(_ZPlgtl* tool) const {
    // A failed load below leaves Path empty after Detach, so later calls return here without
    // trying the file again.
    if (tool->Path.empty()) return nullptr;  // failed before
    const std::string path = tool->Path;
    char name[ZBT_NAME_SIZE];
    std::memcpy(name, tool->Name, sizeof name);
    if (tool->Attach(path) != 0) {
        tool->Detach();  // the file changed since it was listed: the tool stays in the list, unusable
        std::memcpy(tool->Name, name, sizeof name);
        return nullptr;
    }
    std::memcpy(tool->Name, name, sizeof name);  // the documents list it under the name they know
    return tool;
}

void ZPlgtl::Clear() {
    // A dialog runs its library's code and holds a document's context: it goes first.
    platform::closeToolDialogs();
    for (auto& tool : List) tool->Detach();
    List.clear();
}

int ZPlgtl::ListNames(std::vector<std::string>& names) const {
    for (const auto& tool : List)
        names.push_back(platform::sjisToUtf8(std::string_view(tool->Name, std::strlen(tool->Name))));
    // Names are appended to whatever the vector already holds, so the return value is the tool
    // count, not the vector's size.
    return Count();
}

void* ZPlgtl::ModuleOf(int idx) const {
    ZASSERT("zplgtl", idx >= 0);
    if (idx >= Count()) return nullptr;
    // This may load a tool that was only listed from the cache.
    const _ZPlgtl* tool = attached(idx);
    return tool ? tool->Module.handle() : nullptr;
}

_ZPlgtl* ZPlgtl::prepare(int idx, ToolContext* context) {
    ZASSERT("zplgtl", idx >= 0);
    if (idx >= Count() || !context) return nullptr;
    _ZPlgtl* tool = attached(idx);
    if (!tool) return nullptr;
    // The slot's address is passed, not the block, so a tool that replaces its block during a call
    // leaves it where Detach frees it.
    context->Private = &tool->Private;
    return tool;
}

// prepare gives null for an index past the end, a null context or a tool that cannot load, and
// then nothing is called.
void ZPlgtl::CallDown(int idx, ToolContext* context) {
    if (_ZPlgtl* tool = prepare(idx, context)) tool->Down(context);
}

void ZPlgtl::CallDrag(int idx, ToolContext* context) {
    if (_ZPlgtl* tool = prepare(idx, context)) tool->Drag(context);
}

void ZPlgtl::CallUp(int idx, ToolContext* context) {
    if (_ZPlgtl* tool = prepare(idx, context)) tool->Up(context);
}

void ZPlgtl::CallDialog(int idx, ToolContext* context) {
    if (_ZPlgtl* tool = prepare(idx, context)) tool->Dialog(context);
}
