// SPDX-License-Identifier: GPL-3.0-or-later
// A document for driving tool plug-ins as the program does, without its windows: it lends the records
// of the tool boundary, refills the ToolImage before every call (palette copy included), answers the
// host functions and records what the tools ask of it. Header-only so that the calls a benchmark
// times stay inline, and so that benchmarks can use it without the test libraries.
#pragma once

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "image/zimage.h"
#include "plugin-host/zplgtl.h"
#include "zbt.h"

namespace testing_support {

// Calls tool idx's entry point for `kind`: 0 Down, 1 Drag, 2 Up, 3 (or any other) Dialog.
inline void callKind(ZPlgtl& host, int idx, int kind, ToolContext* context) {
    switch (kind) {
        case 0:
            host.CallDown(idx, context);
            break;
        case 1:
            host.CallDrag(idx, context);
            break;
        case 2:
            host.CallUp(idx, context);
            break;
        default:
            host.CallDialog(idx, context);
            break;
    }
}

class ToolDoc {
public:
    enum class Mode {
        // Pixels between guard bytes, every refreshed rectangle kept: for tests.
        Checked,
        // Pixels in an image made by the image model, as a document's are; Refresh only counted, so
        // a timing holds nothing but the tool's own work.
        Timed,
    };

    static constexpr std::size_t kGuard = 64;
    static constexpr std::uint8_t kGuardByte = 0xEE;

    // `window` is what the tools get as the owner of their dialogs.
    ToolDoc(std::int32_t width, std::int32_t height, void* window = nullptr, Mode mode = Mode::Checked)
        : width(width), height(height), m_mode(mode) {
        if (mode == Mode::Checked) {
            m_storage.assign(kGuard * 2 + size(), kGuardByte);
            m_bits = m_storage.data() + kGuard;
            std::memset(m_bits, 0, size());
        } else {
            static int owner;  // any non-null owner: the image only keeps it
            m_bits = m_image.Create(&owner, width, height, 8);
        }
        for (int i = 0; i < 256; ++i)
            setEntry(i, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                     static_cast<std::uint8_t>(i));
        context.Target = &image;
        context.Host = &callbacks;
        callbacks.Window = window;
        callbacks.Document = this;
        callbacks.Refresh = &ToolDoc::hostRefresh;
        callbacks.Refill = &ToolDoc::hostRefill;
        callbacks.GetActive = &ToolDoc::hostGetActive;
        callbacks.ApplyPalette = &ToolDoc::hostApplyPalette;
        callbacks.ApplyAnime = &ToolDoc::hostNothing;
        prepare(image);
    }
    // The records point into the document itself.
    ToolDoc(const ToolDoc&) = delete;
    ToolDoc& operator=(const ToolDoc&) = delete;

    std::size_t size() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }
    std::uint8_t* pixels() { return m_bits; }
    std::uint8_t& at(int x, int y) {
        return m_bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
    std::vector<std::uint8_t> snapshot() const { return std::vector<std::uint8_t>(m_bits, m_bits + size()); }
    void load(const std::vector<std::uint8_t>& from) { std::memcpy(m_bits, from.data(), size()); }

    // Checked only when asked; a Timed document has no guards and always passes.
    bool guardsIntact() const {
        for (std::size_t i = 0; i < m_storage.size() && i < kGuard; ++i)
            if (m_storage[i] != kGuardByte || m_storage[m_storage.size() - 1 - i] != kGuardByte) return false;
        return true;
    }

    void setEntry(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        palette[4 * index] = b;
        palette[4 * index + 1] = g;
        palette[4 * index + 2] = r;
        palette[4 * index + 3] = 0;
    }

    // One character per pixel, '|' between rows; '.' is index 0, '1'..'9' and 'a'..'z' the others.
    std::string art() {
        std::string s;
        for (int y = 0; y < height; ++y) {
            if (y) s += '|';
            for (int x = 0; x < width; ++x) {
                const int v = at(x, y);
                s += v == 0 ? '.' : v < 10 ? static_cast<char>('0' + v) : static_cast<char>('a' + v - 10);
            }
        }
        return s;
    }
    void setArt(const std::string& s) {
        int x = 0, y = 0;
        for (char ch : s) {
            if (ch == '|') {
                ++y;
                x = 0;
                continue;
            }
            at(x++, y) = static_cast<std::uint8_t>(ch == '.' ? 0 : ch <= '9' ? ch - '0' : ch - 'a' + 10);
        }
    }

    // What the program does before a call (its PrepareToolImage).
    void prepare(ToolImage& t) {
        ++refills;
        t.ColourIndex = colour;
        t.CursorX = cursorX;
        t.CursorY = cursorY;
        std::memcpy(t.Selection, selection, sizeof selection);
        t.Width = width;
        t.Height = height;
        t.Bits = m_bits;
        std::memcpy(m_palBuffer, palette, sizeof m_palBuffer);
        t.Palette = m_palBuffer;
        t.Anime = &m_anime;
        t.Dib = nullptr;
    }

    // The program's CallTool: kind 0 Down, 1 Drag, 2 Up, 3 Dialog.
    void call(ZPlgtl& host, int idx, int kind) {
        prepare(image);
        callbacks.Module = host.ModuleOf(idx);
        callbacks.Document = this;
        callKind(host, idx, kind, &context);
    }
    void down(ZPlgtl& host, int idx, int x, int y) {
        cursorX = x;
        cursorY = y;
        call(host, idx, 0);
    }
    void drag(ZPlgtl& host, int idx, int x, int y) {
        cursorX = x;
        cursorY = y;
        call(host, idx, 1);
    }

    std::int32_t width, height;
    std::uint8_t palette[ZBT_PALETTE_SIZE] = {};
    std::int32_t colour = 1, cursorX = 0, cursorY = 0;
    std::int32_t selection[4] = {0, 0, 0, 0};

    ToolImage image{};
    ToolCallbacks callbacks{};
    ToolContext context{};

    std::vector<ToolRect> refreshes;  // rectangles as the tool gave them (Checked only)
    long rectRefreshes = 0;           // Refresh with a rectangle
    int wholeRefreshes = 0;           // Refresh with null
    int refills = 0;
    int getActives = 0;
    int paletteApplies = 0;  // ApplyPalette: the palette buffer became `palette`

    // What GetActive answers, for every document.
    static inline ToolDoc* active = nullptr;

private:
    static void ZBT_CALL hostRefresh(void* d, const ToolRect* r) {
        auto* doc = static_cast<ToolDoc*>(d);
        if (!r) {
            ++doc->wholeRefreshes;
            return;
        }
        ++doc->rectRefreshes;
        if (doc->m_mode == Mode::Checked) doc->refreshes.push_back(*r);
    }
    static void ZBT_CALL hostRefill(void* d, ToolImage* t) { static_cast<ToolDoc*>(d)->prepare(*t); }
    static void* ZBT_CALL hostGetActive(void* d) {
        ++static_cast<ToolDoc*>(d)->getActives;
        return active;
    }
    static void ZBT_CALL hostApplyPalette(void* d) {
        auto* doc = static_cast<ToolDoc*>(d);
        ++doc->paletteApplies;
        std::memcpy(doc->palette, doc->m_palBuffer, sizeof doc->palette);
    }
    static void ZBT_CALL hostNothing(void*) {}

    Mode m_mode;
    std::vector<std::uint8_t> m_storage;  // guards and pixels (Checked)
    ZImage m_image;                       // pixels (Timed)
    std::uint8_t* m_bits = nullptr;
    std::uint8_t m_palBuffer[ZBT_PALETTE_SIZE] = {};
    ToolAnime m_anime{};
};

// The position of the tool named `utf8Name` in the host's list, or -1.
inline int toolIndex(const ZPlgtl& host, const std::string& utf8Name) {
    std::vector<std::string> names;
    host.ListNames(names);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == utf8Name) return static_cast<int>(i);
    return -1;
}

}  // namespace testing_support

// For comparing and printing the rectangles tools refresh (ToolRect is a global C record).
inline bool operator==(const ToolRect& a, const ToolRect& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}
inline std::ostream& operator<<(std::ostream& os, const ToolRect& r) {
    return os << "{" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << "}";
}
