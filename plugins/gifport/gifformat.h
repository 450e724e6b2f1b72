// SPDX-License-Identifier: GPL-3.0-or-later
// GIF as gifport reads and writes it, over giflib: no message boxes and no host, so that tests and
// fuzzers can drive it directly on bytes in memory.
//
// Reading lays the frames out as a sheet: the frames of a file with n frames, each composed on the
// logical screen with the disposal methods of the frames before it, fill cells of the screen's size
// row by row, ceil(sqrt(n)) cells to a row. The frame table (zanime.h) gives each cell and its delay,
// and the loop count when the file has one. A file with one frame is a plain image without a table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gifport {

constexpr std::int32_t kMaxSide = 16384;  // the host's limit per side
constexpr std::size_t kPaletteBytes = 1024;
constexpr std::size_t kEntryBytes = 20;
// Files larger than this are refused unread: no sheet the host can hold needs one.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t{512} << 20;

enum class Fault {
    None,
    NotGif,          // no GIF signature
    Damaged,         // a cut stream, bad codes, frames outside the screen, pixels past their table
    TooLarge,        // a sheet side over kMaxSide, or a file over kMaxFileBytes
    TooManyColours,  // more colours than can be reduced (the sheet over quantise's limit)
    NoMemory,
};

struct Frame;

// One GIF held in memory, read in two steps: open() walks the whole file (image data skipped, not
// decoded) and gives the sheet's size and table; decode() fills the host's buffers. Every size is
// checked before anything is allocated for it.
class Decoder {
public:
    Decoder();
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // `data` stays the caller's and must outlive the decoder.
    Fault open(const std::uint8_t* data, std::size_t size);

    std::int32_t width() const { return m_sheetWidth; }
    std::int32_t height() const { return m_sheetHeight; }
    std::int32_t animeValue() const;
    std::int32_t animeEntries() const;  // 0 for a file with one frame

    // Fills all kPaletteBytes of `palette` (blue, green, red, 0; the one transparent entry 255),
    // width x height bytes of `bits`, and animeEntries() x kEntryBytes of `table` (null when 0).
    // Once only; not for a file that needsReduction().
    Fault decode(std::uint8_t* palette, std::uint8_t* bits, std::uint8_t* table);

    // The colour tables of all frames together hold more than 256 colours: no palette holds them
    // index for index, and the frames come composed in colour from decodeColours, to be reduced.
    bool needsReduction() const { return m_reduce; }

    // For a file that needsReduction(): fills width x height pixels, each the bytes red, green, blue,
    // alpha in memory order (every pixel the screen leaves empty 0, 0, 0, 0), and the table as decode
    // does. Once only.
    Fault decodeColours(std::uint32_t* pixels, std::uint8_t* table);

private:
    template <typename Pixel>
    Fault walk(bool decoding, Pixel* bits);
    template <typename Pixel>
    Pixel screenFill() const;
    void coloursOf(const Frame& f, std::array<std::uint32_t, 256>& out, std::array<bool, 256>& valid) const;
    Fault mergeColours();
    void writeTable(std::uint8_t* table) const;

    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::int32_t m_screenWidth = 0;
    std::int32_t m_screenHeight = 0;
    std::int32_t m_background = 0;
    std::int32_t m_columns = 1;
    std::int32_t m_sheetWidth = 0;
    std::int32_t m_sheetHeight = 0;
    bool m_hasLoop = false;
    std::uint32_t m_loop = 0;
    std::vector<Frame> m_frames;
    std::vector<std::uint8_t> m_global;  // the global colour table, 3 bytes an entry
    std::uint8_t m_palette[kPaletteBytes] = {};
    int m_transparent = -1;              // the sheet's transparent entry, or -1
    bool m_clearsToTransparent = false;  // some frame's transparency shows where nothing is drawn
    bool m_reduce = false;
    bool m_opened = false;
    bool m_used = false;
};

// Where encoded bytes go; false stops the write.
using WriteFn = bool (*)(void* user, const void* data, std::size_t size);

// Bytes handed on to a WriteFn; after the first refusal nothing more is written.
struct ByteSink {
    WriteFn write;
    void* user;
    bool ok = true;
    void drain(const std::vector<std::uint8_t>& bytes) {
        if (ok && !bytes.empty()) ok = write(user, bytes.data(), bytes.size());
    }
};

// The LZW image data of a w x h block of 8-bit indices (rows `stride` bytes apart): the minimum code
// size byte (8), the codes in sub-blocks of at most 255 bytes, and the empty sub-block that ends them,
// appended to `out` (with a sink, whole sub-blocks may be handed on to it on the way and taken
// out of `out`). The codes are those of the classic GIF encoder: a clear code first, the code
// width raised one code after the table reaches it, a clear code when it holds 4095 entries.
void lzwEncode(const std::uint8_t* bits, std::size_t stride, std::int32_t width, std::int32_t height,
               std::vector<std::uint8_t>& out, ByteSink* sink = nullptr);

// Writes the sheet: with frame entries in a block that is ZUBO's (zanime.h), an animated GIF of
// those rectangles (limited to the sheet), their delays and the loop count; otherwise a static GIF
// of the whole sheet. The global colour table is the palette, all 256 entries; the first entry whose
// fourth byte is 255 is the transparent one. False with `why` set when the frames cannot be written.
bool encode(std::int32_t width, std::int32_t height, const std::uint8_t* palette, const std::uint8_t* bits,
            std::int32_t animeValue, std::int32_t animeEntries, const std::uint8_t* table, WriteFn write,
            void* user, std::string* why);

// Decodes LZW image data (the codes only: the sub-blocks' bytes joined, without their length bytes)
// of `minCodeSize` (1 .. 8) into `pixels` indices at `out`. True once every pixel is decoded; codes
// after them are not read. False for a code past the table, an end code before the last pixel, codes
// that run out before it, or a minimum code size out of range. Decoding as readers of the format do:
// the table stops growing at 4096 entries until a clear code.
bool lzwDecode(const std::uint8_t* codes, std::size_t size, int minCodeSize, std::uint8_t* out,
               std::size_t pixels);

// Texts for the refusals of encode.
extern const char* const kFrameOutsideText;

}  // namespace gifport
