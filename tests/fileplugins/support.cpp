// SPDX-License-Identifier: GPL-3.0-or-later
#include "support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace fileplugins_test {

namespace fs = std::filesystem;

// mkdtemp rewrites the XXXXXX in the string's own buffer, so pattern then holds the folder it
// made; on failure the constructor throws and no folder is left to remove.
TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "zubo-fileplugins-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    m_path = pattern;
}

// The error_code overload keeps the destructor from throwing; a folder that cannot be removed is
// left behind silently.
TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

// The address of a function-local static is the same non-null pointer on every call, so images
// made here share one owner handle without any real window.
WindowHandle testWindow() {
    static int owner;
    return &owner;
}

std::string dibportPath() { return std::string(ZUBO_OUT) + "/dibport.zbi"; }
std::string pngportPath() { return std::string(ZUBO_OUT) + "/pngport.zbi"; }

// For example, variant 2 gives FILEPLUGINS_HELPERS + "/fileplugins_fake2.zbi".
std::string helperPath(int variant) {
    return std::string(FILEPLUGINS_HELPERS) + "/fileplugins_fake" + std::to_string(variant) + ".zbi";
}

void copyFile(const std::string& from, const std::string& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// A file that cannot be opened gives empty Bytes rather than an error.
Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void writeText(const std::string& path, const std::string& text) {
    writeBytes(path, Bytes(text.begin(), text.end()));
}

std::string readText(const std::string& path) {
    Bytes b = readBytes(path);
    return std::string(b.begin(), b.end());
}

std::unique_ptr<ZImage> makeImage(std::int32_t width, std::int32_t height, int seed) {
    auto image = std::make_unique<ZImage>();
    if (!image->Create(testWindow(), width, height, 8)) throw std::runtime_error("cannot make an image");
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            image->Bits[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                static_cast<std::uint8_t>(x * 31 + y * 17 + seed * 5 + (x ^ y));
        }
    }
    Bytes palette(1024);
    for (int i = 0; i < 256; ++i) {
        palette[i * 4 + 0] = static_cast<std::uint8_t>(i * 3 + seed);
        palette[i * 4 + 1] = static_cast<std::uint8_t>(255 - i);
        palette[i * 4 + 2] = static_cast<std::uint8_t>(i * 7 + 11);
        // The fourth byte cycles through 0 to 4, so it is not uniform; makeSheet overwrites it.
        palette[i * 4 + 3] = static_cast<std::uint8_t>(i % 5);
    }
    image->SetPalette(0, 256, palette.data());
    return image;
}

Bytes pixelsOf(const ZImage& image) {
    return Bytes(image.Bits, image.Bits + std::size_t(image.Width) * std::size_t(image.Height));
}

Bytes paletteOf(const ZImage& image) {
    Bytes palette(1024);
    image.GetPalette(0, 256, palette.data());
    return palette;
}

// The value is written little-endian, low byte first, and offset + 3 must lie inside b.
void put32(Bytes& b, std::size_t offset, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void put16(Bytes& b, std::size_t offset, std::uint16_t v) {
    b[offset] = static_cast<std::uint8_t>(v);
    b[offset + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Empty palette, rows or pixelData are generated; a negative height lays rows out top first, and
// fields not written here stay 0.
Bytes buildBmp(BmpSpec spec) {
    const std::int32_t rowsCount = spec.height < 0 ? -spec.height : spec.height;
    if (spec.palette.empty()) {
        for (std::uint32_t i = 0; i < spec.tableEntries; ++i) {
            spec.palette.insert(spec.palette.end(),
                                {static_cast<std::uint8_t>(i * 5 + 1), static_cast<std::uint8_t>(200 - i),
                                 static_cast<std::uint8_t>(i * 9), 0});
        }
    }
    if (spec.rows.empty()) {
        for (std::int32_t i = 0; i < spec.width * rowsCount; ++i)
            spec.rows.push_back(static_cast<std::uint8_t>(i * 11 + 3));
    }
    if (spec.pixelData.empty()) {
        // Rows are padded to a multiple of 4 bytes: a width of 41 gives a stride of 44.
        const std::size_t stride = (std::size_t(spec.width) + 3) & ~std::size_t{3};
        for (std::int32_t r = 0; r < rowsCount; ++r) {
            // File rows run bottom row first unless the height is negative.
            const std::int32_t y = spec.height < 0 ? r : rowsCount - 1 - r;
            Bytes row(stride, 0);
            for (std::int32_t x = 0; x < spec.width; ++x) row[x] = spec.rows[std::size_t(y) * spec.width + x];
            spec.pixelData.insert(spec.pixelData.end(), row.begin(), row.end());
        }
    }
    // With infoSize 40 and 256 entries, the table runs from 54 to 1078.
    const std::size_t tableStart = 14 + spec.infoSize;
    const std::size_t tableEnd = tableStart + spec.palette.size();
    const std::size_t offset = spec.pixelOffset < 0 ? tableEnd : std::size_t(spec.pixelOffset);
    // The buffer covers both the table and the pixels; a pixelOffset inside the table makes the
    // pixel copy at the end overwrite those palette bytes, because it runs after the table copy.
    Bytes b(std::max(tableEnd, offset + spec.pixelData.size()), 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, static_cast<std::uint32_t>(b.size()));
    put32(b, 10, static_cast<std::uint32_t>(offset));
    put32(b, 14, spec.infoSize);
    put32(b, 18, static_cast<std::uint32_t>(spec.width));
    put32(b, 22, static_cast<std::uint32_t>(spec.height));
    put16(b, 26, 1);
    put16(b, 28, spec.bitCount);
    put32(b, 30, spec.compression);
    put32(b, 34, static_cast<std::uint32_t>(spec.pixelData.size()));
    put32(b, 46, spec.coloursUsed);
    std::copy(spec.palette.begin(), spec.palette.end(), b.begin() + std::ptrdiff_t(tableStart));
    std::copy(spec.pixelData.begin(), spec.pixelData.end(), b.begin() + std::ptrdiff_t(offset));
    return b;
}

}  // namespace fileplugins_test
