// SPDX-License-Identifier: GPL-3.0-or-later
// The 8-bit BMP format as dibport reads and writes it: pure functions from bytes to results, with
// no files and no message boxes, so that tests and fuzzers can drive them directly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace dibport {

constexpr std::int32_t kMaxSide = 16384;  // the host's limit per side
constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kInfoHeaderBytes = 40;     // the information header this plug-in writes
constexpr std::size_t kLargestInfoHeader = 124;  // the largest one it reads
constexpr std::size_t kHeadBytes = kFileHeaderBytes + kLargestInfoHeader;  // enough for parseHeaders
constexpr std::size_t kPaletteBytes = 1024;
constexpr std::uint32_t kWrittenPixelOffset = 1078;
// The largest truecolour image read (8192 x 8192): it is held whole in RGBA to be reduced.
constexpr std::size_t kMaxTruecolourPixels = std::size_t{1} << 26;

// Where an 8-bit file keeps what the loader needs, checked against the file's length.
struct BmpLayout {
    std::int32_t width = 0;           // 1 .. kMaxSide
    std::int32_t height = 0;          // 1 .. kMaxSide
    bool topDown = false;             // stored top row first (negative height in the file)
    bool rle8 = false;                // compression 1
    std::uint32_t paletteOffset = 0;  // right after the information header
    std::uint32_t colours = 0;        // colour-table entries to read, 0 .. 256
    std::uint32_t pixelOffset = 0;
    std::uint32_t rowBytes = 0;      // uncompressed row length in the file, a multiple of 4
    std::uint16_t bitsPerPixel = 8;  // 8, or 24 and 32 for truecolour (read into RGBA)
    // 32 bits per pixel: where red, green, blue and alpha lie in each little-endian pixel (alpha 0:
    // opaque). Blue, green, red, unused unless the file gives bit fields.
    std::uint32_t masks[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0};
    bool truecolour() const { return bitsPerPixel != 8; }
};

enum class HeaderFault {
    None,
    TooShort,     // the file cannot hold both headers
    Signature,    // not "BM"
    InfoSize,     // an information header this reader does not know
    Depth,        // not 8, 24 or 32 bits per pixel
    Compression,  // neither none nor RLE8 (or RLE8 stored top row first), or bit fields that are not
                  // 32 bits per pixel, or a mask of no bits
    Size,         // a side of 0, a negative width, a side over kMaxSide, or a truecolour image of
                  // more than kMaxTruecolourPixels
    ColourCount,  // more than 256 colours
    PixelOffset,  // pixel data inside the headers or past the end of the file
};

// Reads the headers from the first `n` bytes of a file of `fileSize` bytes (n = min(fileSize,
// kHeadBytes) is enough). A file cut short after its headers still parses: the loader reads
// what it holds.
HeaderFault parseHeaders(const std::uint8_t* head, std::size_t n, std::uint64_t fileSize, BmpLayout& out);

// A forward reader over a file or a memory block.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Moves to absolute position `pos`; false when it cannot.
    virtual bool seek(std::uint64_t pos) = 0;
    // Reads up to `n` bytes; fewer at the end of the data.
    virtual std::size_t read(std::uint8_t* out, std::size_t n) = 0;
    // Reads `count` rows of `length` bytes, each followed by `gap` bytes that are dropped, into
    // first, first + stride, ...; returns how many rows were read whole. A row cut short by the
    // end of the data holds what there was.
    virtual std::size_t readRows(std::uint8_t* first, std::ptrdiff_t stride, std::size_t count,
                                 std::size_t length, std::size_t gap);
};

class MemorySource : public ByteSource {
public:
    MemorySource(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool seek(std::uint64_t pos) override;
    std::size_t read(std::uint8_t* out, std::size_t n) override;

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Fills all kPaletteBytes of `palette`: the file's entries as stored with their fourth byte 0
// (opaque), missing ones black. False when the file ends inside the table.
bool readColourTable(ByteSource& src, const BmpLayout& layout, std::uint8_t* palette);

// Writes the pixels into `bits` (width x height bytes, top row first). Pixels the file does not
// hold (cut short, or skipped by an RLE8 delta) are left as they were. Never writes outside
// `bits`; always ends, whatever the data. False when the data ends before the image does.
bool readPixels(ByteSource& src, const BmpLayout& layout, std::uint8_t* bits);

// A truecolour file's pixels into `rgba` (width x height x 4 bytes of red, green, blue, alpha, top
// row first). Pixels the file does not hold are left as they were. False when the data ends before
// the image does.
bool readTruecolour(ByteSource& src, const BmpLayout& layout, std::uint8_t* rgba);

// RLE8 data, bottom row first, into `bits` (width x height, top row first). False when the data
// ends before its end-of-image code, its last row or a delta past the top.
bool decodeRle8(ByteSource& src, std::int32_t width, std::int32_t height, std::uint8_t* bits);

// The whole file in memory: headers, colour table and pixels. `bits` must hold width x height
// bytes of the layout that parseHeaders gives for the same bytes. A truecolour file gives its
// headers only (its pixels need readTruecolour and a reduction).
HeaderFault decodeBmp(const std::uint8_t* file, std::size_t size, BmpLayout& layout, std::uint8_t* palette,
                      std::uint8_t* bits, std::size_t bitsSize);

// Row length in the file: `width` taken up to the next multiple of 4.
constexpr std::uint32_t rowBytesFor(std::int32_t width) {
    return (static_cast<std::uint32_t>(width) + 3u) & ~3u;
}
constexpr std::uint32_t rowBytesFor(std::int32_t width, std::uint32_t bitsPerPixel) {
    return static_cast<std::uint32_t>((std::uint64_t(std::uint32_t(width)) * bitsPerPixel + 31u) / 32u * 4u);
}

// The 14-byte file header and the 40-byte information header of an uncompressed bottom-up file
// with a 256-entry colour table at 54 and its pixels at 1078. Sides within 1 .. kMaxSide.
std::array<std::uint8_t, kFileHeaderBytes + kInfoHeaderBytes> makeHeaders(std::int32_t width,
                                                                          std::int32_t height,
                                                                          std::int32_t depth);

}  // namespace dibport
