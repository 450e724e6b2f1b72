// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/paths.h"

#include <gtest/gtest.h>

#include "platform/files.h"

using platform::PathStyle;

namespace {

// Each pair must convert exactly in both directions; the ASCII path and the empty string pass
// through unchanged.
TEST(Sjis, ConvertsBothWays) {
    struct Case {
        const char* utf8;
        const char* sjis;
    };
    const Case cases[] = {
        {"ビットマップデータ(*.bmp)",
         "\x83\x72\x83\x62\x83\x67\x83\x7D\x83\x62\x83\x76\x83\x66\x81\x5B\x83\x5E(*.bmp)"},
        {"表", "\x95\x5C"},
        {"ソ", "\x83\x5C"},
        {"ｱ", "\xB1"},  // half-width katakana: one byte
        {"C:\\plug\\a.zbi", "C:\\plug\\a.zbi"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // The trace uses the UTF-8 text because the Shift JIS side is unreadable in test output.
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(platform::utf8ToSjis(c.utf8), c.sjis);
        EXPECT_EQ(platform::sjisToUtf8(c.sjis), c.utf8);
    }
    // Twenty-five bytes: nine full-width characters at two bytes each, plus the seven ASCII bytes
    // of "(*.bmp)".
    EXPECT_EQ(platform::utf8ToSjis("ビットマップデータ(*.bmp)").size(), 25u);
}

// Bad input is neither thrown on nor dropped: sjisToUtf8 puts U+FFFD (bytes EF BF BD) where a
// sequence fails, and utf8ToSjis puts '?'.
TEST(Sjis, ReplacesWhatDoesNotConvert) {
    EXPECT_EQ(platform::sjisToUtf8("a\x81"), "a\xEF\xBF\xBD");  // lead byte cut off at the end
    EXPECT_EQ(platform::sjisToUtf8("\x81\x20"
                                   "b"),
              "\xEF\xBF\xBD b");  // bad trail: the ASCII byte survives
    // An unmappable four-byte character and a truncated sequence each become one '?', and the 'b'
    // after them is kept.
    EXPECT_EQ(platform::utf8ToSjis("a\xF0\x9F\x98\x80"
                                   "b"),
              "a?b");  // no such character in 932
    EXPECT_EQ(platform::utf8ToSjis("a\xC3"
                                   "b"),
              "a?b");  // broken UTF-8
    // The string_view carries its length, so the embedded NUL is converted like any other byte and
    // does not end the text.
    EXPECT_EQ(platform::utf8ToSjis(std::string_view("a\0b", 3)), std::string("a\0b", 3));
}

// The enumerators index the names array in Paths.Table, so their order and that array must change
// together.
enum class Op { Name, Ext, Folder, Replace, Join, Upper };

struct PathCase {
    Op op;
    PathStyle style;
    const char* in;
    const char* arg;  // the extension for Replace, the name for Join
    const char* expected;
};

constexpr auto W = PathStyle::Windows;
constexpr auto P = PathStyle::Posix;

// 表 is 0x95 0x5C and ソ is 0x83 0x5C in code page 932: their trail byte is never a separator.
const PathCase kPaths[] = {
    {Op::Name, W, "C:\\Tools\\zubo.exe", "", "zubo.exe"},
    {Op::Name, W, "C:zubo.exe", "", "zubo.exe"},
    {Op::Name, W, "C:\\\x95\x5C.bmp", "", "\x95\x5C.bmp"},
    {Op::Name, W, "C:\\\x83\x5C\\a.bmp", "", "a.bmp"},
    {Op::Name, W, "dir\\\x83\x5C", "", "\x83\x5C"},
    {Op::Name, W, "a/b", "", "a/b"},
    {Op::Folder, W, "C:\\zubo.exe", "", "C:\\"},
    {Op::Folder, W, "C:\\Tools\\zubo.exe", "", "C:\\Tools"},
    {Op::Folder, W, "C:\\\x95\x5C\\zubo.exe", "", "C:\\\x95\x5C"},
    {Op::Folder, W, "C:\\\x95\x5C", "", "C:\\"},
    {Op::Folder, W, "\x83\x5C\\zubo.exe", "", "\x83\x5C"},
    {Op::Folder, W, "C:zubo.exe", "", "C:"},
    {Op::Folder, W, "\\zubo.exe", "", "\\"},
    {Op::Folder, W, "\\\\srv\\zubo.exe", "", "\\\\srv"},
    {Op::Folder, W, "zubo.exe", "", ""},
    {Op::Ext, W, "C:\\dir\\pic.Bmp", "", ".Bmp"},
    {Op::Ext, W, "C:\\a.b\\pic", "", ""},
    {Op::Ext, W, "\x95\x5C.bmp", "", ".bmp"},
    {Op::Ext, W, "a.tar.gz", "", ".gz"},
    {Op::Replace, W, "C:\\Tools\\zubo.exe", ".ini", "C:\\Tools\\zubo.ini"},
    {Op::Replace, W, "C:\\a.b\\zubo", ".ini", "C:\\a.b\\zubo.ini"},
    {Op::Replace, W, "a.b:zubo", ".zkd", "a.b:zubo.zkd"},
    {Op::Replace, W, "C:\\\x83\x5C", ".ini", "C:\\\x83\x5C.ini"},
    {Op::Join, W, "C:\\plug", "a.zbi", "C:\\plug\\a.zbi"},
    {Op::Join, W, "C:\\", "a.zbi", "C:\\a.zbi"},
    {Op::Join, W, "C:\\\x83\x5C", "a.zbi", "C:\\\x83\x5C\\a.zbi"},
    {Op::Join, W, "", "a.zbi", "a.zbi"},
    {Op::Upper, W, "a\x83\x61z.bmp", "", "A\x83\x61Z.BMP"},
    {Op::Name, P, "/usr/lib/zubo", "", "zubo"},
    {Op::Name, P, "a:b\\c", "", "a:b\\c"},
    {Op::Folder, P, "/zubo", "", "/"},
    {Op::Folder, P, "/opt/zubo/zubo", "", "/opt/zubo"},
    {Op::Folder, P, "a//b", "", "a"},
    {Op::Folder, P, "zubo", "", ""},
    {Op::Ext, P, "/x/表.BMP", "", ".BMP"},
    {Op::Ext, P, "/a.b/zubo", "", ""},
    {Op::Replace, P, "/opt/zubo/zubo", ".ini", "/opt/zubo/zubo.ini"},
    {Op::Replace, P, "/opt/z.d/zubo.bin", ".ini", "/opt/z.d/zubo.ini"},
    {Op::Join, P, "/", "a", "/a"},
    {Op::Join, P, "/opt", "a", "/opt/a"},
    {Op::Join, P, "/opt/", "a", "/opt/a"},
    {Op::Upper, P, "表ab.zbi", "", "表AB.ZBI"},
};

// Sends one table row to the path function its Op names, with the row's style; arg is read only by
// Replace and Join.
std::string apply(const PathCase& c) {
    switch (c.op) {
        case Op::Name:
            return platform::fileNamePart(c.in, c.style);
        case Op::Ext:
            return platform::extensionPart(c.in, c.style);
        case Op::Folder:
            return platform::folderPart(c.in, c.style);
        case Op::Replace:
            return platform::replaceExtension(c.in, c.arg, c.style);
        case Op::Join:
            return platform::joinPath(c.in, c.arg, c.style);
        // upperAscii raises only ASCII letters outside double-byte characters: in the Windows row
        // the trail byte 0x61 stays as it is while the letters around it are raised.
        case Op::Upper:
            return platform::upperAscii(c.in, c.style);
    }
    return {};
}

// In Windows style the separators are backslash and a drive colon, never '/', and a folder keeps
// its root (C:\zubo.exe gives C:\). In Posix style only '/' separates, so ':' and '\' are ordinary
// characters. A dot before the last separator is never an extension, and joinPath adds no second
// separator after one already there.
TEST(Paths, Table) {
    const char* names[] = {"name", "ext", "folder", "replace", "join", "upper"};
    for (const auto& c : kPaths) {
        // The trace names the op, the style and the input, for example "folder windows
        // C:\zubo.exe".
        SCOPED_TRACE(std::string(names[static_cast<int>(c.op)]) + (c.style == W ? " windows " : " posix ") +
                     c.in);
        EXPECT_EQ(apply(c), c.expected);
    }
}

// programPath must give the running test binary: an absolute POSIX path to an existing file whose
// folder, taken with folderPart's default style, also exists.
TEST(Paths, ProgramPathIsThisTest) {
    std::string self = platform::programPath();
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(self.front(), '/');
    EXPECT_TRUE(platform::fileExists(self));
    EXPECT_TRUE(platform::folderExists(platform::folderPart(self)));
}

}  // namespace
