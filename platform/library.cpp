// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/library.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

namespace {

// The loader maps a library's segments without checking that the file holds them: code in a cut
// file faults (SIGBUS) when first run. So a library must be a regular file (opening a FIFO would
// wait) whose every loaded segment, and its section table, lie inside the file. Files that are no
// ELF of this machine's class are left to the loader, which refuses them.
const char* damagedLibrary(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;  // the loader gives the reason
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return "not a regular file";
    const auto size = static_cast<std::uint64_t>(st.st_size);
    ElfW(Ehdr) eh;
    if (pread(fd, &eh, sizeof eh, 0) != static_cast<ssize_t>(sizeof eh)) return nullptr;
    if (std::uint32_t(eh.e_ident[EI_MAG0]) != ELFMAG0 || eh.e_ident[EI_MAG1] != ELFMAG1 ||
        eh.e_ident[EI_MAG2] != ELFMAG2 || eh.e_ident[EI_MAG3] != ELFMAG3 ||
        eh.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32))
        return nullptr;
    // Table counts and entry sizes are 16-bit, so their products cannot overflow.
    auto inside = [size](std::uint64_t offset, std::uint64_t length) {
        return offset <= size && length <= size - offset;
    };
    if (eh.e_shoff != 0 && !inside(eh.e_shoff, std::uint64_t{eh.e_shnum} * eh.e_shentsize))
        return "the library file is cut short";
    if (eh.e_phentsize != sizeof(ElfW(Phdr)) ||
        !inside(eh.e_phoff, std::uint64_t{eh.e_phnum} * eh.e_phentsize))
        return "the library file is cut short";
    std::vector<ElfW(Phdr)> headers(eh.e_phnum);
    const auto bytes = static_cast<ssize_t>(headers.size() * sizeof(ElfW(Phdr)));
    if (pread(fd, headers.data(), static_cast<std::size_t>(bytes), static_cast<off_t>(eh.e_phoff)) != bytes)
        return "the library file is cut short";
    for (const ElfW(Phdr) & ph : headers) {
        if (ph.p_type == PT_LOAD && !inside(ph.p_offset, ph.p_filesz)) return "the library file is cut short";
    }
    return nullptr;
}

// How many objects the loader has loaded into this process so far (unloads do not count down).
unsigned long long objectsLoaded() {
    unsigned long long loaded = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            *static_cast<unsigned long long*>(out) = info->dlpi_adds;
            return 1;  // every entry carries the count
        },
        &loaded);
    return loaded;
}

bool sameFolder(const std::string& a, const std::string& b) {
    auto folderOf = [](const std::string& path) {
        const std::size_t slash = path.find_last_of('/');
        return slash == std::string::npos ? std::string(".")
               : slash == 0               ? std::string("/")
                                          : path.substr(0, slash);
    };
    struct stat sa, sb;
    return ::stat(folderOf(a).c_str(), &sa) == 0 && ::stat(folderOf(b).c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Libraries are loaded for every read and write and unloaded after it, so that each starts afresh.
// The libraries such a library brought in from elsewhere (a PNG decoder, say) are kept once it goes:
// loading them again each time would cost more than a small file's whole read. Those beside it in
// its own folder go with it, as they belong to it and may be replaced with it.
void keepDependencies(const std::string& path, unsigned long long loadedBefore) {
    const unsigned long long added = objectsLoaded() - loadedBefore;
    if (added <= 1) return;  // the library alone
    // The loader lists objects in the order it loaded them: the newest are the last.
    std::vector<const char*> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            static_cast<std::vector<const char*>*>(out)->push_back(info->dlpi_name);
            return 0;
        },
        &names);
    for (std::size_t i = names.size() - std::min<std::size_t>(added, names.size()); i < names.size(); ++i) {
        const std::string name = names[i] ? names[i] : "";
        if (name.empty() || name == path || sameFolder(name, path)) continue;
        if (void* kept = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(kept);
    }
}

}  // namespace

Library Library::open(const std::string& path, std::string* why) {
    if (path.empty()) {
        if (why) *why = "empty path";
        return {};
    }
    if (const char* damage = damagedLibrary(path)) {
        if (why) *why = damage;
        return {};
    }
    const unsigned long long loadedBefore = objectsLoaded();
    // RTLD_LOCAL keeps each plug-in's names to itself; two plug-ins may export the same names.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (why) {
            const char* err = dlerror();
            *why = err ? err : "cannot load";
        }
        return {};
    }
    keepDependencies(path, loadedBefore);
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
