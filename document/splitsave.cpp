// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/splitsave.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "image/draw.h"
#include "platform/paths.h"
#include "plugin-host/zplgin.h"

namespace document {

// The "%03X" pads to at least three hex digits and widens past that, so tile 4096 becomes "_1000".
// The suffix plus the old extension then replaces the extension.
std::string tileFileName(const std::string& path, std::uint32_t number) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_%03X", static_cast<unsigned>(number));
    return platform::replaceExtension(path, std::string(suffix) + platform::extensionPart(path));
}

TileGrid tileGrid(std::int32_t width, std::int32_t height, std::int32_t tileWidth, std::int32_t tileHeight) {
    TileGrid grid;
    // This rounds up: a width of 100 with 32-wide tiles gives 3 + 1 = 4 columns, and the last
    // column reaches 28 cells past the image.
    grid.columns = width / tileWidth + (width % tileWidth != 0 ? 1 : 0);
    grid.rows = height / tileHeight + (height % tileHeight != 0 ? 1 : 0);
    return grid;
}

void copyTile(const ZImage& image, ZImage& tile, std::int32_t column, std::int32_t row) {
    // The product is in 64 bits so the edge test below cannot overflow.
    const std::int64_t x = std::int64_t{column} * tile.Width;
    const std::int64_t y = std::int64_t{row} * tile.Height;
    // Only a tile reaching past the right or bottom edge is cleared first. An interior tile is
    // fully overwritten by the copy.
    if (x + tile.Width > image.Width || y + tile.Height > image.Height)
        std::memset(tile.Bits, 0,
                    static_cast<std::size_t>(tile.Width) * static_cast<std::size_t>(tile.Height));
    draw::plainCopy(tile, 0, 0, tile.Width, tile.Height, image, static_cast<int>(x), static_cast<int>(y));
}

bool SplitResult::allWritten() const {
    // A result whose tile image was never made is not all written, even with no tiles.
    if (!made) return false;
    for (TileResult r : tiles)
        if (r == TileResult::Failed) return false;
    return true;
}

SplitResult saveSplit(ZPlgin& host, const ZImage& image, const std::string& fileName,
                      const SplitOptions& options, WindowHandle window) {
    SplitResult result;
    // Bad sizes, a negative first or an empty image return made == false and an empty tiles list.
    if (options.tileWidth <= 0 || options.tileHeight <= 0 || options.first < 0 || !image.Bits ||
        image.Width <= 0 || image.Height <= 0)
        return result;
    // One tile image and one palette buffer serve every tile.
    ZImage tile;
    if (!tile.Create(window, options.tileWidth, options.tileHeight, 8)) return result;
    std::uint8_t palette[1024];
    image.GetPalette(0, 256, palette);
    tile.SetPalette(0, 256, palette);
    result.made = true;

    const TileGrid grid = tileGrid(image.Width, image.Height, options.tileWidth, options.tileHeight);
    // A negative last, or one past the grid, means the grid's end: with a 4 x 3 grid, a last of 20
    // becomes 12.
    const std::int64_t last = options.last < 0 || options.last > grid.count() ? grid.count() : options.last;
    result.first = options.first;
    // When first >= last, tiles stays empty and the loop never runs.
    if (last > options.first) result.tiles.resize(static_cast<std::size_t>(last - options.first));
    ZPlgin::SaveBatch batch(host);  // the plug-in stays loaded for every tile
    for (std::int64_t n = options.first; n < last; ++n) {
        // Tiles are numbered in reading order: with 4 columns, tile 5 is column 1, row 1.
        const auto column = static_cast<std::int32_t>(n % grid.columns);
        const auto row = static_cast<std::int32_t>(n / grid.columns);
        copyTile(image, tile, column, row);
        // With firstOnly and a first above 0, no tile asks.
        const bool ask = n == 0 ? options.confirm : (options.firstOnly ? false : options.confirm);
        TileResult& r = result.tiles[static_cast<std::size_t>(n - options.first)];
        if (host.SaveImage(tileFileName(fileName, static_cast<std::uint32_t>(n)), tile, ask) == 0) {
            r = TileResult::Written;
        } else if (host.LastSaveDeclined()) {
            r = TileResult::Declined;
        } else {
            r = TileResult::Failed;
            result.failures.push_back({n, host.LastSaveReason()});
        }
        // The one question of a first-only split save answers for the whole save: declined, no
        // tile is written.
        if (n == 0 && ask && options.firstOnly && r == TileResult::Declined) {
            std::fill(result.tiles.begin(), result.tiles.end(), TileResult::Declined);
            break;
        }
    }
    return result;
}

}  // namespace document
