// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/zimage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "image/draw.h"
#include "platform/dialogs.h"
#include "platform/syserror.h"
#include "platform/zassert.h"

namespace {

// Unit name passed to every assertion in this file.
constexpr const char* kUnit = "zimage";

// The depths a device-independent bitmap can have.
bool isBitmapDepth(std::int32_t depth) {
    return depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
}

// Packed rows; a row of a sub-byte depth ends on a byte boundary.
std::int64_t storeBytes(std::int32_t width, std::int32_t height, std::int32_t depth) {
    // Bytes per row are rounded up to whole bytes only, not to a multiple of four. For example,
    // width 10 at depth 4 gives (40 + 7) / 8 = 5 bytes a row, so height 3 needs 15. The 64-bit
    // product keeps kMaxSide x 32 bits from overflowing.
    return (std::int64_t{width} * depth + 7) / 8 * height;
}

}  // namespace

// Only the fixed header fields are set here; MakeDib fills width, height, bit count and image size
// for each bitmap.
ZImage::ZImage() {
    Header.biSize = 40;
    Header.biPlanes = 1;
    Header.biCompression = 0;
    Header.biXPelsPerMeter = 0;
    Header.biYPelsPerMeter = 0;
    Header.biClrUsed = 0;
    Header.biClrImportant = 0;
}

ZImage::~ZImage() {
    FreeAnime();
    FreeDib();
}

// Every check runs before any field is touched, so a refusal leaves the image as it was. At 16384
// x 16384, depth 8 gives exactly kMaxBytes and is accepted, while depth 16 doubles it and is
// refused. Replacing a bitmap goes through FreeDib, which asserts that no context is open.
std::uint8_t* ZImage::Create(WindowHandle wnd, std::int32_t width, std::int32_t height, std::int32_t depth) {
    // Sizes reach here from files and typed fields: refused, never asserted.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || !isBitmapDepth(depth) ||
        storeBytes(width, height, depth) > kMaxBytes) {
        return nullptr;
    }
    if (Dib) FreeDib();  // a leftover bitmap would otherwise leak
    Wnd = wnd;
    Width = width;
    Height = height;
    Depth = depth;
    // MakeDib reads Wnd, Width, Height and Depth, so they must be stored first. If it fails they
    // keep the new values while Dib stays null.
    Dib = MakeDib();
    return Dib ? Bits : nullptr;
}

DibHandle ZImage::MakeDib() {
    ZASSERT_TEXT(kUnit, Wnd != nullptr, "Wnd != NULL");
    ZASSERT(kUnit, Width != 0);
    ZASSERT(kUnit, Height != 0);
    ZASSERT(kUnit, Depth != 0);

    Header.biWidth = Width;
    // A negative height marks the rows as top-down, matching the packed top-row-first store.
    Header.biHeight = -Height;
    Header.biBitCount = static_cast<std::uint16_t>(Depth);
    Header.biSizeImage = static_cast<std::uint32_t>(std::int64_t{Width} * Depth / 8 * Height);

    // Depths 4 and 8 get full tables. Every other depth keeps the current Palsize, held within 0
    // .. 256.
    if (Depth == 4) {
        Palsize = 16;
    } else if (Depth == 8) {
        Palsize = 256;
    } else {
        Palsize = std::clamp(Palsize, 0, 256);  // the colour table never exceeds 256 entries
    }

    DibSection* dib = nullptr;
    try {
        dib = new DibSection;
        dib->width = Width;
        dib->height = Height;
        dib->depth = Depth;
        dib->palsize = Palsize;
        dib->colours.resize(std::size_t(Palsize) * 4);
        for (int i = 0; i < Palsize; ++i) {
            std::uint8_t* e = dib->colours.data() + i * 4;
            e[0] = static_cast<std::uint8_t>((127 - i) & 0xFF);
            e[1] = static_cast<std::uint8_t>(i);
            e[2] = static_cast<std::uint8_t>(255 - i);
            e[3] = 0;
        }
        // PixelAllocator hands out zeroed memory and its construct leaves bytes untouched, so this
        // resize gives all-zero pixels without writing each page.
        dib->pixels.resize(static_cast<std::size_t>(storeBytes(Width, Height, Depth)));  // zero as allocated
    } catch (const std::bad_alloc&) {
        delete dib;
        return nullptr;
    }
    // Bits points into the vector's buffer and stays valid only while this section lives and its
    // pixels are not resized.
    Bits = dib->pixels.data();
    return dib;
}

void ZImage::FreeDib() {
    if (!Dib) {
        Bits = nullptr;
        return;
    }
    // Freeing the bitmap under an open context would leave the context pointing at freed memory.
    ZASSERT_TEXT(kUnit, BakDib == nullptr, "BakDib == NULL");
    // A context still holding the section is switched to the stock bitmap, so it never refers to
    // the deleted section.
    if (Dib->heldBy) Dib->heldBy->selected = draw::stockBitmap();
    delete Dib;
    Dib = nullptr;
    Bits = nullptr;
}

ZImage* ZImage::Copy(const ZImage& source) {
    // Returning early matters: the steps below would otherwise free the very bitmap and table they
    // copy from.
    if (&source == this) return this;
    ZASSERT_TEXT(kUnit, BakDib == nullptr, "BakDib == NULL");
    FreeAnime();

    // An undo step copies an image of the same size over and over: keep the store, skip the
    // page faults of a fresh allocation.
    const DibSection* from = source.Dib;
    const bool reuse = Dib && from && Dib->width == from->width && Dib->height == from->height &&
                       Dib->depth == from->depth && Dib->pixels.size() == from->pixels.size();
    if (!reuse) FreeDib();

    Wnd = source.Wnd;
    Width = source.Width;
    Height = source.Height;
    Depth = source.Depth;
    Palsize = source.Palsize;
    bool complete = true;
    if (from) {
        // MakeDib builds the store from the fields just copied, so its size equals the source's
        // and the memcpy fits. The copied colour table then replaces the one MakeDib filled in.
        if (!reuse) Dib = MakeDib();
        if (Dib) {
            Dib->palsize = from->palsize;
            Dib->colours = from->colours;
            std::memcpy(Dib->pixels.data(), from->pixels.data(), from->pixels.size());
            Bits = Dib->pixels.data();
        } else {
            complete = false;
        }
    }
    // Header and Palsize are copied after MakeDib, because MakeDib rewrites header fields and
    // forces Palsize to 16 or 256 for depths 4 and 8.
    Header = source.Header;
    Palsize = source.Palsize;

    if (source.Anime.frames > 0 && source.Anime.table) {
        if (AllocAnime(source.Anime.frames)) {
            std::memcpy(Anime.table, source.Anime.table, std::size_t(Anime.frames) * sizeof(AnimeFrame));
        } else {
            complete = false;
        }
    }
    Anime.value = source.Anime.value;
    // After a failed AllocAnime, frames stays 0 so the count never promises missing entries. A
    // source with a null table passes its count on unchanged.
    if (Anime.table || !source.Anime.table) Anime.frames = source.Anime.frames;
    return complete ? this : nullptr;
}

DrawContext* ZImage::OpenDC() {
    ZASSERT_TEXT(kUnit, Dib != nullptr, "Dib != NULL");
    ZASSERT_TEXT(kUnit, BakDib == nullptr, "BakDib == NULL");
    DrawContext* hdc = draw::createContext();
    // BakDib keeps whatever the new context held before, and CloseDC puts it back. Each OpenDC
    // must be paired with one CloseDC before the next OpenDC, FreeDib or Copy.
    BakDib = draw::selectBitmap(hdc, Dib);
    // Null when another context still holds the bitmap, which no caller may leave behind.
    ZASSERT_TEXT(kUnit, BakDib != nullptr, "BakDib != NULL");
    return hdc;
}

void ZImage::CloseDC(DrawContext* hdc) {
    ZASSERT_TEXT(kUnit, hdc != nullptr, "hdc != NULL");
    draw::selectBitmap(hdc, BakDib);
    draw::deleteContext(hdc);
    // Clearing BakDib is what lets the BakDib == NULL assertions in OpenDC, FreeDib and Copy pass
    // again.
    BakDib = nullptr;
}

void ZImage::SetPalette(std::int32_t idx, std::int32_t num, const void* entries) {
    ZASSERT(kUnit, idx < Palsize);
    ZASSERT(kUnit, idx >= 0);
    // The 64-bit sum keeps idx + num from overflowing.
    ZASSERT_TEXT(kUnit, std::int64_t{idx} + num - 1 < Palsize, "idx+num-1 < Palsize");
    if (num <= 0) return;  // nothing to move is not a failure
    // SetPalette opens its own context, so it must not be called while one from OpenDC is still
    // open.
    DrawContext* hdc = OpenDC();
    const int moved = draw::setColourTable(hdc, idx, num, entries);
    CloseDC(hdc);
    if (moved == 0) ShowLastError("SetPalette");
}

void ZImage::GetPalette(std::int32_t idx, std::int32_t num, void* entries) const {
    ZASSERT(kUnit, idx < Palsize);
    ZASSERT(kUnit, idx >= 0);
    ZASSERT_TEXT(kUnit, std::int64_t{idx} + num - 1 < Palsize, "idx+num-1 < Palsize");
    if (num <= 0) return;
    // Straight from the bitmap's table: reading needs no context, and tools ask on every call.
    const int moved = Dib && entries ? std::max(0, std::min(num, Dib->palsize - idx)) : 0;
    if (moved == 0) {
        errno = EINVAL;
        ShowLastError("GetPalette");
        return;
    }
    std::memcpy(entries, Dib->colours.data() + std::size_t(idx) * 4, std::size_t(moved) * 4);
}

bool ZImage::AllocAnime(std::int32_t n) {
    FreeAnime();
    Anime.value = 0;
    Anime.frames = 0;
    // A count of zero or less is a valid empty table: it returns true with no table and frames 0.
    if (n <= 0) return true;
    if (n > kMaxAnimeFrames) return false;
    // The nothrow form returns null instead of throwing, which becomes the false result.
    Anime.table = new (std::nothrow) AnimeFrame[std::size_t(n)];
    if (!Anime.table) return false;
    Anime.frames = n;
    return true;
}

void ZImage::FreeAnime() {
    delete[] Anime.table;
    Anime.table = nullptr;
}

void ZImage::ResizeAnime(std::int32_t n) {
    AnimeFrame* table =
        n > 0 && n <= kMaxAnimeFrames ? new (std::nothrow) AnimeFrame[std::size_t(n)] : nullptr;
    if (table && Anime.table && Anime.frames > 0) {
        // Only the first min(old, n) entries carry over. Anime.value is left as it was.
        std::memcpy(table, Anime.table, std::size_t(std::min(Anime.frames, n)) * sizeof(AnimeFrame));
    }
    delete[] Anime.table;
    Anime.table = table;
    Anime.frames = table ? n : 0;
}

std::int32_t ZImage::SetAnime(std::int32_t idx, std::int32_t num, const AnimeFrame* source) {
    // The range assertions only apply when there are frames, so an image without animation simply
    // reports 0 entries moved.
    if (Anime.frames == 0) return 0;
    ZASSERT(kUnit, idx < Anime.frames);
    ZASSERT(kUnit, idx >= 0);
    ZASSERT_TEXT(kUnit, std::int64_t{idx} + num - 1 < Anime.frames, "idx+num-1 < Anime.frames");
    // No table (after FreeAnime) holds no entries.
    if (num <= 0 || !Anime.table || !source) return 0;
    std::memcpy(Anime.table + idx, source, std::size_t(num) * sizeof(AnimeFrame));
    return num;
}

std::int32_t ZImage::GetAnime(std::int32_t idx, std::int32_t num, AnimeFrame* out) const {
    if (Anime.frames == 0) return 0;
    ZASSERT(kUnit, idx < Anime.frames);
    ZASSERT(kUnit, idx >= 0);
    ZASSERT_TEXT(kUnit, std::int64_t{idx} + num - 1 < Anime.frames, "idx+num-1 < Anime.frames");
    // The return value is the number of entries copied: num on success, 0 when nothing moved.
    if (num <= 0 || !Anime.table || !out) return 0;
    std::memcpy(out, Anime.table + idx, std::size_t(num) * sizeof(AnimeFrame));
    return num;
}

void ShowLastError(const char* caption) {
    // A null caption is shown as an empty one.
    platform::messageBox(nullptr, platform::lastErrorText(), caption ? caption : "",
                         platform::Icon::Information);
}
