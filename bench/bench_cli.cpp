// SPDX-License-Identifier: GPL-3.0-or-later
// zubo-cli as a build script runs it: splitting a 4096^2 image into 16,384 tiles of 32^2 and
// converting 1,000 small files in one call, each beside ImageMagick doing the same in the same run
// (convert ... -crop 32x32 +repage; mogrify -path). Without ImageMagick the rows are skipped with a note.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/harness.h"
#include "bench/support.h"
#include "plugin-host/zplgin.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs a program to its end with standard output and error as they are; true on exit status 0.
bool runProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The ImageMagick 6 or 7 program that does `tool`'s work, or empty.
std::vector<std::string> imageMagick(const std::string& tool) {
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/"}) {
        if (access((std::string(dir) + "magick").c_str(), X_OK) == 0)
            return {std::string(dir) + "magick", tool};
    }
    if (access(("/usr/bin/" + tool).c_str(), X_OK) == 0) return {"/usr/bin/" + tool};
    return {};
}

void empty(const std::string& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
}

}  // namespace

int main() {
    bench::QuietDialogs quiet;
    const std::string cli = std::string(ZUBO_OUT) + "/zubo-cli";
    const std::string folder = bench::scratchFolder("cli");
    const std::string ours = folder + "/ours";
    const std::string limit = folder + "/limit";
    const std::vector<std::string> convert = imageMagick("convert");
    const std::vector<std::string> mogrify = imageMagick("mogrify");
    const int reps = bench::reps(3);
    int tag = 0;
    ZPlgin host;
    host.Reload(ZUBO_OUT);

    const std::string splitName = "zubo-cli split 4096^2 into 16,384 tiles of 32^2";
    if (bench::wanted(splitName)) {
        const std::string big = folder + "/big.bmp";
        auto image = bench::randomImage(&tag, 4096, 4096, 1);
        if (!image || host.SaveImage(big, *image, false) != 0) return 1;
        image.reset();
        if (convert.empty()) {
            bench::note(splitName + ": skipped, ImageMagick is not installed");
        } else {
            std::vector<std::string> im = convert;
            im.insert(im.end(), {big, "-crop", "32x32", "+repage", limit + "/t_%d.bmp"});
            // ImageMagick takes minutes over this crop, so it runs once, without a warm-up; ours is the
            // median of the usual repetitions after one of its own.
            bool ok = true;
            auto oursOnce = [&] {
                empty(ours);
                return bench::timed([&] {
                    ok &= runProgram({cli, "split", big, "--size", "32x32", "--out", ours + "/t.bmp"});
                });
            };
            oursOnce();
            std::vector<double> times;
            for (int i = 0; i < reps; ++i) times.push_back(oursOnce());
            empty(limit);
            bench::Pair p;
            p.limit = bench::timed([&] { ok &= runProgram(im); });
            p.ours = bench::median(times);
            bench::note(splitName + ": ImageMagick timed once");
            if (!ok || std::distance(fs::directory_iterator(ours), fs::directory_iterator()) != 16384)
                return 1;
            bench::row(splitName, p, 1e3, "ms", 0.5);
        }
    }

    const std::string convertName = "zubo-cli convert of 1,000 files of 64x48";
    if (bench::wanted(convertName)) {
        const std::string in = folder + "/in";
        empty(in);
        std::vector<std::string> names;
        for (int i = 0; i < 1000; ++i) {
            auto image = bench::randomImage(&tag, 64, 48, static_cast<unsigned>(i));
            names.push_back(in + "/f" + std::to_string(i) + ".bmp");
            if (!image || host.SaveImage(names.back(), *image, false) != 0) return 1;
        }
        if (mogrify.empty()) {
            bench::note(convertName + ": skipped, ImageMagick is not installed");
        } else {
            std::vector<std::string> zubo = {cli, "convert", "--to", "dib", "--out-dir", ours};
            zubo.insert(zubo.end(), names.begin(), names.end());
            std::vector<std::string> im = mogrify;
            im.insert(im.end(), {"-path", limit, "-format", "dib"});
            im.insert(im.end(), names.begin(), names.end());
            bool ok = true;
            const bench::Pair p = bench::measure(
                reps,
                [&] {
                    empty(ours);
                    return bench::timed([&] { ok &= runProgram(zubo); });
                },
                [&] {
                    empty(limit);
                    return bench::timed([&] { ok &= runProgram(im); });
                });
            if (!ok || std::distance(fs::directory_iterator(ours), fs::directory_iterator()) != 1000)
                return 1;
            bench::row(convertName, p, 1e3, "ms", 0.5);
        }
    }
    fs::remove_all(folder);
    return quiet.boxes == 0 ? 0 : 1;
}
