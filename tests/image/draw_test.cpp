// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/colour.h"

namespace {

int g_window;

constexpr std::uint32_t kUntouched = 0x12345678;

// A w x h image whose pixel (x, y) holds index base + y * w + x.
void makeImage(ZImage& img, int w, int h, int base) {
    ASSERT_NE(img.Create(&g_window, w, h, 8), nullptr);
    for (int i = 0; i < w * h; ++i) img.Bits[i] = static_cast<std::uint8_t>(base + i);
}

std::uint32_t rampPixel(std::uint8_t i) {
    // The initial colour table: blue 127 - i, green i, red 255 - i.
    return 0xFF000000u | std::uint32_t(255 - i) << 16 | std::uint32_t(i) << 8 | std::uint8_t(127 - i);
}

struct Rect {
    int sx, sy, w, h, dx, dy;
};
std::string name(const Rect& r, int s) {
    return "src " + std::to_string(r.sx) + "," + std::to_string(r.sy) + " " + std::to_string(r.w) + "x" +
           std::to_string(r.h) + " to " + std::to_string(r.dx) + "," + std::to_string(r.dy) + " s" +
           std::to_string(s);
}

}  // namespace

TEST(ScaledCopy, BlocksOfEachPixelClippedToImageAndSurface) {
    ZImage img;
    makeImage(img, 3, 2, 10);
    struct Case {
        Rect r;
        int s;
    };
    const Case cases[] = {
        {{0, 0, 3, 2, 0, 0}, 1},   {{0, 0, 3, 2, 5, 4}, 1},    // right and bottom cut by the surface
        {{0, 0, 3, 2, 0, 0}, 3},   {{0, 0, 3, 2, -1, 1}, 3},   // left and bottom cut
        {{0, 0, 3, 2, -4, -4}, 3},                             // whole blocks cut away on the left and top
        {{1, 1, 2, 1, -3, 2}, 2},  {{-1, -1, 3, 3, 0, 0}, 3},  // source block partly outside the image
        {{1, 0, 5, 2, 3, -1}, 2},  {{0, 0, 3, 2, 100, 0}, 2},  // wholly outside the surface
    };
    const int width = 7, height = 5, stride = 9;
    for (const Case& c : cases) {
        SCOPED_TRACE(name(c.r, c.s));
        // A guard row above and below the surface must stay untouched too.
        std::vector<std::uint32_t> memory(stride * (height + 2), kUntouched);
        ASSERT_TRUE(draw::scaledCopy({memory.data() + stride, stride, width, height}, c.r.dx, c.r.dy, img,
                                     c.r.sx, c.r.sy, c.r.w, c.r.h, c.s));
        for (int y = -1; y <= height; ++y) {
            for (int x = 0; x < stride; ++x) {
                std::uint32_t expected = kUntouched;
                const int rx = x - c.r.dx, ry = y - c.r.dy;
                if (x < width && y >= 0 && y < height && rx >= 0 && ry >= 0) {
                    const int col = c.r.sx + rx / c.s, row = c.r.sy + ry / c.s;
                    if (col < c.r.sx + c.r.w && row < c.r.sy + c.r.h && col >= 0 && row >= 0 && col < 3 &&
                        row < 2)
                        expected = rampPixel(static_cast<std::uint8_t>(10 + row * 3 + col));
                }
                EXPECT_EQ(memory[(y + 1) * stride + x], expected) << "at " << x << "," << y;
            }
        }
    }
    std::vector<std::uint32_t> surface(4, kUntouched);
    EXPECT_FALSE(draw::scaledCopy({surface.data(), 2, 2, 2}, 0, 0, img, 0, 0, 1, 1, 0));
}

TEST(PlainCopy, IndicesArriveClipped) {
    ZImage source;
    makeImage(source, 5, 3, 0);
    const Rect cases[] = {
        {0, 0, 5, 3, 0, 0},
        {2, 0, 4, 4, 1, -1},  // clipped by both bitmaps
        {-2, 1, 3, 3, 0, 0},  // source block starts left of the image
    };
    for (const Rect& r : cases) {
        SCOPED_TRACE(name(r, 1));
        ZImage target;
        makeImage(target, 4, 4, 100);
        ASSERT_TRUE(draw::plainCopy(target, r.dx, r.dy, r.w, r.h, source, r.sx, r.sy));
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                int expected = 100 + y * 4 + x;
                const int rx = x - r.dx, ry = y - r.dy, col = r.sx + rx, row = r.sy + ry;
                if (rx >= 0 && ry >= 0 && rx < r.w && ry < r.h && col >= 0 && row >= 0 && col < 5 && row < 3)
                    expected = row * 5 + col;
                EXPECT_EQ(target.Bits[y * 4 + x], expected) << "at " << x << "," << y;
            }
        }
    }
}

TEST(PlainCopy, ThroughContextsAndWithinOneImage) {
    ZImage source, target;
    makeImage(source, 5, 3, 0);
    makeImage(target, 5, 3, 100);
    DrawContext* to = target.OpenDC();
    DrawContext* from = draw::createContext();
    DibSection* previous = draw::selectBitmap(from, source.Dib);
    ASSERT_EQ(previous, draw::stockBitmap());
    // A bitmap is held by one context at a time.
    DrawContext* other = draw::createContext();
    EXPECT_EQ(draw::selectBitmap(other, source.Dib), nullptr);
    EXPECT_FALSE(draw::plainCopy(to, 0, 0, 5, 3, other, 0, 0));
    draw::deleteContext(other);
    EXPECT_TRUE(draw::plainCopy(to, 0, 0, 5, 3, from, 0, 0));
    draw::selectBitmap(from, previous);
    draw::deleteContext(from);
    target.CloseDC(to);
    EXPECT_EQ(std::vector<std::uint8_t>(target.Bits, target.Bits + 15),
              std::vector<std::uint8_t>(source.Bits, source.Bits + 15));

    // Overlapping copy within one image, downwards and to the right.
    draw::plainCopy(source, 1, 1, 4, 2, source, 0, 0);
    const std::vector<std::uint8_t> expected = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 10, 5, 6, 7, 8};
    EXPECT_EQ(std::vector<std::uint8_t>(source.Bits, source.Bits + 15), expected);
}

TEST(DisplayColour, EntryAndColourConvert) {
    const std::uint8_t entry[4] = {0x11, 0x22, 0x33, 0x99};  // blue, green, red, reserved
    EXPECT_EQ(colour::fromEntry(entry), 0x00112233u);
    EXPECT_EQ(colour::toPixel(colour::fromEntry(entry)), 0xFF332211u);
    EXPECT_EQ(colour::display(0x33, 0x22, 0x11), 0x00112233u);
    EXPECT_EQ(colour::red(0x00112233u) | colour::green(0x00112233u) << 8 | colour::blue(0x00112233u) << 16,
              0x00112233u);
    std::uint8_t back[4] = {1, 1, 1, 1};
    colour::toEntry(0x00112233u, back);
    EXPECT_EQ(back[0], 0x11);
    EXPECT_EQ(back[1], 0x22);
    EXPECT_EQ(back[2], 0x33);
    EXPECT_EQ(back[3], 0);
}

// Entries whose fourth byte marks them transparent are drawn over a checkerboard anchored at the
// image's corner (squares of 8 view pixels, half a cell from x8 on), each mixed by its opacity;
// opaque entries stay as they were. Checked pixel by pixel against the rule, at several scales and
// scroll offsets, against the same image with no transparent entry.
TEST(ScaledCopy, TransparentEntriesOverACheckerboard) {
    ZImage img;
    makeImage(img, 9, 7, 0);  // indices 0 .. 62
    std::uint8_t table[4 * 256];
    img.GetPalette(0, 256, table);
    for (int i = 0; i < 63; i += 3) table[4 * i + 3] = static_cast<std::uint8_t>(i == 0 ? 255 : 4 * i);
    img.SetPalette(0, 256, table);
    const int width = 40, height = 36;
    for (int s : {1, 2, 3, 4, 8, 16}) {
        for (int scroll : {0, 3, 13}) {
            SCOPED_TRACE("s" + std::to_string(s) + " scroll " + std::to_string(scroll));
            const int sx = scroll / s, sy = scroll / (s + 1);
            const int dx = -(scroll % s), dy = -(scroll % (s + 1) % s);
            std::vector<std::uint32_t> surface(width * height, kUntouched);
            ASSERT_TRUE(
                draw::scaledCopy({surface.data(), width, width, height}, dx, dy, img, sx, sy, 9, 7, s));
            const int side = s >= 8 ? s / 2 : 8;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const int col = sx + (x - dx) / s, row = sy + (y - dy) / s;
                    std::uint32_t expected = kUntouched;
                    if (col < 9 && row < 7) {
                        const std::uint8_t* e = table + 4 * (row * 9 + col);
                        const std::int64_t vx = std::int64_t{sx} * s + (x - dx),
                                           vy = std::int64_t{sy} * s + (y - dy);
                        expected = e[3] == 0 ? colour::toPixel(colour::fromEntry(e))
                                             : colour::overChecker(e, colour::lightSquare(vx, vy, side)
                                                                          ? colour::kCheckerLight
                                                                          : colour::kCheckerDark);
                    }
                    ASSERT_EQ(surface[y * width + x], expected) << "at " << x << "," << y;
                }
            }
        }
    }
}

TEST(Colour, OverCheckerMixesByOpacity) {
    const std::uint8_t opaque[4] = {10, 20, 30, 0}, clear[4] = {10, 20, 30, 255}, half[4] = {0, 0, 255, 128};
    EXPECT_EQ(colour::overChecker(opaque, colour::kCheckerLight), 0xFF1E140Au);
    EXPECT_EQ(colour::overChecker(clear, colour::kCheckerDark), 0xFF999999u);
    EXPECT_EQ(colour::overChecker(half, 0), 0xFF7F0000u);  // 255 x 127 / 255
    EXPECT_TRUE(colour::lightSquare(0, 0, 8));
    EXPECT_FALSE(colour::lightSquare(8, 0, 8));
    EXPECT_FALSE(colour::lightSquare(-1, 0, 8));  // squares continue across the corner
    EXPECT_TRUE(colour::lightSquare(-1, -1, 8));
}

// A table given with the copy stands in for the bitmap's own: the image's table is not read, entries
// past the given count show black, and a transparent entry of the given table shows over the
// checkerboard. The same table as the image's draws exactly what the plain copy draws.
TEST(ScaledCopy, ExplicitColourTableStandsInForTheBitmaps) {
    ZImage img;
    makeImage(img, 4, 3, 0);  // indices 0 .. 11
    std::uint8_t own[4 * 256];
    img.GetPalette(0, 256, own);
    const int width = 12, height = 9, s = 3;
    std::vector<std::uint32_t> plain(width * height, kUntouched), same(width * height, kUntouched);
    ASSERT_TRUE(draw::scaledCopy({plain.data(), width, width, height}, 0, 0, img, 0, 0, 4, 3, s));
    ASSERT_TRUE(
        draw::scaledCopy({same.data(), width, width, height}, 0, 0, *img.Dib, 0, 0, 4, 3, s, own, 256));
    EXPECT_EQ(same, plain);

    // Entry i shows the colour of entry 11 - i; entry 5 transparent; only 10 entries given.
    std::uint8_t other[4 * 10];
    for (int i = 0; i < 10; ++i)
        for (int b = 0; b < 4; ++b) other[4 * i + b] = own[4 * (11 - i) + b];
    other[4 * 5 + 3] = 255;
    std::vector<std::uint32_t> shown(width * height, kUntouched);
    ASSERT_TRUE(
        draw::scaledCopy({shown.data(), width, width, height}, 0, 0, *img.Dib, 0, 0, 4, 3, s, other, 10));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int index = (y / s) * 4 + x / s;
            std::uint32_t expected = 0xFF000000u;
            if (index == 5)
                expected = colour::overChecker(
                    other + 20, colour::lightSquare(x, y, 8) ? colour::kCheckerLight : colour::kCheckerDark);
            else if (index < 10)
                expected = rampPixel(static_cast<std::uint8_t>(11 - index));
            ASSERT_EQ(shown[y * width + x], expected) << "at " << x << "," << y;
        }
    // The image's own table is untouched.
    std::uint8_t after[4 * 256];
    img.GetPalette(0, 256, after);
    EXPECT_EQ(std::memcmp(after, own, sizeof own), 0);
}
