// SPDX-License-Identifier: GPL-3.0-or-later
// gifport's GetData and Load on a file holding the input, as the host calls them, checked against
// the same bytes decoded in memory. Load must fill exactly the sheet and table GetData reported;
// frames of too many colours for one palette come reduced, transparent exactly where they are.
#include <zanime.h>
#include <zbi.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "gifformat.h"
#include "quantise.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" std::int32_t GetData(const char* path, ImageInfo* info);
extern "C" std::int32_t Load(const char* path, ImageData* data);

namespace {

// Larger sheets are checked through GetData only: allocating and scanning hundreds of megabytes
// per input would slow the search a thousandfold without reaching other code.
constexpr std::size_t kMaxFuzzPixels = std::size_t{1} << 22;
constexpr std::size_t kGuard = 64;
constexpr std::uint8_t kGuardByte = 0xA5;

struct Freer {
    void operator()(std::uint8_t* p) const { std::free(p); }
};

std::uint8_t* guarded(std::size_t size) {
    auto* p = static_cast<std::uint8_t*>(std::malloc(size + kGuard));
    if (p) {
        std::memset(p, 0, size);
        std::memset(p + size, kGuardByte, kGuard);
    }
    return p;
}

bool guardIntact(const std::uint8_t* p, std::size_t size) {
    for (std::size_t i = 0; i < kGuard; ++i)
        if (p[size + i] != kGuardByte) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz_support::SilentDialogs dialogs;
    static const std::string path = fuzz_support::scratchFile("x.gif");
    fuzz_support::writeScratch(path, data, size);

    gifport::Decoder memory;
    const gifport::Fault opened = memory.open(data, size);

    dialogs.boxes = 0;
    ImageInfo info{-1, -1, -1, -1, -1};
    const std::int32_t readable = GetData(path.c_str(), &info);
    // GetData agrees with the decoder on bytes in memory, refuses with exactly one box, and reports
    // only sizes the host can allocate and a table that is ZUBO's.
    const bool reducible = opened == gifport::Fault::None && memory.needsReduction();
    const bool tooLargeToReduce =
        reducible && std::size_t(memory.width()) * std::size_t(memory.height()) > quantise::kMaxPixels;
    FUZZ_CHECK((readable != 0) == (opened == gifport::Fault::None && !tooLargeToReduce));
    FUZZ_CHECK(dialogs.boxes == (readable ? 0 : 1));
    if (!readable) return 0;
    FUZZ_CHECK(info.Width == memory.width() && info.Height == memory.height());
    FUZZ_CHECK(info.Width >= 1 && info.Width <= ZBI_MAX_SIDE && info.Height >= 1 &&
               info.Height <= ZBI_MAX_SIDE);
    FUZZ_CHECK(info.Depth == 8 && info.AnimeFrames >= 0);
    FUZZ_CHECK(info.AnimeFrames == 0 ? info.AnimeValue == 0 : info.AnimeValue == std::int32_t(ZANIME_VALUE));

    const std::size_t pixels = std::size_t(info.Width) * std::size_t(info.Height);
    if (pixels > kMaxFuzzPixels) return 0;
    const std::size_t tableBytes = std::size_t(info.AnimeFrames) * ZBI_FRAME_BYTES;

    // The buffers the host would make, each followed by a guard that must stay untouched.
    std::unique_ptr<std::uint8_t, Freer> bits(guarded(pixels)), table(guarded(tableBytes));
    std::unique_ptr<std::uint8_t, Freer> palette(guarded(ZBI_PALETTE_BYTES));
    std::unique_ptr<std::uint8_t, Freer> expected(guarded(pixels)), expectedTable(guarded(tableBytes));
    std::uint8_t expectedPalette[ZBI_PALETTE_BYTES];
    if (!bits || !table || !palette || !expected || !expectedTable) return 0;

    ImageData image{palette.get(), bits.get(), info.AnimeFrames ? table.get() : nullptr};
    const std::int32_t loaded = Load(path.c_str(), &image);
    FUZZ_CHECK(dialogs.boxes == (loaded ? 0 : 1));  // a refusal in Load shows its one box too
    FUZZ_CHECK(guardIntact(bits.get(), pixels));
    FUZZ_CHECK(guardIntact(palette.get(), ZBI_PALETTE_BYTES));
    FUZZ_CHECK(guardIntact(table.get(), tableBytes));
    FUZZ_CHECK(Load(path.c_str(), &image) == 0);  // one Load per GetData

    if (reducible) {
        // Composed in colour: a transparent pixel takes the transparent entry and no other does; at
        // most 256 colours are numbered exactly.
        std::vector<std::uint32_t> composed(pixels);
        const gifport::Fault decoded = memory.decodeColours(composed.data(), expectedTable.get());
        FUZZ_CHECK((loaded != 0) == (decoded == gifport::Fault::None));
        if (!loaded) return 0;
        FUZZ_CHECK(std::memcmp(table.get(), expectedTable.get(), tableBytes) == 0);
        const auto* rgba = reinterpret_cast<const std::uint8_t*>(composed.data());
        const bool exact = quantise::countColours(rgba, pixels) <= 256;
        for (std::size_t i = 0; i < pixels; ++i) {
            const std::uint8_t* want = rgba + 4 * i;
            const std::uint8_t* e = palette.get() + 4 * bits.get()[i];
            FUZZ_CHECK((want[3] == 0) == (e[3] == 255));
            if (exact && want[3] != 0) FUZZ_CHECK(e[2] == want[0] && e[1] == want[1] && e[0] == want[2]);
        }
        return 0;
    }

    // The file reader and the memory reader give the same answer and the same sheet.
    const gifport::Fault decoded = memory.decode(expectedPalette, expected.get(), expectedTable.get());
    FUZZ_CHECK((loaded != 0) == (decoded == gifport::Fault::None));
    if (!loaded) return 0;
    FUZZ_CHECK(std::memcmp(palette.get(), expectedPalette, ZBI_PALETTE_BYTES) == 0);
    FUZZ_CHECK(std::memcmp(bits.get(), expected.get(), pixels) == 0);
    FUZZ_CHECK(std::memcmp(table.get(), expectedTable.get(), tableBytes) == 0);
    // Every frame lies inside the sheet; at most one palette entry is transparent.
    for (std::int32_t k = 0; k < info.AnimeFrames; ++k) {
        ZAnimeFrame f;
        if (!zanime_read_frame(table.get() + std::size_t(k) * ZBI_FRAME_BYTES, &f)) continue;
        FUZZ_CHECK(f.width >= 1 && f.height >= 1 && f.x + f.width <= info.Width &&
                   f.y + f.height <= info.Height);
    }
    int transparent = 0;
    for (int i = 0; i < 256; ++i) transparent += palette.get()[4 * i + 3] == 255;
    FUZZ_CHECK(transparent <= 1);
    return 0;
}
