// SPDX-License-Identifier: GPL-3.0-or-later
// pngport's GetData and Load on a file holding the input, as the host calls them, checked against
// the same bytes decoded in memory. Load must fill exactly the Width x Height GetData reported.
#include <zbi.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "pngformat.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" std::int32_t GetData(const char* path, ImageInfo* info);
extern "C" std::int32_t Load(const char* path, ImageData* data);

namespace {

// Larger images are checked through the header only: allocating and scanning hundreds of megabytes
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
    static const std::string path = fuzz_support::scratchFile("x.png");
    fuzz_support::writeScratch(path, data, size);

    pngport::Decoder memory;
    const pngport::Fault opened = memory.openMemory(data, size);

    dialogs.boxes = 0;
    ImageInfo info{-1, -1, -1, -1, -1};
    const std::int32_t readable = GetData(path.c_str(), &info);
    // GetData agrees with the decoder on bytes in memory, refuses with exactly one box, and reports
    // only sizes the host can allocate.
    FUZZ_CHECK((readable != 0) == (opened == pngport::Fault::None));
    FUZZ_CHECK(dialogs.boxes == (readable ? 0 : 1));
    if (!readable) return 0;
    FUZZ_CHECK(info.Width == memory.width() && info.Height == memory.height());
    FUZZ_CHECK(info.Width >= 1 && info.Width <= ZBI_MAX_SIDE && info.Height >= 1 &&
               info.Height <= ZBI_MAX_SIDE);
    // The animation block is the one well-formed zbAn chunk's, as the decoder in memory reads it.
    FUZZ_CHECK(info.Depth == 8 && info.AnimeValue == memory.anime().value &&
               info.AnimeFrames == memory.anime().entries());
    FUZZ_CHECK(info.AnimeFrames >= 0 && std::uint32_t(info.AnimeFrames) <= pngport::kMaxAnimeEntries);

    const std::size_t pixels = std::size_t(info.Width) * std::size_t(info.Height);
    if (pixels > kMaxFuzzPixels || (memory.truecolour() && pixels > kMaxFuzzTruecolourPixels)) return 0;

    // The buffers the host would make, each followed by a guard that must stay untouched.
    std::unique_ptr<std::uint8_t, Freer> bits(static_cast<std::uint8_t*>(std::malloc(pixels + kGuard)));
    std::unique_ptr<std::uint8_t, Freer> expected(static_cast<std::uint8_t*>(std::malloc(pixels)));
    const std::size_t tableBytes = std::size_t(info.AnimeFrames) * ZBI_FRAME_BYTES;
    std::vector<std::uint8_t> table(tableBytes + kGuard, kGuardByte);
    std::uint8_t palette[ZBI_PALETTE_BYTES + kGuard];
    std::uint8_t expectedPalette[ZBI_PALETTE_BYTES];
    if (!bits || !expected) return 0;
    std::memset(bits.get(), 0, pixels);
    std::memset(bits.get() + pixels, kGuardByte, kGuard);
    std::memset(expected.get(), 0, pixels);
    std::memset(palette + ZBI_PALETTE_BYTES, kGuardByte, kGuard);

    ImageData image{palette, bits.get(), info.AnimeFrames ? table.data() : nullptr};
    const std::int32_t loaded = Load(path.c_str(), &image);
    FUZZ_CHECK(dialogs.boxes == (loaded ? 0 : 1));  // a refusal in Load shows its one box too
    for (std::size_t i = 0; i < kGuard; ++i) {
        FUZZ_CHECK(bits.get()[pixels + i] == kGuardByte);
        FUZZ_CHECK(palette[ZBI_PALETTE_BYTES + i] == kGuardByte);
        FUZZ_CHECK(table[tableBytes + i] == kGuardByte);
    }
    if (loaded && tableBytes)
        FUZZ_CHECK(std::memcmp(table.data(), memory.anime().table.data(), tableBytes) == 0);
    FUZZ_CHECK(Load(path.c_str(), &image) == 0);  // one Load per GetData

    // The file reader and the memory reader give the same answer and the same image.
    std::vector<std::uint8_t> rgba;
    const pngport::Fault decoded = memory.decode(expectedPalette, expected.get(), &rgba);
    if (decoded == pngport::Fault::TooManyColours) {
        // Too many colours for an image: the file was read whole and reduced as offered.
        FUZZ_CHECK(!rgba.empty() && rgba.size() == pixels * 4);
        FUZZ_CHECK(loaded != 0);
        return 0;
    }
    FUZZ_CHECK((loaded != 0) == (decoded == pngport::Fault::None));
    if (!loaded) return 0;
    FUZZ_CHECK(std::memcmp(palette, expectedPalette, ZBI_PALETTE_BYTES) == 0);
    FUZZ_CHECK(std::memcmp(bits.get(), expected.get(), pixels) == 0);
    return 0;
}
