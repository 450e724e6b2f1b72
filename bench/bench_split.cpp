// SPDX-License-Identifier: GPL-3.0-or-later
// Split saving (TWPal::SaveSplit, in place, no questions) beside opening, writing and closing the
// same bytes in as many new files.
#include <fcntl.h>
#include <unistd.h>

#include <QLineEdit>
#include <filesystem>
#include <vector>

#include "bench/appdoc.h"
#include "bench/harness.h"
#include "plugin-host/zplgin.h"

namespace {

// Sizes the buffer from the file's length, then takes it in one read; a failed open or read gives
// n = -1, so the vector comes back empty.
std::vector<std::uint8_t> readAll(const std::string& path) {
    std::vector<std::uint8_t> out(std::filesystem::file_size(path));
    const int fd = ::open(path.c_str(), O_RDONLY);
    const ssize_t n = ::read(fd, out.data(), out.size());
    ::close(fd);
    out.resize(n > 0 ? std::size_t(n) : 0);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    bench::AppBench app(argc, argv, "split");
    const int reps = bench::reps(3);
    struct Case {
        int side;
        int tile;
    };
    // For 1024^2 the tiles value below is (1024 / 32)^2 = 1024 files, and for 4096^2 it is 128^2 =
    // 16384.
    for (const Case c : {Case{1024, 32}, Case{4096, 32}}) {
        const int tiles = (c.side / c.tile) * (c.side / c.tile);
        const std::string name =
            "split save " + std::to_string(c.side) + "^2 into " + std::to_string(tiles) + " tiles of 32^2";
        if (!bench::wanted(name)) continue;
        const std::string ours = app.folder() + "/ours";
        const std::string limit = app.folder() + "/limit";
        std::filesystem::create_directories(ours);
        std::filesystem::create_directories(limit);
        // The document's file name places the split files in the ours folder, where tile_000.bmp
        // is read back below.
        TWPal* doc = app.makeDoc(c.side, c.side, 0, "ours/tile.bmp");
        // The tile size goes in through the split fields by object name, as typed by the user.
        doc->findChild<QLineEdit*>("EditSPX")->setText(QString::number(c.tile));
        doc->findChild<QLineEdit*>("EditSPY")->setText(QString::number(c.tile));
        // Library loads are counted across one untimed save, which also writes the tile whose
        // bytes the limit copies.
        const int loadsBefore = app.main->FileHost()->libraryLoads();
        doc->SaveSplit(true, false, false);
        const int loads = app.main->FileHost()->libraryLoads() - loadsBefore;
        const std::vector<std::uint8_t> bytes = readAll(ours + "/tile_000.bmp");
        std::vector<std::string> limitNames;
        for (int i = 0; i < tiles; ++i) {
            char number[16];
            // Three upper-case hex digits: i = 255 gives "_0FF.bmp", and i = 4096 grows to
            // "_1000.bmp", which still fits the 16 bytes.
            std::snprintf(number, sizeof number, "_%03X.bmp", unsigned(i));
            limitNames.push_back(limit + "/tile" + number);
        }
        // Every run writes new files, as the limit does: the folders are emptied outside the clock.
        auto empty = [](const std::string& folder) {
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
        };
        const bench::Pair p = bench::measure(
            reps,
            [&] {
                // The folder is emptied before each timed save, so that SaveSplit creates every
                // file anew rather than overwriting it.
                empty(ours);
                return bench::timed([&] { doc->SaveSplit(true, false, false); });
            },
            [&] {
                empty(limit);
                return bench::timed([&] {
                    for (const std::string& file : limitNames) {
                        // O_EXCL fails on an existing file, so the emptying above is required; any
                        // failed open or short write ends the process with status 1.
                        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
                            std::exit(1);
                        ::close(fd);
                    }
                });
            });
        // Any dialog box raised during the runs makes the figures meaningless, so the benchmark
        // stops with status 1 before printing a row.
        if (app.quiet.boxes != 0) return 1;
        // Medians are shown in ms (scale 1e3); the row is met when ours / limit <= 1.5.
        bench::row(name, p, 1e3, "ms", 1.5);
        bench::note(name + ": the plug-in library was loaded " + std::to_string(loads) + " time(s) for " +
                    std::to_string(tiles) + " tiles");
        delete doc;
        std::filesystem::remove_all(ours);
        std::filesystem::remove_all(limit);
    }
    return 0;
}
