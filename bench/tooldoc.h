// A document for driving tool plug-ins as the program does: it lends the tool-boundary records,
// refills the ToolImage before every call (palette copy included) and answers the host functions.
// Views are not redrawn here: Refresh only counts, so the figures are the tool's own.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "image/zimage.h"
#include "plugin-host/zplgtl.h"
#include "zbt.h"

namespace bench {

class ToolDoc {
public:
    // The pixels live in an image made by the image model, as a document's do.
    ToolDoc(std::int32_t w, std::int32_t h) : width(w), height(h) {
        static int window;  // any non-null owner: the image only keeps it
        m_image.Create(&window, w, h, 8);
        bits = m_image.Bits;
        for (int i = 0; i < 256; ++i) setEntry(i, i, i, i);
        context.Target = &image;
        context.Host = &callbacks;
        callbacks.Document = this;
        callbacks.Refresh = &ToolDoc::hostRefresh;
        callbacks.Refill = &ToolDoc::hostRefill;
        callbacks.GetActive = &ToolDoc::hostGetActive;
        callbacks.ApplyPalette = &ToolDoc::hostNothing;
        callbacks.ApplyAnime = &ToolDoc::hostNothing;
    }

    void setEntry(int index, int r, int g, int b) {
        palette[4 * index] = static_cast<std::uint8_t>(b);
        palette[4 * index + 1] = static_cast<std::uint8_t>(g);
        palette[4 * index + 2] = static_cast<std::uint8_t>(r);
        palette[4 * index + 3] = 0;
    }

    // What the document does before each call.
    void prepare() {
        image.ColourIndex = colour;
        image.CursorX = cursorX;
        image.CursorY = cursorY;
        std::memset(image.Selection, 0, sizeof image.Selection);
        image.Width = width;
        image.Height = height;
        image.Bits = bits;
        std::memcpy(m_palBuffer, palette, sizeof m_palBuffer);
        image.Palette = m_palBuffer;
        image.Anime = &m_anime;
        image.Dib = nullptr;
    }

    // kind 0 Down, 1 Drag, 2 Up.
    void call(ZPlgtl& host, int idx, int kind) {
        prepare();
        callbacks.Module = host.ModuleOf(idx);
        switch (kind) {
        case 0: host.CallDown(idx, &context); break;
        case 1: host.CallDrag(idx, &context); break;
        default: host.CallUp(idx, &context); break;
        }
    }
    void down(ZPlgtl& host, int idx, int x, int y) { cursorX = x; cursorY = y; call(host, idx, 0); }
    void drag(ZPlgtl& host, int idx, int x, int y) { cursorX = x; cursorY = y; call(host, idx, 1); }

    std::int32_t width, height;
    std::size_t size() const { return std::size_t(width) * std::size_t(height); }
    void load(const std::vector<std::uint8_t>& from) { std::memcpy(bits, from.data(), size()); }
    std::vector<std::uint8_t> pixels() const { return std::vector<std::uint8_t>(bits, bits + size()); }

    ZImage m_image;
    std::uint8_t* bits = nullptr;
    std::uint8_t palette[ZBT_PALETTE_SIZE] = {};
    std::int32_t colour = 1, cursorX = 0, cursorY = 0;
    ToolImage image{};
    ToolCallbacks callbacks{};
    ToolContext context{};
    long refreshes = 0;

private:
    static void ZBT_CALL hostRefresh(void* d, const ToolRect*) { ++static_cast<ToolDoc*>(d)->refreshes; }
    static void ZBT_CALL hostRefill(void* d, ToolImage*) { static_cast<ToolDoc*>(d)->prepare(); }
    static void* ZBT_CALL hostGetActive(void* d) { return d; }
    static void ZBT_CALL hostNothing(void*) {}

    std::uint8_t m_palBuffer[ZBT_PALETTE_SIZE] = {};
    ToolAnime m_anime{};
};

// The tool named `utf8Name` in the host's list, or -1.
inline int toolIndex(const ZPlgtl& host, const std::string& utf8Name) {
    std::vector<std::string> names;
    host.ListNames(names);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == utf8Name) return static_cast<int>(i);
    return -1;
}

// Row spans where `after` differs from `before`: (offset, length) pairs in one flat image.
struct Span {
    std::uint32_t offset;
    std::uint32_t length;
};
inline std::vector<Span> changedSpans(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after,
                                      std::int32_t width) {
    std::vector<Span> spans;
    const std::size_t n = before.size();
    for (std::size_t row = 0; row < n; row += std::size_t(width)) {
        std::size_t x = 0;
        while (x < std::size_t(width)) {
            if (before[row + x] == after[row + x]) {
                ++x;
                continue;
            }
            const std::size_t start = x;
            while (x < std::size_t(width) && before[row + x] != after[row + x]) ++x;
            spans.push_back({static_cast<std::uint32_t>(row + start), static_cast<std::uint32_t>(x - start)});
        }
    }
    return spans;
}

// The limit: one memset per span.
inline void paintSpans(std::uint8_t* bits, const std::vector<Span>& spans, std::uint8_t ink) {
    for (const Span& s : spans) std::memset(bits + s.offset, ink, s.length);
}

// Puts the spans of `from` back into `bits`: undoes a run without touching the rest of the image,
// so that the caches hold what they would hold between two clicks.
inline void restoreSpans(std::uint8_t* bits, const std::uint8_t* from, const std::vector<Span>& spans) {
    for (const Span& s : spans) std::memcpy(bits + s.offset, from + s.offset, s.length);
}

}  // namespace bench
