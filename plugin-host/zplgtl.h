// SPDX-License-Identifier: GPL-3.0-or-later
// The tool plug-in host: loads every tool library (*.zbt) of a folder, keeps them loaded, names them
// for the documents' tool lists and calls a tool by its position in the list.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/library.h"
#include "zbt.h"

// One loaded tool.
struct _ZPlgtl {
    // First, so that it is destroyed last: the entry points below must never outlive it.
    platform::Library Module;
    std::string Path;
    char Name[ZBT_NAME_SIZE] = {};
    void* Private = nullptr;  // the tool's private slot; the block is malloc()ed by the tool
    ToolInfoFn Info = nullptr;
    ToolDownFn Down = nullptr;
    ToolDragFn Drag = nullptr;
    ToolUpFn Up = nullptr;
    ToolDialogFn Dialog = nullptr;

    _ZPlgtl() = default;
    ~_ZPlgtl() { Detach(); }
    _ZPlgtl(const _ZPlgtl&) = delete;
    _ZPlgtl& operator=(const _ZPlgtl&) = delete;

    // 0: loaded, all five exports found, Info called; 1: empty path or not loadable; 2: an export missing.
    int Attach(const std::string& path);
    // Forgets the entry points, frees the private block, unloads the library, empties Path.
    void Detach();
};

class ZPlgtl {
public:
    ZPlgtl() = default;
    ~ZPlgtl();
    ZPlgtl(const ZPlgtl&) = delete;
    ZPlgtl& operator=(const ZPlgtl&) = delete;

    // Loads every valid tool of `folder`, in name order, after a Clear when tools are loaded.
    void Search(const std::string& folder);
    // A file that keeps each tool's name between runs, or empty for none (see recordcache.h). Search
    // then lists a tool whose path, size and modification time match an entry under that name without
    // loading it; its library is loaded, and its Info called, when it is first used.
    void SetInfoCache(std::string path) { m_cachePath = std::move(path); }
    // Closes every tool dialog, then unloads every tool.
    void Clear();
    // Appends every tool's name (UTF-8) in list order; returns the number of tools.
    int ListNames(std::vector<std::string>& names) const;
    int Count() const { return static_cast<int>(List.size()); }
    // The tool's library handle; null at or beyond the end. idx >= 0.
    void* ModuleOf(int idx) const;

    // With idx below Count(): points context->Private at the tool's slot and calls the tool.
    // Otherwise nothing. idx >= 0.
    void CallDown(int idx, ToolContext* context);
    void CallDrag(int idx, ToolContext* context);
    void CallUp(int idx, ToolContext* context);
    void CallDialog(int idx, ToolContext* context);

private:
    _ZPlgtl* prepare(int idx, ToolContext* context);
    // The tool at idx, loaded now if it was listed from the cache; null when it cannot be loaded.
    // Inline: a stroke calls a tool for every step of the pointer.
    _ZPlgtl* attached(int idx) const {
        _ZPlgtl* tool = List[static_cast<std::size_t>(idx)].get();
        return tool->Module ? tool : attachListed(tool);
    }
    _ZPlgtl* attachListed(_ZPlgtl* tool) const;
    std::vector<std::unique_ptr<_ZPlgtl>> List;
    std::string m_cachePath;
};
