// SPDX-License-Identifier: GPL-3.0-or-later
// BMP reading and writing through ZPlgin and dibport.zbi, as the program opens and saves a file.
// Reading is set beside the fastest way found here to put the file's pixel rows into fresh memory
// the size of the image, first touch included (a load always makes a new image): rows read
// straight into it, or the file mapped and each row copied, into memory mapped from the system
// with small pages or huge ones. Pillow's open + load + copy (pixels it owns) of the same file, timed in
// its own process, is the second reference. Writing is set beside writing the same bytes to a new
// file with the steps our save takes (temporary file, flush, rename, folder flush).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "bench/harness.h"
#include "bench/support.h"
#include "plugin-host/zplgin.h"

namespace {

std::vector<std::uint8_t> readAll(const std::string& path) {
    std::vector<std::uint8_t> out;
    const int fd = ::open(path.c_str(), O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return out;
    out.resize(std::size_t(st.st_size));
    std::size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n <= 0) break;
        got += std::size_t(n);
    }
    ::close(fd);
    out.resize(got);
    return out;
}

constexpr std::size_t kPixelOffset = 1078;  // headers and colour table of the files written here

// Fresh memory for `bytes`, never touched before: mapped from the system, with huge pages asked for
// (on a huge-page boundary) or not.
class Fresh {
public:
    // Huge pages are asked for over whole huge pages, so that a small image gets one too.
    Fresh(std::size_t bytes, bool huge) : m_map(huge ? (bytes + kHuge - 1) / kHuge * kHuge + kHuge : bytes) {
        m_raw = mmap(nullptr, m_map, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m_raw == MAP_FAILED) std::exit(1);
        m_data = static_cast<std::uint8_t*>(m_raw);
        if (huge) {
            m_data = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(m_raw) + kHuge - 1) &
                                                     ~std::uintptr_t(kHuge - 1));
            madvise(m_data, m_map - kHuge, MADV_HUGEPAGE);
        }
    }
    ~Fresh() { munmap(m_raw, m_map); }
    Fresh(const Fresh&) = delete;
    Fresh& operator=(const Fresh&) = delete;
    std::uint8_t* data() const { return m_data; }

private:
    static constexpr std::size_t kHuge = std::size_t{2} << 20;
    std::size_t m_map;
    void* m_raw = nullptr;
    std::uint8_t* m_data = nullptr;
};

// The rows of a bottom-up 8-bit file read straight into place, top row first, by preadv.
void readRows(int fd, std::uint8_t* bits, int w, int h) {
    const std::size_t stride = (std::size_t(w) + 3) & ~std::size_t(3);
    std::uint8_t gap[4];
    std::vector<iovec> vec;
    for (int y = h - 1; y >= 0; --y) {
        vec.push_back({bits + std::size_t(y) * w, std::size_t(w)});
        if (stride > std::size_t(w)) vec.push_back({gap, stride - w});
    }
    off_t at = kPixelOffset;
    for (std::size_t i = 0; i < vec.size(); i += 1024) {
        const int n = int(std::min<std::size_t>(1024, vec.size() - i));
        std::size_t want = 0;
        for (int k = 0; k < n; ++k) want += vec[i + k].iov_len;
        if (preadv(fd, vec.data() + i, n, at) != ssize_t(want)) std::exit(1);
        at += off_t(want);
    }
}

// The rows of a bottom-up 8-bit file, mapped, copied into place.
void copyRows(const std::uint8_t* file, std::uint8_t* bits, int w, int h) {
    const std::size_t stride = (std::size_t(w) + 3) & ~std::size_t(3);
    for (int y = 0; y < h; ++y)
        std::memcpy(bits + std::size_t(y) * w, file + kPixelOffset + (h - 1 - y) * stride, w);
}

bool writeLikeOurSave(const std::string& folder, const std::string& target,
                      const std::vector<std::uint8_t>& bytes) {
    const std::string temp = folder + "/.limit.tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += std::size_t(n);
    }
    ::fsync(fd);
    ::close(fd);
    if (::rename(temp.c_str(), target.c_str()) != 0) return false;
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(dfd);
    ::close(dfd);
    return done == bytes.size();
}

}  // namespace

int main() {
    bench::QuietDialogs quiet;
    ZPlgin host;
    host.Search(ZUBO_OUT);
    if (host.FindByExt(".bmp").empty()) {
        std::fprintf(stderr, "dibport.zbi not found in %s\n", ZUBO_OUT);
        return 1;
    }
    const std::string folder = bench::scratchFolder("bmp");
    static int window;
    const int reps = bench::reps(7);
    // Every read loads the plug-in's library and unloads it after, which the limit does not: on a
    // small file that fixed cost is most of the time, hence its wider goal (the note gives the cost).
    struct Size {
        int w, h;
        const char* text;
        double readGoal;
    };
    for (const Size s : {Size{4096, 4096, "4096^2", 1.5}, Size{1001, 1000, "1001x1000", 3}}) {
        auto image = bench::randomImage(&window, s.w, s.h, 99);
        const std::string path = folder + "/in_" + s.text + ".bmp";
        if (host.SaveImage(path, *image, false) != 0) {
            std::fprintf(stderr, "could not write %s\n", path.c_str());
            return 1;
        }
        const std::vector<std::uint8_t> bytes = readAll(path);

        const std::string readCase = std::string("BMP read ") + s.text;
        if (bench::wanted(readCase)) {
            auto loadImage = [&] { return bench::timedLoad(host, &window, path, *image); };
            const std::size_t size = std::size_t(s.w) * std::size_t(s.h);
            // Each way of the limit beside our load; the limit is the fastest of them.
            double limit = 0;
            std::vector<double> ours;
            for (const bool huge : {false, true}) {
                const bench::Pair viaRead = bench::measure(reps, loadImage, [&] {
                    return bench::timed([&] {
                        Fresh bits(size, huge);
                        const int fd = ::open(path.c_str(), O_RDONLY);
                        readRows(fd, bits.data(), s.w, s.h);
                        ::close(fd);
                        bench::keep(bits.data()[size - 1]);
                    });
                });
                const bench::Pair viaMap = bench::measure(reps, loadImage, [&] {
                    return bench::timed([&] {
                        Fresh bits(size, huge);
                        const int fd = ::open(path.c_str(), O_RDONLY);
                        void* m = mmap(nullptr, bytes.size(), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
                        copyRows(static_cast<const std::uint8_t*>(m), bits.data(), s.w, s.h);
                        munmap(m, bytes.size());
                        ::close(fd);
                        bench::keep(bits.data()[size - 1]);
                    });
                });
                for (const bench::Pair& p : {viaRead, viaMap}) {
                    if (limit == 0 || p.limit < limit) limit = p.limit;
                    ours.push_back(p.ours);
                }
            }
            bench::row(readCase + " (LoadImage) vs rows into fresh memory", {bench::median(ours), limit}, 1e3,
                       "ms", s.readGoal);

            // Pillow, in its own process: the median of its own repetitions.
            const std::string command = ZUBO_PIL_PYTHON " " ZUBO_SOURCE_DIR "/bench/pillow_read.py " + path +
                                        " " + std::to_string(reps);
            double pillow = 0;
            FILE* pipe = popen(command.c_str(), "r");
            if (!pipe || std::fscanf(pipe, "%lf", &pillow) != 1) {
                std::fprintf(stderr, "could not time Pillow: %s\n", command.c_str());
                return 1;
            }
            pclose(pipe);
            bench::row(readCase + " (LoadImage) vs Pillow open+load+copy", {bench::median(ours), pillow}, 1e3,
                       "ms", 1);
        }

        const std::string writeCase = std::string("BMP write ") + s.text;
        if (bench::wanted(writeCase)) {
            const std::string ours = folder + "/out_" + s.text + ".bmp";
            const std::string limit = folder + "/limit_" + s.text + ".bmp";
            const bench::Pair p = bench::measure(
                reps,
                [&] {
                    int result = 3;
                    const double t = bench::timed([&] { result = host.SaveImage(ours, *image, false); });
                    if (result != 0) std::exit(1);
                    return t;
                },
                [&] { return bench::timed([&] { writeLikeOurSave(folder, limit, bytes); }); });
            if (readAll(ours) != bytes) {
                std::fprintf(stderr, "SaveImage wrote other bytes\n");
                return 1;
            }
            bench::row(writeCase + " (SaveImage)", p, 1e3, "ms", 1.5);
        }
    }
    if (bench::wanted("BMP read")) {
        std::vector<double> library;
        for (int i = 0; i < 4 * reps; ++i)
            library.push_back(bench::timed([&] {
                if (host.Attach(host.FindByExt(".bmp")) == 0) host.Detach();
            }));
        char text[120];
        std::snprintf(text, sizeof text,
                      "BMP read: loading and unloading dibport.zbi, which every read does, %.3f ms",
                      bench::median(library) * 1e3);
        bench::note(text);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
