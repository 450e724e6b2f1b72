// SPDX-License-Identifier: GPL-3.0-or-later
// pngport.zbi: reads and writes indexed PNG files for the image-file plug-in contract.
#include <zbi.h>
#include <zhost.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "offer.h"
#include "platform/files.h"
#include "platform/plugin/host.h"
#include "platform/plugin/imageexports.h"
#include "pngformat.h"
#include "quantise.h"

namespace {

// ".PNG" and "PNGデータ(*.png)" in code page 932 (16 bytes), as the contract wants them.
const unsigned char kExtensions[] = {0x2E, 0x50, 0x4E, 0x47, 0x00};
const unsigned char kDescription[] = {0x50, 0x4E, 0x47, 0x83, 0x66, 0x81, 0x5B, 0x83, 0x5E,
                                      0x28, 0x2A, 0x2E, 0x70, 0x6E, 0x67, 0x29, 0x00};

const char kCaption[] = "PNGロードエラー";
const char kAnimeTooLargeText[] = "アニメーションの表が65536項目を超えるため、PNGファイルに保存できません。";

const char* refusalText(pngport::Fault fault) {
    switch (fault) {
        case pngport::Fault::NotPng:
            return "このファイルはPNGファイルではありません。";
        case pngport::Fault::TooLarge:
            return "画像が大きすぎます。縦横16384ピクセルまでの画像を読み込めます。";
        case pngport::Fault::TooManyColours:
            return "256色を超える色を使う画像は、67108864ピクセル（8192×8192）までしか減色して読み込めません"
                   "。";
        case pngport::Fault::NoMemory:
            return "メモリが足りないため読み込めません。";
        default:
            return "このPNGファイルは壊れています。";
    }
}

// Through the program's dialog seam; in a host without one (this library brings no widgets) on stderr.
void showRefusal(pngport::Fault fault) {
    platform::plugin::messageBoxOrStderr(nullptr, refusalText(fault), kCaption, ZHOST_ICON_WARNING,
                                         ZHOST_BUTTONS_OK);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// What GetData last reported: the file it examined, kept open, and the decoder that has read it up
// to the image data. Load goes on from there, so it reads the very file GetData looked at and fills
// no more than the size the host made room for. One Load per GetData; a file Load never takes is
// closed by the next GetData or when the library is unloaded.
struct Reported {
    std::string path;
    std::unique_ptr<std::FILE, FileCloser> file;
    std::vector<std::uint8_t> bytes;  // the whole file, when it is small enough to hold
    std::unique_ptr<pngport::Decoder> decoder;
    char buffer[1 << 16];
};

// Files up to this size are read whole and decoded from memory (one read instead of one per chunk);
// larger ones are read as they are decoded.
constexpr std::uint64_t kWholeFileLimit = 64u << 20;
std::unique_ptr<Reported> g_reported;

std::int32_t getData(const char* path, ImageInfo* info) {
    g_reported.reset();
    if (!info || !path || !*path) return 0;
    auto reported = std::make_unique<Reported>();
    std::uint64_t size = 0;
    reported->file.reset(platform::openRegularFile(path, &size));
    if (!reported->file) return 0;  // missing or not a regular file: nothing to refuse
    reported->decoder = std::make_unique<pngport::Decoder>();
    pngport::Fault fault;
    if (size <= kWholeFileLimit) {
        reported->bytes.resize(static_cast<std::size_t>(size));
        const std::size_t got =
            size ? std::fread(reported->bytes.data(), 1, reported->bytes.size(), reported->file.get()) : 0;
        reported->bytes.resize(got);  // a file cut since it was measured is what it holds now
        reported->file.reset();
        fault = reported->decoder->openMemory(reported->bytes.data(), reported->bytes.size());
    } else {
        std::setvbuf(reported->file.get(), reported->buffer, _IOFBF, sizeof reported->buffer);
        fault = reported->decoder->openFile(reported->file.get(), size);
    }
    if (fault != pngport::Fault::None) {
        reported.reset();
        showRefusal(fault);
        return 0;
    }
    const pngport::AnimeBlock& anime = reported->decoder->anime();
    *info =
        ImageInfo{reported->decoder->width(), reported->decoder->height(), 8, anime.value, anime.entries()};
    reported->path = path;
    g_reported = std::move(reported);
    return 1;
}

std::int32_t load(const char* path, ImageData* data) {
    std::unique_ptr<Reported> reported = std::move(g_reported);
    if (!data || !data->Palette || !data->Bits || !path) return 0;
    if (!reported || reported->path != path) return 0;
    const pngport::AnimeBlock& anime = reported->decoder->anime();
    if (anime.entries() > 0) {
        if (!data->Table) return 0;
        std::memcpy(data->Table, anime.table.data(), anime.table.size());
    }
    // An image of more colours than an image holds comes back whole in RGBA, to be reduced, when
    // it is small enough to reduce.
    const std::int32_t w = reported->decoder->width(), h = reported->decoder->height();
    const bool reducible = std::size_t(w) * std::size_t(h) <= quantise::kMaxPixels;
    std::vector<std::uint8_t> rgba;
    pngport::Fault fault = reported->decoder->decode(data->Palette, data->Bits, reducible ? &rgba : nullptr);
    if (fault == pngport::Fault::TooManyColours && !rgba.empty()) {
        reported.reset();  // the file and its bytes are no longer needed
        switch (quantise::offerReduction(path, rgba.data(), w, h, data->Palette, data->Bits)) {
            case quantise::Offered::Exact:
            case quantise::Offered::Reduced:
                return 1;
            case quantise::Offered::Declined:
                return 0;
            case quantise::Offered::TooLarge:
                break;
            case quantise::Offered::Failed:
                fault = pngport::Fault::NoMemory;
                break;
        }
    }
    if (fault != pngport::Fault::None) {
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
    if (w <= 0 || h <= 0 || w > pngport::kMaxSide || h > pngport::kMaxSide || info->Depth != 8) return 0;
    platform::AtomicFile file(path);
    std::string why;
    // The reason goes to a host that can give it (zhost.h). An uncommitted file is removed; the
    // old one stays.
    if (file.open(&why)) {
        const std::int32_t entries = data->Table ? info->AnimeFrames : 0;
        if (entries > std::int32_t(pngport::kMaxAnimeEntries)) {
            why = kAnimeTooLargeText;
        } else if (pngport::encode(w, h, data->Palette, data->Bits, writeToFile, &file, info->AnimeValue,
                                   entries, data->Table)) {
            if (file.commit(&why)) return 1;
        } else {
            why = file.writeError();
        }
    }
    platform::plugin::hostFileWarning(path, ZHOST_WARNING_WRITE_FAILED, why.c_str());
    return 0;
}

}  // namespace

ZUBO_IMAGE_FILE_EXPORTS(kExtensions, kDescription, getData, load, save, ([] { g_reported.reset(); }));
