// SPDX-License-Identifier: GPL-3.0-or-later
// Indexed PNG reading and writing through ZPlgin and pngport.zbi, as the program opens and saves a
// file. Reading is set beside reading the file and a bare zlib inflate of its image data into a fresh
// buffer; writing beside a bare deflate, at the level and memory level the plug-in writes, of the same
// rows each with its filter byte. Pillow's open + load and save of the same files (timed inside its own
// process) stand beside both: we must be ahead of it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "bench/harness.h"
#include "bench/support.h"
#include "plugin-host/zplgin.h"
#include "plugins/pngport/pngformat.h"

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
        // A zero return (end of file) or a negative one (error) stops the loop, and the resize
        // below then cuts the vector to the bytes that came, so a short file gives a short vector
        // rather than zeros.
        if (n <= 0) break;
        got += std::size_t(n);
    }
    ::close(fd);
    out.resize(got);
    return out;
}

// Big-endian, as PNG stores its chunk lengths: the bytes 00 00 01 00 give 256.
std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The image data of a PNG file, its chunks joined.
std::vector<std::uint8_t> idatOf(const std::vector<std::uint8_t>& file) {
    std::vector<std::uint8_t> out;
    // Starts past the 8-byte PNG signature. Each chunk is length, type, data and CRC, so the next
    // one begins 12 + n bytes on: a 100-byte chunk at 33 moves pos to 145. A chunk needs at least
    // 12 bytes left to be read.
    for (std::size_t pos = 8; pos + 12 <= file.size();) {
        const std::uint32_t n = be32(&file[pos]);
        // Only IDAT chunks are kept, in file order, so their data joins into the one zlib stream
        // that the read limit inflates.
        if (std::memcmp(&file[pos + 4], "IDAT", 4) == 0)
            out.insert(out.end(), &file[pos + 8], &file[pos + 8 + n]);
        pos += 12 + n;
    }
    return out;
}

// What a sprite sheet looks like: 16 x 16 tiles of a few colours each, some dithered, some flat.
std::unique_ptr<ZImage> spriteSheet(WindowHandle window, int w, int h) {
    // Every pixel is written below, so of this image only what randomImage sets besides the pixels
    // is kept.
    auto img = bench::randomImage(window, w, h, 7);
    if (!img) return nullptr;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Every pixel of a 16 x 16 tile shares this number, which picks the tile's colours,
            // disc and dither.
            const unsigned tile = unsigned(x / 16) * 2654435761u ^ unsigned(y / 16) * 40503u;
            // A multiple of 8 from 0 to 248, so base + 5, the most a pixel can get, is at most 253
            // and fits a byte.
            const unsigned base = (tile >> 8) & 0xF8;
            const int dx = x % 16 - 8, dy = y % 16 - 8;
            // Pixels whose squared distance from the tile's middle is under tile % 48 take one of
            // the four indices after base; tile % 48 = 0 leaves the tile flat.
            unsigned v = dx * dx + dy * dy < int(tile % 48) ? base + 1 + (tile >> 4) % 4 : base;
            // Odd tiles add a checkerboard of +1, the dithered ones.
            if (tile & 1) v += unsigned((x ^ y) & 1);
            img->Bits[std::size_t(y) * std::size_t(w) + std::size_t(x)] = static_cast<std::uint8_t>(v);
        }
    }
    return img;
}

}  // namespace

int main() {
    bench::QuietDialogs quiet;
    ZPlgin host;
    host.Search(ZUBO_OUT);
    // No reader for .png means the plug-in was not found.
    if (host.FindByExt(".png").empty()) {
        std::fprintf(stderr, "pngport.zbi not found in %s\n", ZUBO_OUT);
        return 1;
    }
    const std::string folder = bench::scratchFolder("png");
    static int window;
    const int reps = bench::reps(7);
    struct Size {
        int w, h;
        const char* text;
    };
    for (const Size s : {Size{4096, 4096, "4096^2"}, Size{1001, 1000, "1001x1000"}}) {
        auto image = spriteSheet(&window, s.w, s.h);
        const std::string path = folder + "/in_" + s.text + ".png";
        if (!image || host.SaveImage(path, *image, false) != 0) {
            std::fprintf(stderr, "could not write %s\n", path.c_str());
            return 1;
        }
        const std::vector<std::uint8_t> bytes = readAll(path);
        // One filter byte before each row of w index bytes: 1001 x 1000 gives 1002 x 1000 =
        // 1,002,000, the size of both the inflate buffer and the deflate input.
        const std::size_t rawSize = (std::size_t(s.w) + 1) * std::size_t(s.h);
        const std::string out = folder + "/out_" + s.text + ".png";

        // Pillow, in its own process: medians of its own repetitions.
        double pillowLoad = 0, pillowSave = 0;
        {
            const std::string command = ZUBO_PIL_PYTHON " " ZUBO_SOURCE_DIR "/bench/pillow_png.py " + path +
                                        " " + folder + "/pillow_" + s.text + ".png " + std::to_string(reps);
            FILE* p = popen(command.c_str(), "r");
            // The script prints its load and save medians as two numbers; anything else ends the
            // bench.
            if (!p || std::fscanf(p, "%lf %lf", &pillowLoad, &pillowSave) != 2) {
                std::fprintf(stderr, "could not time Pillow: %s\n", command.c_str());
                return 1;
            }
            pclose(p);
        }

        const std::string readCase = std::string("PNG read ") + s.text;
        if (bench::wanted(readCase)) {
            const std::vector<std::uint8_t> idat = idatOf(bytes);
            const bench::Pair p = bench::measure(
                reps, [&] { return bench::timedLoad(host, &window, path, *image); },
                [&] {
                    // The limit reads the file, joins its IDAT data and inflates it into a newly
                    // allocated buffer, the work a load cannot avoid.
                    std::unique_ptr<std::uint8_t[]> raw;
                    const double t = bench::timed([&] {
                        const std::vector<std::uint8_t> file = readAll(path);
                        const std::vector<std::uint8_t> data = idatOf(file);
                        raw.reset(new std::uint8_t[rawSize]);
                        uLongf size = rawSize;
                        uncompress(raw.get(), &size, data.data(), uLong(data.size()));
                    });
                    // Read after the timing so that the inflate is not dropped as unused.
                    bench::keep(raw[0]);
                    return t;
                });
            bench::row(readCase + " (LoadImage) vs read + inflate", p, 1e3, "ms", 1.5);
            bench::row(readCase + " (LoadImage) vs Pillow open+load", {p.ours, pillowLoad}, 1e3, "ms", 1);
        }

        const std::string writeCase = std::string("PNG write ") + s.text;
        if (bench::wanted(writeCase)) {
            std::vector<std::uint8_t> rows(rawSize);
            for (int y = 0; y < s.h; ++y) {
                // Filter type 0 is PNG's None, so each row is the index bytes unchanged.
                rows[std::size_t(y) * (std::size_t(s.w) + 1)] = 0;  // filter none, as the plug-in writes
                std::memcpy(&rows[std::size_t(y) * (std::size_t(s.w) + 1) + 1],
                            image->Bits + std::size_t(y) * s.w, std::size_t(s.w));
            }
            std::vector<std::uint8_t> packed(compressBound(uLong(rawSize)));
            const bench::Pair p = bench::measure(
                reps,
                [&] {
                    int result = 3;
                    const double t = bench::timed([&] { result = host.SaveImage(out, *image, false); });
                    // A failed save ends the process at once, since the lambda can only hand back
                    // a time.
                    if (result != 0) std::exit(1);
                    return t;
                },
                [&] {
                    return bench::timed([&] {
                        // Each run sets up and ends its own stream, so the limit pays zlib's setup
                        // as a save does; window bits 15 is zlib's largest window with a zlib
                        // header.
                        z_stream z{};
                        deflateInit2(&z, pngport::kWriteLevel, Z_DEFLATED, 15, pngport::kWriteMemLevel,
                                     Z_DEFAULT_STRATEGY);
                        z.next_in = rows.data();
                        z.avail_in = uInt(rawSize);
                        z.next_out = packed.data();
                        z.avail_out = uInt(packed.size());
                        deflate(&z, Z_FINISH);
                        deflateEnd(&z);
                        bench::keep(packed[0]);
                    });
                });
            // The timed saves must write the very bytes of the file the read case used, or the two
            // figures would be of different work.
            if (readAll(out) != bytes) {
                std::fprintf(stderr, "SaveImage wrote other bytes\n");
                return 1;
            }
            bench::row(writeCase + " (SaveImage) vs deflate", p, 1e3, "ms", 1.5);
            bench::row(writeCase + " (SaveImage) vs Pillow save", {p.ours, pillowSave}, 1e3, "ms", 1);
            bench::note(std::string("PNG ") + s.text + ": " + std::to_string(bytes.size()) +
                        " bytes at level " + std::to_string(pngport::kWriteLevel) + ", Pillow's save " +
                        std::to_string(std::filesystem::file_size(folder + "/pillow_" + s.text + ".png")) +
                        " bytes");
        }
    }
    std::filesystem::remove_all(folder);
    return 0;
}
