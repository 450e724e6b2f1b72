// SPDX-License-Identifier: GPL-3.0-or-later
// dibport.zbi, loaded from the program's folder through ZPlgin as the program loads it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/syserror.h"
#include "plugin-host/zplgin.h"
#include "support.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/unprivileged.h"

using namespace fileplugins_test;
namespace fs = std::filesystem;

namespace {

const char kRefusalText[] = "このファイルは256色BMPファイルではありません。";
const char kRefusalCaption[] = "BMPロードエラー";

class Dibport : public ::testing::Test {
protected:
    void SetUp() override {
        host.Reload(ZUBO_OUT);
        ASSERT_EQ(host.FindByExt(".bmp"), dibportPath()) << "dibport.zbi is not in the program's folder";
    }

    // Loads `bytes` as a .bmp file; counts the refusal boxes shown meanwhile.
    std::unique_ptr<ZImage> loadBytes(const Bytes& bytes, int* refusals = nullptr) {
        const std::string path = files.file("in.bmp");
        writeBytes(path, bytes);
        return loadPath(path, refusals);
    }

    std::unique_ptr<ZImage> loadPath(const std::string& path, int* refusals = nullptr) {
        testing_support::ScriptedDialogs dialogs;
        auto image = host.LoadImage(testWindow(), path);
        int shown = 0;
        for (const auto& p : dialogs.prompts) {
            EXPECT_EQ(p.text, kRefusalText);
            EXPECT_EQ(p.caption, kRefusalCaption);
            EXPECT_EQ(p.icon, platform::Icon::Warning);
            EXPECT_EQ(p.buttons, platform::Buttons::Ok);
            EXPECT_EQ(p.owner, nullptr);
            ++shown;
        }
        if (refusals) *refusals = shown;
        EXPECT_FALSE(host.Dll);
        return image;
    }

    ZPlgin host;
    TempDir files;
};

// What a loader must give for `spec`: its rows, and its stored entries with the rest black.
Bytes expectedPalette(const Bytes& stored, std::size_t entries) {
    Bytes palette(1024, 0);
    std::copy_n(stored.begin(),
                std::min<std::size_t>(entries * 4, std::min<std::size_t>(stored.size(), 1024)),
                palette.begin());
    return palette;
}

}  // namespace

TEST_F(Dibport, InfoTextsAreCodePage932Bytes) {
    const auto record = std::find_if(host.List.begin(), host.List.end(),
                                     [](const _ZPIlst& r) { return r.Path == dibportPath(); });
    ASSERT_NE(record, host.List.end());
    const FormatInfo& f = record->Format;
    EXPECT_STREQ(f.Extensions, ".BMP;.DIB");
    const unsigned char description[] = {0x83, 0x72, 0x83, 0x62, 0x83, 0x67, 0x83, 0x7D, 0x83,
                                         0x62, 0x83, 0x76, 0x83, 0x66, 0x81, 0x5B, 0x83, 0x5E,
                                         '(',  '*',  '.',  'b',  'm',  'p',  ')',  0};
    EXPECT_EQ(std::memcmp(f.Description, description, sizeof description), 0);
}

TEST_F(Dibport, SavedFileHasTheExactLayout) {
    auto image = makeImage(10, 2, 1);
    const std::string path = files.file("golden.bmp");
    ASSERT_EQ(host.SaveImage(path, *image, false), 0);
    const Bytes file = readBytes(path);
    ASSERT_EQ(file.size(), 1102u);  // 1078 + 12 x 2
    const Bytes header = {
        'B', 'M', 0x4E, 0x04, 0,  0, 0, 0, 0, 0, 0x36, 0x04, 0, 0,        // size 1102, pixels at 1078
        40,  0,   0,    0,    10, 0, 0, 0, 2, 0, 0,    0,    1, 0, 8, 0,  // 10 x 2 bottom row first, 8 bits
        0,   0,   0,    0,    24, 0, 0, 0,                                // uncompressed, 24 pixel bytes
        0,   0,   0,    0,    0,  0, 0, 0, 0, 0, 0,    0,    0, 0, 0, 0};
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 54), header);
    Bytes table = paletteOf(*image);
    for (std::size_t e = 3; e < table.size(); e += 4) table[e] = 0;  // the fourth bytes written as 0
    EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 1078), table);
    const Bytes pixels = pixelsOf(*image);
    Bytes rows;
    for (int y : {1, 0}) {  // the bottom row first, two zero fill bytes after each
        rows.insert(rows.end(), pixels.begin() + y * 10, pixels.begin() + y * 10 + 10);
        rows.insert(rows.end(), {0, 0});
    }
    EXPECT_EQ(Bytes(file.begin() + 1078, file.end()), rows);

    auto wide = makeImage(16, 2, 2);
    ASSERT_EQ(host.SaveImage(path, *wide, false), 0);
    const Bytes wideFile = readBytes(path);
    ASSERT_EQ(wideFile.size(), 1078u + 32u);  // rows of 16 bytes, no fill
    const Bytes widePixels = pixelsOf(*wide);
    EXPECT_EQ(Bytes(wideFile.begin() + 1078, wideFile.begin() + 1094),
              Bytes(widePixels.begin() + 16, widePixels.end()));
}

TEST_F(Dibport, RoundTrips) {
    std::vector<std::pair<int, int>> sizes;
    for (int w = 1; w <= 17; ++w) {
        for (int h : {1, 2, 5}) sizes.emplace_back(w, h);
    }
    sizes.insert(sizes.end(), {{ZImage::kMaxSide, 1}, {1, ZImage::kMaxSide}, {1031, 517}});
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        auto image = makeImage(w, h, w + h);
        const std::string path = files.file("round.bmp");
        ASSERT_EQ(host.SaveImage(path, *image, false), 0);
        EXPECT_EQ(fs::file_size(path),
                  1078u + ((std::uintmax_t(w) + 3) & ~std::uintmax_t{3}) * std::uintmax_t(h));
        auto back = loadPath(path);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Width, w);
        EXPECT_EQ(back->Height, h);
        EXPECT_EQ(back->Anime.frames, 0);
        EXPECT_TRUE(pixelsOf(*back) == pixelsOf(*image));
        Bytes palette = paletteOf(*image);
        for (std::size_t e = 3; e < palette.size(); e += 4) palette[e] = 0;  // a BMP keeps no transparency
        EXPECT_EQ(paletteOf(*back), palette);
    }
}

TEST_F(Dibport, FilesFromAnotherProgram) {
    const std::string folder = std::string(ZUBO_TEST_DATA) + "/fixtures/";
    for (const char* name : {"gimp_200col_64x40", "gimp_200col_64x40_rle8"}) {
        SCOPED_TRACE(name);
        auto image = loadPath(folder + name + ".bmp");
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Width, 64);
        EXPECT_EQ(image->Height, 40);
        EXPECT_TRUE(pixelsOf(*image) == readBytes(folder + name + ".idx"));
        EXPECT_EQ(paletteOf(*image), readBytes(folder + name + ".pal"));
    }
    for (const char* name : {"gimp_16col_37x23", "gimp_2col_13x7"}) {
        SCOPED_TRACE(name);
        int refusals = 0;
        EXPECT_EQ(loadPath(folder + name + ".bmp", &refusals), nullptr);
        EXPECT_EQ(refusals, 1);
    }
}

// Layouts other writers use: the colour count, the pixel offset, other header sizes, rows stored
// top first, RLE8, and files cut short after their headers.
TEST_F(Dibport, ReadsTheLayoutTheFileDeclares) {
    const Bytes rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};  // 5 x 3, top row first
    struct Case {
        const char* name;
        BmpSpec spec;
        std::size_t paletteEntries;  // entries the loader must take from the file
        Bytes pixels;                // expected; empty: `rows`
        std::size_t cutTo = 0;       // nonzero: the file is cut to this many bytes, and the host is told
    };
    auto spec = [&](auto change) {
        BmpSpec s;
        s.rows = rows;
        change(s);
        return s;
    };
    // RLE8, bottom row first: a run, end of row, an odd literal (padded), a delta, a run that
    // would pass the row's end (cut there), end of image.
    const Bytes rle = {3, 7, 0,  0,          // bottom row: 7 7 7 . .
                       0, 3, 21, 22, 23, 0,  // middle row: 21 22 23 . .
                       0, 2, 1,  1,          // right 1, up 1: top row, column 4
                       2, 9, 0,  1};         // top row: . . . . 9
    const Case cases[] = {
        {"classic", spec([](BmpSpec&) {}), 256, {}},
        {"top row first", spec([](BmpSpec& s) { s.height = -3; }), 256, {}},
        {"16 colours",
         spec([](BmpSpec& s) {
             s.coloursUsed = 16;
             s.tableEntries = 16;
         }),
         16,
         {}},
        {"one colour",
         spec([](BmpSpec& s) {
             s.coloursUsed = 1;
             s.tableEntries = 1;
         }),
         1,
         {}},
        {"short table, count 0", spec([](BmpSpec& s) { s.tableEntries = 16; }), 16, {}},
        {"gap before the pixels", spec([](BmpSpec& s) { s.pixelOffset = 54 + 1024 + 10; }), 256, {}},
        {"52-byte header", spec([](BmpSpec& s) { s.infoSize = 52; }), 256, {}},
        {"56-byte header", spec([](BmpSpec& s) { s.infoSize = 56; }), 256, {}},
        {"64-byte header", spec([](BmpSpec& s) { s.infoSize = 64; }), 256, {}},
        {"108-byte header",
         spec([](BmpSpec& s) {
             s.infoSize = 108;
             s.coloursUsed = 20;
             s.tableEntries = 20;
         }),
         20,
         {}},
        {"124-byte header",
         spec([](BmpSpec& s) {
             s.infoSize = 124;
             s.height = -3;
         }),
         256,
         {}},
        {"rle8",
         spec([&](BmpSpec& s) {
             s.compression = 1;
             s.pixelData = rle;
         }),
         256,
         {0, 0, 0, 0, 9, 21, 22, 23, 0, 0, 7, 7, 7, 0, 0}},
        {"cut inside the pixels",
         spec([](BmpSpec&) {}),
         256,
         {1, 0, 0, 0, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
         1078 + 17},
        {"cut inside the colour table", spec([](BmpSpec&) {}), 10, Bytes(15, 0), 54 + 40},
        {"cut right after the headers", spec([](BmpSpec&) {}), 0, Bytes(15, 0), 54},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = buildBmp(c.spec);
        if (c.cutTo) file.resize(c.cutTo);
        int refusals = 0;
        auto image = loadBytes(file, &refusals);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(refusals, 0);
        EXPECT_EQ(host.LastLoadTruncated(), c.cutTo != 0);
        EXPECT_EQ(image->Width, 5);
        EXPECT_EQ(image->Height, 3);
        EXPECT_EQ(pixelsOf(*image), c.pixels.empty() ? rows : c.pixels);
        const Bytes stored(file.begin() + 14 + c.spec.infoSize,
                           file.begin() + std::min<std::size_t>(file.size(), 14 + c.spec.infoSize + 1024));
        EXPECT_EQ(paletteOf(*image), expectedPalette(stored, c.paletteEntries));
    }
}

// RLE8 data far longer than one read of the loader's buffer, in literal runs and repeats.
TEST_F(Dibport, LongRle8FilesReadWhole) {
    const int w = 301, h = 260;
    Bytes rows(static_cast<std::size_t>(w * h));
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>((i * 37) ^ (i / 7));
    Bytes rle;
    for (int y = h - 1; y >= 0; --y) {  // bottom row first
        const std::uint8_t* row = rows.data() + static_cast<std::size_t>(y) * w;
        int x = 0;
        if (y % 5 == 0) {  // a repeat of the row's first index, as far as it goes
            int n = 1;
            while (x + n < w && n < 255 && row[x + n] == row[x]) ++n;
            rle.insert(rle.end(), {static_cast<std::uint8_t>(n), row[x]});
            x += n;
        }
        while (x < w) {
            const int n = std::min(w - x, 3 + (x + y) % 250);
            if (n < 3) {  // literals are 3 or more; shorter ones as repeats of one
                for (int i = 0; i < n; ++i) rle.insert(rle.end(), {1, row[x + i]});
            } else {
                rle.insert(rle.end(), {0, static_cast<std::uint8_t>(n)});
                rle.insert(rle.end(), row + x, row + x + n);
                if (n % 2) rle.push_back(0);
            }
            x += n;
        }
        rle.insert(rle.end(), {0, 0});
    }
    rle.insert(rle.end(), {0, 1});
    ASSERT_GT(rle.size(), std::size_t{70000});
    BmpSpec spec;
    spec.width = w;
    spec.height = h;
    spec.compression = 1;
    spec.pixelData = rle;
    auto image = loadBytes(buildBmp(spec));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(pixelsOf(*image) == rows);
    EXPECT_FALSE(host.LastLoadTruncated());
}

// A 640 x 480 file cut to half its bytes. This host has the warning service: it learns of the
// truncation and nothing else changes. A host from before the service (old_host) gets what it
// always got: the same pixels, no box, no word on stderr; and a failed save there is a plain 0.
TEST_F(Dibport, TruncatedFileWithAndWithoutTheWarningService) {
    const int w = 640, h = 480;
    BmpSpec spec;
    spec.width = w;
    spec.height = h;
    spec.rows.assign(std::size_t(w) * h, 5);
    Bytes file = buildBmp(spec);
    const Bytes whole = file;
    file.resize(file.size() / 2);
    const std::string path = files.file("half.bmp");
    writeBytes(path, file);

    int refusals = -1;
    auto image = loadPath(path, &refusals);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(refusals, 0);
    EXPECT_TRUE(host.LastLoadTruncated());
    const std::size_t heldRows = (file.size() - 1078) / std::size_t(w);
    const Bytes pixels = pixelsOf(*image);
    EXPECT_EQ(pixels[(h - heldRows) * w], 5);
    EXPECT_EQ(pixels[(h - heldRows - 1) * w + w - 1], 0);

    // The same host, a whole file: no warning left over from the last one.
    writeBytes(files.file("whole.bmp"), whole);
    ASSERT_NE(loadPath(files.file("whole.bmp")), nullptr);
    EXPECT_FALSE(host.LastLoadTruncated());

    const std::string out = files.file("pixels.raw");
    const std::string command = std::string("'") + FILEPLUGINS_OLDHOST + "' '" + dibportPath() + "' '" +
                                path + "' '" + out + "' '" + files.file("no/such/folder.bmp") + "' 2>&1";
    std::FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string said;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) said += buf;
    EXPECT_EQ(pclose(p), 0);
    EXPECT_EQ(said, "getdata 1 load 1 size 640x480 boxes 0 save 0\n");
    EXPECT_TRUE(readBytes(out) == pixels);
}

// Every file here must be refused with the box, before anything is allocated, and without a crash.
TEST_F(Dibport, MalformedHeadersAreRefused) {
    struct Patch {
        std::size_t offset;
        int width;  // 2 or 4 bytes
        std::uint32_t value;
    };
    struct Case {
        std::string name;
        std::vector<Patch> patches;
        std::size_t cutTo = 0;  // nonzero: the file is cut to this many bytes
        std::uint32_t infoSize = 40;
    };
    std::vector<Case> cases;
    for (std::size_t cut : {1, 2, 10, 13, 14, 17, 18, 22, 26, 29, 30, 34, 46, 50, 53}) {
        cases.push_back({"cut to " + std::to_string(cut), {}, cut});
    }
    for (std::size_t cut : {54, 100, 137})
        cases.push_back({"124-byte header cut to " + std::to_string(cut), {}, cut, 124});
    const std::pair<const char*, Patch> patches[] = {
        {"signature BN", {0, 2, 0x4E42}},
        {"signature 0", {0, 2, 0}},
        {"1 bit", {28, 2, 1}},
        {"4 bits", {28, 2, 4}},
        {"0 bits", {28, 2, 0}},
        {"9 bits", {28, 2, 9}},
        {"RLE4", {30, 4, 2}},
        {"bit fields", {30, 4, 3}},
        {"JPEG", {30, 4, 4}},
        {"compression 2^32-1", {30, 4, 0xFFFFFFFF}},
        {"width 0", {18, 4, 0}},
        {"width -1", {18, 4, 0xFFFFFFFF}},
        {"width INT_MIN", {18, 4, 0x80000000}},
        {"width 0x7fffffff", {18, 4, 0x7FFFFFFF}},
        {"width 16385", {18, 4, 16385}},
        {"height 0", {22, 4, 0}},
        {"height INT_MIN", {22, 4, 0x80000000}},
        {"height 0x7fffffff", {22, 4, 0x7FFFFFFF}},
        {"height 16385", {22, 4, 16385}},
        {"height -16385", {22, 4, static_cast<std::uint32_t>(-16385)}},
        {"257 colours", {46, 4, 257}},
        {"10^6 colours", {46, 4, 1000000}},
        {"2^32-1 colours", {46, 4, 0xFFFFFFFF}},
        {"pixels at 0", {10, 4, 0}},
        {"pixels at 1", {10, 4, 1}},
        {"pixels at 53", {10, 4, 53}},
        {"pixels at 10^6", {10, 4, 1000000}},
        {"pixels at 2^32-1", {10, 4, 0xFFFFFFFF}},
        {"header size 0", {14, 4, 0}},
        {"header size 12", {14, 4, 12}},
        {"header size 39", {14, 4, 39}},
        {"header size 41", {14, 4, 41}},
        {"header size 125", {14, 4, 125}},
        {"header size 2^32-1", {14, 4, 0xFFFFFFFF}},
    };
    for (const auto& [name, patch] : patches) cases.push_back({name, {patch}});
    cases.push_back({"RLE8 stored top row first", {{30, 4, 1}, {22, 4, static_cast<std::uint32_t>(-3)}}});
    // Truecolour: bit fields only with 32 bits, no RLE, and no image larger than can be reduced.
    cases.push_back({"24 bits with bit fields", {{28, 2, 24}, {30, 4, 3}}});
    cases.push_back({"32 bits RLE8", {{28, 2, 32}, {30, 4, 1}}});
    cases.push_back({"24 bits 8193 x 8193", {{28, 2, 24}, {18, 4, 8193}, {22, 4, 8193}}});
    cases.push_back({"empty file", {}, 0});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpSpec spec;
        spec.infoSize = c.infoSize;
        Bytes file = buildBmp(spec);
        for (const Patch& p : c.patches) {
            if (p.width == 2) {
                put16(file, p.offset, static_cast<std::uint16_t>(p.value));
            } else {
                put32(file, p.offset, p.value);
            }
        }
        if (c.cutTo || c.name == "empty file") file.resize(c.cutTo);
        int refusals = 0;
        EXPECT_EQ(loadBytes(file, &refusals), nullptr);
        EXPECT_EQ(refusals, 1);
    }
}

TEST_F(Dibport, WhatIsNoRegularFileIsNotOpened) {
    ASSERT_EQ(mkfifo(files.file("pipe.bmp").c_str(), 0600), 0);  // opening it for reading would block
    fs::create_directory(files.file("folder.bmp"));
    fs::create_symlink("/dev/zero", files.file("zero.bmp"));
    for (const char* name : {"pipe.bmp", "folder.bmp", "zero.bmp", "missing.bmp"}) {
        SCOPED_TRACE(name);
        int refusals = 0;
        EXPECT_EQ(loadPath(files.file(name), &refusals), nullptr);
        EXPECT_EQ(refusals, 0);  // nothing could be read, so there is nothing to refuse
    }
}

// The contract driven directly: Load fills no more than the size its GetData reported.
TEST_F(Dibport, LoadNeverWritesPastTheReportedSize) {
    ASSERT_EQ(host.Attach(dibportPath()), 0);
    BmpSpec small;
    small.width = 2;
    small.height = 2;
    BmpSpec large;
    large.width = 50;
    large.height = 50;
    const std::string a = files.file("a.bmp");
    const std::string b = files.file("b.bmp");
    writeBytes(a, buildBmp(small));
    writeBytes(b, buildBmp(small));

    Bytes palette(1024);
    Bytes bits(4 + 4096, 0xAB);  // room for 2 x 2, then a guard
    ImageData data{palette.data(), bits.data(), nullptr};
    auto guardIntact = [&] {
        return std::all_of(bits.begin() + 4, bits.end(), [](std::uint8_t v) { return v == 0xAB; });
    };

    ImageInfo info{};
    ASSERT_EQ(host.GetData(a.c_str(), &info), 1);
    EXPECT_EQ(info.Width, 2);
    EXPECT_EQ(info.Height, 2);
    EXPECT_EQ(info.Depth, 8);
    EXPECT_EQ(info.AnimeValue, 0);
    EXPECT_EQ(info.AnimeFrames, 0);
    writeBytes(a, buildBmp(large));  // replaced by a larger file before Load
    EXPECT_EQ(host.Load(a.c_str(), &data), 0);
    EXPECT_TRUE(guardIntact());

    EXPECT_EQ(host.Load(b.c_str(), &data), 0);  // no GetData for it
    ASSERT_EQ(host.GetData(b.c_str(), &info), 1);
    EXPECT_EQ(host.Load(files.file("c.bmp").c_str(), &data), 0);  // another path
    ASSERT_EQ(host.GetData(b.c_str(), &info), 1);
    EXPECT_EQ(host.Load(b.c_str(), &data), 1);
    EXPECT_EQ(Bytes(bits.begin(), bits.begin() + 4), (Bytes{3, 14, 25, 36}));
    EXPECT_TRUE(guardIntact());

    // Another file renamed over the path after GetData: Load reads the file GetData examined.
    BmpSpec other = small;
    other.rows = {9, 9, 9, 9};
    const std::string c = files.file("c.bmp");
    writeBytes(c, buildBmp(other));
    ASSERT_EQ(host.GetData(b.c_str(), &info), 1);
    ASSERT_EQ(std::rename(c.c_str(), b.c_str()), 0);
    EXPECT_EQ(host.Load(b.c_str(), &data), 1);
    EXPECT_EQ(Bytes(bits.begin(), bits.begin() + 4), (Bytes{3, 14, 25, 36}));
    EXPECT_TRUE(guardIntact());
    host.Detach();
}

TEST_F(Dibport, FailedSaveKeepsTheOldFile) {
    const std::string path = files.file("keep.bmp");
    writeText(path, "old contents");

    // Records the contract forbids are refused by the plug-in itself.
    ASSERT_EQ(host.Attach(dibportPath()), 0);
    Bytes palette(1024, 1);
    Bytes bits(16, 2);
    ImageData data{palette.data(), bits.data(), nullptr};
    const ImageInfo refused[] = {{4, 4, 4, 0, 0}, {0, 4, 8, 0, 0}, {4, -4, 8, 0, 0}, {16385, 1, 8, 0, 0}};
    for (const ImageInfo& info : refused) EXPECT_EQ(host.Save(path.c_str(), &info, &data), 0);
    const ImageInfo good{4, 4, 8, 0, 0};
    ImageData noPalette{nullptr, bits.data(), nullptr};
    EXPECT_EQ(host.Save(path.c_str(), &good, &noPalette), 0);
    host.Detach();
    EXPECT_EQ(readText(path), "old contents");

    auto image = makeImage(1000, 1000, 1);
    EXPECT_EQ(host.SaveImage(files.file("no/such/folder.bmp"), *image, false), 3);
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

    // A save that works leaves no reason from the one before.
    EXPECT_EQ(host.SaveImage(files.file("fine.bmp"), *makeImage(4, 4, 2), false), 0);
    EXPECT_EQ(host.LastSaveReason(), "");
}

// A file the user may not write (as an ordinary user: root may write any): the system's reason.
TEST_F(Dibport, ReadOnlyFileGivesTheSystemsReason) {
    SKIP_UNLESS_UNPRIVILEGED_POSSIBLE();
    const std::string folder = files.file("mine");
    ASSERT_TRUE(fs::create_directory(folder));
    const std::string path = folder + "/locked.bmp";
    writeText(path, "old contents");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    ASSERT_TRUE(testing_support::giveToUnprivileged(folder));
    ASSERT_TRUE(testing_support::giveToUnprivileged(path));
    const std::string expected = platform::errorText(EACCES);
    std::string why;
    const int status = testing_support::runUnprivileged(
        [&] {
            ZPlgin child;
            child.Reload(ZUBO_OUT);
            auto image = makeImage(8, 8, 3);
            if (child.SaveImage(path, *image, false) != 3) return 1;
            return child.LastSaveReason() == expected ? 0 : 2;
        },
        &why);
    EXPECT_EQ(status, 0) << why;
    EXPECT_EQ(readText(path), "old contents");
}
