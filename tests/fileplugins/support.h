// SPDX-License-Identifier: GPL-3.0-or-later
// Shared helpers of the image-file plug-in tests: temporary folders, files, images and BMP bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/zimage.h"

namespace fileplugins_test {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder, removed with everything in it at the end of the scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Any non-null owner will do: the image model only keeps it.
WindowHandle testWindow();

std::string dibportPath();  // the built plug-ins, in the program's folder
std::string pngportPath();
std::string helperPath(int variant);  // a test-only plug-in (see fakeplug.c)
void copyFile(const std::string& from, const std::string& to);

Bytes readBytes(const std::string& path);
void writeBytes(const std::string& path, const Bytes& bytes);
void writeText(const std::string& path, const std::string& text);
std::string readText(const std::string& path);

// An 8-bit image with an asymmetric pattern and a palette that is no grey ramp (reserved bytes
// set, to show that they travel unchanged).
std::unique_ptr<ZImage> makeImage(std::int32_t width, std::int32_t height, int seed);
Bytes pixelsOf(const ZImage& image);
Bytes paletteOf(const ZImage& image);

// A BMP file put together field by field, independently of the plug-in's writer.
struct BmpSpec {
    std::int32_t width = 5;
    std::int32_t height = 3;  // negative: top row first
    std::uint16_t bitCount = 8;
    std::uint32_t compression = 0;
    std::uint32_t infoSize = 40;
    std::uint32_t coloursUsed = 0;     // written into the header
    std::uint32_t tableEntries = 256;  // entries actually stored
    std::int64_t pixelOffset = -1;     // -1: right after the table
    Bytes palette;                     // tableEntries * 4 bytes; empty: a pattern
    Bytes pixelData;                   // stored as given; empty: rows of `rows` padded
    Bytes rows;                        // width x |height| indices, top row first
};
Bytes buildBmp(BmpSpec spec);

// Little-endian field patches.
void put32(Bytes& b, std::size_t offset, std::uint32_t v);
void put16(Bytes& b, std::size_t offset, std::uint16_t v);

}  // namespace fileplugins_test
