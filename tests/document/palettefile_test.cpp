// SPDX-License-Identifier: GPL-3.0-or-later
// Palette files: what other programs write is read exactly, what we write reads back, and hostile
// input is refused with a reason.
#include "document/palettefile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "image/zimage.h"
#include "tests/support/tempdir.h"

using document::Palette;
using document::PaletteFormat;

namespace {

// "r,g,b r,g,b ..." of the first `count` entries.
std::string colours(const Palette& p) {
    // Entries are stored four bytes each as blue, green, red and reserved, so red sits at 4i + 2.
    // Printing red first gives the order the files use: stored bytes 30, 20, 10 print as
    // "10,20,30".
    std::string out;
    for (int i = 0; i < p.count; ++i) {
        if (i) out += ' ';
        out += std::to_string(p.entries[4 * i + 2]) + "," + std::to_string(p.entries[4 * i + 1]) + "," +
               std::to_string(p.entries[4 * i + 0]);
    }
    return out;
}

// Builds the 768-byte Adobe table of 256 red, green, blue triples. Only the first `triples`
// triples are filled, as (i, 2i, 255 - i), and the rest stay zero. `tail` is appended after the
// table, so four tail bytes give the 772-byte form. For example, triple 2 is 2, 4, 253.
std::string act(int triples, const std::string& tail = {}) {
    std::string bytes(768, '\0');
    for (int i = 0; i < triples; ++i) {
        bytes[3 * i] = static_cast<char>(i);
        bytes[3 * i + 1] = static_cast<char>(2 * i);
        bytes[3 * i + 2] = static_cast<char>(255 - i);
    }
    return bytes + tail;
}

// A null `colours` means the read must fail with a reason containing `why`. Otherwise `colours` is
// the expected colours() string of what was read.
struct ReadCase {
    const char* name;
    PaletteFormat format;
    std::string bytes;
    const char* colours;  // null: refused
    const char* why;      // part of the refusal
};

// Accepted inputs come first, then refused ones. The refusals cover a missing magic line, values
// out of 0 .. 255, a number too long to fit, wrong field counts, an empty palette, JASC version
// and count mismatches, Adobe length and count, and total size. The last case puts 2 << 20 =
// 2,097,152 '#' bytes on a single line after the magic line.
const ReadCase kRead[] = {
    {"GIMP as it writes its own files", PaletteFormat::Gpl,
     "GIMP Palette\nName: Bears\nColumns: 16\n#\n  8   8   8\tgrey3\n 68  44  44\tUntitled\n255 255 "
     "255\tIndex 2\n",
     "8,8,8 68,44,44 255,255,255", nullptr},
    {"GIMP with CRLF, no header fields, comments and blank lines", PaletteFormat::Gpl,
     "GIMP Palette\r\n# made elsewhere\r\n\r\n0 0 0\r\n1 2 3 a name with spaces\r\n", "0,0,0 1,2,3", nullptr},
    {"GIMP colour without a name", PaletteFormat::Gpl, "GIMP Palette\n10 20 30", "10,20,30", nullptr},
    {"JASC as Paint Shop Pro writes it", PaletteFormat::Jasc,
     "JASC-PAL\r\n0100\r\n3\r\n0 0 0\r\n255 0 128\r\n1 2 3\r\n", "0,0,0 255,0,128 1,2,3", nullptr},
    {"JASC with LF and a trailing blank line", PaletteFormat::Jasc, "JASC-PAL\n0100\n2\n9 8 7\n6 5 4\n\n",
     "9,8,7 6,5,4", nullptr},
    {"Adobe 772 bytes counted, no transparent entry", PaletteFormat::Act,
     act(3, std::string("\x00\x03\xff\xff", 4)), "0,0,255 1,2,254 2,4,253", nullptr},
    {"Adobe 772 bytes with a transparent index", PaletteFormat::Act,
     act(2, std::string("\x00\x02\x00\x01", 4)), "0,0,255 1,2,254", nullptr},

    {"GIMP without its magic line", PaletteFormat::Gpl, "Name: x\n0 0 0\n", nullptr, "not a GIMP palette"},
    {"GIMP value above 255", PaletteFormat::Gpl, "GIMP Palette\n0 256 0\n", nullptr, "line 2"},
    {"GIMP negative value", PaletteFormat::Gpl, "GIMP Palette\n0 0 0\n-1 0 0\n", nullptr, "line 3"},
    {"GIMP two values", PaletteFormat::Gpl, "GIMP Palette\n1 2\n", nullptr, "three colour values"},
    {"GIMP a huge number", PaletteFormat::Gpl, "GIMP Palette\n99999999999999999999 0 0\n", nullptr, "line 2"},
    {"GIMP no colours", PaletteFormat::Gpl, "GIMP Palette\nName: empty\n", nullptr, "no colours"},
    {"JASC wrong version", PaletteFormat::Jasc, "JASC-PAL\n0200\n1\n0 0 0\n", nullptr, "version"},
    {"JASC count above 256", PaletteFormat::Jasc, "JASC-PAL\n0100\n257\n0 0 0\n", nullptr, "more than 256"},
    {"JASC count not a number", PaletteFormat::Jasc, "JASC-PAL\n0100\nlots\n", nullptr, "line 3"},
    {"JASC fewer lines than its count", PaletteFormat::Jasc, "JASC-PAL\n0100\n3\n0 0 0\n1 1 1\n", nullptr,
     "ends after 2 of 3"},
    {"JASC more lines than its count", PaletteFormat::Jasc, "JASC-PAL\n0100\n1\n0 0 0\n1 1 1\n", nullptr,
     "more colours than the count"},
    {"JASC extra value on a line", PaletteFormat::Jasc, "JASC-PAL\n0100\n1\n0 0 0 0\n", nullptr, "line 4"},
    {"Adobe wrong length", PaletteFormat::Act, std::string(700, '\0'), nullptr, "768 or 772"},
    {"Adobe count above 256", PaletteFormat::Act, act(0, std::string("\x01\x01\xff\xff", 4)), nullptr,
     "more than 256"},
    {"too large for any palette file", PaletteFormat::Gpl, "GIMP Palette\n" + std::string(2 << 20, '#'),
     nullptr, "too large"},
};

}  // namespace

// For a refused case only the failure and the reason text are checked. An accepted case must give
// the expected colours with every read entry's reserved byte at 0.
TEST(PaletteFile, ReadCases) {
    for (const ReadCase& c : kRead) {
        SCOPED_TRACE(c.name);
        std::string why;
        const auto p = document::readPalette(c.format, c.bytes, &why);
        if (!c.colours) {
            EXPECT_FALSE(p);
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
            continue;
        }
        ASSERT_TRUE(p) << why;
        EXPECT_EQ(colours(*p), c.colours);
        for (int i = 0; i < p->count; ++i) EXPECT_EQ(p->entries[4 * i + 3], 0);
    }
}

// GIMP files carry no count, so the limit has to come from the colour lines themselves: 257 lines,
// one past the limit.
TEST(PaletteFile, MoreThan256ColoursRefused) {
    std::string gpl = "GIMP Palette\n";
    for (int i = 0; i < 257; ++i) gpl += "1 2 3\n";
    std::string why;
    EXPECT_FALSE(document::readPalette(PaletteFormat::Gpl, gpl, &why));
    EXPECT_NE(why.find("more than 256"), std::string::npos) << why;
}

// Without the four trailing bytes, all 256 triples count. Entry 255's triple is red 255, green 510
// taken to a byte, and blue 0.
TEST(PaletteFile, AdobeOf768BytesHolds256Colours) {
    const auto p = document::readPalette(PaletteFormat::Act, act(256));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->count, 256);
    EXPECT_EQ(p->entries[4 * 255 + 2], 255);  // red of entry 255
    EXPECT_EQ(p->entries[4 * 255 + 0], 0);    // blue of entry 255: 255 - 255
}

// The bytes we write, pinned: what other programs will read.
TEST(PaletteFile, WrittenBytes) {
    Palette p;
    p.count = 2;
    const std::uint8_t e[] = {30, 20, 10, 99, 0, 128, 255, 7};  // blue, green, red, reserved
    std::copy(std::begin(e), std::end(e), p.entries.begin());
    // The GIMP output has a header with the given name and 16 columns. Each colour follows with
    // values right-aligned to width 3, a tab, and "Index n" as its name. The reserved bytes 99 and
    // 7 are not written.
    EXPECT_EQ(document::writePalette(PaletteFormat::Gpl, p, "tiles"),
              "GIMP Palette\nName: tiles\nColumns: 16\n#\n 10  20  30\tIndex 0\n255 128   0\tIndex 1\n");
    // JASC uses CRLF line ends, version 0100, the count, then the values unpadded. This call
    // passes no name.
    EXPECT_EQ(document::writePalette(PaletteFormat::Jasc, p),
              "JASC-PAL\r\n0100\r\n2\r\n10 20 30\r\n255 128 0\r\n");
    // With 2 colours, the Adobe form is 772 bytes: the two filled triples, zeros to byte 768, then
    // four trailing bytes. With 256 colours the trailing four are left off, and the file is 768
    // bytes.
    const std::string a = document::writePalette(PaletteFormat::Act, p);
    ASSERT_EQ(a.size(), 772u);
    EXPECT_EQ(a.substr(0, 6), std::string("\x0a\x14\x1e\xff\x80\x00", 6));
    EXPECT_EQ(a.substr(6, 762), std::string(762, '\0'));
    EXPECT_EQ(a.substr(768), std::string("\x00\x02\xff\xff", 4));
    p.count = 256;
    EXPECT_EQ(document::writePalette(PaletteFormat::Act, p).size(), 768u);
}

// Reserved bytes are set to 0 because the reads in ReadCases give 0 there. Only then can all four
// bytes of each entry compare equal after the round trip. Counts 1, 17 and 256 cover the Adobe
// form both with and without its trailing bytes.
TEST(PaletteFile, RoundTripEveryFormat) {
    Palette p;
    p.count = 256;
    for (int i = 0; i < 1024; ++i) p.entries[i] = (i % 4 == 3) ? 0 : static_cast<std::uint8_t>(i * 37 + 11);
    for (PaletteFormat f : {PaletteFormat::Gpl, PaletteFormat::Jasc, PaletteFormat::Act}) {
        for (int count : {1, 17, 256}) {
            // The label is the format's enum value times 1000 plus the count; for example, value 1
            // with 17 colours gives 1017.
            SCOPED_TRACE(static_cast<int>(f) * 1000 + count);
            p.count = count;
            const auto back = document::readPalette(f, document::writePalette(f, p, "n"));
            ASSERT_TRUE(back);
            EXPECT_EQ(back->count, count);
            EXPECT_TRUE(std::equal(p.entries.begin(), p.entries.begin() + 4 * count, back->entries.begin()));
        }
    }
}

// The file's first colour, red 1, green 2, blue 3, is stored as bytes 3, 2, 1 with reserved set to
// 0 over the 0xAA. Entries from index 2 onward keep their 0xAA, up to the last byte.
TEST(PaletteFile, ApplySetsReservedZeroAndKeepsLaterEntries) {
    std::uint8_t entries[1024];
    for (int i = 0; i < 1024; ++i) entries[i] = 0xAA;
    const auto p = document::readPalette(PaletteFormat::Jasc, "JASC-PAL\n0100\n2\n1 2 3\n4 5 6\n");
    ASSERT_TRUE(p);
    document::applyPalette(*p, entries);
    const std::uint8_t want[] = {3, 2, 1, 0, 6, 5, 4, 0, 0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_TRUE(std::equal(std::begin(want), std::end(want), entries));
    EXPECT_EQ(entries[1023], 0xAA);
}

// Detection by content: the GIMP and JASC texts are known by their opening lines, and act(1),
// being 768 raw bytes, is taken as Adobe. "GIMP" alone is not enough to recognise a format.
TEST(PaletteFile, FormatByContent) {
    EXPECT_EQ(document::paletteFormatOfContent("GIMP Palette\r\n0 0 0\r\n"), PaletteFormat::Gpl);
    EXPECT_EQ(document::paletteFormatOfContent("JASC-PAL\n0100\n"), PaletteFormat::Jasc);
    EXPECT_EQ(document::paletteFormatOfContent(act(1)), PaletteFormat::Act);
    EXPECT_FALSE(document::paletteFormatOfContent("GIMP"));
}

// The extension match ignores case and looks only at the last path component: "x.gpl/b" has no
// extension. A ".pal" file is read as JASC.
TEST(PaletteFile, FormatByExtension) {
    EXPECT_EQ(document::paletteFormatOf("a/b.GPL"), PaletteFormat::Gpl);
    EXPECT_EQ(document::paletteFormatOf("b.pal"), PaletteFormat::Jasc);
    EXPECT_EQ(document::paletteFormatOf("b.Act"), PaletteFormat::Act);
    EXPECT_FALSE(document::paletteFormatOf("x.gpl/b"));
    EXPECT_FALSE(document::paletteFormatOf("b.bmp"));
}

// --- palette files on disk, and an image's palette ----------------------------------------------

namespace {

// Only the address of g_tag is used, as the window handle passed to ZImage::Create.
int g_tag = 0;

// All 1024 bytes are filled with i * 7 + 3, cut to a byte, with reserved bytes at 0, whatever the
// count. Only the first `count` entries are compared after a read.
Palette ramp(int count) {
    Palette p;
    p.count = count;
    for (int i = 0; i < 4 * Palette::kMaxEntries; ++i)
        p.entries[i] = (i % 4 == 3) ? 0 : static_cast<std::uint8_t>(i * 7 + 3);
    return p;
}

}  // namespace

// A known extension decides the format. A file with ".txt" or no extension falls back on its
// content. A known extension whose content is another format is refused, not detected again.
// Unrecognised content under an unknown extension gives UnknownFormat, and a missing file gives
// Unreadable.
TEST(PaletteFile, FileFormatByExtensionElseContent) {
    testing_support::TempDir dir;
    struct Case {
        const char* name;
        const char* content;  // null: no file
        document::PaletteFileError error;
        const char* colours;
    } cases[] = {
        {"x.pal", "JASC-PAL\n0100\n1\n1 2 3\n", document::PaletteFileError::None, "1,2,3"},
        {"x.txt", "JASC-PAL\n0100\n1\n1 2 3\n", document::PaletteFileError::None, "1,2,3"},
        {"noext", "GIMP Palette\n4 5 6\n", document::PaletteFileError::None, "4,5,6"},
        // The extension wins over the content.
        {"j.gpl", "JASC-PAL\n0100\n1\n1 2 3\n", document::PaletteFileError::Refused, nullptr},
        {"x.bmp", "BM not a palette", document::PaletteFileError::UnknownFormat, nullptr},
        {"missing.gpl", nullptr, document::PaletteFileError::Unreadable, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        if (c.content) testing_support::writeBytes(path, c.content);
        const document::PaletteFileRead r = document::readPaletteFile(path);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.palette.has_value(), c.colours != nullptr);
        if (r.palette) {
            EXPECT_EQ(colours(*r.palette), c.colours);
        }
        // The refusal's reason comes from the GIMP reader, which the ".gpl" extension chose.
        if (c.error == document::PaletteFileError::Refused) {
            EXPECT_NE(r.why.find("not a GIMP palette"), std::string::npos);
        }
    }
    // Standard input has no extension: its content tells.
    const document::PaletteFileRead piped = document::readPaletteBytes("-", act(2));
    ASSERT_TRUE(piped.palette);
    EXPECT_EQ(piped.palette->count, 256);
}

// The file is the 13-byte magic line plus kMaxPaletteFileBytes bytes, so it is over the limit. It
// is reported as Unreadable, not Refused, so the size check happens before any parsing. Compare
// the in-memory "too large" case in ReadCases, which is a refusal.
TEST(PaletteFile, LargeFileRefusedUnread) {
    testing_support::TempDir dir;
    testing_support::writeBytes(dir / "big.gpl",
                                "GIMP Palette\n" + std::string(document::kMaxPaletteFileBytes, '#'));
    const document::PaletteFileRead r = document::readPaletteFile(dir / "big.gpl");
    EXPECT_EQ(r.error, document::PaletteFileError::Unreadable);
    EXPECT_FALSE(r.palette);
    EXPECT_FALSE(r.why.empty());
}

// Each file is written under the extension of its format and read back by extension. Counts 1, 100
// and 256 cover partial and full palettes.
TEST(PaletteFile, WrittenFileReadsBackInEveryFormat) {
    testing_support::TempDir dir;
    const char* names[] = {"p.gpl", "p.pal", "p.act"};
    const PaletteFormat formats[] = {PaletteFormat::Gpl, PaletteFormat::Jasc, PaletteFormat::Act};
    for (int f = 0; f < 3; ++f) {
        for (int count : {1, 100, 256}) {
            SCOPED_TRACE(std::string(names[f]) + " " + std::to_string(count));
            const Palette p = ramp(count);
            std::string why;
            ASSERT_TRUE(document::writePaletteFile(dir / names[f], formats[f], p, "p", &why)) << why;
            const document::PaletteFileRead r = document::readPaletteFile(dir / names[f]);
            ASSERT_TRUE(r.palette) << r.why;
            EXPECT_EQ(r.palette->count, count);
            EXPECT_TRUE(
                std::equal(p.entries.begin(), p.entries.begin() + 4 * count, r.palette->entries.begin()));
        }
    }
}

// The folder does not exist, so opening the file fails. Writing must return false with a reason.
TEST(PaletteFile, FailedWriteSaysWhy) {
    testing_support::TempDir dir;
    std::string why;
    EXPECT_FALSE(
        document::writePaletteFile(dir / "no/such/folder/p.gpl", PaletteFormat::Gpl, ramp(4), "p", &why));
    EXPECT_FALSE(why.empty());
}

// The name is the last path component with its final extension dropped, whatever its case. A dot
// in a folder name is not taken as an extension, and "-" is kept as it is.
TEST(PaletteFile, NameFromPath) {
    EXPECT_EQ(document::paletteName("sprites/sheet.bmp"), "sheet");
    EXPECT_EQ(document::paletteName("sheet.tar.gpl"), "sheet.tar");
    EXPECT_EQ(document::paletteName("a.b/sheet"), "sheet");
    EXPECT_EQ(document::paletteName("-"), "-");
    EXPECT_EQ(document::paletteName("/abs/x.GPL"), "x");
}

// paletteOfImage gives all 256 entries, reserved bytes included, and they match what was set.
// Applying a two-colour palette replaces entries 0 and 1 with reserved 0, leaving every byte from
// offset 8 as it was.
TEST(PaletteFile, ImagePaletteOutAndIn) {
    ZImage image;
    ASSERT_TRUE(image.Create(&g_tag, 8, 8, 8));
    const Palette all = ramp(256);
    image.SetPalette(0, 256, all.entries.data());

    const Palette out = document::paletteOfImage(image);
    EXPECT_EQ(out.count, 256);
    EXPECT_EQ(out.entries, all.entries);

    // Two colours over the first two entries; the reserved byte becomes 0, the rest stay.
    const auto two = document::readPalette(PaletteFormat::Jasc, "JASC-PAL\n0100\n2\n1 2 3\n4 5 6\n");
    ASSERT_TRUE(two);
    document::applyPaletteToImage(*two, image);
    const Palette after = document::paletteOfImage(image);
    const std::uint8_t want[] = {3, 2, 1, 0, 6, 5, 4, 0};
    EXPECT_TRUE(std::equal(std::begin(want), std::end(want), after.entries.begin()));
    EXPECT_TRUE(std::equal(all.entries.begin() + 8, all.entries.end(), after.entries.begin() + 8));
}
