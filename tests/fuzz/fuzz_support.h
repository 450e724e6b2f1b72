// SPDX-License-Identifier: GPL-3.0-or-later
// Shared by the fuzz targets: the tests' silent dialog seam and a scratch folder for the files they write.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/silent_dialogs.h"

namespace fuzz_support {

// Every box answered and counted, so a refusal costs no window and no wait.
using testing_support::SilentDialogs;

// A private folder, in memory where the system has one (writes there are flushed for free), removed
// with what is in it when the process ends.
inline const std::string& scratchFolder() {
    // Never destroyed, so the exit handler that removes the folder can still read its name.
    static const std::string* const folder = [] {
        std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        if (const char* t = getenv("ZUBO_FUZZ_TMP")) base = t;
        std::string tmpl = base + "/zubo-fuzz-XXXXXX";
        if (!mkdtemp(tmpl.data())) abort();
        return new std::string(tmpl);
    }();
    static const bool cleanup = std::atexit([] {
                                    std::error_code ec;
                                    std::filesystem::remove_all(*folder, ec);
                                }) == 0;
    (void)cleanup;
    return *folder;
}

inline std::string scratchFile(const char* name) { return scratchFolder() + "/" + name; }

// Replaces the file's contents; aborts when it cannot, since every later check would be meaningless.
inline void writeScratch(const std::string& path, const std::uint8_t* data, std::size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) abort();
    if (size && std::fwrite(data, 1, size, f) != size) abort();
    if (std::fclose(f) != 0) abort();
}

// A failed property: print it and abort, which libFuzzer reports as a finding with the input.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "property failed: %s\n", what);
    abort();
}

#define FUZZ_CHECK(cond)                          \
    do {                                          \
        if (!(cond)) ::fuzz_support::fail(#cond); \
    } while (0)

}  // namespace fuzz_support
