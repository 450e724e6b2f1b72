// SPDX-License-Identifier: GPL-3.0-or-later
// Palette files in the formats other programs exchange palettes in: GIMP ".gpl", JASC ".pal" and
// Adobe ".act", and an image's palette to and from one. The editor and zubo-cli both read and write
// palette files through here, each putting the failures into its own words.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class ZImage;

namespace document {

enum class PaletteFormat { Gpl, Jasc, Act };

// The format named by a path's extension (".gpl", ".pal", ".act", any case), or none.
std::optional<PaletteFormat> paletteFormatOf(std::string_view path);

// The format of palette file bytes by their content (a file read from a stream has no extension):
// the text formats by their first line, else the Adobe table when the length is one it can have.
std::optional<PaletteFormat> paletteFormatOfContent(std::string_view bytes);

// Up to 256 entries as ZImage keeps them: blue, green, red, reserved.
struct Palette {
    static constexpr int kMaxEntries = 256;
    int count = 0;  // entries in use, 0 .. 256
    std::array<std::uint8_t, 4 * kMaxEntries> entries{};
};

// Larger files are refused before they are read (a palette file of 256 colours with generous
// comments stays far below it).
constexpr std::size_t kMaxPaletteFileBytes = 1 << 20;

// Reads a palette file; on refusal returns none and `why` says what is wrong (with the line for the
// text formats). Every entry read has its reserved byte 0.
std::optional<Palette> readPalette(PaletteFormat format, std::string_view bytes, std::string* why = nullptr);

// The file bytes for the first `palette.count` entries. `name` is the palette's name where the format
// keeps one (GIMP). An Adobe file of fewer than 256 colours carries its count and no transparent entry.
std::string writePalette(PaletteFormat format, const Palette& palette, std::string_view name = {});

// Entries 0 .. from.count - 1 of `entries` (256 entries, 1024 bytes) take the colours of `from` with
// the reserved byte 0; later entries stay as they are.
void applyPalette(const Palette& from, std::uint8_t* entries);

// A file's format: by its path's extension, else by its content ("-" and unknown extensions).
std::optional<PaletteFormat> paletteFormatOfFile(std::string_view path, std::string_view bytes);

enum class PaletteFileError {
    None,
    Unreadable,     // the file could not be read; `why` holds the system's reason, possibly empty
    UnknownFormat,  // neither the extension nor the content tells a palette format
    Refused,        // not a valid palette file of its format; `why` says what is wrong
};

struct PaletteFileRead {
    std::optional<Palette> palette;
    PaletteFileError error = PaletteFileError::None;
    std::string why;
};

// The palette in the bytes of the file at `path` (its format by paletteFormatOfFile).
PaletteFileRead readPaletteBytes(std::string_view path, std::string_view bytes);

// The palette in the file at `path`; a file larger than kMaxPaletteFileBytes is refused unread.
PaletteFileRead readPaletteFile(const std::string& path);

// Writes `palette` to `path` in `format` (see writePalette), replacing a file that is there only once
// the new one is complete. On failure returns false and `why` has the system's reason, possibly empty.
bool writePaletteFile(const std::string& path, PaletteFormat format, const Palette& palette,
                      std::string_view name, std::string* why);

// The name a palette written for the file at `path` carries: the file's name without its extension.
std::string paletteName(std::string_view path);

// All 256 entries of `image`'s palette.
Palette paletteOfImage(const ZImage& image);

// `image`'s palette with the colours of `palette` over its first entries (see applyPalette).
void applyPaletteToImage(const Palette& palette, ZImage& image);

}  // namespace document
