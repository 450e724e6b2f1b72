// SPDX-License-Identifier: GPL-3.0-or-later
// The patterned image the edit-window tests open: every cell and every entry tells where it came from.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>

#include "image/zimage.h"

namespace testing_support {

// Palette entry i: blue i, green 255 - i, red 7i; no entry is pure red or pure blue.
inline std::uint32_t entryPixel(int i) {
    return 0xFF000000u | std::uint32_t((i * 7) & 255) << 16 | std::uint32_t(255 - i) << 8 | std::uint32_t(i);
}

// Pixel (x, y) is (x + 3y) % 251 + 1, so no pixel holds 0, the current colour of a fresh document.
inline int original(int x, int y) { return (x + 3 * y) % 251 + 1; }

inline std::unique_ptr<ZImage> makeImage(QWidget* wnd, int w, int h) {
    auto img = std::make_unique<ZImage>();
    if (!img->Create(static_cast<WindowHandle>(wnd), w, h, 8)) return nullptr;
    std::uint8_t pal[1024];
    for (int i = 0; i < 256; ++i) {
        pal[i * 4] = static_cast<std::uint8_t>(i);
        pal[i * 4 + 1] = static_cast<std::uint8_t>(255 - i);
        pal[i * 4 + 2] = static_cast<std::uint8_t>(i * 7);
        pal[i * 4 + 3] = 0;
    }
    img->SetPalette(0, 256, pal);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img->Bits[y * w + x] = static_cast<std::uint8_t>(original(x, y));
    return img;
}

}  // namespace testing_support
