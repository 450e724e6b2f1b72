// SPDX-License-Identifier: GPL-3.0-or-later
// Every file the program writes (an image or split-save tile, the settings file, the key file)
// replaces the old one only when complete: a failed write leaves it byte-identical and says so.
// Writes are made to fail by a file size limit in a child process (the disk filling up), a missing
// folder, a parent that is a file, a target that is a FIFO, and a read-only target. Root ignores
// permission bits, so the permission cases run in a child that is an ordinary user.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "keys/zkeychg.h"
#include "platform/inifile.h"
#include "plugin-host/zplgin.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/tempdir.h"
#include "tests/support/unprivileged.h"

namespace fs = std::filesystem;

namespace {

using testing_support::TempDir;

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t entries(const std::string& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

WindowHandle owner() {
    static int window;
    return &window;
}

// One writer of the program: true when it reports the file written; `boxes` counts what it told.
struct Writer {
    const char* name;
    std::function<bool(const std::string& path, int* boxes)> write;
};

const Writer kWriters[] = {
    {"key file",
     [](const std::string& path, int* boxes) {
         testing_support::ScriptedDialogs dialogs;
         dialogs.answer(platform::Answer::Ok);
         ZKeychg keys;
         for (int k = 0; k < KEYMAX; ++k)
             for (KeyModifiers m = 0; m < 8; ++m)
                 keys.Bind(actionOfRow(k % (kActionRows - 1)), m, ZKeychg::KeyCode(k));
         const bool ok = keys.SaveKeys(path);  // 600 records, 4800 bytes
         *boxes = static_cast<int>(dialogs.prompts.size());
         return ok;
     }},
    {"settings file",
     [](const std::string& path, int* boxes) {
         *boxes = 0;  // the settings file's own failures are reported by the main window
         return platform::IniFile(path).writeString("SYSTEM", "PLGF", std::string(6000, 'p'));
     }},
    {"image",
     [](const std::string& path, int* boxes) {
         testing_support::ScriptedDialogs dialogs;
         ZPlgin host;
         host.Reload(ZUBO_OUT);
         ZImage image;
         if (!image.Create(owner(), 200, 100, 8)) return false;
         const bool ok = host.SaveImage(path, image, false) == 0;
         *boxes = static_cast<int>(dialogs.prompts.size());
         return ok;
     }},
};

// Runs `writer` in a child whose files may not grow past `limit` bytes, as an ordinary user when
// `unprivileged`; what it reported.
bool writeInChild(const Writer& writer, const std::string& path, rlim_t limit, int* boxes,
                  bool unprivileged = false) {
    const auto body = [&] {
        signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of ending the process
        rlimit r{};
        getrlimit(RLIMIT_FSIZE, &r);
        r.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &r);
        int shown = 0;
        const bool ok = writer.write(path, &shown);
        return (ok ? 1 : 0) | (shown << 1);
    };
    int status = -1;
    std::string why;
    if (unprivileged) {
        status = testing_support::runUnprivileged(body, &why);
    } else if (const pid_t child = fork(); child == 0) {
        _exit(body());
    } else if (child > 0) {
        int raw = 0;
        waitpid(child, &raw, 0);
        if (WIFEXITED(raw)) status = WEXITSTATUS(raw);
    }
    if (status < 0) {
        ADD_FAILURE() << "the writer did not end normally " << why;
        return true;
    }
    *boxes = status >> 1;
    return status & 1;
}

TEST(FailedWrites, CutPartWayKeepsTheOldFile) {
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        TempDir dir;
        const std::string path = dir / "target.bmp";
        writeText(path, "the old file\r\n");
        int boxes = -1;
        EXPECT_FALSE(writeInChild(w, path, 1000, &boxes));
        EXPECT_EQ(boxes, std::string(w.name) == "key file" ? 1 : 0);
        EXPECT_EQ(readText(path), "the old file\r\n");
        EXPECT_EQ(entries(dir.path()), 1u) << "no temporary file is left behind";
        // Without the limit the same write succeeds: the limit alone made it fail.
        EXPECT_TRUE(writeInChild(w, path, RLIM_INFINITY, &boxes));
        EXPECT_NE(readText(path), "the old file\r\n");
    }
}

TEST(FailedWrites, UnwritablePlacesAreReported) {
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        TempDir dir;
        writeText(dir / "plain", "a file\r\n");
        ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
        fs::create_symlink("fifo", dir / "to_fifo.bmp");
        fs::create_directory(dir / "folder.bmp");
        for (const std::string& path : {dir / "missing/target.bmp", dir / "plain/target.bmp",
                                        dir / "to_fifo.bmp", dir / "folder.bmp"}) {
            SCOPED_TRACE(path);
            int boxes = -1;
            EXPECT_FALSE(w.write(path, &boxes));
        }
        EXPECT_EQ(readText(dir / "plain"), "a file\r\n");
        EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
        EXPECT_TRUE(fs::is_symlink(dir / "to_fifo.bmp"));
        EXPECT_TRUE(fs::is_empty(dir / "folder.bmp"));
        EXPECT_EQ(entries(dir.path()), 4u);
    }
}

// A replaced file keeps its permissions, and a symlinked target is followed, the link kept.
TEST(FailedWrites, PermissionsKeptAndLinksFollowed) {
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        TempDir dir;
        writeText(dir / "real.bmp", "old");
        ASSERT_EQ(chmod((dir / "real.bmp").c_str(), 0604), 0);
        fs::create_symlink("real.bmp", dir / "link.bmp");
        int boxes = -1;
        ASSERT_TRUE(w.write(dir / "link.bmp", &boxes));
        EXPECT_EQ(boxes, 0);
        EXPECT_TRUE(fs::is_symlink(dir / "link.bmp"));
        EXPECT_NE(readText(dir / "real.bmp"), "old");
        struct stat st {};
        ASSERT_EQ(stat((dir / "real.bmp").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0604u);
        EXPECT_EQ(entries(dir.path()), 2u);
    }
}

// A scratch folder of the unprivileged user's own holding `target.bmp` of theirs with `mode`;
// the folder gets `folderMode`.
struct UserFolder {
    TempDir dir;
    UserFolder(mode_t mode, mode_t folderMode) {
        writeText(dir / "target.bmp", "the old file\r\n");
        EXPECT_TRUE(testing_support::giveToUnprivileged(dir.path()));
        EXPECT_TRUE(testing_support::giveToUnprivileged(dir / "target.bmp"));
        EXPECT_EQ(chmod((dir / "target.bmp").c_str(), mode), 0);
        EXPECT_EQ(chmod(dir.path().c_str(), folderMode), 0);
    }
    ~UserFolder() { chmod(dir.path().c_str(), 0700); }  // so that it can be removed
};

mode_t modeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A file the user may not write is not replaced, even though the folder would let a new file be
// renamed over it; the failure is reported as any other.
TEST(FailedWrites, ReadOnlyTargetIsRefused) {
    SKIP_UNLESS_UNPRIVILEGED_POSSIBLE();
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        UserFolder folder(0444, 0755);
        fs::create_symlink("target.bmp", folder.dir / "link.bmp");
        for (const char* name : {"target.bmp", "link.bmp"}) {
            SCOPED_TRACE(name);
            int boxes = -1;
            EXPECT_FALSE(writeInChild(w, folder.dir / name, RLIM_INFINITY, &boxes, true));
            EXPECT_EQ(boxes, std::string(w.name) == "key file" ? 1 : 0);
        }
        EXPECT_EQ(readText(folder.dir / "target.bmp"), "the old file\r\n");
        EXPECT_EQ(modeOf(folder.dir / "target.bmp"), 0444u);
        EXPECT_EQ(entries(folder.dir.path()), 2u);
    }
}

// A writable file in a folder that refuses new files is written in place; when its new size cannot
// be reserved (the disk is full) the old file stays as it was and the failure is reported.
TEST(FailedWrites, WrittenInPlaceWhenTheFolderRefusesNewFiles) {
    SKIP_UNLESS_UNPRIVILEGED_POSSIBLE();
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        UserFolder folder(0644, 0555);
        const std::string path = folder.dir / "target.bmp";
        int boxes = -1;
        EXPECT_FALSE(writeInChild(w, path, 1000, &boxes, true));
        EXPECT_EQ(boxes, std::string(w.name) == "key file" ? 1 : 0);
        EXPECT_EQ(readText(path), "the old file\r\n");

        EXPECT_TRUE(writeInChild(w, path, RLIM_INFINITY, &boxes, true));
        EXPECT_EQ(boxes, 0);
        EXPECT_GT(readText(path).size(), 1000u);
        EXPECT_EQ(modeOf(path), 0644u);
        EXPECT_EQ(entries(folder.dir.path()), 1u);
    }
}

}  // namespace
