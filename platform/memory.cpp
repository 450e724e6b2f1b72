// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {
// Below this, the allocator's own zeroed blocks are cheaper than a mapping.
constexpr std::size_t kMapBytes = std::size_t{1} << 20;

// Whether the system gives huge pages to a mapping that asks for them.
bool hugePagesOnRequest() {
    static const bool on = [] {
        char text[64] = {};
        if (std::FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r")) {
            const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
            std::fclose(f);
            text[n] = 0;
        }
        return std::strstr(text, "[always]") || std::strstr(text, "[madvise]");
    }();
    return on;
}
}  // namespace

void* allocateZeroed(std::size_t bytes) noexcept {
    if (bytes < kMapBytes) return std::calloc(bytes == 0 ? 1 : bytes, 1);
    // Aligned to a huge page, so the system may back it with few large pages.
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    if (bytes > SIZE_MAX - kHuge) return nullptr;
    void* raw = ::mmap(nullptr, bytes + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHuge - 1) & ~std::uintptr_t(kHuge - 1);
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t end = start + bytes + kHuge;
    const std::uintptr_t used = aligned + (bytes + page - 1) / page * page;
    if (aligned > start) ::munmap(raw, aligned - start);
    if (end > used) ::munmap(reinterpret_cast<void*>(used), end - used);
    void* block = reinterpret_cast<void*>(aligned);
    // With huge pages the first touch of each 2 MiB is one fault, taken when the block is first
    // written: a file read into it then zeroes and fills each page while it is in the cache, where
    // making every page present first would sweep the whole block through memory twice. Small
    // pages, one fault per 4 KiB, are all made present at once instead (where that is unknown, on
    // first touch).
    ::madvise(block, bytes, MADV_HUGEPAGE);
    if (!hugePagesOnRequest()) ::madvise(block, bytes, MADV_POPULATE_WRITE);
    return block;
}

void freeZeroed(void* block, std::size_t bytes) noexcept {
    if (!block) return;
    if (bytes < kMapBytes)
        std::free(block);
    else
        ::munmap(block, bytes);
}

}  // namespace platform

namespace platform {

std::size_t physicalMemoryBytes() noexcept {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long size = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || size <= 0) return 0;
    const auto p = static_cast<std::size_t>(pages);
    const auto s = static_cast<std::size_t>(size);
    return p > SIZE_MAX / s ? SIZE_MAX : p * s;
}

}  // namespace platform
