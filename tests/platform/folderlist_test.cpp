// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/folderlist.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/tempdir.h"

namespace {

using testing_support::TempDir;

// The pattern matches names without regard to case: "zbi" has no dot and d.txt has the wrong
// extension, so neither is listed.
TEST(FolderList, MatchesWithoutCaseFlagsFoldersAndSorts) {
    TempDir dir;
    testing_support::writeBytes(dir / "b.ZBI", "x");
    testing_support::writeBytes(dir / "a.zbi", "x");
    testing_support::writeBytes(dir / "d.txt", "x");
    testing_support::writeBytes(dir / "zbi", "x");
    std::filesystem::create_directory(dir / "c.zbi");
    // A link to a folder is flagged as a folder, while dangling and self-referring links are still
    // listed as plain entries.
    ASSERT_EQ(symlink("c.zbi", (dir / "link.zbi").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (dir / "dangling.zbi").c_str()), 0);
    ASSERT_EQ(symlink("loop.zbi", (dir / "loop.zbi").c_str()), 0);

    auto list = platform::listFolder(dir.path(), "*.ZBI");
    std::string seen;
    for (const auto& e : list) seen += e.name + (e.isFolder ? "/ " : " ");
    // Entries come back sorted by name; the slash here only marks entries flagged as folders.
    EXPECT_EQ(seen, "a.zbi b.ZBI c.zbi/ dangling.zbi link.zbi/ loop.zbi ");
}

TEST(FolderList, MissingOrNotAFolderGivesNothing) {
    TempDir dir;
    testing_support::writeBytes(dir / "file", "x");
    // A missing path, a regular file and an empty path all give an empty list rather than an
    // error.
    EXPECT_TRUE(platform::listFolder(dir / "missing", "*").empty());
    EXPECT_TRUE(platform::listFolder(dir / "file", "*").empty());
    EXPECT_TRUE(platform::listFolder("", "*").empty());
}

TEST(Wildcard, Cases) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*.ZBI", "pen.zbi", true},
        {"*.ZBI", "pen.zbix", false},
        {"*.ZBI", "zbi", false},
        {"?.bmp", "表.bmp", true},
        {"??.bmp", "表.bmp", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b", "ab", true},
        {"*", "", true},
        {"?", "", false},
        {"*.*", "noext", true},
        {"a*", "ba", false},
        {"*a", "aab", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
        EXPECT_EQ(platform::wildcardMatch(c.pattern, c.name), c.match);
    }
    // Many stars against a long name that almost matches: must end, not explode.
    EXPECT_FALSE(platform::wildcardMatch("*a*a*a*a*a*a*a*a*b", std::string(20000, 'a')));
}

}  // namespace
