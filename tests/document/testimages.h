// SPDX-License-Identifier: GPL-3.0-or-later
// Images for the document tests: a window handle that is never shown and a patterned image.
#pragma once

#include <cstdint>
#include <memory>

#include "document/zubtypes.h"
#include "image/zimage.h"

namespace testimages {

inline WindowHandle window() {
    static int tag = 0;
    return &tag;
}

// A w x h image whose pixel (x, y) is (x + 3 * y) % 251 + 1, so no pixel is 0, and a grey ramp.
inline std::unique_ptr<ZImage> patterned(int w, int h) {
    auto img = std::make_unique<ZImage>();
    if (!img->Create(window(), w, h, 8)) return nullptr;
    std::uint8_t pal[1024];
    for (int i = 0; i < 256; ++i) {
        pal[i * 4] = pal[i * 4 + 1] = pal[i * 4 + 2] = static_cast<std::uint8_t>(i);
        pal[i * 4 + 3] = 0;
    }
    img->SetPalette(0, 256, pal);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img->Bits[y * w + x] = static_cast<std::uint8_t>((x + 3 * y) % 251 + 1);
    return img;
}

inline int pixel(const ZImage* img, int x, int y) { return img->Bits[y * img->Width + x]; }

}  // namespace testimages
