#include "plugin-host/zplgtl.h"

#include <cstdlib>
#include <cstring>

#include "platform/folderlist.h"
#include "platform/paths.h"
#include "platform/tooldialogs.h"
#include "platform/zassert.h"

int _ZPlgtl::Attach(const std::string& path) {
    if (path.empty()) return 1;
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
    Module.close();
    Path.clear();
}

ZPlgtl::~ZPlgtl() { Clear(); }

void ZPlgtl::Search(const std::string& folder) {
    if (!List.empty()) Clear();
    for (const auto& entry : platform::listFolder(folder, "*.ZBT")) {
        if (entry.isFolder) continue;
        if (platform::upperAscii(platform::extensionPart(entry.name)) != ".ZBT") continue;
        auto tool = std::make_unique<_ZPlgtl>();
        if (tool->Attach(platform::joinPath(folder, entry.name)) == 0)
            List.push_back(std::move(tool));
        else
            tool->Detach();
    }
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
    return Count();
}

void* ZPlgtl::ModuleOf(int idx) const {
    ZASSERT("zplgtl", idx >= 0);
    if (idx >= Count()) return nullptr;
    return List[static_cast<std::size_t>(idx)]->Module.handle();
}

_ZPlgtl* ZPlgtl::prepare(int idx, ToolContext* context) {
    ZASSERT("zplgtl", idx >= 0);
    if (idx >= Count() || !context) return nullptr;
    _ZPlgtl* tool = List[static_cast<std::size_t>(idx)].get();
    context->Private = &tool->Private;
    return tool;
}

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
