// SPDX-License-Identifier: GPL-3.0-or-later
// ZImage: the one in-memory form of an indexed image: pixels, colour table and animation block.
// Pixel memory is packed, top row first: pixel (x, y) is byte y * Width + x.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/memory.h"

// The 40-byte bitmap information header, little-endian fields.
struct BitmapInfoHeader {
    std::uint32_t biSize;
    std::int32_t biWidth;
    std::int32_t biHeight;
    std::uint16_t biPlanes;
    std::uint16_t biBitCount;
    std::uint32_t biCompression;
    std::uint32_t biSizeImage;
    std::int32_t biXPelsPerMeter;
    std::int32_t biYPelsPerMeter;
    std::uint32_t biClrUsed;
    std::uint32_t biClrImportant;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

// One opaque 20-byte animation frame entry.
struct AnimeFrame {
    std::uint8_t bytes[20];
};
static_assert(sizeof(AnimeFrame) == 20);

// The animation record as tools see it: value, frame count, entries.
struct AnimeBlock {
    std::int32_t value;
    std::int32_t frames;
    AnimeFrame* table;
};

// Pixel stores come zeroed from the system and are not written again when made (a new image or an
// undo slot would otherwise touch every page twice).
template <class T>
struct PixelAllocator {
    using value_type = T;
    PixelAllocator() = default;
    template <class U>
    PixelAllocator(const PixelAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
        void* block = platform::allocateZeroed(n * sizeof(T));
        if (!block) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* p, std::size_t n) noexcept { platform::freeZeroed(p, n * sizeof(T)); }
    // Value-initialised elements are left as the zeroed memory has them.
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const PixelAllocator&, const PixelAllocator&) { return true; }
};
using PixelStore = std::vector<std::uint8_t, PixelAllocator<std::uint8_t>>;

// Our device-independent bitmap: the pixel store and its colour table. `Dib` handles point to one.
struct DibSection {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t depth = 0;
    std::int32_t palsize = 0;
    std::vector<std::uint8_t> colours;     // palsize entries of blue, green, red, reserved
    PixelStore pixels;                     // packed rows, top row first
    struct DrawContext* heldBy = nullptr;  // the context it is selected into, if any
};

// A memory drawing context: holds at most one bitmap at a time.
struct DrawContext {
    DibSection* selected = nullptr;
};

using WindowHandle = void*;  // a QWidget* in this build; never owned by an image
using DibHandle = DibSection*;

class ZImage {
public:
    // Sides above this are refused by Create, so no byte count can overflow.
    static constexpr std::int32_t kMaxSide = 16384;
    // The largest pixel store Create makes: that of a kMaxSide x kMaxSide 8-bit image.
    static constexpr std::int64_t kMaxBytes = std::int64_t{kMaxSide} * kMaxSide;
    // Frame tables above this many entries are refused (the count may come from a plug-in).
    static constexpr std::int32_t kMaxAnimeFrames = 1 << 20;

    ZImage();
    ~ZImage();
    ZImage(const ZImage&) = delete;
    ZImage& operator=(const ZImage&) = delete;

    // Stores the four values and makes the bitmap; returns Bits, or null when no bitmap could be made
    // (nothing is then allocated). Expects an image without a bitmap.
    // Sizes come from files and from the user, so they are refused (null, the image left as it was)
    // rather than asserted: a side <= 0 or > kMaxSide, a depth other than 1, 4, 8, 16, 24 or 32, or a
    // store above kMaxBytes. A null `wnd` stays a programming error ("Wnd != NULL").
    std::uint8_t* Create(WindowHandle wnd, std::int32_t width, std::int32_t height, std::int32_t depth);
    void FreeDib();
    // Makes this image an exact duplicate of `source`; returns this image, or null when a bitmap or
    // frame table the source has could not be obtained for the copy (Bits or Anime.table is then null).
    // A bitmap of the same size and depth is reused, so an undo step allocates nothing.
    ZImage* Copy(const ZImage& source);

    DrawContext* OpenDC();
    void CloseDC(DrawContext* hdc);

    // Entries idx .. idx+num-1, 4 bytes each (blue, green, red, reserved).
    void SetPalette(std::int32_t idx, std::int32_t num, const void* entries);
    void GetPalette(std::int32_t idx, std::int32_t num, void* entries) const;

    // False when no table could be obtained (or n > kMaxAnimeFrames); Anime.frames is then 0, so the
    // frame count never promises entries that are not there.
    bool AllocAnime(std::int32_t n);
    void FreeAnime();
    // A refused or failed resize leaves no table and Anime.frames 0; callers compare Anime.frames to n.
    void ResizeAnime(std::int32_t n);
    std::int32_t SetAnime(std::int32_t idx, std::int32_t num, const AnimeFrame* source);
    std::int32_t GetAnime(std::int32_t idx, std::int32_t num, AnimeFrame* out) const;

    WindowHandle Wnd = nullptr;
    BitmapInfoHeader Header{};
    DibHandle Dib = nullptr;
    DibHandle BakDib = nullptr;  // non-null only between OpenDC and CloseDC
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t Depth = 0;
    std::int32_t Palsize = 0;
    AnimeBlock Anime{};
    std::uint8_t* Bits = nullptr;

private:
    DibHandle MakeDib();
};

// Shows the system's text for the last error in an information box captioned `caption`.
void ShowLastError(const char* caption);
