// SPDX-License-Identifier: GPL-3.0-or-later
// Where the settings and key files live: beside a portable copy, in the user's folder for an
// installed program or one whose folder the user may not write.
#include "platform/settingsplace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/tempdir.h"
#include "tests/support/unprivileged.h"

namespace {

// Each test gets its own temporary folder and points XDG_CONFIG_HOME into it, so the user folder
// resolves under dir/config and not the real home.
class SettingsPlaceTest : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    std::string config;

    void SetUp() override {
        config = dir / "config";
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    }
    // Unsets the variable so that later tests do not see this fixture's folder.
    void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }

    // Makes dir/name with its parents, failing the test if that fails, and returns the path.
    std::string folder(const std::string& name) {
        const std::string f = dir / name;
        EXPECT_TRUE(platform::makeFolders(f));
        return f;
    }
};

// A writable program folder with no installed plug-in layout beside it keeps the settings there,
// with no fallback.
TEST_F(SettingsPlaceTest, PortableCopyKeepsItsFilesBesideTheProgram) {
    const std::string program = folder("portable");
    const platform::SettingsPlace place = platform::settingsPlace(program);
    EXPECT_EQ(place.folder, program);
    EXPECT_EQ(place.fallback, "");
}

TEST_F(SettingsPlaceTest, InstalledProgramUsesTheUserFolderAndReadsShippedFilesUntilItHasItsOwn) {
    const std::string bin = folder("prefix/bin");
    EXPECT_EQ(platform::installedPluginFolder(bin), "");  // no plug-in folder: not an installed layout
    folder("prefix/lib/zubo/plugins");
    EXPECT_EQ(platform::installedPluginFolder(bin), (dir / "prefix/lib/zubo/plugins"));

    // For an installed layout the user folder is config/zubo and the program folder becomes the
    // fallback. settingsFileToRead picks the user copy when it exists, else the shipped copy
    // beside the program, else the user path for a file not yet written.
    const platform::SettingsPlace place = platform::settingsPlace(bin);
    EXPECT_EQ(place.folder, config + "/zubo");
    EXPECT_EQ(place.fallback, bin);
    EXPECT_EQ(platform::settingsFileToRead(place, "zubo.ini"), config + "/zubo/zubo.ini");
    std::ofstream(bin + "/zubo.ini") << "[EDIT]\n";
    EXPECT_EQ(platform::settingsFileToRead(place, "zubo.ini"), bin + "/zubo.ini");
    EXPECT_TRUE(platform::makeFolders(place.folder));
    std::ofstream(place.folder + "/zubo.ini") << "[EDIT]\n";
    EXPECT_EQ(platform::settingsFileToRead(place, "zubo.ini"), config + "/zubo/zubo.ini");
}

TEST_F(SettingsPlaceTest, UserFolderFromTheEnvironment) {
    EXPECT_EQ(platform::userConfigFolder(), config + "/zubo");
    ::setenv("XDG_CONFIG_HOME", "relative/path", 1);  // not absolute: ignored, as the standard says
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        EXPECT_EQ(platform::userConfigFolder(), std::string(home) + "/.config/zubo");
    }
}

// The folder made has mode 0700, an existing folder counts as success, and a regular file in the
// path makes the call fail.
TEST_F(SettingsPlaceTest, MakeFoldersCreatesPrivateParents) {
    const std::string deep = dir / "a/b/c";
    ASSERT_TRUE(platform::makeFolders(deep));
    struct stat st {};
    ASSERT_EQ(::stat(deep.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(platform::makeFolders(deep));  // already there
    std::ofstream((dir / "file")) << "x";
    EXPECT_FALSE(platform::makeFolders((dir / "file/sub")));
}

// A copy in a folder the user may not write keeps its files in the user's folder.
TEST_F(SettingsPlaceTest, ReadOnlyProgramFolderUsesTheUserFolder) {
    SKIP_UNLESS_UNPRIVILEGED_POSSIBLE();
    const std::string program = folder("readonly");
    // Write permission is removed and the whole temporary folder is handed to the unprivileged
    // user, because root could write there regardless of the mode.
    ASSERT_EQ(::chmod(program.c_str(), 0555), 0);
    ASSERT_TRUE(testing_support::giveToUnprivileged(dir.path()));
    std::string why;
    const int result = testing_support::runUnprivileged(
        [&] {
            const platform::SettingsPlace place = platform::settingsPlace(program);
            // Result 1 means the place was wrong and 2 that the user folder could not be made; why
            // carries the helper's explanation when the result is not 0.
            if (place.folder != config + "/zubo" || place.fallback != program) return 1;
            return platform::makeFolders(place.folder) ? 0 : 2;
        },
        &why);
    EXPECT_EQ(result, 0) << why;
}

}  // namespace
