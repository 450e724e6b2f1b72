// SPDX-License-Identifier: GPL-3.0-or-later
// Indexed PNG as pngport reads and writes it, over libspng: no message boxes and no host, so that
// tests and fuzzers can drive it directly on files or on bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

struct spng_ctx;

namespace pngport {

constexpr std::int32_t kMaxSide = 16384;  // the host's limit per side
constexpr std::size_t kPaletteBytes = 1024;
// zlib level and memory level of written files (see README.md for the measurements behind them).
constexpr int kWriteLevel = 5;
constexpr int kWriteMemLevel = 9;

// The image's animation block (zanime.h: a 32-bit value and a table of 20-byte entries) travels in
// one private, safe-to-copy ancillary chunk before the image data: the value and the entry count as
// 32-bit big-endian numbers, then the entries byte for byte as the block holds them.
constexpr char kAnimeChunk[5] = "zbAn";
constexpr std::size_t kAnimeEntryBytes = 20;
constexpr std::size_t kAnimeHeaderBytes = 8;
// Entries a file may bring: the most the host takes from a plug-in.
constexpr std::uint32_t kMaxAnimeEntries = 1u << 16;

// The animation block of an image: value 0 and no entries is no block.
struct AnimeBlock {
    std::int32_t value = 0;
    std::vector<std::uint8_t> table;  // entries() x kAnimeEntryBytes
    std::int32_t entries() const { return std::int32_t(table.size() / kAnimeEntryBytes); }
    bool empty() const { return value == 0 && table.empty(); }
};

// The chunk's data for a block, and the block a chunk's data holds: false (and `out` left empty)
// when its length is not the header and the entries it counts, or it counts over kMaxAnimeEntries.
std::vector<std::uint8_t> animeChunkData(std::int32_t value, std::int32_t entries, const std::uint8_t* table);
bool parseAnimeChunk(const std::uint8_t* data, std::size_t length, AnimeBlock* out);

enum class Fault {
    None,
    NotPng,          // no PNG signature
    Damaged,         // a bad CRC, a cut or malformed chunk, bad image data
    TooLarge,        // a side over kMaxSide
    TooManyColours,  // a truecolour or grey-and-alpha image with more than 256 colours
    NoMemory,
};

// One PNG file or memory block, read in two steps: open() takes in everything before the image data
// and gives the size; decode() fills the host's buffers. Every size is checked before anything is
// allocated for it, and no more image data is inflated than the header's size calls for.
class Decoder {
public:
    Decoder();
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // `file` stays the caller's and must stay open until the decoder is done; `fileSize` bounds
    // every chunk length.
    Fault openFile(std::FILE* file, std::uint64_t fileSize);
    Fault openMemory(const std::uint8_t* data, std::size_t size);

    std::int32_t width() const { return m_width; }
    std::int32_t height() const { return m_height; }
    // Whether the pixels are colours rather than indices or grey levels of at most 8 bits: such an
    // image of more than 256 colours must be reduced.
    bool truecolour() const { return m_depth == 16 || (m_colourType != 0 && m_colourType != 3); }
    // The animation block of the one well-formed zbAn chunk before the image data; empty when the
    // file has none, has several, or has one that does not hold what it claims (it is then passed
    // over, as a chunk nobody knows would be).
    const AnimeBlock& anime() const { return m_anime; }

    // Fills all kPaletteBytes of `palette` (blue, green, red, 255 - alpha; entries the file does not
    // give black and opaque) and width x height bytes of `bits`, top row first. Once only.
    // A truecolour, grey-and-alpha or 16-bit image (samples taken to 8 bits) of more than 256
    // colours gives TooManyColours; with `rgba` it is then decoded whole into it instead (width x
    // height x 4 bytes of red, green, blue, alpha) for the caller to reduce, still refused with
    // its fault when damaged.
    Fault decode(std::uint8_t* palette, std::uint8_t* bits, std::vector<std::uint8_t>* rgba = nullptr);

private:
    Fault start(std::uint64_t sizeLimit);
    Fault decodeIndexed(std::uint8_t* bits);
    Fault decodeTruecolour(std::uint8_t* palette, std::uint8_t* bits, std::vector<std::uint8_t>* rgba);
    Fault finish();
    void readAnime();
    bool readAt(std::uint64_t offset, void* out, std::size_t n) const;

    spng_ctx* m_ctx = nullptr;
    std::FILE* m_file = nullptr;           // the file read, or
    const std::uint8_t* m_data = nullptr;  // the bytes read
    std::uint64_t m_size = 0;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::uint8_t m_depth = 0;
    std::uint8_t m_colourType = 0;
    bool m_interlaced = false;
    bool m_opened = false;
    bool m_used = false;
    AnimeBlock m_anime;
};

// Where encoded bytes go; false stops the write.
using WriteFn = bool (*)(void* user, const void* data, std::size_t size);

// An 8-bit palette PNG of width x height (1 .. kMaxSide) with all 256 palette entries, tRNS only
// when some entry's fourth byte is not 0 (up to the last such entry), no interlace, no filter; a
// zbAn chunk after PLTE (and tRNS) when the animation block is not empty (any block, ZUBO's or
// another's, as bytes). False when the block has more than kMaxAnimeEntries entries.
bool encode(std::int32_t width, std::int32_t height, const std::uint8_t* palette, const std::uint8_t* bits,
            WriteFn write, void* user, std::int32_t animeValue = 0, std::int32_t animeEntries = 0,
            const std::uint8_t* animeTable = nullptr);

}  // namespace pngport
