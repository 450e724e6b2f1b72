#include "platform/library.h"

#include <dlfcn.h>

namespace platform {

Library Library::open(const std::string& path, std::string* why) {
    if (path.empty()) {
        if (why) *why = "empty path";
        return {};
    }
    // RTLD_LOCAL keeps each plug-in's names to itself; two plug-ins may export the same names.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle && why) {
        const char* err = dlerror();
        *why = err ? err : "cannot load";
    }
    return Library(handle);
}

void* Library::symbolAddress(const char* name) const {
    if (!m_handle) return nullptr;
    return dlsym(m_handle, name);
}

void Library::close() {
    if (m_handle) dlclose(m_handle);
    m_handle = nullptr;
}

Library& Library::operator=(Library&& other) noexcept {
    if (this != &other) {
        close();
        m_handle = other.m_handle;
        other.m_handle = nullptr;
    }
    return *this;
}

}  // namespace platform
