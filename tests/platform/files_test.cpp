// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "tests/support/tempdir.h"
#include "tests/support/unprivileged.h"

namespace {

using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

mode_t modeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

bool write(const std::string& path, const std::string& bytes, std::string* why = nullptr) {
    return platform::writeFileAtomic(path, bytes.data(), bytes.size(), why);
}

TEST(AtomicWrite, CreatesThenReplacesKeepingPermissions) {
    TempDir dir;
    mode_t oldMask = umask(027);
    ASSERT_TRUE(write(dir / "a.ini", "first"));
    umask(oldMask);
    EXPECT_EQ(readBytes(dir / "a.ini"), "first");
    EXPECT_EQ(modeOf(dir / "a.ini"), 0640u);  // a new file follows the creation mask

    ASSERT_EQ(chmod((dir / "a.ini").c_str(), 0604), 0);
    ASSERT_TRUE(write(dir / "a.ini", "second, longer"));
    EXPECT_EQ(readBytes(dir / "a.ini"), "second, longer");
    EXPECT_EQ(modeOf(dir / "a.ini"), 0604u);
    EXPECT_EQ(testing_support::folderNames(dir.path()), "a.ini");
}

// A new file is written under its own name, an existing one aside and renamed over it; whatever
// the process did before (no state of its own decides the way).
TEST(AtomicWrite, NewFilesDirectExistingOnesReplaced) {
    TempDir dir;
    writeBytes(dir / "old.bmp", "old");
    const ino_t oldInode = [&] {
        struct stat st {};
        ::stat((dir / "old.bmp").c_str(), &st);
        return st.st_ino;
    }();
    mode_t oldMask = umask(077);
    {
        platform::AtomicFile tile(dir / "new_000.bmp");
        ASSERT_TRUE(tile.open());
        // Under its own name from the start: no temporary file beside it.
        EXPECT_EQ(testing_support::folderNames(dir.path()), "new_000.bmp old.bmp");
        ASSERT_TRUE(tile.write("tile 0", 6));
        ASSERT_TRUE(tile.commit());
    }
    ASSERT_TRUE(write(dir / "new_001.bmp", "tile 1"));
    ASSERT_TRUE(write(dir / "old.bmp", "replaced"));
    {
        platform::AtomicFile dropped(dir / "dropped.bmp");
        ASSERT_TRUE(dropped.open());
        ASSERT_TRUE(dropped.write("part", 4));
    }  // never committed: no trace of it
    umask(oldMask);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "old.bmp").c_str(), &st), 0);
    EXPECT_NE(st.st_ino, oldInode);  // replaced by a new file, not rewritten where it stood
    EXPECT_EQ(readBytes(dir / "new_000.bmp"), "tile 0");
    EXPECT_EQ(readBytes(dir / "new_001.bmp"), "tile 1");
    EXPECT_EQ(readBytes(dir / "old.bmp"), "replaced");
    EXPECT_EQ(modeOf(dir / "new_001.bmp"), 0600u);
    EXPECT_EQ(testing_support::folderNames(dir.path()), "new_000.bmp new_001.bmp old.bmp");
}

TEST(AtomicWrite, FollowsSymlinks) {
    TempDir dir;
    writeBytes(dir / "real.ini", "old");
    ASSERT_EQ(symlink("real.ini", (dir / "link.ini").c_str()), 0);
    ASSERT_TRUE(write(dir / "link.ini", "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ini"));
    EXPECT_EQ(readBytes(dir / "real.ini"), "new");

    // A dangling link gets the file it names.
    ASSERT_EQ(symlink("made.ini", (dir / "dangling.ini").c_str()), 0);
    ASSERT_TRUE(write(dir / "dangling.ini", "made"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "dangling.ini"));
    EXPECT_EQ(readBytes(dir / "made.ini"), "made");
}

// Whether the target is a link is decided by looking at it, whatever an earlier call left in errno.
TEST(AtomicWrite, LinkFollowedWhateverErrnoHeld) {
    TempDir dir;
    writeBytes(dir / "real.ini", "old");
    ASSERT_EQ(symlink("real.ini", (dir / "link.ini").c_str()), 0);
    for (const int stale : {0, ENOENT, EACCES}) {
        SCOPED_TRACE(stale);
        const std::string bytes = "errno " + std::to_string(stale);
        platform::AtomicFile f(dir / "link.ini");
        errno = stale;
        ASSERT_TRUE(f.open());
        ASSERT_TRUE(f.write(bytes.data(), bytes.size()));
        ASSERT_TRUE(f.commit());
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ini"));
        EXPECT_EQ(readBytes(dir / "real.ini"), bytes);
        EXPECT_EQ(testing_support::folderNames(dir.path()), "link.ini real.ini");
    }
}

TEST(AtomicWrite, FailureKeepsTheOldFile) {
    TempDir dir;
    writeBytes(dir / "keep.ini", "old bytes\r\n");
    std::string why;
    {
        testing_support::FileSizeLimit limit(4);
        EXPECT_FALSE(write(dir / "keep.ini", std::string(100, 'n'), &why));
    }
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(readBytes(dir / "keep.ini"), "old bytes\r\n");
    EXPECT_EQ(testing_support::folderNames(dir.path()), "keep.ini");  // no temporary left behind

    std::filesystem::create_directory(dir / "folder");
    const std::string refused[] = {dir / "missing/x.ini", dir / "keep.ini/x.ini", dir / "folder"};
    for (const auto& path : refused) {
        SCOPED_TRACE(path);
        why.clear();
        EXPECT_FALSE(write(path, "x", &why));
        EXPECT_FALSE(why.empty());
    }
    EXPECT_TRUE(platform::folderExists(dir / "folder"));
    EXPECT_EQ(readBytes(dir / "keep.ini"), "old bytes\r\n");
}

TEST(AtomicWrite, InPiecesAndUncommitted) {
    TempDir dir;
    writeBytes(dir / "k.zkd", "old");
    {
        platform::AtomicFile f(dir / "k.zkd");
        ASSERT_TRUE(f.open());
        ASSERT_TRUE(f.write("ab", 2));
        ASSERT_TRUE(f.write("cd", 2));
        // Dropped without commit: the old file stays, the temporary goes.
    }
    EXPECT_EQ(readBytes(dir / "k.zkd"), "old");
    EXPECT_EQ(testing_support::folderNames(dir.path()), "k.zkd");

    platform::AtomicFile f(dir / "k.zkd");
    ASSERT_TRUE(f.open());
    ASSERT_TRUE(f.write("ab", 2));
    ASSERT_TRUE(f.write("cd", 2));
    ASSERT_TRUE(f.commit());
    EXPECT_EQ(readBytes(dir / "k.zkd"), "abcd");
}

// What an unprivileged child's write reported: 1 written, 0 refused with a reason, 2 refused without one.
int writeAsUser(const std::function<bool(std::string* why)>& write) {
    std::string childWhy;
    const int result = testing_support::runUnprivileged(
        [&] {
            std::string why;
            if (write(&why)) return 1;
            return why.empty() ? 2 : 0;
        },
        &childWhy);
    EXPECT_NE(result, -1) << childWhy;
    return result;
}

ino_t inodeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A scratch folder of the unprivileged user's own, with files of theirs in it.
struct UserFolder {
    TempDir dir;
    UserFolder(std::initializer_list<std::pair<const char*, mode_t>> files) {
        EXPECT_TRUE(testing_support::giveToUnprivileged(dir.path()));
        for (const auto& [name, mode] : files) {
            writeBytes(dir / name, std::string("old ") + name);
            EXPECT_TRUE(testing_support::giveToUnprivileged(dir / name));
            EXPECT_EQ(chmod((dir / name).c_str(), mode), 0);
        }
    }
    ~UserFolder() { chmod(dir.path().c_str(), 0700); }  // so that it can be removed
    std::string operator/(const std::string& name) const { return dir / name; }
};

// Renaming a new file over the target needs only the folder to be writable; a file the user may not
// write is refused all the same, a linked one included.
TEST(UnprivilegedWrite, ReadOnlyTargetIsRefused) {
    SKIP_UNLESS_UNPRIVILEGED_POSSIBLE();
    UserFolder folder({{"ro.ini", 0444}});
    ASSERT_EQ(symlink("ro.ini", (folder / "link.ini").c_str()), 0);
    for (const char* name : {"ro.ini", "link.ini"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(writeAsUser([&](std::string* why) { return write(folder / name, "new", why); }), 0);
    }
    EXPECT_EQ(readBytes(folder / "ro.ini"), "old ro.ini");
    EXPECT_EQ(modeOf(folder / "ro.ini"), 0444u);
    EXPECT_EQ(testing_support::folderNames(folder.dir.path()), "link.ini ro.ini");
}

// A folder that refuses new files leaves no room for a file beside the target: a writable target is
// then written where it stands, its final size reserved first.
TEST(UnprivilegedWrite, InPlaceWhenTheFolderRefusesNewFiles) {
    SKIP_UNLESS_UNPRIVILEGED_POSSIBLE();
    UserFolder folder({{"a.ini", 0640}, {"ro.ini", 0444}});
    ASSERT_EQ(chmod(folder.dir.path().c_str(), 0555), 0);
    const ino_t inode = inodeOf(folder / "a.ini");
    const std::string big(200 * 1024, 'b');  // more than the write buffer holds

    EXPECT_EQ(writeAsUser([&](std::string* why) { return write(folder / "a.ini", big, why); }), 1);
    EXPECT_TRUE(readBytes(folder / "a.ini") == big);
    // In pieces, shorter than before: the rest of the old file is cut off.
    EXPECT_EQ(writeAsUser([&](std::string* why) {
                  platform::AtomicFile f(folder / "a.ini");
                  return f.open(why) && f.write("ab", 2) && f.write("cd", 2) && f.commit(why);
              }),
              1);
    EXPECT_EQ(readBytes(folder / "a.ini"), "abcd");
    // Dropped without commit: nothing of it reaches the file.
    EXPECT_EQ(writeAsUser([&](std::string* why) {
                  platform::AtomicFile f(folder / "a.ini");
                  return f.open(why) && f.write(big.data(), big.size());
              }),
              1);
    EXPECT_EQ(readBytes(folder / "a.ini"), "abcd");
    // No room for the new size (a file size limit stands for a full disk): refused before a byte
    // of the old file changes.
    EXPECT_EQ(writeAsUser([&](std::string* why) {
                  signal(SIGXFSZ, SIG_IGN);
                  const rlimit limit{1000, 1000};
                  setrlimit(RLIMIT_FSIZE, &limit);
                  return write(folder / "a.ini", big, why);
              }),
              0);
    EXPECT_EQ(readBytes(folder / "a.ini"), "abcd");
    EXPECT_EQ(inodeOf(folder / "a.ini"), inode);
    EXPECT_EQ(modeOf(folder / "a.ini"), 0640u);

    // Neither a new file nor a read-only one can be written there.
    EXPECT_EQ(writeAsUser([&](std::string* why) { return write(folder / "new.ini", "new", why); }), 0);
    EXPECT_EQ(writeAsUser([&](std::string* why) { return write(folder / "ro.ini", "new", why); }), 0);
    EXPECT_EQ(readBytes(folder / "ro.ini"), "old ro.ini");
    EXPECT_EQ(testing_support::folderNames(folder.dir.path()), "a.ini ro.ini");
}

TEST(ReadLimited, RegularFilesOnlyWithinTheLimit) {
    TempDir dir;
    writeBytes(dir / "ten", "0123456789");
    ASSERT_EQ(symlink("ten", (dir / "link").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder");

    std::vector<unsigned char> out;
    ASSERT_TRUE(platform::readFileLimited(dir / "ten", 10, out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "0123456789");
    ASSERT_TRUE(platform::readFileLimited(dir / "link", 10, out));
    EXPECT_EQ(out.size(), 10u);

    // The FIFO has no writer: opening it for reading would wait forever without O_NONBLOCK.
    const std::string refused[] = {dir / "fifo", dir / "folder", dir / "missing", "/dev/zero"};
    for (const auto& path : refused) {
        SCOPED_TRACE(path);
        std::string why;
        EXPECT_FALSE(platform::readFileLimited(path, 1 << 20, out, &why));
        EXPECT_FALSE(why.empty());
        EXPECT_TRUE(out.empty());
    }
    EXPECT_FALSE(platform::readFileLimited(dir / "ten", 9, out));
}

TEST(OpenRegular, OnlyRegularFilesAndNeverWaits) {
    TempDir dir;
    writeBytes(dir / "ten", "0123456789");
    ASSERT_EQ(symlink("ten", (dir / "link").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder");
    for (const char* name : {"ten", "link"}) {
        std::uint64_t size = 0;
        std::FILE* f = platform::openRegularFile(dir / name, &size);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(size, 10u);
        char first = 0;
        EXPECT_EQ(std::fread(&first, 1, 1, f), 1u);
        EXPECT_EQ(first, '0');
        std::fclose(f);
    }
    const std::string refused[] = {dir / "fifo", dir / "folder", dir / "missing", "/dev/zero"};
    for (const auto& path : refused) {
        SCOPED_TRACE(path);
        std::string why;
        std::uint64_t size = 7;
        EXPECT_EQ(platform::openRegularFile(path, &size, &why), nullptr);
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(size, 7u);
    }
}

TEST(ReadPieces, ScattersInOrderAndStopsAtTheEnd) {
    // 3000 pieces of 0-4 bytes need several scattered reads; the file ends inside a piece.
    TempDir dir;
    std::string bytes;
    for (int i = 0; i < 5000; ++i) bytes += static_cast<char>('a' + i % 26);
    writeBytes(dir / "data", bytes);
    std::FILE* f = std::fopen((dir / "data").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    struct Case {
        std::uint64_t offset;
        std::size_t pieces;
        std::size_t expect;
    };
    for (const Case c :
         {Case{0, 3000, 5000}, Case{7, 3000, 4993}, Case{0, 10, 20}, Case{5000, 4, 0}, Case{9000, 4, 0}}) {
        SCOPED_TRACE(c.offset);
        std::vector<std::string> out;
        std::vector<platform::ReadPiece> pieces;
        for (std::size_t i = 0; i < c.pieces; ++i) out.emplace_back(i % 5, '.');
        for (auto& o : out) pieces.push_back({o.data(), o.size()});
        ASSERT_EQ(platform::readPieces(f, c.offset, pieces.data(), pieces.size()), c.expect);
        std::string joined;
        for (const auto& o : out) joined += o;
        const std::string wanted = bytes.substr(std::min<std::size_t>(c.offset, bytes.size()), c.expect);
        EXPECT_EQ(joined.substr(0, c.expect), wanted);
        EXPECT_EQ(joined.find_first_not_of('.', c.expect), std::string::npos);  // nothing past the end
    }
    std::fclose(f);
}

TEST(Exists, FilesAndFolders) {
    TempDir dir;
    writeBytes(dir / "f", "x");
    ASSERT_EQ(symlink("nowhere", (dir / "dangling").c_str()), 0);
    EXPECT_TRUE(platform::fileExists(dir / "f"));
    EXPECT_TRUE(platform::fileExists(dir / "dangling"));
    EXPECT_FALSE(platform::fileExists(dir.path()));
    EXPECT_FALSE(platform::fileExists(dir / "missing"));
    EXPECT_TRUE(platform::folderExists(dir.path()));
    EXPECT_FALSE(platform::folderExists(dir / "f"));
    EXPECT_FALSE(platform::folderExists(dir / "missing"));
}

}  // namespace
