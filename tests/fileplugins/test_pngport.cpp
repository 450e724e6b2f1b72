// SPDX-License-Identifier: GPL-3.0-or-later
// pngport.zbi, loaded from the program's folder through ZPlgin as the program loads it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zanime.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/syserror.h"
#include "plugin-host/zplgin.h"
#include "support.h"
#include "tests/support/scripted_dialogs.h"

using namespace fileplugins_test;
namespace fs = std::filesystem;

namespace {

const char kCaption[] = "PNGロードエラー";
const char kNotPng[] = "このファイルはPNGファイルではありません。";
const char kDamaged[] = "このPNGファイルは壊れています。";
const char kTooLarge[] = "画像が大きすぎます。縦横16384ピクセルまでの画像を読み込めます。";

// PNG files put together chunk by chunk, independently of the plug-in's writer.
void putBe32(Bytes& b, std::uint32_t v) {
    for (int s : {24, 16, 8, 0}) b.push_back(static_cast<std::uint8_t>(v >> s));
}
std::uint32_t be32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 |
           b[at + 3];
}

struct Chunk {
    std::string type;
    Bytes data;
};

Bytes chunkBytes(const Chunk& c) {
    Bytes out;
    putBe32(out, std::uint32_t(c.data.size()));
    Bytes body(c.type.begin(), c.type.end());
    body.insert(body.end(), c.data.begin(), c.data.end());
    out.insert(out.end(), body.begin(), body.end());
    putBe32(out, std::uint32_t(crc32(0, body.data(), uInt(body.size()))));
    return out;
}

Bytes pngOf(const std::vector<Chunk>& chunks) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Chunk& c : chunks) {
        const Bytes b = chunkBytes(c);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

Bytes ihdr(std::uint32_t w, std::uint32_t h, std::uint8_t depth, std::uint8_t colourType,
           std::uint8_t interlace = 0) {
    Bytes b;
    putBe32(b, w);
    putBe32(b, h);
    b.insert(b.end(), {depth, colourType, 0, 0, interlace});
    return b;
}

Bytes deflated(const Bytes& raw, int level = 6) {
    uLongf size = compressBound(uLong(raw.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, raw.data(), uLong(raw.size()), level) != Z_OK)
        throw std::runtime_error("zlib");
    out.resize(size);
    return out;
}

// An 8-bit palette image of w x h: rows with filter 0.
Bytes rawRows(std::uint32_t w, std::uint32_t h, std::uint8_t seed = 0) {
    Bytes raw;
    for (std::uint32_t y = 0; y < h; ++y) {
        raw.push_back(0);
        for (std::uint32_t x = 0; x < w; ++x) raw.push_back(static_cast<std::uint8_t>(x * 3 + y * 5 + seed));
    }
    return raw;
}

Bytes plteOf(int entries) {
    Bytes b;
    for (int i = 0; i < entries; ++i)
        b.insert(b.end(), {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)});
    return b;
}

// A small valid palette PNG (6 x 4, 16 entries, tRNS for 3) and its chunks.
std::vector<Chunk> goodChunks() {
    return {{"IHDR", ihdr(6, 4, 8, 3)},
            {"PLTE", plteOf(256)},
            {"tRNS", {255, 128, 0}},
            {"IDAT", deflated(rawRows(6, 4))},
            {"IEND", {}}};
}

// The chunks of a file written by the plug-in (signature and CRCs checked).
std::vector<Chunk> chunksOf(const Bytes& file) {
    std::vector<Chunk> out;
    EXPECT_GE(file.size(), 8u);
    std::size_t pos = 8;
    while (pos + 12 <= file.size()) {
        const std::uint32_t n = be32(file, pos);
        Chunk c{std::string(file.begin() + pos + 4, file.begin() + pos + 8),
                Bytes(file.begin() + pos + 8, file.begin() + pos + 8 + n)};
        EXPECT_EQ(be32(file, pos + 8 + n), std::uint32_t(crc32(0, file.data() + pos + 4, n + 4))) << c.type;
        out.push_back(std::move(c));
        pos += 12 + n;
    }
    EXPECT_EQ(pos, file.size());
    return out;
}

struct Shown {
    int boxes = 0;
    std::string text;
};

class Pngport : public ::testing::Test {
protected:
    void SetUp() override {
        host.Reload(ZUBO_OUT);
        ASSERT_EQ(host.FindByExt(".png"), pngportPath()) << "pngport.zbi is not in the program's folder";
    }

    std::unique_ptr<ZImage> loadPath(const std::string& path, Shown* shown = nullptr) {
        testing_support::ScriptedDialogs dialogs;
        auto image = host.LoadImage(testWindow(), path);
        Shown s;
        for (const auto& p : dialogs.prompts) {
            EXPECT_EQ(p.caption, kCaption);
            EXPECT_EQ(p.icon, platform::Icon::Warning);
            EXPECT_EQ(p.buttons, platform::Buttons::Ok);
            EXPECT_EQ(p.owner, nullptr);
            s.text = p.text;
            ++s.boxes;
        }
        if (shown) *shown = s;
        EXPECT_FALSE(host.Dll);
        return image;
    }

    std::unique_ptr<ZImage> loadBytes(const Bytes& bytes, Shown* shown = nullptr) {
        const std::string path = files.file("in.png");
        writeBytes(path, bytes);
        return loadPath(path, shown);
    }

    // Saves, checks the file's layout, loads it back and checks that nothing changed.
    void roundTrip(const ZImage& image) {
        const std::string path = files.file("round.png");
        ASSERT_EQ(host.SaveImage(path, image, false), 0);
        checkWritten(readBytes(path), image);
        auto back = loadPath(path);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Width, image.Width);
        EXPECT_EQ(back->Height, image.Height);
        EXPECT_TRUE(pixelsOf(*back) == pixelsOf(image));
        EXPECT_EQ(paletteOf(*back), paletteOf(image));
    }

    // 8-bit palette, no interlace, all 256 entries, tRNS only as far as the last entry not opaque.
    void checkWritten(const Bytes& file, const ZImage& image) {
        const auto chunks = chunksOf(file);
        ASSERT_GE(chunks.size(), 4u);
        EXPECT_EQ(chunks[0].type, "IHDR");
        EXPECT_EQ(chunks[0].data, ihdr(std::uint32_t(image.Width), std::uint32_t(image.Height), 8, 3));
        EXPECT_EQ(chunks[1].type, "PLTE");
        const Bytes palette = paletteOf(image);
        Bytes plte, trns;
        for (int i = 0; i < 256; ++i)
            plte.insert(plte.end(), {palette[4 * i + 2], palette[4 * i + 1], palette[4 * i]});
        for (int i = 0; i < 256; ++i) {
            if (palette[4 * i + 3] != 0) trns.resize(std::size_t(i) + 1, 255);
        }
        for (std::size_t i = 0; i < trns.size(); ++i) trns[i] = std::uint8_t(255 - palette[4 * i + 3]);
        EXPECT_EQ(chunks[1].data, plte);
        std::map<std::string, int> seen;
        for (const Chunk& c : chunks) ++seen[c.type];
        EXPECT_EQ(seen["tRNS"], trns.empty() ? 0 : 1);
        if (!trns.empty()) {
            EXPECT_EQ(chunks[2].type, "tRNS");
            EXPECT_EQ(chunks[2].data, trns);
        }
        EXPECT_EQ(chunks.back().type, "IEND");
        // The animation block: one zbAn chunk before the image data exactly when there is a block.
        const bool hasBlock = image.Anime.value != 0 || image.Anime.frames > 0;
        EXPECT_EQ(seen["zbAn"], hasBlock ? 1 : 0);
        for (std::size_t i = 0; i < chunks.size() && hasBlock; ++i) {
            if (chunks[i].type == "IDAT") ADD_FAILURE() << "zbAn after IDAT";
            if (chunks[i].type != "zbAn") continue;
            EXPECT_TRUE(chunks[i].data ==
                        animeChunk(image.Anime.value, image.Anime.frames, image.Anime.table));
            break;
        }
    }

    // The data of a zbAn chunk, put together independently of the plug-in: value and count big-endian,
    // then the entries as they are.
    static Bytes animeChunk(std::uint32_t value, std::uint32_t count, const AnimeFrame* entries,
                            std::size_t present = SIZE_MAX) {
        Bytes b;
        putBe32(b, value);
        putBe32(b, count);
        for (std::size_t k = 0; k < std::min<std::size_t>(count, present); ++k)
            b.insert(b.end(), entries[k].bytes, entries[k].bytes + 20);
        return b;
    }

    ZPlgin host;
    TempDir files;
};

}  // namespace

TEST_F(Pngport, IsListedWithItsTexts) {
    const _ZPIlst* record = nullptr;
    for (const auto& r : host.List) {
        if (r.Path == pngportPath()) record = &r;
    }
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->Format.Extensions, ".PNG");
    const unsigned char description[] = {0x50, 0x4E, 0x47, 0x83, 0x66, 0x81, 0x5B, 0x83, 0x5E,
                                         '(',  '*',  '.',  'p',  'n',  'g',  ')',  0};
    EXPECT_EQ(std::memcmp(record->Format.Description, description, sizeof description), 0);
    for (const char* ext : {".png", ".PNG", ".Png"}) EXPECT_EQ(host.FindByExt(ext), pngportPath());
    EXPECT_NE(host.MakeFilter().find("|*.PNG|"), std::string::npos) << host.MakeFilter();
}

// Files written by ImageMagick, pngcrush and optipng (fixtures/png, see make_fixtures.py): every one
// loads as Pillow reads it (or reduced, for one of more than 256 colours), and saves and loads back
// unchanged.
TEST_F(Pngport, FilesFromOtherPrograms) {
    const std::string folder = std::string(ZUBO_TEST_DATA) + "/fixtures/png/";
    std::ifstream manifest(folder + "manifest.txt");
    ASSERT_TRUE(manifest);
    int loaded = 0, converted = 0;
    for (std::string line; std::getline(manifest, line);) {
        if (line.empty()) continue;
        std::istringstream in(line);
        std::string name, what;
        in >> name >> what;
        SCOPED_TRACE(line);
        Shown shown;
        auto image = loadPath(folder + name + ".png", &shown);
        if (what == "sixteen" || what == "reduced") {
            // Opened, not refused: exactly at 8 bits, or reduced as a host that asks nothing does.
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(shown.boxes, 0);
            EXPECT_EQ(host.LastLoadReduced(), what == "reduced");
            roundTrip(*image);
            ++converted;
            continue;
        }
        ASSERT_NE(image, nullptr) << shown.text;
        EXPECT_EQ(shown.boxes, 0);
        EXPECT_EQ(image->Width, std::stoi(what));
        EXPECT_TRUE(pixelsOf(*image) == readBytes(folder + name + ".idx"));
        EXPECT_EQ(paletteOf(*image), readBytes(folder + name + ".pal"));
        roundTrip(*image);
        ++loaded;
    }
    EXPECT_GE(loaded, 30);
    EXPECT_GE(converted, 3);
}

TEST_F(Pngport, RoundTripsEveryEntryAndTransparency) {
    std::vector<std::pair<int, int>> sizes = {{1, 1},   {2, 3},     {7, 5}, {16, 16}, {ZImage::kMaxSide, 1},
                                              {1, 300}, {1031, 517}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        auto image = makeImage(w, h, w + h);  // fourth bytes 0 to 4: some entries not opaque
        roundTrip(*image);
    }
    // All opaque: no tRNS at all; only entry 0 not opaque: a tRNS of one byte.
    auto image = makeImage(9, 4, 3);
    Bytes palette = paletteOf(*image);
    for (std::size_t e = 3; e < palette.size(); e += 4) palette[e] = 0;
    image->SetPalette(0, 256, palette.data());
    roundTrip(*image);
    palette[3] = 255;
    image->SetPalette(0, 256, palette.data());
    roundTrip(*image);
    palette[3] = 0;
    palette[255 * 4 + 3] = 1;  // the last entry: all 256 in tRNS
    image->SetPalette(0, 256, palette.data());
    roundTrip(*image);
}

TEST_F(Pngport, PaletteShorterThan256EntriesGivesBlackOpaqueRest) {
    auto chunks = goodChunks();
    chunks[1].data = plteOf(3);
    auto image = loadBytes(pngOf(chunks));
    ASSERT_NE(image, nullptr);
    Bytes expected(1024, 0);
    const Bytes plte = plteOf(3);
    for (int i = 0; i < 3; ++i) {
        expected[4 * i] = plte[3 * i + 2];
        expected[4 * i + 1] = plte[3 * i + 1];
        expected[4 * i + 2] = plte[3 * i];
    }
    expected[3] = 0;     // alpha 255
    expected[7] = 127;   // alpha 128
    expected[11] = 255;  // alpha 0
    EXPECT_EQ(paletteOf(*image), expected);
    const Bytes raw = rawRows(6, 4);
    Bytes pixels;
    for (int y = 0; y < 4; ++y) pixels.insert(pixels.end(), raw.begin() + y * 7 + 1, raw.begin() + y * 7 + 7);
    EXPECT_TRUE(pixelsOf(*image) == pixels);  // indices past the palette kept as they are
}

TEST_F(Pngport, GreyImagesGiveTheirLevelsAndTheExactRamp) {
    for (std::uint8_t depth : {1, 2, 4, 8}) {
        SCOPED_TRACE(int(depth));
        const unsigned levels = 1u << depth;
        const std::uint32_t w = 13, h = 3;
        Bytes raw, pixels;
        const std::size_t rowBytes = (w * depth + 7) / 8;
        for (std::uint32_t y = 0; y < h; ++y) {
            raw.push_back(0);
            Bytes row(rowBytes, 0);
            for (std::uint32_t x = 0; x < w; ++x) {
                const unsigned v = (x + y * 3) % levels;
                pixels.push_back(std::uint8_t(v));
                row[x * depth / 8] |= std::uint8_t(v << (8 - depth - (x * depth) % 8));
            }
            raw.insert(raw.end(), row.begin(), row.end());
        }
        const std::uint8_t key = std::uint8_t(levels - 1);
        auto image = loadBytes(pngOf(
            {{"IHDR", ihdr(w, h, depth, 0)}, {"tRNS", {0, key}}, {"IDAT", deflated(raw)}, {"IEND", {}}}));
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(pixelsOf(*image) == pixels);
        Bytes expected(1024, 0);
        for (unsigned v = 0; v < levels; ++v) {
            const std::uint8_t g = std::uint8_t(v * 255 / (levels - 1));
            expected[4 * v] = expected[4 * v + 1] = expected[4 * v + 2] = g;
        }
        expected[4 * key + 3] = 255;  // the tRNS grey is fully transparent
        EXPECT_EQ(paletteOf(*image), expected);
    }
}

TEST_F(Pngport, TruecolourIsNumberedInOrderOfFirstAppearance) {
    // 3 x 2 RGBA. Interlaced, the passes deliver A, B, C (row 0 as columns 0, 2, 1), while reading
    // the finished image meets A, C, B.
    const std::uint8_t A[4] = {10, 20, 30, 255}, B[4] = {1, 2, 3, 0}, C[4] = {200, 100, 50, 128};
    const std::uint8_t* rows[2][3] = {{A, C, B}, {B, B, C}};
    for (std::uint8_t interlace : {0, 1}) {
        SCOPED_TRACE(int(interlace));
        Bytes raw;
        if (interlace) {
            // Adam7 for 3 x 2: pass 1 (0,0); pass 4 (2,0); pass 5 none; pass 6 (1,0); pass 7 row 1.
            auto pass = [&](std::initializer_list<std::pair<int, int>> px) {
                raw.push_back(0);
                for (auto [x, y] : px) raw.insert(raw.end(), rows[y][x], rows[y][x] + 4);
            };
            pass({{0, 0}});
            pass({{2, 0}});
            pass({{1, 0}});
            pass({{0, 1}, {1, 1}, {2, 1}});
        } else {
            for (auto& row : rows) {
                raw.push_back(0);
                for (auto* px : row) raw.insert(raw.end(), px, px + 4);
            }
        }
        auto image =
            loadBytes(pngOf({{"IHDR", ihdr(3, 2, 8, 6, interlace)}, {"IDAT", deflated(raw)}, {"IEND", {}}}));
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(pixelsOf(*image) == (Bytes{0, 1, 2, 2, 2, 1}));
        Bytes expected(1024, 0);
        const Bytes first = {30, 20, 10, 0, 50, 100, 200, 127, 3, 2, 1, 255};
        std::copy(first.begin(), first.end(), expected.begin());
        EXPECT_EQ(paletteOf(*image), expected);
    }
}

// 16-bit samples of every colour type are read at 8 bits, with no box (more in test_reduce.cpp).
TEST_F(Pngport, SixteenBitSamplesOfEveryColourTypeLoad) {
    for (std::uint8_t type : {0, 2, 4, 6}) {
        SCOPED_TRACE(int(type));
        static constexpr int kChannels[7] = {1, 0, 3, 0, 2, 0, 4};
        Bytes raw;
        for (int y = 0; y < 2; ++y) {
            raw.push_back(0);
            for (int i = 0; i < 2 * kChannels[type]; ++i)
                raw.insert(raw.end(), {std::uint8_t(y * 200), 0x37});
        }
        Shown shown;
        auto image =
            loadBytes(pngOf({{"IHDR", ihdr(2, 2, 16, type)}, {"IDAT", deflated(raw)}, {"IEND", {}}}), &shown);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(shown.boxes, 0);
        EXPECT_TRUE(pixelsOf(*image) == (Bytes{0, 0, 1, 1}));
        const Bytes palette = paletteOf(*image);
        EXPECT_EQ(palette[4], 200);  // the second colour's blue (or grey): the high byte
        // With alpha, the samples' high bytes: 0 (transparent) and 200.
        EXPECT_EQ(palette[3], type >= 4 ? 255 : 0);
        EXPECT_EQ(palette[7], type >= 4 ? 55 : 0);
    }
}

// Whatever a hostile file does, one box and no image; nothing allocated for a size the file cannot hold.
TEST_F(Pngport, MalformedFilesAreRefused) {
    const Bytes good = pngOf(goodChunks());
    ASSERT_NE(loadBytes(good), nullptr);
    struct Case {
        const char* name;
        Bytes file;
        const char* text;
    };
    std::vector<Case> cases;
    auto patched = [&](const char* name, std::size_t at, std::uint8_t value, const char* text) {
        Bytes f = good;
        f[at] ^= value;
        cases.push_back({name, f, text});
    };
    // Offsets: signature 8, IHDR 8 + 25, PLTE 33 + 780, tRNS 813 + 15, then IDAT.
    patched("bad signature", 1, 0x20, kNotPng);
    patched("bad IHDR CRC", 8 + 8 + 13, 1, kDamaged);
    patched("bad PLTE CRC", 33 + 8 + 768, 1, kDamaged);
    patched("bad tRNS CRC", 813 + 8 + 3, 1, kDamaged);
    patched("bad IDAT CRC", good.size() - 12 - 4, 1, kDamaged);
    {
        auto chunks = goodChunks();
        chunks[3].data = {0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01};  // no deflate stream, CRC right
        cases.push_back({"bad image data", pngOf(chunks), kDamaged});
    }
    for (std::size_t cut :
         {std::size_t{0}, std::size_t{7}, std::size_t{8}, std::size_t{20}, std::size_t{33}, std::size_t{400},
          std::size_t{813}, std::size_t{828}, std::size_t{840}, good.size() - 12}) {
        Bytes f(good.begin(), good.begin() + std::ptrdiff_t(cut));
        cases.push_back({"cut", f, cut < 8 ? kNotPng : kDamaged});
    }
    {
        Bytes f = good;  // the image data's length runs past the end of the file
        f[828] = 0x7F;
        cases.push_back({"IDAT length past the end", f, kDamaged});
        Bytes g = good;  // a text chunk claiming 2^31 - 1 bytes
        Bytes text = chunkBytes({"tEXt", {'a', 0, 'b'}});
        text[0] = 0x7F, text[1] = text[2] = text[3] = 0xFF;
        g.insert(g.begin() + 33, text.begin(), text.end());
        cases.push_back({"text length past the end", g, kDamaged});
    }
    auto withHeader = [&](const char* name, Bytes header, const char* text) {
        auto chunks = goodChunks();
        chunks[0].data = std::move(header);
        cases.push_back({name, pngOf(chunks), text});
    };
    withHeader("width 0", ihdr(0, 4, 8, 3), kDamaged);
    withHeader("height 2^31", ihdr(6, 0x80000000u, 8, 3), kDamaged);
    withHeader("2^31 - 1 square in 1 KB", ihdr(0x7FFFFFFF, 0x7FFFFFFF, 8, 3), kTooLarge);
    withHeader("width 16385", ihdr(16385, 1, 8, 3), kTooLarge);
    withHeader("16384 square in 1 KB", ihdr(16384, 16384, 8, 3), kDamaged);
    withHeader("depth 3", ihdr(6, 4, 3, 3), kDamaged);
    withHeader("palette of depth 16", ihdr(6, 4, 16, 3), kDamaged);
    withHeader("colour type 5", ihdr(6, 4, 8, 5), kDamaged);
    withHeader("interlace 2", ihdr(6, 4, 8, 3, 2), kDamaged);
    {
        auto chunks = goodChunks();
        chunks.erase(chunks.begin() + 1, chunks.begin() + 3);
        cases.push_back({"palette image without PLTE", pngOf(chunks), kDamaged});
        chunks = goodChunks();
        const Bytes rows = rawRows(6, 4);
        chunks[3].data = deflated(Bytes(rows.begin(), rows.end() - 10));
        cases.push_back({"too little image data", pngOf(chunks), kDamaged});
        chunks = goodChunks();
        Bytes raw = rawRows(6, 4);
        raw[7] = 9;  // filter type 9
        chunks[3].data = deflated(raw);
        cases.push_back({"unknown filter", pngOf(chunks), kDamaged});
        chunks = goodChunks();
        chunks.insert(chunks.begin() + 1, Chunk{"iCCP", Bytes{'p', 0, 0}});  // a bomb in a colour profile
        Bytes bomb = deflated(Bytes(std::size_t{64} << 20, 0), 9);
        chunks[1].data.insert(chunks[1].data.end(), bomb.begin(), bomb.end());
        cases.push_back({"colour profile inflating to 64 MB", pngOf(chunks), nullptr});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shown shown;
        auto image = loadBytes(c.file, &shown);
        if (!c.text) {  // may be read without its profile or refused, but never inflated whole
            EXPECT_LE(shown.boxes, 1);
            continue;
        }
        EXPECT_EQ(image, nullptr);
        EXPECT_EQ(shown.boxes, 1);
        EXPECT_EQ(shown.text, c.text);
    }
}

// Image data that inflates far past what the header allows is read no further than the rows need.
TEST_F(Pngport, ImageDataBeyondTheRowsIsNotInflated) {
    auto chunks = goodChunks();
    {
        Bytes raw = rawRows(6, 4);
        raw.resize(std::size_t{64} << 20, 0);  // 64 MB after the 28 bytes of rows
        chunks[3].data = deflated(raw, 9);
    }
    ASSERT_LT(chunks[3].data.size(), std::size_t{1} << 20);
    Shown shown;
    auto image = loadBytes(pngOf(chunks), &shown);
    ASSERT_NE(image, nullptr) << shown.text;
    const Bytes raw = rawRows(6, 4);
    Bytes pixels;
    for (int y = 0; y < 4; ++y) pixels.insert(pixels.end(), raw.begin() + y * 7 + 1, raw.begin() + y * 7 + 7);
    EXPECT_TRUE(pixelsOf(*image) == pixels);
}

TEST_F(Pngport, WhatIsNoRegularFileIsNotOpened) {
    ASSERT_EQ(mkfifo(files.file("pipe.png").c_str(), 0600), 0);
    fs::create_directory(files.file("folder.png"));
    fs::create_symlink("/dev/zero", files.file("zero.png"));
    for (const char* name : {"pipe.png", "folder.png", "zero.png", "missing.png"}) {
        SCOPED_TRACE(name);
        Shown shown;
        EXPECT_EQ(loadPath(files.file(name), &shown), nullptr);
        EXPECT_EQ(shown.boxes, 0);
    }
}

// The contract driven directly: Load reads the file its GetData examined, into no more than the
// size it reported.
TEST_F(Pngport, LoadNeverWritesPastTheReportedSize) {
    ASSERT_EQ(host.Attach(pngportPath()), 0);
    auto small = goodChunks();
    auto large = goodChunks();
    large[0].data = ihdr(50, 50, 8, 3);
    large[3].data = deflated(rawRows(50, 50));
    const std::string a = files.file("a.png"), b = files.file("b.png");
    writeBytes(a, pngOf(small));
    writeBytes(b, pngOf(small));
    Bytes palette(1024);
    Bytes bits(24 + 4096, 0xAB);
    ImageData data{palette.data(), bits.data(), nullptr};
    auto guardIntact = [&] {
        return std::all_of(bits.begin() + 24, bits.end(), [](std::uint8_t v) { return v == 0xAB; });
    };

    testing_support::ScriptedDialogs dialogs;
    ImageInfo info{};
    ASSERT_EQ(host.GetData(a.c_str(), &info), 1);
    EXPECT_EQ(info.Width, 6);
    EXPECT_EQ(info.Height, 4);
    EXPECT_EQ(info.Depth, 8);
    EXPECT_EQ(info.AnimeValue, 0);
    EXPECT_EQ(info.AnimeFrames, 0);
    writeBytes(a, pngOf(large));  // rewritten in place, larger, before Load
    host.Load(a.c_str(), &data);
    EXPECT_TRUE(guardIntact());

    EXPECT_EQ(host.Load(b.c_str(), &data), 0);  // no GetData for it
    ASSERT_EQ(host.GetData(b.c_str(), &info), 1);
    EXPECT_EQ(host.Load(files.file("c.png").c_str(), &data), 0);  // another path
    ASSERT_EQ(host.GetData(b.c_str(), &info), 1);
    // Another file renamed over the path after GetData: Load reads the file GetData examined.
    const std::string c = files.file("c.png");
    writeBytes(c, pngOf(large));
    ASSERT_EQ(std::rename(c.c_str(), b.c_str()), 0);
    EXPECT_EQ(host.Load(b.c_str(), &data), 1);
    EXPECT_EQ(bits[7], 8);  // row 1, column 1 of the small image
    EXPECT_TRUE(guardIntact());
    EXPECT_EQ(host.Load(b.c_str(), &data), 0);  // one Load per GetData
    host.Detach();
}

TEST_F(Pngport, FailedSaveKeepsTheOldFile) {
    const std::string path = files.file("keep.png");
    writeText(path, "old contents");
    ASSERT_EQ(host.Attach(pngportPath()), 0);
    Bytes palette(1024, 1);
    Bytes bits(16, 2);
    ImageData data{palette.data(), bits.data(), nullptr};
    const ImageInfo refused[] = {{4, 4, 4, 0, 0}, {0, 4, 8, 0, 0}, {4, -4, 8, 0, 0}, {16385, 1, 8, 0, 0}};
    for (const ImageInfo& info : refused) EXPECT_EQ(host.Save(path.c_str(), &info, &data), 0);
    host.Detach();
    EXPECT_EQ(readText(path), "old contents");

    auto image = makeImage(1000, 1000, 1);
    std::uint32_t noise = 1;
    for (std::size_t i = 0; i < 1000 * 1000; ++i) {  // pixels that do not compress: the file is large
        noise = noise * 1664525u + 1013904223u;
        image->Bits[i] = static_cast<std::uint8_t>(noise >> 24);
    }
    EXPECT_EQ(host.SaveImage(files.file("no/such/folder.png"), *image, false), 3);
    EXPECT_EQ(host.LastSaveReason(), platform::errorText(ENOENT));

    // A write that fails midway (the file size limit stands in for a full disk).
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit low = old;
    low.rlim_cur = 64 * 1024;
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
    const int result = host.SaveImage(path, *image, false);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, 3);
    EXPECT_EQ(host.LastSaveReason(), platform::errorText(EFBIG));
    EXPECT_EQ(readText(path), "old contents");
    EXPECT_EQ(std::distance(fs::directory_iterator(files.path()), fs::directory_iterator()), 1)
        << "no temporary file is left behind";
}

// A BMP's fourth palette byte is no alpha: dibport writes it as 0 and reads it as 0, so a BMP saved
// as PNG stays opaque.
TEST_F(Pngport, BmpPalettesStayOpaque) {
    auto image = makeImage(5, 3, 2);  // fourth bytes 0 to 4
    const std::string bmp = files.file("a.bmp");
    ASSERT_EQ(host.SaveImage(bmp, *image, false), 0);
    Bytes file = readBytes(bmp);
    for (std::size_t e = 54 + 3; e < 1078; e += 4) {
        EXPECT_EQ(file[e], 0);
        file[e] = 0xFF;  // as some writers leave it
    }
    writeBytes(bmp, file);
    auto back = loadPath(bmp);
    ASSERT_NE(back, nullptr);
    const Bytes palette = paletteOf(*back);
    for (std::size_t e = 3; e < palette.size(); e += 4) EXPECT_EQ(palette[e], 0);
    const std::string png = files.file("a.png");
    ASSERT_EQ(host.SaveImage(png, *back, false), 0);
    for (const Chunk& c : chunksOf(readBytes(png))) EXPECT_NE(c.type, "tRNS");
}

namespace {

// A block of `entries`, each entry's bytes distinct, under `value`.
void setBlock(ZImage& image, std::int32_t value, const std::vector<AnimeFrame>& entries) {
    if (!entries.empty()) {
        ASSERT_TRUE(image.AllocAnime(std::int32_t(entries.size())));
        image.SetAnime(0, std::int32_t(entries.size()), entries.data());
    }
    image.Anime.value = value;
}

// Frames, a loop, two colour cycles and an entry of a kind this program does not know.
std::vector<AnimeFrame> zuboEntries() {
    std::vector<AnimeFrame> t(6, AnimeFrame{});
    const ZAnimeFrame frames[] = {{0, 0, 8, 6, 100}, {8, 0, 8, 6, 65535}, {16, 0, 8, 6, 7}};
    for (int k = 0; k < 3; ++k) zanime_write_frame(t[std::size_t(k)].bytes, &frames[k]);
    const ZAnimeLoop loop{3};
    zanime_write_loop(t[3].bytes, &loop);
    const ZAnimeCycle cycle{1, 16, 31, ZANIME_CYCLE_PINGPONG, 250};
    zanime_write_cycle(t[4].bytes, &cycle);
    for (int i = 0; i < 20; ++i) t[5].bytes[i] = std::uint8_t(0xC0 + i);  // kind 0xC1C0, kept as it is
    return t;
}

std::vector<AnimeFrame> foreignEntries(int n) {
    std::vector<AnimeFrame> t(std::size_t(n), AnimeFrame{});
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < 20; ++i) t[std::size_t(k)].bytes[i] = std::uint8_t(k * 31 + i * 7 + 1);
    return t;
}

Bytes blockBytes(const ZImage& image) {
    Bytes b;
    for (std::int32_t k = 0; k < image.Anime.frames; ++k)
        b.insert(b.end(), image.Anime.table[k].bytes, image.Anime.table[k].bytes + 20);
    return b;
}

}  // namespace

// Any animation block comes back byte for byte, value and entries; an image without one writes no
// chunk (checkWritten counts them).
TEST_F(Pngport, AnimationBlockSurvivesByteForByte) {
    struct Case {
        const char* name;
        std::int32_t value;
        std::vector<AnimeFrame> entries;
    };
    const Case cases[] = {
        {"ZUBO's: frames, loop, cycles, an unknown kind", std::int32_t(ZANIME_VALUE), zuboEntries()},
        {"another program's, value with the top bit set", std::int32_t(0x89ABCDEFu), foreignEntries(5)},
        {"a value and no entries", 0x12345678, {}},
        {"entries under value 0", 0, foreignEntries(2)},
        {"no block", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = makeImage(24, 6, 2);
        setBlock(*image, c.value, c.entries);
        roundTrip(*image);
        auto back = loadPath(files.file("round.png"));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Anime.value, c.value);
        ASSERT_EQ(back->Anime.frames, std::int32_t(c.entries.size()));
        EXPECT_TRUE(blockBytes(*back) == blockBytes(*image));
    }
    // A reduced truecolour file keeps its block too.
    Bytes rgba;
    for (int i = 0; i < 300; ++i) rgba.insert(rgba.end(), {std::uint8_t(i), std::uint8_t(i / 2), 9, 255});
    Bytes raw;
    for (int y = 0; y < 3; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rgba.begin() + y * 400, rgba.begin() + (y + 1) * 400);
    }
    const auto entries = zuboEntries();
    auto back = loadBytes(pngOf({{"IHDR", ihdr(100, 3, 8, 6)},
                                 {"zbAn", animeChunk(ZANIME_VALUE, 6, entries.data())},
                                 {"IDAT", deflated(raw)},
                                 {"IEND", {}}}));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(host.LastLoadReduced());
    EXPECT_EQ(back->Anime.value, std::int32_t(ZANIME_VALUE));
    ASSERT_EQ(back->Anime.frames, 6);
    EXPECT_TRUE(std::memcmp(back->Anime.table, entries.data(), 120) == 0);
}

// A zbAn chunk that does not hold what it claims, or one of several, is passed over: the image loads
// without a block and without a box. Damage the file's CRCs catch is refused as any damage is.
TEST_F(Pngport, HostileAnimationChunksArePassedOver) {
    const auto entries = foreignEntries(3);
    const Bytes good = animeChunk(7, 3, entries.data());
    Bytes over(8 + 20 * std::size_t(65537), 0);  // one entry more than the host takes, length matching
    over[4] = 0, over[5] = 1, over[6] = 0, over[7] = 1;
    struct Case {
        const char* name;
        std::vector<Chunk> extra;  // between PLTE and IDAT
        std::vector<Chunk> after;  // between IDAT and IEND
    };
    Bytes longer = good;
    longer.push_back(0);
    const Case cases[] = {
        {"shorter than its header", {{"zbAn", Bytes(good.begin(), good.begin() + 7)}}, {}},
        {"empty", {{"zbAn", {}}}, {}},
        {"one entry short", {{"zbAn", animeChunk(7, 3, entries.data(), 2)}}, {}},
        {"a byte too many", {{"zbAn", longer}}, {}},
        {"a count of 2^32 - 1", {{"zbAn", animeChunk(7, 0xFFFFFFFFu, entries.data(), 3)}}, {}},
        {"65537 entries", {{"zbAn", over}}, {}},
        {"two chunks", {{"zbAn", good}, {"zbAn", good}}, {}},
        {"after the image data", {}, {{"zbAn", good}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Chunk> chunks = {{"IHDR", ihdr(6, 4, 8, 3)}, {"PLTE", plteOf(256)}};
        chunks.insert(chunks.end(), c.extra.begin(), c.extra.end());
        chunks.push_back({"IDAT", deflated(rawRows(6, 4))});
        chunks.insert(chunks.end(), c.after.begin(), c.after.end());
        chunks.push_back({"IEND", {}});
        Shown shown;
        auto image = loadBytes(pngOf(chunks), &shown);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(shown.boxes, 0);
        EXPECT_EQ(image->Anime.value, 0);
        EXPECT_EQ(image->Anime.frames, 0);
        EXPECT_EQ(image->Bits[23], std::uint8_t(5 * 3 + 3 * 5));  // the pixels load as ever
    }
    // A bad CRC is damage.
    Bytes file = pngOf({{"IHDR", ihdr(6, 4, 8, 3)},
                        {"PLTE", plteOf(256)},
                        {"zbAn", good},
                        {"IDAT", deflated(rawRows(6, 4))},
                        {"IEND", {}}});
    file[8 + 25 + 780 + 8 + good.size()] ^= 1;
    Shown shown;
    EXPECT_EQ(loadBytes(file, &shown), nullptr);
    EXPECT_EQ(shown.boxes, 1);
    EXPECT_EQ(shown.text, kDamaged);
}

// A block of more entries than the chunk may hold fails the save with its reason; the old file stays.
TEST_F(Pngport, TooLargeABlockIsNotSaved) {
    auto image = makeImage(4, 4, 1);
    ASSERT_TRUE(image->AllocAnime(65537));
    image->Anime.value = 0x01020304;
    const std::string path = files.file("old.png");
    writeBytes(path, {1, 2, 3});
    EXPECT_EQ(host.SaveImage(path, *image, false), 3);
    EXPECT_EQ(host.LastSaveReason(),
              "アニメーションの表が65536項目を超えるため、PNGファイルに保存できません。");
    EXPECT_EQ(readBytes(path), Bytes({1, 2, 3}));
}
