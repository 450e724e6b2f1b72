// SPDX-License-Identifier: GPL-3.0-or-later
// gifport.zbi: reads and writes static and animated GIF files for the image-file plug-in contract.
#include <zbi.h>
#include <zhost.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "gifformat.h"
#include "offer.h"
#include "platform/files.h"
#include "platform/plugin/host.h"
#include "platform/plugin/imageexports.h"
#include "quantise.h"

namespace {

// ".GIF" and "GIFデータ(*.gif)" in code page 932 (16 bytes), as the contract wants them.
const unsigned char kExtensions[] = {0x2E, 0x47, 0x49, 0x46, 0x00};
const unsigned char kDescription[] = {0x47, 0x49, 0x46, 0x83, 0x66, 0x81, 0x5B, 0x83, 0x5E,
                                      0x28, 0x2A, 0x2E, 0x67, 0x69, 0x66, 0x29, 0x00};

const char kCaption[] = "GIFロードエラー";

const char* refusalText(gifport::Fault fault) {
    switch (fault) {
        case gifport::Fault::NotGif:
            return "このファイルはGIFファイルではありません。";
        case gifport::Fault::TooLarge:
            return "画像が大きすぎます。フレームを並べたシートが縦横16384ピクセル以内のGIFファイルを読み込め"
                   "ます。";
        case gifport::Fault::TooManyColours:
            return "フレームの色を合わせると256色を超える画像は、シートが67108864ピクセル（8192×8192）までし"
                   "か"
                   "減色して読み込めません。";
        case gifport::Fault::NoMemory:
            return "メモリが足りないため読み込めません。";
        default:
            return "このGIFファイルは壊れています。";
    }
}

// Through the program's dialog seam; in a host without one (this library brings no widgets) on stderr.
void showRefusal(gifport::Fault fault) {
    platform::plugin::messageBoxOrStderr(nullptr, refusalText(fault), kCaption, ZHOST_ICON_WARNING,
                                         ZHOST_BUTTONS_OK);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// What GetData last reported: the bytes of the file it examined and the decoder that has walked them.
// Load goes on from there, so it reads the very bytes GetData looked at and fills no more than the
// size the host made room for. One Load per GetData.
struct Reported {
    std::string path;
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<gifport::Decoder> decoder;
};

std::unique_ptr<Reported> g_reported;

std::int32_t getData(const char* path, ImageInfo* info) {
    g_reported.reset();
    if (!info || !path || !*path) return 0;
    auto reported = std::make_unique<Reported>();
    std::uint64_t size = 0;
    std::unique_ptr<std::FILE, FileCloser> file(platform::openRegularFile(path, &size));
    if (!file) return 0;  // missing or not a regular file: nothing to refuse
    gifport::Fault fault = gifport::Fault::None;
    if (size > gifport::kMaxFileBytes) {
        fault = gifport::Fault::TooLarge;
    } else {
        reported->bytes.resize(static_cast<std::size_t>(size));
        const std::size_t got =
            size ? std::fread(reported->bytes.data(), 1, reported->bytes.size(), file.get()) : 0;
        reported->bytes.resize(got);  // a file cut since it was measured is what it holds now
        reported->decoder = std::make_unique<gifport::Decoder>();
        fault = reported->decoder->open(reported->bytes.data(), reported->bytes.size());
        // Frames of too many colours are reduced together, the whole sheet at once: refused now when
        // the sheet is larger than the quantiser takes.
        if (fault == gifport::Fault::None && reported->decoder->needsReduction() &&
            std::size_t(reported->decoder->width()) * std::size_t(reported->decoder->height()) >
                quantise::kMaxPixels)
            fault = gifport::Fault::TooManyColours;
    }
    if (fault != gifport::Fault::None) {
        showRefusal(fault);
        return 0;
    }
    const gifport::Decoder& d = *reported->decoder;
    *info = ImageInfo{d.width(), d.height(), 8, d.animeValue(), d.animeEntries()};
    reported->path = path;
    g_reported = std::move(reported);
    return 1;
}

std::int32_t load(const char* path, ImageData* data) {
    std::unique_ptr<Reported> reported = std::move(g_reported);
    if (!data || !data->Palette || !data->Bits || !path) return 0;
    if (!reported || reported->path != path) return 0;
    if (reported->decoder->animeEntries() > 0 && !data->Table) return 0;
    gifport::Fault fault = gifport::Fault::None;
    if (reported->decoder->needsReduction()) {
        // The frames composed in colour and reduced together to one palette, as a truecolour PNG is:
        // offered through the host's dialog, and the host told the image is not the file.
        const std::int32_t w = reported->decoder->width(), h = reported->decoder->height();
        std::vector<std::uint32_t> pixels;
        try {
            pixels.resize(std::size_t(w) * std::size_t(h));
            fault = reported->decoder->decodeColours(pixels.data(), data->Table);
        } catch (const std::bad_alloc&) {
            fault = gifport::Fault::NoMemory;
        }
        reported.reset();  // the file's bytes are no longer needed
        if (fault == gifport::Fault::None) {
            const auto* rgba = reinterpret_cast<const std::uint8_t*>(pixels.data());
            switch (quantise::offerReduction(path, rgba, w, h, data->Palette, data->Bits)) {
                case quantise::Offered::Exact:
                case quantise::Offered::Reduced:
                    return 1;
                case quantise::Offered::Declined:
                    return 0;
                case quantise::Offered::TooLarge:
                    fault = gifport::Fault::TooManyColours;
                    break;
                case quantise::Offered::Failed:
                    fault = gifport::Fault::NoMemory;
                    break;
            }
        }
    } else {
        fault = reported->decoder->decode(data->Palette, data->Bits, data->Table);
    }
    if (fault != gifport::Fault::None) {
        showRefusal(fault);
        return 0;
    }
    return 1;
}

bool writeToFile(void* user, const void* data, std::size_t size) {
    return static_cast<platform::AtomicFile*>(user)->write(data, size);
}

std::int32_t save(const char* path, const ImageInfo* info, const ImageData* data) {
    if (!path || !*path || !info || !data || !data->Palette || !data->Bits) return 0;
    const std::int32_t w = info->Width;
    const std::int32_t h = info->Height;
    if (w <= 0 || h <= 0 || w > gifport::kMaxSide || h > gifport::kMaxSide || info->Depth != 8) return 0;
    const std::int32_t entries = data->Table ? info->AnimeFrames : 0;
    platform::AtomicFile file(path);
    std::string why;
    // The reason goes to a host that can give it (zhost.h). An uncommitted file is removed; the
    // old one stays.
    if (file.open(&why)) {
        if (gifport::encode(w, h, data->Palette, data->Bits, info->AnimeValue, entries, data->Table,
                            writeToFile, &file, &why)) {
            if (file.commit(&why)) return 1;
        } else if (why.empty()) {
            why = file.writeError();
        }
    }
    platform::plugin::hostFileWarning(path, ZHOST_WARNING_WRITE_FAILED, why.c_str());
    return 0;
}

}  // namespace

ZUBO_IMAGE_FILE_EXPORTS(kExtensions, kDescription, getData, load, save, ([] { g_reported.reset(); }));
