// SPDX-License-Identifier: GPL-3.0-or-later
// Split saving: an image cut into equal tiles, each written as an image file of its own. The editor's
// split save and `zubo-cli split` both run saveSplit, so the two write the same files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/zimage.h"

class ZPlgin;

namespace document {

// The file of tile `number`: `path` without its extension, "_", the number in upper-case hexadecimal
// with at least three digits, and the extension of `path` again ("a/s.bmp", 10 -> "a/s_00A.bmp").
std::string tileFileName(const std::string& path, std::uint32_t number);

// Tiles across and down for tiles of `tileWidth` x `tileHeight`; the last column and row may reach
// beyond the image. All four values must be positive.
struct TileGrid {
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    std::int64_t count() const { return std::int64_t{columns} * rows; }
};
TileGrid tileGrid(std::int32_t width, std::int32_t height, std::int32_t tileWidth, std::int32_t tileHeight);

// Copies the tile at `column`, `row` of `image` into `tile` (whose size is the tile size), with the part
// beyond the image at index 0, so an edge tile never shows what the tile before it held.
void copyTile(const ZImage& image, ZImage& tile, std::int32_t column, std::int32_t row);

enum class TileResult { Written, Declined, Failed };

struct SplitOptions {
    std::int32_t tileWidth = 32;
    std::int32_t tileHeight = 32;
    bool confirm = false;    // ask before replacing an existing tile file
    bool firstOnly = false;  // with `confirm`: only tile 0 asks, and declined there no tile is written
    // Only tiles first .. last - 1 are written (last < 0: to the end), so that processes sharing one
    // split save can take a part each. The questions follow the tile numbers.
    std::int64_t first = 0;
    std::int64_t last = -1;
};

// A tile that failed, with the reason the plug-in gave (empty: none).
struct TileFailure {
    std::int64_t number = 0;
    std::string reason;
};

struct SplitResult {
    bool made = false;                  // false: the tile image could not be made and nothing was written
    std::int64_t first = 0;             // the tile number of tiles[0]
    std::vector<TileResult> tiles;      // per tile written, from `first` on
    std::vector<TileFailure> failures;  // the Failed ones, in order
    bool allWritten() const;            // every tile written or kept by the user's choice
};

// Writes `image` as tiles under the names tileFileName(fileName, n), numbered in reading order, each
// the full tile size with the image's whole colour table and no animation frames, through the
// plug-in for the extension of `fileName`, kept loaded for the whole run. `window` is the owner of
// the tile image (not null). A tile that is not written is left out and the next one is tried.
SplitResult saveSplit(ZPlgin& host, const ZImage& image, const std::string& fileName,
                      const SplitOptions& options, WindowHandle window);

}  // namespace document
