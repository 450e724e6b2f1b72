// SPDX-License-Identifier: GPL-3.0-or-later
// What the colour replace tool does on a document: picking index A at the cursor, and the dialog's
// two commands, each on the document the user activated last.
#pragma once

#include <cstdint>

#include "zbt.h"

namespace swapkit {

// The tool's private block, shared by every document and kept while the tool is loaded.
struct SwapState {
    std::int32_t A;           // the index a replace or swap takes away, 0..255
    std::int32_t WholeImage;  // nonzero: a replace ignores the selection
};

// A fresh block: A at 0, replacing within the selection.
void setDefaults(SwapState& state);

// Down: A becomes the index of the pixel under the cursor; false (A kept) when the cursor lies
// outside the image. No pixel changes.
bool pickAtCursor(const ToolImage& image, SwapState& state);

// The replace command: follow the active document, refill, then every pixel of index `a` in the
// area (the selection when `inSelection` and one is set, else the whole image) becomes the current
// index, as one undo step, and the changed rectangle is refreshed. Nothing at all (no step, no
// refresh) when `a` is the current index or no pixel of the area holds it. True when it changed.
bool runReplace(ToolContext* context, std::int32_t a, bool inSelection);

// The swap command: indices `a` and the current index exchange places in the whole image's pixels
// and palette entries, so that the picture stays as it was; one undo step, palette applied, views
// redrawn. Nothing when the two are one index, or when neither occurs and their entries are equal.
bool runSwap(ToolContext* context, std::int32_t a);

}  // namespace swapkit
