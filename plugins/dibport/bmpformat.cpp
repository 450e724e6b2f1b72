// SPDX-License-Identifier: GPL-3.0-or-later
#include "bmpformat.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace dibport {

namespace {

std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

// Information headers whose first 40 bytes have the common layout: the classic one, the two
// mask-carrying extensions, the long OS/2 one, and versions 4 and 5.
bool knownInfoSize(std::uint32_t size) {
    return size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}

}  // namespace

HeaderFault parseHeaders(const std::uint8_t* head, std::size_t n, std::uint64_t fileSize, BmpLayout& out) {
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, fileSize));
    if (n < 2) return HeaderFault::TooShort;
    if (u16(head) != 0x4D42) return HeaderFault::Signature;
    if (n < kFileHeaderBytes + 4) return HeaderFault::TooShort;
    const std::uint32_t infoSize = u32(head + 14);
    if (!knownInfoSize(infoSize)) return HeaderFault::InfoSize;
    if (n < kFileHeaderBytes + infoSize) return HeaderFault::TooShort;

    const std::uint8_t* info = head + kFileHeaderBytes;
    const auto width = static_cast<std::int32_t>(u32(info + 4));
    const auto height = static_cast<std::int32_t>(u32(info + 8));
    const std::uint16_t bitCount = u16(info + 14);
    const std::uint32_t compression = u32(info + 16);
    const std::uint32_t coloursUsed = u32(info + 32);

    if (bitCount != 8 && bitCount != 24 && bitCount != 32) return HeaderFault::Depth;
    const bool truecolour = bitCount != 8;
    // Bit fields (3, or 6 with alpha) for 32 bits per pixel; RLE8 for 8.
    const bool fields = bitCount == 32 && (compression == 3 || compression == 6);
    if (compression != 0 && !(compression == 1 && !truecolour) && !fields) return HeaderFault::Compression;
    // Sides before any arithmetic: the negated height of a top-down file must itself be a side.
    if (width <= 0 || width > kMaxSide) return HeaderFault::Size;
    if (height == 0 || height < -kMaxSide || height > kMaxSide) return HeaderFault::Size;
    const bool topDown = height < 0;
    const bool rle8 = compression == 1;
    if (topDown && rle8) return HeaderFault::Compression;  // RLE8 data runs bottom row first only
    if (truecolour && std::size_t(width) * std::size_t(topDown ? -height : height) > kMaxTruecolourPixels)
        return HeaderFault::Size;
    if (coloursUsed > 256 && !truecolour) return HeaderFault::ColourCount;

    std::uint32_t masks[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0};
    std::uint32_t fieldBytes = 0;  // masks stored after a 40-byte header
    if (fields) {
        // In the header from version 2 on (52 bytes and more), else right after it.
        const std::size_t at = kFileHeaderBytes + (infoSize >= 52 ? 40 : infoSize);
        const unsigned count = infoSize >= 56 || compression == 6 ? 4 : 3;
        if (infoSize < 52) fieldBytes = 4 * count;
        if (n < at + 4 * count) return HeaderFault::TooShort;
        for (unsigned i = 0; i < count; ++i) masks[i] = u32(head + at + 4 * i);
        if (masks[0] == 0 || masks[1] == 0 || masks[2] == 0) return HeaderFault::Compression;
    }

    const std::uint32_t paletteOffset = static_cast<std::uint32_t>(kFileHeaderBytes) + infoSize + fieldBytes;
    const std::uint32_t colours = truecolour ? 0 : coloursUsed == 0 ? 256 : coloursUsed;
    const std::uint32_t tableEnd = paletteOffset + 4 * colours;
    const std::uint32_t pixelOffset = u32(head + 10);
    // The pixels start after the headers and inside the file, or, in a file cut short inside its
    // colour table, right where the table ends.
    if (pixelOffset < paletteOffset) return HeaderFault::PixelOffset;
    if (pixelOffset > fileSize && pixelOffset != tableEnd) return HeaderFault::PixelOffset;

    out.width = width;
    out.height = topDown ? -height : height;
    out.topDown = topDown;
    out.rle8 = rle8;
    out.paletteOffset = paletteOffset;
    out.colours = std::min(colours, (pixelOffset - paletteOffset) / 4);  // a table never overlaps the pixels
    out.pixelOffset = pixelOffset;
    out.rowBytes = rowBytesFor(width, bitCount);
    out.bitsPerPixel = bitCount;
    std::memcpy(out.masks, masks, sizeof masks);
    return HeaderFault::None;
}

std::size_t ByteSource::readRows(std::uint8_t* first, std::ptrdiff_t stride, std::size_t count,
                                 std::size_t length, std::size_t gap) {
    std::uint8_t skip[8];
    for (std::size_t i = 0; i < count; ++i) {
        if (read(first + static_cast<std::ptrdiff_t>(i) * stride, length) < length) return i;
        for (std::size_t left = gap; left > 0;) {
            const std::size_t n = std::min(left, sizeof skip);
            if (read(skip, n) < n) return i;
            left -= n;
        }
    }
    return count;
}

bool MemorySource::seek(std::uint64_t pos) {
    if (pos > m_size) {
        m_pos = m_size;
        return false;
    }
    m_pos = static_cast<std::size_t>(pos);
    return true;
}

std::size_t MemorySource::read(std::uint8_t* out, std::size_t n) {
    const std::size_t count = std::min(n, m_size - m_pos);
    if (count > 0) std::memcpy(out, m_data + m_pos, count);
    m_pos += count;
    return count;
}

bool readColourTable(ByteSource& src, const BmpLayout& layout, std::uint8_t* palette) {
    std::memset(palette, 0, kPaletteBytes);
    const std::size_t want = std::size_t{layout.colours} * 4;
    if (!src.seek(layout.paletteOffset)) return want == 0;
    const bool whole = src.read(palette, want) == want;
    // The fourth byte of an entry holds the image's transparency (0 = opaque); a BMP has none,
    // whatever its writer left there.
    for (std::size_t e = 3; e < kPaletteBytes; e += 4) palette[e] = 0;
    return whole;
}

bool decodeRle8(ByteSource& src, std::int32_t width, std::int32_t height, std::uint8_t* bits) {
    const auto w = static_cast<std::uint32_t>(width);
    const auto h = static_cast<std::uint32_t>(height);
    std::uint32_t x = 0;  // never past w: pixels beyond the row are dropped
    std::uint32_t y = 0;  // counted from the bottom row; always < h when a pixel is written
    std::uint8_t* row = bits + std::size_t{h - 1} * w;
    auto put = [&](std::uint8_t index) {
        if (x < w) row[x++] = index;
    };
    auto nextRow = [&](std::uint32_t rows) {
        y += rows;
        if (y < h) row = bits + std::size_t{h - 1 - y} * w;
        return y < h;
    };
    std::uint8_t code[2];
    std::uint8_t literal[256];
    // Every turn consumes at least two bytes, so the loop ends with the data.
    while (src.read(code, 2) == 2) {
        if (code[0] > 0) {  // a run of one index
            for (unsigned i = 0; i < code[0] && x < w; ++i) put(code[1]);
            continue;
        }
        switch (code[1]) {
            case 0:  // end of row
                x = 0;
                if (!nextRow(1)) return true;
                break;
            case 1:  // end of image
                return true;
            case 2: {  // move right and up, leaving the pixels passed over alone
                std::uint8_t delta[2];
                if (src.read(delta, 2) != 2) return false;
                x = std::min(x + delta[0], w);
                if (delta[1] > 0 && !nextRow(delta[1])) return true;
                break;
            }
            default: {  // literal indices, padded to an even count
                const std::size_t count = code[1];
                const std::size_t stored = count + (count & 1);
                const std::size_t got = src.read(literal, stored);
                for (std::size_t i = 0; i < std::min(got, count); ++i) put(literal[i]);
                if (got < stored) return false;
                break;
            }
        }
    }
    // Data that stops with the top row filled lacks only its end code.
    return y + 1 == h && x == w;
}

namespace {

// One channel out of a 32-bit pixel by its mask, scaled to 0 .. 255.
struct Field {
    explicit Field(std::uint32_t mask) : mask(mask) {
        if (!mask) return;
        while (!((mask >> shift) & 1u)) ++shift;
        std::uint32_t m = mask >> shift;
        while (m & 1u) {
            ++bits;
            m >>= 1;
        }
        max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
    }
    std::uint8_t operator()(std::uint32_t px) const {
        const std::uint32_t v = ((px & mask) >> shift) & max;
        return static_cast<std::uint8_t>(bits == 8 ? v : std::uint64_t(v) * 255u / max);
    }
    std::uint32_t mask;
    unsigned shift = 0;
    unsigned bits = 0;
    std::uint32_t max = 1;
};

}  // namespace

bool readTruecolour(ByteSource& src, const BmpLayout& layout, std::uint8_t* rgba) {
    if (!layout.truecolour() || !src.seek(layout.pixelOffset)) return false;
    const auto w = static_cast<std::size_t>(layout.width);
    const auto h = static_cast<std::size_t>(layout.height);
    std::vector<std::uint8_t> row(layout.rowBytes);
    const Field red(layout.masks[0]), green(layout.masks[1]), blue(layout.masks[2]), alpha(layout.masks[3]);
    for (std::size_t i = 0; i < h; ++i) {
        const std::size_t got = src.read(row.data(), row.size());
        std::uint8_t* out = rgba + (layout.topDown ? i : h - 1 - i) * w * 4;
        const std::size_t whole = std::min(w, got / (layout.bitsPerPixel / 8u));
        for (std::size_t x = 0; x < whole; ++x, out += 4) {
            if (layout.bitsPerPixel == 24) {
                const std::uint8_t* p = &row[3 * x];
                out[0] = p[2];
                out[1] = p[1];
                out[2] = p[0];
                out[3] = 255;
            } else {
                const std::uint32_t px = u32(&row[4 * x]);
                out[0] = red(px);
                out[1] = green(px);
                out[2] = blue(px);
                out[3] = layout.masks[3] ? alpha(px) : 255;
            }
        }
        if (got < row.size()) return false;
    }
    return true;
}

bool readPixels(ByteSource& src, const BmpLayout& layout, std::uint8_t* bits) {
    if (layout.truecolour() || !src.seek(layout.pixelOffset)) return false;
    if (layout.rle8) return decodeRle8(src, layout.width, layout.height, bits);
    const auto w = static_cast<std::size_t>(layout.width);
    const auto h = static_cast<std::size_t>(layout.height);
    const std::size_t fill = layout.rowBytes - w;
    const auto stride = static_cast<std::ptrdiff_t>(w);
    const std::size_t rows = layout.topDown ? src.readRows(bits, stride, h, w, fill)
                                            : src.readRows(bits + (h - 1) * w, -stride, h, w, fill);
    return rows == h;
}

HeaderFault decodeBmp(const std::uint8_t* file, std::size_t size, BmpLayout& layout, std::uint8_t* palette,
                      std::uint8_t* bits, std::size_t bitsSize) {
    const HeaderFault fault = parseHeaders(file, std::min(size, kHeadBytes), size, layout);
    if (fault != HeaderFault::None) return fault;
    if (bitsSize < std::size_t(layout.width) * std::size_t(layout.height)) return HeaderFault::Size;
    if (layout.truecolour()) return HeaderFault::None;
    MemorySource src(file, size);
    readColourTable(src, layout, palette);
    readPixels(src, layout, bits);
    return HeaderFault::None;
}

std::array<std::uint8_t, kFileHeaderBytes + kInfoHeaderBytes> makeHeaders(std::int32_t width,
                                                                          std::int32_t height,
                                                                          std::int32_t depth) {
    const std::uint32_t pixelBytes = rowBytesFor(width) * static_cast<std::uint32_t>(height);
    std::array<std::uint8_t, kFileHeaderBytes + kInfoHeaderBytes> h{};
    h[0] = 'B';
    h[1] = 'M';
    put32(&h[2], kWrittenPixelOffset + pixelBytes);
    put32(&h[10], kWrittenPixelOffset);
    put32(&h[14], kInfoHeaderBytes);
    put32(&h[18], static_cast<std::uint32_t>(width));
    put32(&h[22], static_cast<std::uint32_t>(height));
    put16(&h[26], 1);
    put16(&h[28], static_cast<std::uint32_t>(depth));
    put32(&h[34], pixelBytes);
    return h;  // compression, resolutions and colour counts stay 0
}

}  // namespace dibport
