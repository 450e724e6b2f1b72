// SPDX-License-Identifier: GPL-3.0-or-later
// Animated GIF writing and reading through ZPlgin and gifport.zbi, as the program saves and opens a
// sheet of 64 frames of 128 x 128. Writing is set beside giflib encoding the same frames alone (into
// memory, one global palette), reading beside giflib decoding the file's frames alone (from memory,
// no composing); Pillow's reading and writing of the same frames (timed inside its own process)
// stand beside both: we must be ahead of it. ImageMagick's writing is timed by its own -bench
// (writing less reading its own input). SaveImage writes safely (aside, flushed, renamed, the
// folder flushed), which the limit does not; the plug-in's encoder alone, into memory, is set beside
// the same limit too.
#include <gif_lib.h>
#include <zanime.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "bench/harness.h"
#include "bench/support.h"
#include "plugin-host/zplgin.h"
#include "plugins/gifport/gifformat.h"

namespace {

constexpr int kFrame = 128;
constexpr int kColumns = 8;  // 64 frames: the sheet the plug-in reads them back into
constexpr int kFrames = 64;

// A sprite moving over a tiled background, frame by frame: what an animation sheet holds.
std::unique_ptr<ZImage> animationSheet(WindowHandle window) {
    auto img = bench::randomImage(window, kFrame * kColumns, kFrame * (kFrames / kColumns), 3);
    if (!img) return nullptr;
    const std::size_t w = std::size_t(img->Width);
    for (int k = 0; k < kFrames; ++k) {
        const int cx = (k % kColumns) * kFrame, cy = (k / kColumns) * kFrame;
        for (int y = 0; y < kFrame; ++y) {
            for (int x = 0; x < kFrame; ++x) {
                unsigned v = ((x / 16 + y / 16) & 1) ? 17 : 34;
                const int dx = x - 20 - k, dy = y - 40 - (k % 16) * 2;
                if (dx * dx + dy * dy < 300) v = 100 + unsigned((dx * 3 + dy) & 31);
                img->Bits[std::size_t(cy + y) * w + std::size_t(cx + x)] = static_cast<std::uint8_t>(v);
            }
        }
    }
    std::vector<AnimeFrame> table(kFrames + 1);
    for (int k = 0; k < kFrames; ++k) {
        const ZAnimeFrame f{(k % kColumns) * kFrame, (k / kColumns) * kFrame, kFrame, kFrame, 40};
        zanime_write_frame(table[std::size_t(k)].bytes, &f);
    }
    const ZAnimeLoop loop{0};
    zanime_write_loop(table.back().bytes, &loop);
    if (!img->AllocAnime(kFrames + 1)) return nullptr;
    img->SetAnime(0, kFrames + 1, table.data());
    img->Anime.value = ZANIME_VALUE;
    return img;
}

int toMemory(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

struct Memory {
    const std::vector<std::uint8_t>* bytes;
    std::size_t pos;
};

int fromMemory(GifFileType* gif, GifByteType* data, int n) {
    auto* in = static_cast<Memory*>(gif->UserData);
    const std::size_t k = std::min(std::size_t(n), in->bytes->size() - in->pos);
    std::memcpy(data, in->bytes->data() + in->pos, k);
    in->pos += k;
    return int(k);
}

// giflib alone: the 64 frames of the sheet with one global palette, as whole frames.
void giflibEncode(const ZImage& sheet, const std::vector<std::uint8_t>& palette,
                  std::vector<std::uint8_t>& out) {
    out.clear();
    int err = 0;
    GifFileType* gif = EGifOpen(&out, toMemory, &err);
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = {palette[4 * i + 2], palette[4 * i + 1], palette[4 * i]};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, kFrame, kFrame, 8, 0, map);
    GifFreeMapObject(map);
    std::vector<GifPixelType> row(kFrame);
    for (int k = 0; k < kFrames; ++k) {
        const GifByteType gce[4] = {1 << 2, 4, 0, 0};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
        EGifPutImageDesc(gif, 0, 0, kFrame, kFrame, false, nullptr);
        const int cx = (k % kColumns) * kFrame, cy = (k / kColumns) * kFrame;
        for (int y = 0; y < kFrame; ++y) {
            std::memcpy(row.data(),
                        sheet.Bits + std::size_t(cy + y) * std::size_t(sheet.Width) + std::size_t(cx),
                        kFrame);
            EGifPutLine(gif, row.data(), kFrame);
        }
    }
    EGifCloseFile(gif, &err);
}

// giflib alone: every frame of the file decoded into one buffer, nothing composed.
void giflibDecode(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& pixels) {
    Memory in{&file, 0};
    int err = 0;
    GifFileType* gif = DGifOpen(&in, fromMemory, &err);
    GifRecordType type;
    while (DGifGetRecordType(gif, &type) == GIF_OK && type != TERMINATE_RECORD_TYPE) {
        if (type == IMAGE_DESC_RECORD_TYPE) {
            DGifGetImageDesc(gif);
            for (int y = 0; y < gif->Image.Height; ++y)
                DGifGetLine(gif, pixels.data() + std::size_t(y) * std::size_t(gif->Image.Width),
                            gif->Image.Width);
        } else if (type == EXTENSION_RECORD_TYPE) {
            int code;
            GifByteType* block;
            DGifGetExtension(gif, &code, &block);
            while (block) DGifGetExtensionNext(gif, &block);
        }
    }
    DGifCloseFile(gif, &err);
}

// Seconds per run of an ImageMagick command repeated `reps` times inside its own process
// (`-bench`): the fastest of the passes it reports. 0 when it cannot be run.
double magickBench(const std::string& input, const std::string& output, int reps) {
    const std::string command =
        "convert " + input + " -bench " + std::to_string(reps) + " " + output + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return 0;
    double best = 0;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        int pass = 0, runs = 0;
        double perSecond = 0;
        if (std::sscanf(line, " Performance[%d]: %di %lfips", &pass, &runs, &perSecond) == 3)
            best = std::max(best, perSecond);
    }
    pclose(p);
    return best > 0 ? 1 / best : 0;
}

// ImageMagick's writing of the same frames: writing the GIF from a file of its own format, less only
// reading that file, each timed inside its process. 0 when ImageMagick is not installed.
double magickWrite(const std::string& gif, const std::string& folder, int reps) {
    if (std::system("command -v convert >/dev/null 2>&1") != 0) return 0;
    const std::string frames = folder + "/frames.miff";
    if (std::system(("convert " + gif + " " + frames).c_str()) != 0) return 0;
    const double writing = magickBench(frames, folder + "/magick.gif", reps * 3);
    const double reading = magickBench(frames, "null:", reps * 3);
    return writing > reading && reading > 0 ? writing - reading : 0;
}

}  // namespace

int main() {
    bench::QuietDialogs quiet;
    ZPlgin host;
    host.Search(ZUBO_OUT);
    if (host.FindByExt(".gif").empty()) {
        std::fprintf(stderr, "gifport.zbi not found in %s\n", ZUBO_OUT);
        return 1;
    }
    const std::string folder = bench::scratchFolder("gif");
    static int window;
    const int reps = bench::reps(7);
    auto sheet = animationSheet(&window);
    if (!sheet) return 1;
    std::vector<std::uint8_t> palette(1024);
    sheet->GetPalette(0, 256, palette.data());
    for (std::size_t i = 3; i < palette.size(); i += 4) palette[i] = 0;  // no transparent entry
    sheet->SetPalette(0, 256, palette.data());
    const std::string path = folder + "/anim.gif";
    if (host.SaveImage(path, *sheet, false) != 0) {
        std::fprintf(stderr, "could not write %s\n", path.c_str());
        return 1;
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());

    double pillowRead = 0, pillowWrite = 0;
    {
        const std::string command = ZUBO_PIL_PYTHON " " ZUBO_SOURCE_DIR "/bench/pillow_gif.py " + path + " " +
                                    folder + "/pillow.gif " + std::to_string(reps);
        FILE* p = popen(command.c_str(), "r");
        if (!p || std::fscanf(p, "%lf %lf", &pillowRead, &pillowWrite) != 2) {
            std::fprintf(stderr, "could not time Pillow: %s\n", command.c_str());
            return 1;
        }
        pclose(p);
    }

    const std::string readCase = "GIF read 64 x 128^2";
    if (bench::wanted(readCase)) {
        std::vector<std::uint8_t> pixels(std::size_t(kFrame) * kFrame);
        const bench::Pair p = bench::measure(
            reps, [&] { return bench::timedLoad(host, &window, path, *sheet); },
            [&] {
                return bench::timed([&] {
                    std::ifstream f(path, std::ios::binary);
                    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)),
                                                          std::istreambuf_iterator<char>());
                    giflibDecode(bytes, pixels);
                    bench::keep(pixels[0]);
                });
            });
        bench::row(readCase + " (LoadImage) vs giflib decode", p, 1e3, "ms", 1.5);
        bench::row(readCase + " (LoadImage) vs Pillow open+frames", {p.ours, pillowRead}, 1e3, "ms", 1);
    }

    const std::string writeCase = "GIF write 64 x 128^2";
    if (bench::wanted(writeCase)) {
        const std::string out = folder + "/out.gif";
        std::vector<std::uint8_t> encoded;
        const bench::Pair p = bench::measure(
            reps,
            [&] {
                int result = 3;
                const double t = bench::timed([&] { result = host.SaveImage(out, *sheet, false); });
                if (result != 0) std::exit(1);
                return t;
            },
            [&] {
                return bench::timed([&] {
                    giflibEncode(*sheet, palette, encoded);
                    bench::keep(encoded[0]);
                });
            });
        bench::row(writeCase + " (SaveImage) vs giflib encode", p, 1e3, "ms", 1.5);
        std::vector<std::uint8_t> ours;
        const bench::Pair e = bench::measure(
            reps,
            [&] {
                return bench::timed([&] {
                    ours.clear();
                    std::string why;
                    gifport::encode(
                        sheet->Width, sheet->Height, palette.data(), sheet->Bits, sheet->Anime.value,
                        sheet->Anime.frames, sheet->Anime.table[0].bytes,
                        [](void* user, const void* data, std::size_t n) {
                            auto* v = static_cast<std::vector<std::uint8_t>*>(user);
                            v->insert(v->end(), static_cast<const std::uint8_t*>(data),
                                      static_cast<const std::uint8_t*>(data) + n);
                            return true;
                        },
                        &ours, &why);
                    bench::keep(ours[0]);
                });
            },
            [&] {
                return bench::timed([&] {
                    giflibEncode(*sheet, palette, encoded);
                    bench::keep(encoded[0]);
                });
            });
        bench::row(writeCase + " (gifport encoder, in memory) vs giflib encode", e, 1e3, "ms", 1.5);
        bench::row(writeCase + " (SaveImage) vs Pillow save_all", {p.ours, pillowWrite}, 1e3, "ms", 1);
        bench::row(writeCase + " (gifport encoder, in memory) vs Pillow save_all", {e.ours, pillowWrite}, 1e3,
                   "ms", 1);
        if (const double magick = magickWrite(path, folder, reps); magick > 0)
            bench::row(writeCase + " (SaveImage) vs ImageMagick convert", {p.ours, magick}, 1e3, "ms", 1);
        bench::note("GIF 64 x 128^2: " + std::to_string(file.size()) + " bytes, giflib alone " +
                    std::to_string(encoded.size()) + " bytes");
    }
    std::filesystem::remove_all(folder);
    return 0;
}
