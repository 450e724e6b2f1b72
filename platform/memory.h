// SPDX-License-Identifier: GPL-3.0-or-later
// Large zeroed memory blocks, for pixel stores.
#pragma once

#include <cstddef>

namespace platform {

// `bytes` of zeroed memory, or null. A large block is mapped from the system in huge pages where
// the system has them; otherwise its pages are made present in one step: touched 4 KiB by 4 KiB, a
// fresh 16 MiB costs several times a copy of it.
void* allocateZeroed(std::size_t bytes) noexcept;
// Frees a block from allocateZeroed; `bytes` is the size it was asked for.
void freeZeroed(void* block, std::size_t bytes) noexcept;

}  // namespace platform

namespace platform {

// The machine's physical memory in bytes, or 0 when the system does not tell.
std::size_t physicalMemoryBytes() noexcept;

}  // namespace platform
