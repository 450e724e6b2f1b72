// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/filewarnings.h"

namespace platform {

namespace {
// One user-interface thread calls the plug-ins; worker processes each have their own.
thread_local FileWarningScope* g_innermost = nullptr;
}  // namespace

FileWarningScope::FileWarningScope(std::string path) : m_path(std::move(path)), m_outer(g_innermost) {
    g_innermost = this;
}

FileWarningScope::~FileWarningScope() { g_innermost = m_outer; }

const FileWarning* FileWarningScope::find(std::int32_t kind) const {
    for (const FileWarning& w : m_warnings)
        if (w.kind == kind) return &w;
    return nullptr;
}

void giveFileWarning(const char* path, std::int32_t kind, const char* text) {
    FileWarningScope* scope = g_innermost;
    if (!scope || !path || scope->m_path != path) return;
    scope->m_warnings.push_back({kind, text ? text : ""});
}

}  // namespace platform
