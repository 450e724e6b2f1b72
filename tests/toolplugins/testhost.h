// A small document for driving tool plug-ins as the program does: it owns the records of the tool
// boundary, answers the host functions and records what the tools ask of it.
#pragma once

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "plugin-host/zplgtl.h"
#include "zbt.h"

namespace toolplugins {

// The pixels live in one vector with kGuard bytes of kGuardByte before and after them, so a write
// past either end shows in guardsIntact. The constructor points context at this object's own image
// and callbacks, and each static host function gets this object back through Document.
class TestDoc {
public:
    static constexpr std::size_t kGuard = 64;
    static constexpr std::uint8_t kGuardByte = 0xEE;

    TestDoc(std::int32_t width, std::int32_t height, void* window = nullptr)
        : width(width), height(height),
          m_storage(kGuard * 2 + static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kGuardByte) {
        // The guard bytes stay 0xEE; only the pixel part starts at index 0.
        std::memset(pixels(), 0, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        // The palette starts as a grey ramp: entry i is (i, i, i).
        for (int i = 0; i < 256; ++i) setEntry(i, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i));
        context.Target = &image;
        context.Host = &callbacks;
        callbacks.Window = window;
        callbacks.Document = this;
        callbacks.Refresh = &TestDoc::hostRefresh;
        callbacks.Refill = &TestDoc::hostRefill;
        callbacks.GetActive = &TestDoc::hostGetActive;
        callbacks.ApplyPalette = &TestDoc::hostApplyPalette;
        callbacks.ApplyAnime = &TestDoc::hostApplyAnime;
        // Because the constructor calls prepare, refills counts 1 before any tool call.
        prepare(image);
    }

    std::uint8_t* pixels() { return m_storage.data() + kGuard; }
    // There is no bounds check here; setArt and art rely on coordinates inside width and height.
    std::uint8_t& at(int x, int y) { return pixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
    // Both ends are compared byte for byte, the trailing guard from the back.
    bool guardsIntact() const {
        for (std::size_t i = 0; i < kGuard; ++i)
            if (m_storage[i] != kGuardByte || m_storage[m_storage.size() - 1 - i] != kGuardByte) return false;
        return true;
    }
    void setEntry(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        // Each entry is four bytes in blue, green, red, zero order, so index i occupies bytes 4i
        // to 4i + 3.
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
                // 10 maps to 'a' and 35 to 'z'; larger values run past 'z'.
                s += v == 0 ? '.' : v < 10 ? static_cast<char>('0' + v) : static_cast<char>('a' + v - 10);
            }
        }
        return s;
    }
    // This is the inverse of art. The string must match width and height, since at() does not
    // check.
    void setArt(const std::string& s) {
        int x = 0, y = 0;
        for (char ch : s) {
            if (ch == '|') { ++y; x = 0; continue; }
            at(x++, y) = static_cast<std::uint8_t>(ch == '.' ? 0 : ch <= '9' ? ch - '0' : ch - 'a' + 10);
        }
    }

    // What the program does before a call (its PrepareToolImage).
    void prepare(ToolImage& t) {
        // refills counts every prepare, whether from call or from a tool's Refill.
        ++refills;
        t.ColourIndex = colour;
        t.CursorX = cursorX;
        t.CursorY = cursorY;
        std::memcpy(t.Selection, selection, sizeof selection);
        t.Width = width;
        t.Height = height;
        t.Bits = pixels();
        // The tool gets a fresh copy of palette each time, so a tool's edits reach only
        // m_palBuffer. The next prepare overwrites them, since hostApplyPalette does nothing.
        std::memcpy(m_palBuffer, palette, sizeof m_palBuffer);
        t.Palette = m_palBuffer;
        t.Anime = &m_anime;
        t.Dib = nullptr;
    }

    // The program's CallTool: kind 0 Down, 1 Drag, 2 Up, 3 Dialog.
    void call(ZPlgtl& host, int idx, int kind) {
        // Preparing again before each call gives the tool the current colour, cursor and
        // selection.
        prepare(image);
        // Module comes from the host for the tool at idx. Document is reset in case a test changed
        // it.
        callbacks.Module = host.ModuleOf(idx);
        callbacks.Document = this;
        switch (kind) {
        case 0: host.CallDown(idx, &context); break;
        case 1: host.CallDrag(idx, &context); break;
        case 2: host.CallUp(idx, &context); break;
        // Any kind other than 0, 1 or 2 goes to Dialog.
        default: host.CallDialog(idx, &context); break;
        }
    }
    // down and drag only set the cursor and then call with kinds 0 and 1.
    void down(ZPlgtl& host, int idx, int x, int y) { cursorX = x; cursorY = y; call(host, idx, 0); }
    void drag(ZPlgtl& host, int idx, int x, int y) { cursorX = x; cursorY = y; call(host, idx, 1); }

    std::int32_t width, height;
    std::uint8_t palette[ZBT_PALETTE_SIZE] = {};
    std::int32_t colour = 1, cursorX = 0, cursorY = 0;
    std::int32_t selection[4] = {0, 0, 0, 0};

    ToolImage image{};
    ToolCallbacks callbacks{};
    ToolContext context{};

    // Each non-null Refresh rectangle is kept in arrival order, unsorted and unclipped.
    std::vector<ToolRect> refreshes;  // rectangles as the tool gave them
    int wholeRefreshes = 0;           // Refresh with null
    int refills = 0;
    int getActives = 0;

    // What GetActive answers, for every document.
    static inline TestDoc* active = nullptr;

private:
    static void ZBT_CALL hostRefresh(void* d, const ToolRect* r) {
        // d is the callbacks.Document the tool passed back, which is this TestDoc.
        auto* doc = static_cast<TestDoc*>(d);
        if (r) doc->refreshes.push_back(*r);
        else ++doc->wholeRefreshes;
    }
    static void ZBT_CALL hostRefill(void* d, ToolImage* t) { static_cast<TestDoc*>(d)->prepare(*t); }
    // The answer is the shared active pointer whichever document is asked; only the asking
    // document's getActives count rises.
    static void* ZBT_CALL hostGetActive(void* d) {
        ++static_cast<TestDoc*>(d)->getActives;
        return active;
    }
    // Applying a palette or an animation is not recorded here.
    static void ZBT_CALL hostApplyPalette(void*) {}
    static void ZBT_CALL hostApplyAnime(void*) {}

    std::vector<std::uint8_t> m_storage;
    std::uint8_t m_palBuffer[ZBT_PALETTE_SIZE] = {};
    ToolAnime m_anime{};
};

// The position of the tool named `utf8Name` in the host's list, or -1.
inline int toolIndex(const ZPlgtl& host, const std::string& utf8Name) {
    // This returns the first tool whose name matches exactly, comparing byte for byte.
    std::vector<std::string> names;
    host.ListNames(names);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == utf8Name) return static_cast<int>(i);
    return -1;
}

}  // namespace toolplugins

// For comparing and printing the rectangles tools refresh (ToolRect is a global C record).
inline bool operator==(const ToolRect& a, const ToolRect& b) {
    // These operators are in the global namespace alongside ToolRect, so EXPECT_EQ can compare and
    // print rectangles.
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}
inline std::ostream& operator<<(std::ostream& os, const ToolRect& r) {
    return os << "{" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << "}";
}
