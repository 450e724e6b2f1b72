// What several benchmarks share: a dialog seam that answers every box without showing it (and
// says so on stderr, since a bench should raise none), scratch folders and test images.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "image/zimage.h"
#include "platform/dialogs.h"

namespace bench {

class QuietDialogs : public platform::Dialogs {
public:
    QuietDialogs() { m_previous = platform::setDialogs(this); }
    ~QuietDialogs() override { platform::setDialogs(m_previous); }
    platform::Answer message(const platform::Message& m) override {
        std::fprintf(stderr, "message box: %s: %s\n", m.caption.c_str(), m.text.c_str());
        ++boxes;
        return platform::Answer::Ok;
    }
    bool openFile(platform::FileRequest&) override { return false; }
    bool saveFile(platform::FileRequest&) override { return false; }
    bool chooseColour(QWidget*, std::uint32_t&) override { return false; }
    bool chooseFolder(QWidget*, const std::string&, std::string&) override { return false; }
    void openUrl(const std::string&) override {}
    int boxes = 0;

private:
    platform::Dialogs* m_previous = nullptr;
};

// An empty folder `name` under the build's scratch folder (on the disk the build lives on).
inline std::string scratchFolder(const std::string& name) {
    const std::filesystem::path p = std::filesystem::path(ZUBO_BENCH_SCRATCH) / name;
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p.string();
}

// A w x h image of random indices with a grey ramp, owned by `window` (any non-null handle).
inline std::unique_ptr<ZImage> randomImage(WindowHandle window, int w, int h, unsigned seed) {
    auto img = std::make_unique<ZImage>();
    if (!img->Create(window, w, h, 8)) return nullptr;
    std::uint8_t pal[1024];
    for (int i = 0; i < 256; ++i) {
        pal[4 * i] = static_cast<std::uint8_t>(i);
        pal[4 * i + 1] = static_cast<std::uint8_t>(255 - i);
        pal[4 * i + 2] = static_cast<std::uint8_t>(i * 7);
        pal[4 * i + 3] = 0;
    }
    img->SetPalette(0, 256, pal);
    std::mt19937 rng(seed);
    const std::size_t n = std::size_t(w) * std::size_t(h);
    for (std::size_t i = 0; i < n; i += 4) {
        const std::uint32_t r = rng();
        for (std::size_t k = 0; k < 4 && i + k < n; ++k) img->Bits[i + k] = static_cast<std::uint8_t>(r >> (8 * k));
    }
    return img;
}

}  // namespace bench
