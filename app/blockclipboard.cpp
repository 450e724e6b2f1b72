// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/blockclipboard.h"

#include <QBuffer>
#include <QByteArray>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QRandomGenerator>
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "document/blockpng.h"
#include "platform/dialogs.h"

namespace blockclip {

namespace {

using document::BlockFault;
using document::ForeignBlock;
using document::PasteMapping;
using document::PixelBlock;

constexpr char kPngFormat[] = "image/png";
constexpr char kBmpFormat[] = "image/bmp";
// Says which put of which process the clipboard holds, so that a paste knows its own block from an
// image that only looks alike.
constexpr char kMarkerFormat[] = "application/x-zubo-block";

struct Session {
    std::optional<PixelBlock> block;  // what was put last
    QByteArray png;                   // its PNG as put on the clipboard
    QByteArray marker;                // the marker of that put
    std::uint64_t puts = 0;
    std::optional<PasteMapping> mapping;  // the answer to the palette question, once given
};

Session& session() {
    static Session s;
    return s;
}

// A token of this process: its id alone could be that of an earlier process.
const QByteArray& processToken() {
    static const QByteArray token = QByteArray::number(QCoreApplication::applicationPid()) + '-' +
                                    QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    return token;
}

QClipboard* systemClipboard() { return qGuiApp ? QGuiApplication::clipboard() : nullptr; }

// The block as a plain image for programs that take no PNG: its colours, the transparent entry clear.
QImage plainImage(const PixelBlock& block) {
    QImage image(block.width, block.height, QImage::Format_Indexed8);
    if (image.isNull()) return image;
    QList<QRgb> table(document::kBlockPaletteEntries);
    for (int i = 0; i < document::kBlockPaletteEntries; ++i) {
        const QRgb opaque = 0xFF000000u | document::entryRgb(block.palette, i);
        table[i] = i == block.transparent ? opaque & 0xFFFFFFu : opaque;
    }
    image.setColorTable(table);
    for (std::int32_t y = 0; y < block.height; ++y)
        std::memcpy(image.scanLine(y), block.indices.data() + std::size_t(y) * std::size_t(block.width),
                    std::size_t(block.width));
    return image;
}

std::string refusal(BlockFault fault) {
    switch (fault) {
        case BlockFault::None:
            return {};
        case BlockFault::TooLarge:
            return "クリップボードの画像は大きすぎるため貼り付けられません。";
        case BlockFault::NoMemory:
            return "メモリが足りないため貼り付けられません。";
        case BlockFault::NotPng:
        case BlockFault::Damaged:
            return "クリップボードの画像は壊れているため貼り付けられません。";
        case BlockFault::Unsupported:
            return "クリップボードの画像は読めない形式のため貼り付けられません。";
    }
    return {};
}

std::string mappedText(const char* what, std::int64_t colours) {
    return std::string("貼り付けた") + what + "の " + std::to_string(colours) +
           " 色を近い色に置き換えました。";
}

// A foreign block onto `target`. The core keeps up to 256 colours exactly over a palette of their own
// and puts more straight onto the target; the document has one palette, so the former are mapped too.
std::optional<PixelBlock> onTarget(ForeignBlock foreign, const document::BlockPalette& target,
                                   std::int32_t targetTransparent, std::string& status) {
    std::int64_t mapped = foreign.mapped;
    PixelBlock block;
    if (foreign.colours > document::kBlockPaletteEntries) {
        block = std::move(foreign.block);
    } else {
        BlockFault fault = BlockFault::None;
        document::MappedBlock m =
            document::mapBlock(foreign.block, target, PasteMapping::KeepColours, targetTransparent, &fault);
        if (fault != BlockFault::None || m.block.empty()) {
            status = refusal(fault == BlockFault::None ? BlockFault::NoMemory : fault);
            return std::nullopt;
        }
        mapped = m.notExact;
        block = std::move(m.block);
    }
    if (mapped > 0) status = mappedText("画像", mapped);
    return block;
}

// An image Qt read: its size is checked before room is made for its 32-bit pixels.
std::optional<PixelBlock> fromImage(const QImage& image, const document::BlockPalette& target,
                                    std::int32_t targetTransparent, std::string& status) {
    if (image.isNull()) {
        status = refusal(BlockFault::Damaged);
        return std::nullopt;
    }
    if (const BlockFault f =
            document::checkBlockSize(image.width(), image.height(), PixelBlock::kMaxForeignPixels);
        f != BlockFault::None) {
        status = refusal(f);
        return std::nullopt;
    }
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    if (argb.isNull()) {
        status = refusal(BlockFault::NoMemory);
        return std::nullopt;
    }
    ForeignBlock foreign = document::blockFromArgb(
        reinterpret_cast<const std::uint32_t*>(argb.constBits()), argb.width(), argb.height(),
        std::size_t(argb.bytesPerLine()) / 4, target, targetTransparent);
    if (foreign.fault != BlockFault::None) {
        status = refusal(foreign.fault);
        return std::nullopt;
    }
    return onTarget(std::move(foreign), target, targetTransparent, status);
}

// The size a BMP's header claims, read before Qt's reader, which calls anything over its own limit
// unreadable: an oversized image is refused as such. Empty when the header says none.
QSize bmpClaim(const QByteArray& bytes) {
    auto le = [&](qsizetype at, int n) {
        std::uint32_t v = 0;
        for (int k = n - 1; k >= 0; --k) v = v << 8 | std::uint8_t(bytes[at + k]);
        return v;
    };
    if (bytes.size() < 26 || !bytes.startsWith("BM")) return {};
    const std::uint32_t header = le(14, 4);
    if (header == 12) return {int(le(18, 2)), int(le(20, 2))};  // the old core header: 16-bit sides
    if (header < 40) return {};
    const std::int64_t width = std::int32_t(le(18, 4));
    const std::int64_t height = std::int32_t(le(22, 4));  // negative: top row first
    const auto clamp = [](std::int64_t v) { return int(std::min<std::int64_t>(v, INT32_MAX)); };
    return {clamp(width), clamp(height < 0 ? -height : height)};
}

// BMP bytes: the size the header claims is checked before any pixel is read.
std::optional<PixelBlock> fromBmp(const QByteArray& bytes, const document::BlockPalette& target,
                                  std::int32_t targetTransparent, std::string& status) {
    if (const QSize claim = bmpClaim(bytes); !claim.isEmpty()) {
        if (const BlockFault f =
                document::checkBlockSize(claim.width(), claim.height(), PixelBlock::kMaxForeignPixels);
            f != BlockFault::None) {
            status = refusal(f);
            return std::nullopt;
        }
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    return fromImage(reader.read(), target, targetTransparent, status);
}

// `png`: the clipboard's image/png, fetched once (from another program it comes over the wire).
std::optional<PixelBlock> foreignBlock(const QMimeData& data, const QByteArray& png,
                                       const document::BlockPalette& target, std::int32_t targetTransparent,
                                       std::string& status) {
    if (data.hasFormat(kPngFormat)) {
        ForeignBlock foreign =
            document::decodeBlockPng(reinterpret_cast<const std::uint8_t*>(png.constData()),
                                     std::size_t(png.size()), target, targetTransparent);
        if (foreign.fault == BlockFault::None)
            return onTarget(std::move(foreign), target, targetTransparent, status);
        // A PNG this reader does not take may still come in through another form the program offers;
        // a damaged or oversized one is refused as it is.
        if (foreign.fault != BlockFault::Unsupported || !(data.hasFormat(kBmpFormat) || data.hasImage())) {
            status = refusal(foreign.fault);
            return std::nullopt;
        }
    }
    if (data.hasFormat(kBmpFormat)) return fromBmp(data.data(kBmpFormat), target, targetTransparent, status);
    if (data.hasImage())
        return fromImage(qvariant_cast<QImage>(data.imageData()), target, targetTransparent, status);
    return std::nullopt;  // no image: nothing to paste
}

// Keep the colours or the indices: asked once a session; nothing when the paste is cancelled.
std::optional<PasteMapping> askMapping(QWidget* owner) {
    Session& s = session();
    if (s.mapping) return s.mapping;
    const platform::Answer answer = platform::messageBox(
        owner,
        "貼り付けるブロックのパレットがこの画像と違います。\n"
        "「はい」: 色を保つ（近い色に置き換えます）\n"
        "「いいえ」: インデックスを保つ（色が変わります）",
        platform::applicationTitle(), platform::Icon::Question, platform::Buttons::YesNoCancel);
    if (answer == platform::Answer::Yes)
        s.mapping = PasteMapping::KeepColours;
    else if (answer == platform::Answer::No)
        s.mapping = PasteMapping::KeepIndices;
    return s.mapping;
}

std::optional<PixelBlock> ownBlock(const PixelBlock& block, const document::BlockPalette& target,
                                   std::int32_t targetTransparent, QWidget* owner, std::string& status) {
    PasteMapping mapping = PasteMapping::KeepIndices;
    if (!document::sameColours(block, target)) {
        const std::optional<PasteMapping> chosen = askMapping(owner);
        if (!chosen) return std::nullopt;
        mapping = *chosen;
    }
    BlockFault fault = BlockFault::None;
    document::MappedBlock m = document::mapBlock(block, target, mapping, targetTransparent, &fault);
    if (fault != BlockFault::None || m.block.empty()) {
        status = refusal(fault == BlockFault::None ? BlockFault::NoMemory : fault);
        return std::nullopt;
    }
    if (m.notExact > 0) status = mappedText("ブロック", m.notExact);
    return std::move(m.block);
}

}  // namespace

void put(const PixelBlock& block) {
    if (block.empty()) return;
    Session& s = session();
    try {
        s.block = block;
    } catch (const std::bad_alloc&) {
        s.block.reset();
    }
    std::vector<std::uint8_t> png;
    s.png.clear();
    if (document::encodeBlockPng(block, png))
        s.png = QByteArray(reinterpret_cast<const char*>(png.data()), qsizetype(png.size()));
    std::vector<std::uint8_t>().swap(png);
    s.marker = processToken() + ':' + QByteArray::number(++s.puts);

    QClipboard* clipboard = systemClipboard();
    if (!clipboard) return;
    auto* data = new QMimeData;
    data->setData(kMarkerFormat, s.marker);
    if (!s.png.isEmpty()) data->setData(kPngFormat, s.png);
    if (const QImage image = plainImage(block); !image.isNull()) data->setImageData(image);
    clipboard->setMimeData(data);
}

std::optional<PixelBlock> take(const document::BlockPalette& target, std::int32_t targetTransparent,
                               QWidget* owner, std::string& status) {
    status.clear();
    Session& s = session();
    QClipboard* clipboard = systemClipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    // Without a system clipboard, this session's block is all there is.
    if (!clipboard)
        return s.block ? ownBlock(*s.block, target, targetTransparent, owner, status) : std::nullopt;
    if (!data) return std::nullopt;
    const bool marked = data->hasFormat(kMarkerFormat);
    if (s.block && marked && data->data(kMarkerFormat) == s.marker)
        return ownBlock(*s.block, target, targetTransparent, owner, status);
    const QByteArray png = data->hasFormat(kPngFormat) ? data->data(kPngFormat) : QByteArray();
    // A clipboard keeper may pass on the image without our marker: the same bytes are the same block.
    if (s.block && !marked && !s.png.isEmpty() && png == s.png)
        return ownBlock(*s.block, target, targetTransparent, owner, status);
    return foreignBlock(*data, png, target, targetTransparent, status);
}

void resetSession() {
    Session& s = session();
    const std::uint64_t puts = s.puts;  // a marker of an earlier put never comes back
    s = Session{};
    s.puts = puts;
}

}  // namespace blockclip
