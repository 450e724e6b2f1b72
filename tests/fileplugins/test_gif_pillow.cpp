// SPDX-License-Identifier: GPL-3.0-or-later
// gifport.zbi against independent writers (Pillow; ImageMagick and gifsicle through fixtures/gif) and
// independent readers (Pillow, ImageMagick's identify and convert, gifsicle). The expected sheets are
// made by the ctest fixture fileplugins_pillow_gif_files before these tests run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "gifsheet.h"
#include "plugin-host/zplgin.h"
#include "tests/support/scripted_dialogs.h"

using namespace fileplugins_test;

namespace {

class PillowGif : public ::testing::Test {
protected:
    void SetUp() override {
        host.Reload(ZUBO_OUT);
        ASSERT_EQ(host.FindByExt(".gif"), std::string(ZUBO_OUT) + "/gifport.zbi");
    }
    static std::string script() {
        return std::string(ZUBO_PIL_PYTHON) + " " + ZUBO_TEST_DATA + "/pillow_gif.py ";
    }
    ZPlgin host;
};

// How far a reduced pixel may be from the file's colour, per channel: the files with too many colours
// hold three ramps of 256 levels, which 256 entries cover within a few levels.
constexpr int kReducedError = 6;

// How the readers name what we write for frames without a transparent entry (disposal 1, "leave the
// frame in place"); a file without a loop count has no Iterations line in ImageMagick's report.
const char kGifsicleKeep[] = "asis";
const char kMagickOnce[] = "-1";
const char kMagickKeep[] = "None";

// Whether 256 entries of red, green, blue are our palette, entry for entry.
bool samePalette(const std::uint8_t* rgb, const Bytes& ours) {
    for (std::size_t i = 0; i < 256; ++i)
        if (rgb[3 * i] != ours[4 * i + 2] || rgb[3 * i + 1] != ours[4 * i + 1] ||
            rgb[3 * i + 2] != ours[4 * i])
            return false;
    return true;
}

// Pixels of another reader's frames (RGBA, one frame after another) that are not the colour of our
// index there, or not transparent where our index is the transparent entry.
int colourMismatches(const SheetSpec& spec, const ZImage& image, const Bytes& rgba) {
    const Bytes ours = paletteOf(image);
    const std::int32_t fw = spec.frames[0].width, fh = spec.frames[0].height;
    const std::size_t cell = std::size_t(fw) * std::size_t(fh);
    EXPECT_EQ(rgba.size(), spec.frames.size() * cell * 4);
    if (rgba.size() != spec.frames.size() * cell * 4) return -1;
    int mismatches = 0;
    for (std::size_t k = 0; k < spec.frames.size(); ++k) {
        const Bytes indices = cut(image, spec.frames[k].x, spec.frames[k].y, fw, fh);
        for (std::size_t p = 0; p < cell; ++p) {
            const std::uint8_t* px = &rgba[(k * cell + p) * 4];
            const std::uint8_t* e = &ours[4 * std::size_t(indices[p])];
            const bool same = indices[p] == spec.transparent
                                  ? px[3] == 0
                                  : px[3] == 255 && px[0] == e[2] && px[1] == e[1] && px[2] == e[0];
            if (!same && mismatches++ < 5) ADD_FAILURE() << "frame " << k << " pixel " << p;
        }
    }
    return mismatches;
}

std::vector<long> numbers(const std::string& path) {
    std::ifstream in(path);
    std::vector<long> out;
    for (long v; in >> v;) out.push_back(v);
    return out;
}

std::vector<std::string> words(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Sheets written as animated GIFs for the readers: with a transparent entry (each frame cleared) and
// without, with a loop count, forever and none.
const SheetSpec kOurs[] = {
    {"transparent, forever", 24, 10, {{0, 0, 8, 5, 100}, {8, 0, 8, 5, 40}, {16, 5, 8, 5, 1000}}, 0, 9},
    {"opaque, twice more", 12, 4, {{0, 0, 6, 4, 20}, {6, 0, 6, 4, 30}}, 2, -1},
    {"transparent entry 200, played once",
     9,
     6,
     {{0, 0, 3, 6, 70}, {3, 0, 3, 6, 0}, {6, 0, 3, 6, 650}},
     -1,
     200},
};

}  // namespace

// Every file loads into the sheet that composing its frames gives (colour for colour, transparent
// where Pillow's frame is), with the delays and the loop count of the file. Files whose frames hold
// more than 256 colours together are offered for reduction and load with every pixel near its colour.
TEST_F(PillowGif, OtherWritersFilesLoadAsTheirComposedFrames) {
    const std::string folder = std::string(FILEPLUGINS_PILLOW) + "/gif/";
    std::ifstream manifest(folder + "manifest.txt");
    ASSERT_TRUE(manifest) << "the expected sheets are made by the ctest fixture fileplugins_pillow_gif_files";
    int files = 0, reducedFiles = 0;
    for (std::string line; std::getline(manifest, line);) {
        if (line.empty()) continue;
        std::istringstream words(line);
        std::string gif, prefix;
        words >> gif;
        const bool reduced = gif == "reduced";
        if (reduced) words >> gif;
        words >> prefix;
        SCOPED_TRACE(line);
        testing_support::ScriptedDialogs dialogs;
        dialogs.answerReduce(platform::ReduceAnswer::Reduce, 256, platform::Dither::None);
        ++files;
        reducedFiles += reduced;
        auto image = host.LoadImage(testWindow(), gif);
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(dialogs.prompts.empty());
        EXPECT_EQ(host.LastLoadReduced(), reduced);
        ASSERT_EQ(dialogs.reductions.size(), reduced ? 1u : 0u);
        if (reduced) {
            EXPECT_NE(dialogs.reductions[0].text.find("色を使っています"), std::string::npos)
                << dialogs.reductions[0].text;
        }
        const std::vector<long> info = numbers(prefix + ".info");
        ASSERT_GE(info.size(), 4u);
        const long w = info[0], h = info[1], n = info[2], loop = info[3];
        const Bytes rgba = readBytes(prefix + ".rgba");
        ASSERT_EQ(rgba.size(), std::size_t(image->Width) * std::size_t(image->Height) * 4);
        const auto frames = framesOf(*image);
        if (n == 1) {
            EXPECT_EQ(image->Anime.frames, 0);
        } else {
            ASSERT_EQ(long(frames.size()), n);
            EXPECT_EQ(loopOf(*image), loop);
        }
        const Bytes palette = paletteOf(*image);
        long columns = 1;
        while (columns * columns < n) ++columns;
        int mismatches = 0;
        for (long k = 0; k < n; ++k) {
            const long cx = (k % columns) * w, cy = (k / columns) * h;
            if (n > 1) {
                EXPECT_EQ(frames[std::size_t(k)].x, cx);
                EXPECT_EQ(frames[std::size_t(k)].y, cy);
                EXPECT_EQ(long(frames[std::size_t(k)].delay), info[4 + std::size_t(k)]) << k;
            }
            for (long y = cy; y < cy + h; ++y) {
                for (long x = cx; x < cx + w; ++x) {
                    const std::size_t at = std::size_t(y) * std::size_t(image->Width) + std::size_t(x);
                    const std::uint8_t* e = &palette[4 * std::size_t(image->Bits[at])];
                    const std::uint8_t* want = &rgba[4 * at];
                    // Reduced: each channel within a few levels of the file's colour.
                    const int near = reduced ? kReducedError : 0;
                    const bool same = want[3] == 0 ? e[3] == 255
                                                   : e[3] == 0 && std::abs(e[2] - want[0]) <= near &&
                                                         std::abs(e[1] - want[1]) <= near &&
                                                         std::abs(e[0] - want[2]) <= near;
                    if (!same && mismatches++ < 5)
                        ADD_FAILURE() << "frame " << k << " pixel " << x << "," << y;
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
    EXPECT_GE(files, 10);
    EXPECT_EQ(reducedFiles, 2);
}

// Frames of too many colours: a cancelled offer opens nothing, with no failure box; with no one to ask,
// 256 colours without dithering are taken and said on stderr.
TEST_F(PillowGif, TheReductionOfferIsFollowed) {
    const std::string gif = std::string(FILEPLUGINS_PILLOW) + "/gif/pil_too_many_colours.gif";
    {
        testing_support::ScriptedDialogs dialogs;
        dialogs.answerReduce(platform::ReduceAnswer::Cancel);
        EXPECT_EQ(host.LoadImage(testWindow(), gif), nullptr);
        EXPECT_TRUE(host.LastLoadDeclined());
        EXPECT_TRUE(dialogs.prompts.empty());
    }
    {
        testing_support::ScriptedDialogs dialogs;
        dialogs.answerReduce(platform::ReduceAnswer::Reduce, 16, platform::Dither::FloydSteinberg);
        auto image = host.LoadImage(testWindow(), gif);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(host.LastLoadReduction(), "768色を16色に減色しました（誤差拡散）");
        EXPECT_LT(*std::max_element(image->Bits, image->Bits + image->Width * image->Height), 16);
        EXPECT_EQ(framesOf(*image).size(), 3u);
    }
    testing_support::ScriptedDialogs dialogs;  // the offer is answered NotShown
    testing::internal::CaptureStderr();
    auto image = host.LoadImage(testWindow(), gif);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(image, nullptr);
    EXPECT_NE(err.find("768色を256色に減色しました（ディザなし）"), std::string::npos) << err;
    EXPECT_TRUE(host.LastLoadReduced());
}

// The same files as ImageMagick composes them (convert -coalesce): each cell is ImageMagick's frame too,
// and its delays and loop count (as ImageMagick counts plays) are the sheet's.
TEST_F(PillowGif, OtherWritersFilesLoadAsImageMagickComposesThem) {
    const std::string folder = std::string(FILEPLUGINS_PILLOW) + "/gif/";
    std::ifstream manifest(folder + "manifest.txt");
    ASSERT_TRUE(manifest) << "the expected sheets are made by the ctest fixture fileplugins_pillow_gif_files";
    TempDir out;
    int files = 0;
    for (std::string line; std::getline(manifest, line);) {
        std::istringstream words(line);
        std::string gif;
        words >> gif;
        const bool reduced = gif == "reduced";
        if (reduced) words >> gif;
        if (gif.empty()) continue;
        SCOPED_TRACE(gif);
        ++files;
        const std::string prefix = out.file("magick");
        const std::string command = script() + "magick " + gif + " " + prefix;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        testing_support::ScriptedDialogs dialogs;
        auto image = host.LoadImage(testWindow(), gif);
        ASSERT_NE(image, nullptr);
        const std::vector<std::string> info = ::words(prefix + ".info");
        ASSERT_GE(info.size(), 4u);
        const long w = std::stol(info[0]), h = std::stol(info[1]), n = std::stol(info[2]);
        const long iterations = std::stol(info[3]);
        ASSERT_EQ(info.size(), 4 + 2 * std::size_t(n));
        const auto frames = framesOf(*image);
        if (n > 1) {
            ASSERT_EQ(long(frames.size()), n);
            const std::int64_t loop = loopOf(*image);
            EXPECT_EQ(iterations, loop < 0 ? -1 : loop == 0 ? 0 : loop + 1);
            for (long k = 0; k < n; ++k)
                EXPECT_EQ(info[4 + std::size_t(k)], std::to_string(frames[std::size_t(k)].delay));
        }
        const Bytes rgba = readBytes(prefix + ".rgba"), palette = paletteOf(*image);
        ASSERT_EQ(rgba.size(), std::size_t(n * w * h * 4));
        long columns = 1;
        while (columns * columns < n) ++columns;
        const int near = reduced ? kReducedError : 0;
        int mismatches = 0;
        for (long k = 0; k < n; ++k) {
            for (long y = 0; y < h; ++y) {
                for (long x = 0; x < w; ++x) {
                    const std::size_t at = std::size_t((k / columns) * h + y) * std::size_t(image->Width) +
                                           std::size_t((k % columns) * w + x);
                    const std::uint8_t* e = &palette[4 * std::size_t(image->Bits[at])];
                    const std::uint8_t* want = &rgba[4 * std::size_t((k * h + y) * w + x)];
                    const bool same = want[3] == 0 ? e[3] == 255
                                                   : e[3] == 0 && std::abs(e[2] - want[0]) <= near &&
                                                         std::abs(e[1] - want[1]) <= near &&
                                                         std::abs(e[0] - want[2]) <= near;
                    if (!same && mismatches++ < 5)
                        ADD_FAILURE() << "frame " << k << " pixel " << x << "," << y;
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
    EXPECT_GE(files, 10);
}

// ZUBO -> Pillow: read frame by frame, our files give the very indices of each frame, the palette,
// the transparent entry, the delays and the loop count.
TEST_F(PillowGif, ItReadsOurFramesIndexForIndex) {
    TempDir out;
    for (const SheetSpec& spec : kOurs) {
        SCOPED_TRACE(spec.name);
        auto image = makeSheet(spec, 6);
        const std::string gif = out.file("ours.gif"), prefix = out.file("ours");
        ASSERT_EQ(host.SaveImage(gif, *image, false), 0);
        const std::string command = script() + "decode " + gif + " " + prefix;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::vector<long> info = numbers(prefix + ".info");
        ASSERT_EQ(info.size(), 5 + spec.frames.size());
        const std::int32_t fw = spec.frames[0].width, fh = spec.frames[0].height;
        EXPECT_EQ(info[0], fw);
        EXPECT_EQ(info[1], fh);
        EXPECT_EQ(info[2], long(spec.frames.size()));
        EXPECT_EQ(info[3], spec.loop);
        EXPECT_EQ(info[4], spec.transparent);
        const Bytes idx = readBytes(prefix + ".idx");
        ASSERT_EQ(idx.size(), spec.frames.size() * std::size_t(fw) * std::size_t(fh));
        for (std::size_t k = 0; k < spec.frames.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(info[5 + k], long(spec.frames[k].delay));
            const Bytes theirs(idx.begin() + long(k * std::size_t(fw * fh)),
                               idx.begin() + long((k + 1) * std::size_t(fw * fh)));
            EXPECT_TRUE(theirs == cut(*image, spec.frames[k].x, spec.frames[k].y, fw, fh));
        }
        const Bytes pal = readBytes(prefix + ".pal"), ours = paletteOf(*image);
        ASSERT_EQ(pal.size(), 768u);
        for (std::size_t i = 0; i < 256; ++i) {
            EXPECT_EQ(pal[3 * i], ours[4 * i + 2]) << i;
            EXPECT_EQ(pal[3 * i + 1], ours[4 * i + 1]) << i;
            EXPECT_EQ(pal[3 * i + 2], ours[4 * i]) << i;
        }
    }
}

// ZUBO -> gifsicle: --color-info gives the global colour table (our palette, entry for entry), the loop
// count, each frame's delay, disposal (background where there is a transparent entry, so that no frame
// shows through the next; else left as it is) and transparent index; --explode gives each frame as a
// file of its own. gifsicle writes those with only the colours each frame uses, renumbered: they are
// compared colour for colour, and the palette's colours are all different, so the same colours are
// the same indices.
TEST_F(PillowGif, GifsicleReadsOurFrames) {
    TempDir out;
    for (const SheetSpec& spec : kOurs) {
        SCOPED_TRACE(spec.name);
        auto image = makeSheet(spec, 7);
        const std::string gif = out.file("ours.gif"), prefix = out.file("sicle");
        ASSERT_EQ(host.SaveImage(gif, *image, false), 0);
        const std::string command = script() + "gifsicle " + gif + " " + prefix;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::vector<std::string> info = words(prefix + ".info");
        const std::size_t n = spec.frames.size();
        ASSERT_EQ(info.size(), 4 + 3 * n);
        const std::int32_t fw = spec.frames[0].width, fh = spec.frames[0].height;
        EXPECT_EQ(info[0], std::to_string(fw));
        EXPECT_EQ(info[1], std::to_string(fh));
        EXPECT_EQ(info[2], std::to_string(n));
        EXPECT_EQ(info[3], std::to_string(spec.loop));
        const Bytes pal = readBytes(prefix + ".pal"), ours = paletteOf(*image);
        EXPECT_TRUE(samePalette(pal.data(), ours));
        for (std::size_t k = 0; k < n; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(info[4 + k], std::to_string(spec.frames[k].delay));
            EXPECT_EQ(info[4 + n + k], spec.transparent >= 0 ? "background" : kGifsicleKeep);
            EXPECT_EQ(info[4 + 2 * n + k], std::to_string(spec.transparent));
        }
        EXPECT_EQ(colourMismatches(spec, *image, readBytes(prefix + ".rgba")), 0);
    }
}

// ZUBO -> ImageMagick: identify gives each frame's colormap (our palette, entry for entry), delay,
// disposal and the loop (as ImageMagick counts plays: 0 forever, else the loop count + 1); convert
// -coalesce gives each frame composed: our indices' colours, transparent where the transparent entry is.
// The palette's colours are all different, so the same colours are the same indices.
TEST_F(PillowGif, ImageMagickReadsOurFramesColourForColour) {
    TempDir out;
    for (const SheetSpec& spec : kOurs) {
        SCOPED_TRACE(spec.name);
        auto image = makeSheet(spec, 8);
        const std::string gif = out.file("ours.gif"), prefix = out.file("magick");
        ASSERT_EQ(host.SaveImage(gif, *image, false), 0);
        const std::string command = script() + "magick " + gif + " " + prefix;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::vector<std::string> info = words(prefix + ".info");
        const std::size_t n = spec.frames.size();
        ASSERT_EQ(info.size(), 4 + 2 * n);
        const std::int32_t fw = spec.frames[0].width, fh = spec.frames[0].height;
        EXPECT_EQ(info[0], std::to_string(fw));
        EXPECT_EQ(info[1], std::to_string(fh));
        EXPECT_EQ(info[2], std::to_string(n));
        EXPECT_EQ(info[3], spec.loop < 0 ? kMagickOnce : std::to_string(spec.loop == 0 ? 0 : spec.loop + 1));
        const Bytes pal = readBytes(prefix + ".pal"), ours = paletteOf(*image);
        ASSERT_EQ(pal.size(), n * 768);
        for (std::size_t k = 0; k < n; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(info[4 + k], std::to_string(spec.frames[k].delay));
            EXPECT_EQ(info[4 + n + k], spec.transparent >= 0 ? "Background" : kMagickKeep);
            EXPECT_TRUE(samePalette(&pal[k * 768], ours));
        }
        EXPECT_EQ(colourMismatches(spec, *image, readBytes(prefix + ".rgba")), 0);
    }
}
