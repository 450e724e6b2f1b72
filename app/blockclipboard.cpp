#include "app/blockclipboard.h"

namespace blockclip {

void put(const document::PixelBlock&) {}

std::optional<document::PixelBlock> take(const document::BlockPalette&, std::int32_t, QWidget*,
                                         std::string& status) {
    status.clear();
    return std::nullopt;
}

}  // namespace blockclip
