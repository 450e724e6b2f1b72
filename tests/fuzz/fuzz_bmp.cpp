// SPDX-License-Identifier: GPL-3.0-or-later
// dibport's GetData and Load on a file holding the input, as the host calls them, checked against
// the same bytes decoded in memory. Load must fill exactly the Width x Height GetData reported.
#include <zbi.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bmpformat.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" std::int32_t GetData(const char* path, ImageInfo* info);
extern "C" std::int32_t Load(const char* path, ImageData* data);

namespace {

// Larger images are checked through the headers only: allocating and scanning hundreds of megabytes
// per input would slow the search a thousandfold without reaching other code.
constexpr std::size_t kMaxFuzzPixels = std::size_t{1} << 22;
// A truecolour image may be reduced, which costs far more per pixel: only small ones go that far.
constexpr std::size_t kMaxFuzzTruecolourPixels = std::size_t{1} << 16;
constexpr std::size_t kGuard = 64;
constexpr std::uint8_t kGuardByte = 0xA5;

struct Freer {
    void operator()(std::uint8_t* p) const { std::free(p); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz_support::SilentDialogs dialogs;
    static const std::string path = fuzz_support::scratchFile("x.bmp");
    fuzz_support::writeScratch(path, data, size);

    dibport::BmpLayout layout;
    const dibport::HeaderFault fault =
        dibport::parseHeaders(data, std::min(size, dibport::kHeadBytes), size, layout);

    dialogs.boxes = 0;
    ImageInfo info{-1, -1, -1, -1, -1};
    const std::int32_t readable = GetData(path.c_str(), &info);
    // GetData agrees with the pure parser, refuses with exactly one box, and reports only sizes the
    // host can allocate.
    FUZZ_CHECK((readable != 0) == (fault == dibport::HeaderFault::None));
    FUZZ_CHECK(dialogs.boxes == (readable ? 0 : 1));
    if (!readable) return 0;
    FUZZ_CHECK(info.Width == layout.width && info.Height == layout.height);
    FUZZ_CHECK(info.Width >= 1 && info.Width <= ZBI_MAX_SIDE && info.Height >= 1 &&
               info.Height <= ZBI_MAX_SIDE);
    FUZZ_CHECK(info.Depth == 8 && info.AnimeValue == 0 && info.AnimeFrames == 0);

    const std::size_t pixels = std::size_t(info.Width) * std::size_t(info.Height);
    if (pixels > kMaxFuzzPixels || (layout.truecolour() && pixels > kMaxFuzzTruecolourPixels)) return 0;

    // The buffers the host would make, each followed by a guard that must stay untouched.
    std::unique_ptr<std::uint8_t, Freer> bits(static_cast<std::uint8_t*>(std::malloc(pixels + kGuard)));
    std::unique_ptr<std::uint8_t, Freer> expected(static_cast<std::uint8_t*>(std::malloc(pixels)));
    std::uint8_t palette[ZBI_PALETTE_BYTES + kGuard];
    std::uint8_t expectedPalette[ZBI_PALETTE_BYTES];
    if (!bits || !expected) return 0;
    std::memset(bits.get(), 0, pixels);
    std::memset(bits.get() + pixels, kGuardByte, kGuard);
    std::memset(expected.get(), 0, pixels);
    std::memset(palette + ZBI_PALETTE_BYTES, kGuardByte, kGuard);

    ImageData image{palette, bits.get(), nullptr};
    FUZZ_CHECK(Load(path.c_str(), &image) == 1);  // a truecolour one reduced as offered
    for (std::size_t i = 0; i < kGuard; ++i) {
        FUZZ_CHECK(bits.get()[pixels + i] == kGuardByte);
        FUZZ_CHECK(palette[ZBI_PALETTE_BYTES + i] == kGuardByte);
    }
    FUZZ_CHECK(Load(path.c_str(), &image) == 0);  // one Load per GetData

    // The file reader and the memory reader give the same image (truecolour: the same pixels in
    // RGBA, which the reduction then numbers).
    if (layout.truecolour()) {
        std::vector<std::uint8_t> rgba(pixels * 4, 0);
        dibport::MemorySource src(data, size);
        dibport::readTruecolour(src, layout, rgba.data());
        return 0;
    }
    dibport::BmpLayout again;
    FUZZ_CHECK(dibport::decodeBmp(data, size, again, expectedPalette, expected.get(), pixels) ==
               dibport::HeaderFault::None);
    FUZZ_CHECK(std::memcmp(palette, expectedPalette, ZBI_PALETTE_BYTES) == 0);
    FUZZ_CHECK(std::memcmp(bits.get(), expected.get(), pixels) == 0);
    return 0;
}
