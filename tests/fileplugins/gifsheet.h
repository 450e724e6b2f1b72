// SPDX-License-Identifier: GPL-3.0-or-later
// Sheets with frame tables for the GIF plug-in's tests: made, read back and compared.
#pragma once

#include <zanime.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "support.h"

namespace fileplugins_test {

struct SheetSpec {
    const char* name;
    std::int32_t width, height;       // the sheet
    std::vector<ZAnimeFrame> frames;  // none: a plain image
    std::int64_t loop;                // -1: no loop entry
    int transparent;                  // the entry whose fourth byte is 255, or -1
};

// The sheet of makeImage with every fourth palette byte 0 but the transparent entry's, and the
// frames (then the loop) as ZUBO's block.
std::unique_ptr<ZImage> makeSheet(const SheetSpec& spec, int seed);

// The frames of a ZUBO block, in order, and its loop count (-1 without one).
std::vector<ZAnimeFrame> framesOf(const ZImage& image);
std::int64_t loopOf(const ZImage& image);

// The pixels of one rectangle of an image, row after row.
Bytes cut(const ZImage& image, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);

}  // namespace fileplugins_test
