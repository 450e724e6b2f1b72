// SPDX-License-Identifier: GPL-3.0-or-later
// Images of more than 256 colours: the quantiser both plug-ins build in, and dibport.zbi and
// pngport.zbi loaded through ZPlgin as the program loads them, with the reduce dialog answered by the
// scripted seam (zhost.h, ZHostReduceDialog).
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <set>

#include "plugin-host/zplgin.h"
#include "quantise.h"
#include "support.h"
#include "tests/support/scripted_dialogs.h"

using namespace fileplugins_test;

namespace {

// width x height RGBA pixels, 4 x 100 = 400 colours when the image is 100 wide and 4 high.
Bytes gradient(int width, int height, std::uint8_t alpha = 255) {
    Bytes rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rgba.insert(rgba.end(), {std::uint8_t(x * 255 / std::max(1, width - 1)), std::uint8_t(y * 60),
                                     std::uint8_t((x * 7 + y * 31) & 255), alpha});
    return rgba;
}

std::size_t distinct(const Bytes& values) {
    return std::set<std::uint8_t>(values.begin(), values.end()).size();
}

// The colour (red, green, blue, alpha) each pixel shows through the palette.
Bytes shownColours(const Bytes& bits, const std::uint8_t* palette) {
    Bytes out;
    for (std::uint8_t i : bits) {
        const std::uint8_t* e = palette + 4 * i;
        out.insert(out.end(), {e[2], e[1], e[0], std::uint8_t(255 - e[3])});
    }
    return out;
}

// --- files written here, independently of the plug-ins ---

void putBe32(Bytes& b, std::uint32_t v) {
    for (int s : {24, 16, 8, 0}) b.push_back(static_cast<std::uint8_t>(v >> s));
}

void chunk(Bytes& out, const char* type, const Bytes& data) {
    putBe32(out, std::uint32_t(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    putBe32(out, std::uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

// An RGBA PNG (colour type 6) of 8 or 16 bits per sample; 16-bit samples are the 8-bit ones with
// `low` as their low byte.
Bytes rgbaPng(int width, int height, const Bytes& rgba, int depth = 8, std::uint8_t low = 0) {
    Bytes raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width * 4; ++x) {
            raw.push_back(rgba[std::size_t(y * width * 4 + x)]);
            if (depth == 16) raw.push_back(low);
        }
    }
    uLongf size = compressBound(uLong(raw.size()));
    Bytes z(size);
    compress(z.data(), &size, raw.data(), uLong(raw.size()));
    z.resize(size);
    Bytes ihdr;
    putBe32(ihdr, std::uint32_t(width));
    putBe32(ihdr, std::uint32_t(height));
    ihdr.insert(ihdr.end(), {std::uint8_t(depth), 6, 0, 0, 0});
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}

enum class BmpKind { Rgb24, Rgb32, Fields32 };

// A 24- or 32-bit BMP, bottom row first unless `topDown`. Fields32: a version 5 header with bit
// fields that put alpha in the top byte.
Bytes truecolourBmp(int width, int height, const Bytes& rgba, BmpKind kind, bool topDown = false) {
    const int bpp = kind == BmpKind::Rgb24 ? 24 : 32;
    const std::uint32_t infoSize = kind == BmpKind::Fields32 ? 124 : 40;
    const std::uint32_t rowBytes = std::uint32_t((width * bpp + 31) / 32 * 4);
    const std::uint32_t offset = 14 + infoSize;
    Bytes b(offset + rowBytes * std::uint32_t(height), 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, std::uint32_t(b.size()));
    put32(b, 10, offset);
    put32(b, 14, infoSize);
    put32(b, 18, std::uint32_t(width));
    put32(b, 22, std::uint32_t(topDown ? -height : height));
    put16(b, 26, 1);
    put16(b, 28, std::uint16_t(bpp));
    if (kind == BmpKind::Fields32) {
        put32(b, 30, 3);
        put32(b, 54, 0x00FF0000);
        put32(b, 58, 0x0000FF00);
        put32(b, 62, 0x000000FF);
        put32(b, 66, 0xFF000000);
    }
    for (int y = 0; y < height; ++y) {
        const int fileRow = topDown ? y : height - 1 - y;
        std::uint8_t* row = &b[offset + std::uint32_t(fileRow) * rowBytes];
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = &rgba[std::size_t(y * width + x) * 4];
            std::uint8_t* q = row + x * (bpp / 8);
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
            if (bpp == 32) q[3] = kind == BmpKind::Fields32 ? p[3] : 0;
        }
    }
    return b;
}

}  // namespace

// --- the quantiser itself ---

TEST(Quantise, ReducesToTheColoursAskedInEveryDithering) {
    const int w = 100, h = 4;
    const Bytes rgba = gradient(w, h);
    ASSERT_EQ(quantise::countColours(rgba.data(), w * h), 400u);
    for (int colours : {2, 16, 256}) {
        for (quantise::Dither dither :
             {quantise::Dither::None, quantise::Dither::FloydSteinberg, quantise::Dither::Ordered}) {
            SCOPED_TRACE(std::to_string(colours) + " " + quantise::ditherName(dither));
            Bytes palette(1024, 0xEE), bits(std::size_t(w * h), 0xEE);
            ASSERT_TRUE(quantise::reduce(rgba.data(), w, h, colours, dither, palette.data(), bits.data()));
            EXPECT_LE(distinct(bits), std::size_t(colours));
            EXPECT_LT(*std::max_element(bits.begin(), bits.end()), colours);
            // Entries past the ones made are black and opaque, as the contract's new images have them.
            EXPECT_TRUE(
                std::all_of(palette.begin() + 4 * colours, palette.end(), [](auto v) { return v == 0; }));
        }
    }
}

TEST(Quantise, FullyTransparentPixelsShareOneEntryAndPartialAlphaIsKept) {
    const int w = 100, h = 4;
    Bytes rgba = gradient(w, h);
    for (int x = 0; x < w; ++x) {
        rgba[std::size_t(x) * 4 + 3] = 0;        // row 0: transparent, each with colours of its own
        rgba[std::size_t(w + x) * 4 + 3] = 128;  // row 1: half transparent
    }
    for (quantise::Dither dither :
         {quantise::Dither::None, quantise::Dither::FloydSteinberg, quantise::Dither::Ordered}) {
        SCOPED_TRACE(quantise::ditherName(dither));
        Bytes palette(1024), bits(std::size_t(w * h));
        ASSERT_TRUE(quantise::reduce(rgba.data(), w, h, 64, dither, palette.data(), bits.data()));
        const std::uint8_t clear = bits[0];
        EXPECT_EQ(palette[4 * clear + 3], 255);
        for (int i = 0; i < w * h; ++i) EXPECT_EQ(bits[std::size_t(i)] == clear, i < w) << i;
        for (int x = 0; x < w; ++x) {
            const int shown = 255 - palette[4 * bits[std::size_t(w + x)] + 3];
            EXPECT_NEAR(shown, 128, 16) << x;
        }
    }
}

TEST(Quantise, OrderedDitheringLeavesAColourThePaletteHoldsFlat) {
    // Left half one flat colour, right half a ramp: the flat colour gets an entry of its own, and
    // the pattern stays in the ramp.
    const int w = 64, h = 16;
    Bytes rgba;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Bytes px = x < w / 2 ? Bytes{40, 120, 200, 255}
                                       : Bytes{std::uint8_t(x * 4), std::uint8_t(y * 16), 90, 255};
            rgba.insert(rgba.end(), px.begin(), px.end());
        }
    Bytes palette(1024), bits(std::size_t(w * h));
    ASSERT_TRUE(
        quantise::reduce(rgba.data(), w, h, 8, quantise::Dither::Ordered, palette.data(), bits.data()));
    std::set<std::uint8_t> left, right;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) (x < w / 2 ? left : right).insert(bits[std::size_t(y * w + x)]);
    EXPECT_EQ(left.size(), 1u);
    EXPECT_GT(right.size(), 2u);
}

TEST(Quantise, ExactNumberingFollowsFirstAppearanceAndCountsTransparencyOnce) {
    const Bytes rgba = {9, 9, 9, 255, 1, 2, 3, 0, 9, 9, 9, 255, 4, 5, 6, 0, 7, 7, 7, 200};
    EXPECT_EQ(quantise::countColours(rgba.data(), 5), 3u);
    Bytes palette(1024), bits(5);
    ASSERT_TRUE(quantise::indexExactly(rgba.data(), 5, palette.data(), bits.data()));
    EXPECT_EQ(bits, (Bytes{0, 1, 0, 1, 2}));
    EXPECT_EQ(Bytes(palette.begin(), palette.begin() + 12), (Bytes{9, 9, 9, 0, 0, 0, 0, 255, 7, 7, 7, 55}));
    const Bytes many = gradient(100, 3);  // 300 colours
    EXPECT_FALSE(quantise::indexExactly(many.data(), 300, palette.data(), Bytes(300).data()));
}

TEST(Quantise, RefusesWhatItCannotDo) {
    const Bytes rgba = gradient(4, 4);
    Bytes palette(1024), bits(16);
    EXPECT_FALSE(quantise::reduce(rgba.data(), 4, 4, 1, quantise::Dither::None, palette.data(), bits.data()));
    EXPECT_FALSE(
        quantise::reduce(rgba.data(), 4, 4, 257, quantise::Dither::None, palette.data(), bits.data()));
    EXPECT_FALSE(
        quantise::reduce(rgba.data(), 0, 4, 16, quantise::Dither::None, palette.data(), bits.data()));
    // Over the size limit nothing is read: the small buffer is never touched past its end.
    EXPECT_FALSE(
        quantise::reduce(rgba.data(), 8193, 8193, 16, quantise::Dither::None, palette.data(), bits.data()));
}

// --- through the plug-ins, as the program loads a file ---

class Reduce : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { host.Reload(ZUBO_OUT); }

    // The 400-colour gradient as a file of the parameter's kind.
    std::string write(const Bytes& rgba, int w, int h) {
        const std::string kind = GetParam();
        const std::string path = files.file("in." + std::string(kind == "png" ? "png" : "bmp"));
        writeBytes(path, kind == "png"     ? rgbaPng(w, h, rgba)
                         : kind == "bmp24" ? truecolourBmp(w, h, rgba, BmpKind::Rgb24)
                                           : truecolourBmp(w, h, rgba, BmpKind::Fields32));
        return path;
    }

    TempDir files;
    ZPlgin host;
};

TEST_P(Reduce, TheUsersChoiceIsAskedAndFollowed) {
    const std::string path = write(gradient(100, 4), 100, 4);
    testing_support::ScriptedDialogs dialogs;
    dialogs.answerReduce(platform::ReduceAnswer::Reduce, 16, platform::Dither::FloydSteinberg);
    auto image = host.LoadImage(testWindow(), path);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(dialogs.reductions.size(), 1u);
    EXPECT_NE(dialogs.reductions[0].text.find("この画像は400色を使っています。"), std::string::npos)
        << dialogs.reductions[0].text;
    EXPECT_EQ(dialogs.reductions[0].colours, 256);  // offered
    EXPECT_EQ(dialogs.reductions[0].dither, platform::Dither::None);
    EXPECT_TRUE(dialogs.prompts.empty());
    EXPECT_LE(distinct(pixelsOf(*image)), 16u);
    EXPECT_LT(*std::max_element(image->Bits, image->Bits + 400), 16);
    EXPECT_TRUE(host.LastLoadReduced());
    EXPECT_EQ(host.LastLoadReduction(), "400色を16色に減色しました（誤差拡散）");
}

TEST_P(Reduce, CancellingOpensNothingAndReportsNoFailure) {
    const std::string path = write(gradient(100, 4), 100, 4);
    testing_support::ScriptedDialogs dialogs;
    dialogs.answerReduce(platform::ReduceAnswer::Cancel);
    EXPECT_EQ(host.LoadImage(testWindow(), path), nullptr);
    EXPECT_TRUE(host.LastLoadDeclined());
    EXPECT_FALSE(host.LastLoadReduced());
    EXPECT_TRUE(dialogs.prompts.empty());  // no refusal box
}

TEST_P(Reduce, WithNoOneToAskTheDefaultIsTakenAndSaidOnStderr) {
    const std::string path = write(gradient(100, 4), 100, 4);
    testing_support::ScriptedDialogs dialogs;  // the offer is answered NotShown
    testing::internal::CaptureStderr();
    auto image = host.LoadImage(testWindow(), path);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(image, nullptr);
    EXPECT_NE(err.find("400色を256色に減色しました（ディザなし）"), std::string::npos) << err;
    EXPECT_TRUE(host.LastLoadReduced());
    EXPECT_EQ(host.LastLoadReduction(), "400色を256色に減色しました（ディザなし）");
}

// At most 256 colours: numbered exactly, nothing asked, not a reduced image.
TEST_P(Reduce, FewColoursLoadExactlyWithoutAsking) {
    Bytes rgba = gradient(50, 4);  // 200 colours
    rgba[3] = 0;                   // one transparent pixel (black, as the one entry for them is)
    const std::string path = write(rgba, 50, 4);
    testing_support::ScriptedDialogs dialogs;
    auto image = host.LoadImage(testWindow(), path);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(dialogs.reductions.empty());
    EXPECT_FALSE(host.LastLoadReduced());
    Bytes expected = rgba;
    if (std::string(GetParam()) == "bmp24") expected[3] = 255;  // 24 bits hold no alpha
    const Bytes palette = paletteOf(*image);
    EXPECT_TRUE(shownColours(pixelsOf(*image), palette.data()) == expected);
}

INSTANTIATE_TEST_SUITE_P(Files, Reduce, ::testing::Values("png", "bmp24", "bmp32"));

TEST(ReduceFiles, SixteenBitPngsAreReadAtEightBits) {
    TempDir files;
    ZPlgin host;
    host.Reload(ZUBO_OUT);
    testing_support::ScriptedDialogs dialogs;
    // Low bytes differ from pixel to pixel, but 8 bits give 200 colours: exact, nothing asked.
    const Bytes rgba = gradient(50, 4);
    writeBytes(files.file("deep.png"), rgbaPng(50, 4, rgba, 16, 0x5A));
    auto image = host.LoadImage(testWindow(), files.file("deep.png"));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(dialogs.reductions.empty());
    EXPECT_TRUE(shownColours(pixelsOf(*image), paletteOf(*image).data()) == rgba);
    // 400 colours at 16 bits are offered like any other.
    dialogs.answerReduce(platform::ReduceAnswer::Reduce, 32, platform::Dither::Ordered);
    writeBytes(files.file("deep400.png"), rgbaPng(100, 4, gradient(100, 4), 16));
    image = host.LoadImage(testWindow(), files.file("deep400.png"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(dialogs.reductions.size(), 1u);
    EXPECT_LE(distinct(pixelsOf(*image)), 32u);
    EXPECT_TRUE(dialogs.prompts.empty());
}

TEST(ReduceFiles, TruecolourBmpsOfEveryLayoutLoad) {
    TempDir files;
    ZPlgin host;
    host.Reload(ZUBO_OUT);
    testing_support::ScriptedDialogs dialogs;
    Bytes rgba = gradient(7, 3);  // rows of 21 and 28 bytes: padding in the 24-bit file
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    struct Case {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {{"24 bits", truecolourBmp(7, 3, rgba, BmpKind::Rgb24)},
                          {"24 bits top row first", truecolourBmp(7, 3, rgba, BmpKind::Rgb24, true)},
                          {"32 bits", truecolourBmp(7, 3, rgba, BmpKind::Rgb32)},
                          {"32 bits, bit fields", truecolourBmp(7, 3, rgba, BmpKind::Fields32)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(files.file("t.bmp"), c.file);
        auto image = host.LoadImage(testWindow(), files.file("t.bmp"));
        ASSERT_NE(image, nullptr);
        EXPECT_FALSE(host.LastLoadTruncated());
        EXPECT_TRUE(shownColours(pixelsOf(*image), paletteOf(*image).data()) == rgba);
    }
    // Cut inside its pixels: what it holds, and the host is told.
    Bytes cut = truecolourBmp(7, 3, rgba, BmpKind::Rgb24);
    cut.resize(cut.size() - 30);
    writeBytes(files.file("cut.bmp"), cut);
    ASSERT_NE(host.LoadImage(testWindow(), files.file("cut.bmp")), nullptr);
    EXPECT_TRUE(host.LastLoadTruncated());
    EXPECT_TRUE(dialogs.prompts.empty());
}
