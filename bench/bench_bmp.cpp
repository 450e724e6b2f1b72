// BMP reading and writing through ZPlgin and dibport.zbi, as the program opens and saves a file.
// Reading is set beside the faster of read() and mmap of the file, each followed by one memcpy per
// row into a fresh image buffer (a load always makes a new image); writing beside writing the
// same bytes to a new file with the steps our save takes (temporary file, flush, rename, folder flush).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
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

// The rows of a bottom-up 8-bit file into a fresh top-down buffer.
std::unique_ptr<std::uint8_t[]> copyRows(const std::uint8_t* file, int w, int h) {
    std::unique_ptr<std::uint8_t[]> bits(new std::uint8_t[std::size_t(w) * std::size_t(h)]);
    const std::size_t stride = (std::size_t(w) + 3) & ~std::size_t(3);
    for (int y = 0; y < h; ++y) std::memcpy(bits.get() + std::size_t(y) * w, file + 1078 + (h - 1 - y) * stride, w);
    return bits;
}

bool writeLikeOurSave(const std::string& folder, const std::string& target, const std::vector<std::uint8_t>& bytes) {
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
    struct Size {
        int w, h;
        const char* text;
    };
    for (const Size s : {Size{4096, 4096, "4096^2"}, Size{1001, 1000, "1001x1000"}}) {
        auto image = bench::randomImage(&window, s.w, s.h, 99);
        const std::string path = folder + "/in_" + s.text + ".bmp";
        if (host.SaveImage(path, *image, false) != 0) {
            std::fprintf(stderr, "could not write %s\n", path.c_str());
            return 1;
        }
        const std::vector<std::uint8_t> bytes = readAll(path);

        const std::string readCase = std::string("BMP read ") + s.text;
        if (bench::wanted(readCase)) {
            const bench::Pair viaRead = bench::measure(
                reps,
                [&] {
                    std::unique_ptr<ZImage> loaded;
                    const double t = bench::timed([&] { loaded = host.LoadImage(&window, path); });
                    if (!loaded || std::memcmp(loaded->Bits, image->Bits, std::size_t(s.w) * s.h) != 0) {
                        std::fprintf(stderr, "LoadImage gave other pixels\n");
                        std::exit(1);
                    }
                    return t;
                },
                [&] {
                    std::unique_ptr<std::uint8_t[]> bits;
                    const double t = bench::timed([&] {
                        const std::vector<std::uint8_t> file = readAll(path);
                        bits = copyRows(file.data(), s.w, s.h);
                    });
                    bench::keep(bits[0]);
                    return t;
                });
            const bench::Pair viaMap = bench::measure(
                reps, [&] { return viaRead.ours; },
                [&] {
                    std::unique_ptr<std::uint8_t[]> bits;
                    const double t = bench::timed([&] {
                        const int fd = ::open(path.c_str(), O_RDONLY);
                        void* m = mmap(nullptr, bytes.size(), PROT_READ, MAP_PRIVATE, fd, 0);
                        bits = copyRows(static_cast<const std::uint8_t*>(m), s.w, s.h);
                        munmap(m, bytes.size());
                        ::close(fd);
                    });
                    bench::keep(bits[0]);
                    return t;
                });
            const bench::Pair p{viaRead.ours, std::min(viaRead.limit, viaMap.limit)};
            bench::row(readCase + " (LoadImage)", p, 1e3, "ms", 2);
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
    std::filesystem::remove_all(folder);
    return 0;
}
