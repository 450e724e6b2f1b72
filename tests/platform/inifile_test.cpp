// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/inifile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>

#include "tests/support/tempdir.h"

namespace {

using platform::IniFile;
using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

// The sample holds a key before any section, duplicate keys, a section name padded with spaces, a
// second section differing only in case, and one LF-only line; the cases below depend on each of
// these.
const char kSample[] =
    "orphan=5\r\n"
    "[System]\r\n"
    "  x =  -20  \r\n"
    "Hex=0x00FF00\r\n"
    "upper=0X1f\r\n"
    "dollar=$1f\r\n"
    "all=0xFFFFFFFF\r\n"
    "wide=0x100000000\r\n"
    "max=2147483647\r\n"
    "over=2147483648\r\n"
    "min=-2147483648\r\n"
    "under=-2147483649\r\n"
    "word=abc\r\n"
    "junk=12abc\r\n"
    "bare0x=0x\r\n"
    "bare$=$\r\n"
    "signedhex=-0x10\r\n"
    "plus=+7\r\n"
    "inner=1 2\r\n"
    "empty=\r\n"
    "noequals\r\n"
    "dup=first\r\n"
    "dup=second\r\n"
    "[ EDIT ]\r\n"
    "MG_X=4\n"  // a lone LF ends a line too
    "[system]\r\n"
    "late=9\r\n"
    "dup=third\r\n";

TEST(IniRead, Integers) {
    TempDir dir;
    writeBytes(dir / "s.ini", kSample);
    IniFile ini(dir / "s.ini");
    struct Case {
        const char* section;
        const char* key;
        int expected;
    };
    // Section and key names match without case. "0x", "0X" and "$" read hex. Hex up to 0xFFFFFFFF
    // wraps into int, so "all" reads as -1, while wider hex falls back to the default. So do
    // decimal values outside int range, trailing junk, inner spaces, signed hex, bare prefixes,
    // empty values and lines without '='. A leading '+' is accepted.
    const Case cases[] = {
        {"SYSTEM", "X", -20},       {"system", "hex", 65280},  {"SYSTEM", "upper", 31},
        {"SYSTEM", "dollar", 31},   {"SYSTEM", "all", -1},     {"SYSTEM", "wide", 99},
        {"SYSTEM", "max", INT_MAX}, {"SYSTEM", "over", 99},    {"SYSTEM", "min", INT_MIN},
        {"SYSTEM", "under", 99},    {"SYSTEM", "word", 99},    {"SYSTEM", "junk", 99},
        {"SYSTEM", "bare0x", 99},   {"SYSTEM", "bare$", 99},   {"SYSTEM", "signedhex", 99},
        {"SYSTEM", "plus", 7},      {"SYSTEM", "inner", 99},   {"SYSTEM", "empty", 99},
        {"SYSTEM", "noequals", 99}, {"SYSTEM", "missing", 99}, {"SYSTEM", "orphan", 99},
        {"SYSTEM", "late", 99},  // only the first section of a name is read
        {"Edit", "mg_x", 4},        {"NOPE", "X", 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "." + c.key);
        EXPECT_EQ(ini.readInt(c.section, c.key, 99), c.expected);
    }
}

TEST(IniRead, Strings) {
    TempDir dir;
    writeBytes(dir / "s.ini", kSample);
    IniFile ini(dir / "s.ini");
    // Spaces around the key and the value are trimmed: "  x =  -20  " reads as "-20".
    EXPECT_EQ(ini.readString("SYSTEM", "x", "d"), "-20");
    EXPECT_EQ(ini.readString("SYSTEM", "DUP", "d"), "first");
    EXPECT_EQ(ini.readString("SYSTEM", "empty", "d"), "");  // present and empty stays empty
    EXPECT_EQ(ini.readString("SYSTEM", "missing", "d"), "d");
    // An empty value still counts as present, but a line without '=' is not a key.
    EXPECT_TRUE(ini.hasKey("system", "EMPTY"));
    EXPECT_FALSE(ini.hasKey("SYSTEM", "noequals"));
    // A missing file reads as empty, so every default comes back.
    IniFile none(dir / "none.ini");
    EXPECT_EQ(none.readInt("SYSTEM", "X", 50), 50);
    EXPECT_FALSE(none.hasKey("SYSTEM", "X"));
}

TEST(IniRead, LongStringsAreCut) {
    TempDir dir;
    std::string ascii(3000, 'a');
    // 2046 bytes plus a three-byte character make 2049; a cut at 2047 would split the character,
    // so the whole character is dropped.
    std::string wide = std::string(2046, 'b') + "表";  // the cut would fall inside the character
    writeBytes(dir / "s.ini", "[S]\r\nascii=" + ascii + "\r\nwide=" + wide + "\r\n");
    IniFile ini(dir / "s.ini");
    // String values are cut to 2047 bytes.
    EXPECT_EQ(ini.readString("S", "ascii", ""), std::string(2047, 'a'));
    EXPECT_EQ(ini.readString("S", "wide", ""), std::string(2046, 'b'));
}

TEST(IniWrite, PlacesKeys) {
    TempDir dir;
    writeBytes(dir / "s.ini", "[A]\r\nk1=1\r\n\r\n[B]\r\nk2=2\n");
    IniFile ini(dir / "s.ini");
    EXPECT_TRUE(ini.writeString("a", "K1", "x"));    // replaced where it stands
    EXPECT_TRUE(ini.writeInt("A", "new", -3));       // end of its section, before the blank line
    EXPECT_TRUE(ini.writeString("C", "c", "3"));     // new section at the end
    EXPECT_TRUE(ini.writeString("b", "k2", " y "));  // written as it is
    // Added lines end in CRLF, and the LF-only line that is rewritten gets CRLF too. A new section
    // is set off by a blank line.
    EXPECT_EQ(readBytes(dir / "s.ini"), "[A]\r\nK1=x\r\nnew=-3\r\n\r\n[B]\r\nk2= y \r\n\r\n[C]\r\nc=3\r\n");
    // The value is stored with its spaces, but reading trims them.
    EXPECT_EQ(ini.readString("B", "K2", ""), "y");
}

TEST(IniWrite, FromNothing) {
    TempDir dir;
    IniFile ini(dir / "z.ini");
    EXPECT_TRUE(ini.writeInt("SYSTEM", "X", 218));
    EXPECT_TRUE(ini.writeInt("EDIT", "MG_C", 65535));
    EXPECT_TRUE(ini.writeString("SYSTEM", "PLGF", "/opt/表"));
    // A file built from nothing uses CRLF endings and a blank line between sections.
    EXPECT_EQ(readBytes(dir / "z.ini"), "[SYSTEM]\r\nX=218\r\nPLGF=/opt/表\r\n\r\n[EDIT]\r\nMG_C=65535\r\n");
    EXPECT_EQ(ini.readInt("edit", "mg_c", 0), 65535);
}

TEST(IniWrite, RepeatsAndInjection) {
    TempDir dir;
    writeBytes(dir / "s.ini", "[S]\r\nk=1\r\nk=2\r\n[S]\r\nk=3\r\n");
    IniFile ini(dir / "s.ini");
    // Only the first "k" of the first [S] changes; the repeated key and the second [S] are left
    // alone, and "p" goes after the last key of the first section.
    EXPECT_TRUE(ini.writeInt("S", "k", 9));
    // A value never adds lines.
    EXPECT_TRUE(ini.writeString("S", "p", std::string("a\r\n[T]\r\nq=1", 12)));
    // Only the part of the value before its first line break is kept.
    EXPECT_EQ(readBytes(dir / "s.ini"), "[S]\r\nk=9\r\nk=2\r\np=a\r\n[S]\r\nk=3\r\n");
    // Names that could not be read back are refused and change nothing.
    const std::pair<const char*, const char*> bad[] = {
        {"S", ""}, {"S", "a=b"}, {"S", "[x"}, {"S", "a\nb"}, {"S]", "k"}};
    for (const auto& [section, key] : bad) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(ini.writeInt(section, key, 1));
    }
    EXPECT_EQ(readBytes(dir / "s.ini"), "[S]\r\nk=9\r\nk=2\r\np=a\r\n[S]\r\nk=3\r\n");
}

TEST(IniWrite, FailureKeepsTheOldFile) {
    TempDir dir;
    const std::string old = "[SYSTEM]\r\nX=1\r\n";
    writeBytes(dir / "s.ini", old);
    writeBytes(dir / "file", "x");
    {
        testing_support::FileSizeLimit limit(8);
        // An 8-byte file size limit makes the rewrite fail partway.
        EXPECT_FALSE(IniFile(dir / "s.ini").writeString("SYSTEM", "PLGF", "/a/long/enough/folder"));
    }
    EXPECT_EQ(readBytes(dir / "s.ini"), old);
    EXPECT_FALSE(IniFile(dir / "missing/s.ini").writeInt("SYSTEM", "X", 1));
    EXPECT_FALSE(IniFile(dir / "file/s.ini").writeInt("SYSTEM", "X", 1));
    // Failed writes leave no temporary files and create no folders.
    EXPECT_EQ(testing_support::folderNames(dir.path()), "file s.ini");
}

TEST(IniHostile, GarbageLongLinesAndHugeFiles) {
    TempDir dir;
    std::string garbage;
    // 4096 arbitrary bytes come before the sections the reads look for.
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 151 + 7) & 0xFF);
    garbage += "\r\n[S]\r\nk=" + std::string(1 << 20, '7') + "\r\n[S\r\n=\r\n==5\r\n";
    writeBytes(dir / "g.ini", garbage);
    IniFile ini(dir / "g.ini");
    EXPECT_EQ(ini.readInt("S", "k", -1), -1);  // a million digits is out of range
    // Unreadable as a number, the million-digit value still reads as a string cut to 2047 bytes.
    EXPECT_EQ(ini.readString("S", "k", "").size(), 2047u);
    // The garbage does not stop a later write.
    EXPECT_TRUE(ini.writeInt("S", "n", 5));
    EXPECT_EQ(ini.readInt("S", "n", -1), 5);

    // Over the size bound the file is neither read nor rewritten.
    const std::string big = dir / "big.ini";
    writeBytes(big, "[S]\r\nk=1\r\n");
    // Extending the file past 16 MiB pads it with zero bytes; the checks below show that its first
    // ten bytes are kept unchanged.
    ASSERT_EQ(truncate(big.c_str(), (16 << 20) + 1), 0);
    IniFile huge(big);
    EXPECT_EQ(huge.readInt("S", "k", 42), 42);
    EXPECT_FALSE(huge.writeInt("S", "k", 2));
    std::string head(10, '\0');
    std::ifstream(big, std::ios::binary).read(head.data(), 10);
    EXPECT_EQ(head, "[S]\r\nk=1\r\n");
}

}  // namespace
