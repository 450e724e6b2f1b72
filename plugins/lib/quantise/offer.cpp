// SPDX-License-Identifier: GPL-3.0-or-later
#include "offer.h"

#include <zhost.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/plugin/host.h"
#include "quantise.h"

namespace quantise {

namespace {

// The part of the path after its last '/', or the whole path when it has none: "dir/a.png" gives
// "a.png".
std::string fileName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Any value other than the two known dither codes falls back to no dithering.
Dither ditherOf(std::int32_t d) {
    return d == ZHOST_DITHER_FLOYD_STEINBERG ? Dither::FloydSteinberg
           : d == ZHOST_DITHER_ORDERED       ? Dither::Ordered
                                             : Dither::None;
}

const char* ditherText(Dither d) {
    switch (d) {
        case Dither::FloydSteinberg:
            return "誤差拡散";
        case Dither::Ordered:
            return "組織的ディザ";
        default:
            return "ディザなし";
    }
}

}  // namespace

Offered offerReduction(const char* path, const std::uint8_t* rgba, std::int32_t width, std::int32_t height,
                       std::uint8_t* palette, std::uint8_t* bits) {
    // Exact numbering is tried before the size limit, so an image of any size with at most 256
    // colours is never refused.
    if (!path || !rgba || !palette || !bits || width < 1 || height < 1) return Offered::Failed;
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    if (indexExactly(rgba, pixels, palette, bits)) return Offered::Exact;
    if (pixels > kMaxPixels) return Offered::TooLarge;
    const std::size_t count = countColours(rgba, pixels);
    // pixels is at least 1 here, so a count of 0 only comes from countColours running out of
    // memory.
    if (count == 0) return Offered::Failed;

    const std::string name = fileName(path);
    const std::string text = name + "\nこの画像は" + std::to_string(count) +
                             "色を使っています。\n減色して、新しい画像として開きます。";
    std::int32_t colours = kDefaultColours;
    std::int32_t dither = ZHOST_DITHER_NONE;
    // colours and dither go in as defaults, and the dialog may change them.
    const std::int32_t answer = platform::plugin::hostReduceDialog(nullptr, text.c_str(), &colours, &dither);
    if (answer == ZHOST_ANSWER_CANCEL) {
        platform::plugin::hostFileWarning(path, ZHOST_WARNING_DECLINED, nullptr);
        return Offered::Declined;
    }
    // Any answer other than OK or cancel drops what the dialog may have written and uses the
    // defaults.
    if (answer != ZHOST_ANSWER_OK) {
        // No one to ask: the default, said where a user of a program without windows looks.
        colours = kDefaultColours;
        dither = ZHOST_DITHER_NONE;
        std::fprintf(stderr, "%s: %zu色を%d色に減色しました（ディザなし）\n", name.c_str(), count, colours);
    }
    // The dialog's value is clamped into reduce's accepted range: 1 becomes 2 and 300 becomes 256.
    if (colours < kMinColours) colours = kMinColours;
    if (colours > kMaxColours) colours = kMaxColours;
    const Dither how = ditherOf(dither);
    // This overwrites the palette and bits that the failed exact attempt left unspecified.
    if (!reduce(rgba, width, height, colours, how, palette, bits)) return Offered::Failed;
    const std::string done = std::to_string(count) + "色を" + std::to_string(colours) + "色に減色しました（" +
                             ditherText(how) + "）";
    platform::plugin::hostFileWarning(path, ZHOST_WARNING_REDUCED, done.c_str());
    return Offered::Reduced;
}

}  // namespace quantise
