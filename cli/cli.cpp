// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli.h"

#include <zanime.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/stderrdialogs.h"
#include "document/decimal.h"
#include "document/palettefile.h"
#include "document/splitsave.h"
#include "image/draw.h"
#include "image/zimage.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/settingsplace.h"
#include "platform/workers.h"
#include "plugin-host/zplgin.h"

#ifndef ZUBO_VERSION
#define ZUBO_VERSION "0"
#endif

namespace cli {

namespace {

// Prefix of every message on standard error and of the progress line, and the name printed in the
// usage hint and by --version.
constexpr const char* kProgram = "zubo-cli";

// Standard input is spooled to a file for the plug-ins, which read paths; this bounds it (the largest
// image the model holds, with room for any header).
constexpr std::size_t kMaxStdinBytes = std::size_t{1} << 30;

// Images are made for a window; a program without windows hands this tag instead.
int g_windowTag = 0;
// Every call returns the address of the same static int, so each image made or loaded here carries
// one and the same tag.
WindowHandle window() { return &g_windowTag; }

// Printed unchanged to standard output by -h or --help. parse also accepts --colors as a spelling
// of --colours, which this text does not list.
const char kHelp[] =
    "Usage: zubo-cli [OPTIONS] COMMAND ARGS...\n"
    "Reads and writes images through ZUBO's image-file plug-ins, chosen by extension.\n"
    "\n"
    "Commands:\n"
    "  info FILE...                  size, palette entries and colours used, one line per file\n"
    "  convert IN OUT                IN rewritten in the format of OUT's extension\n"
    "  convert --to EXT IN...        each IN written beside it (or into --out-dir) as EXT\n"
    "  split IN --size WxH [--out FILE]\n"
    "                                the tiles the editor's split save writes for a document\n"
    "                                named FILE (default IN): FILE_000.ext, FILE_001.ext, ...\n"
    "  join TILE... --columns N [--size WxH] OUT\n"
    "                                the tiles side by side in reading order; with --size, cut to\n"
    "                                WxH from the top-left (e.g. the size of the image split)\n"
    "  palette extract IN OUT        OUT.gpl (GIMP), OUT.pal (JASC) or OUT.act (Adobe)\n"
    "  palette apply PAL IN OUT      IN with the colours of the palette file PAL\n"
    "  frames IN --size WxH [--delay MS] [--loop N] OUT\n"
    "                                IN with a frame table: cells of WxH row by row over the\n"
    "                                image, each shown MS milliseconds (default 100); --loop N:\n"
    "                                N more plays (0 forever), without it the frames play once\n"
    "\n"
    "Options:\n"
    "  --plugins DIR        image-file plug-ins (*.zbi) from DIR (default: this program's folder;\n"
    "                       installed: lib/zubo/plugins)\n"
    "  -j, --jobs N         use N processes for many files or tiles (default 1)\n"
    "  --json               info: a JSON array, one object per file\n"
    "  --delay MS           frames: each frame's delay in milliseconds\n"
    "  --loop N             frames: how many times the frames play again; 0 forever\n"
    "  --allow-truncated    write from a file that ends before its image does (what it holds,\n"
    "                       the rest at index 0); without it such a file fails, and info marks it\n"
    "  --palette-from FILE  join: the palette of FILE (an image or a palette file) for tiles whose\n"
    "                       palettes differ\n"
    "  --out-dir DIR        convert --to: write into DIR\n"
    "  --colours N          an image of more than 256 colours (a truecolour PNG or BMP) is\n"
    "                       reduced to N colours, 2 to 256 (default 256)\n"
    "  --dither fs|ordered|none\n"
    "                       how it is reduced: Floyd-Steinberg, an 8x8 ordered pattern, or none\n"
    "                       (default none)\n"
    "  --type EXT           the format of an image or palette read or written as '-', e.g. bmp\n"
    "                       or gpl (a palette read as '-' is known by its content)\n"
    "  -h, --help           this text;  --version  the version\n"
    "\n"
    "'-' reads standard input or writes standard output. Messages go to standard error, each\n"
    "prefixed with the file it concerns. Exit status: 0 success, 1 a file failed, 2 usage error.\n";

// Everything parse gathers from the command line. run then checks the operands against the command
// and fills in the sizes from --size, all before any plug-in is loaded.
struct Options {
    std::string plugins;
    // From 1 to 256, set by -j or --jobs: the number of processes runJobs may use for info,
    // convert --to and split.
    int jobs = 1;
    bool json = false;
    std::optional<std::string> size;  // --size as given: split's tile, join's output
    // Filled from --size by run: for split each side is at least 8, for frames at least 1. Zero
    // until then.
    std::int32_t tileWidth = 0;
    std::int32_t tileHeight = 0;
    // Set together with joinHeight by run from join's --size, where both sides must be at least 1,
    // so a non-zero width always means a height was given too.
    std::int32_t joinWidth = 0;  // 0: the joined image's own size
    std::int32_t joinHeight = 0;
    // split's name for the tiles. Without it the tiles are named after the input.
    std::optional<std::string> out;
    // join's --columns, at least 1 when given. run refuses join while it is still 0.
    std::int32_t columns = 0;
    std::optional<std::string> paletteFrom;
    std::optional<std::string> type;  // extension with its dot
    std::optional<std::string> to;    // extension with its dot
    std::optional<std::string> outDir;
    bool allowTruncated = false;
    std::optional<int> colours;              // --colours
    std::optional<platform::Dither> dither;  // --dither
    std::optional<std::int32_t> delay;       // --delay
    std::optional<std::int32_t> loop;        // --loop
    // Operands in the order given, with options removed. args[0] is the command, and for palette
    // args[1] is its action.
    std::vector<std::string> args;           // the command and its operands
};

// Messages name the program, then the file when there is one: "zubo-cli: a.png: no such file". An
// empty file name drops that part.
void report(const std::string& file, const std::string& text) {
    if (file.empty())
        std::fprintf(stderr, "%s: %s\n", kProgram, text.c_str());
    else
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, file.c_str(), text.c_str());
}

// A file the plug-in could not write, with the system's reason where the plug-in gave it.
void reportWriteFailure(const std::string& file, const std::string& reason) {
    report(file, reason.empty() ? "cannot write this file" : "cannot write this file: " + reason);
}

// Entries a frame table may have: the most an image-file plug-in may bring back.
constexpr std::int64_t kMaxFrameEntries = std::int64_t{1} << 16;

// A file that ends before its image does: the plug-in read what it holds, the rest is index 0.
constexpr const char* kCutShort = "the file is cut short; only what it holds was read";

// An option's number is its digits alone: no sign, no blanks.
constexpr document::DecimalSyntax kOptionSyntax = document::DecimalSyntax::Digits;

// Prints the text and a hint to run --help, then returns kUsage so callers can return it at once
// as the usage-error exit status.
int usage(const std::string& text) {
    report({}, text);
    std::fprintf(stderr, "Try '%s --help'.\n", kProgram);
    return kUsage;
}

// --size WxH with each side from `least` to the largest image side; false for anything else.
bool parseSize(const std::string& v, std::int32_t least, std::int32_t& width, std::int32_t& height) {
    // The first x or X splits the two sides: "64x32" gives width 64 and height 32.
    const std::size_t x = v.find_first_of("xX");
    if (x == std::string::npos) return false;
    const auto w = document::parseDecimalIn(v.substr(0, x), least, ZImage::kMaxSide, kOptionSyntax);
    const auto h = document::parseDecimalIn(v.substr(x + 1), least, ZImage::kMaxSide, kOptionSyntax);
    // If either side fails to parse, width and height are left untouched and the caller gets
    // false.
    if (!w || !h) return false;
    width = static_cast<std::int32_t>(*w);
    height = static_cast<std::int32_t>(*h);
    return true;
}

// "png" becomes ".png", ".png" stays as it is, and an empty string stays empty. --type and --to
// refuse the empty case before calling.
std::string dotted(const std::string& ext) { return ext.empty() || ext[0] == '.' ? ext : "." + ext; }

// Parses the whole command line; options may stand anywhere, "--" ends them. Returns kOk or kUsage,
// or -1 when --help or --version was answered.
int parse(int argc, char** argv, Options& o) {
    // Set by "--". Every later word, even one starting with '-', is then an operand.
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // A lone "-" names standard input or output, and an empty word is an operand too; neither
        // is taken as an option.
        if (optionsEnd || a == "-" || a.empty() || a[0] != '-') {
            o.args.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnd = true;
            continue;
        }
        std::string value;
        bool hasValue = false;
        // A long option may carry its value after '=': "--jobs=4" becomes "--jobs" with the value
        // "4".
        if (a.rfind("--", 0) == 0) {
            const std::size_t eq = a.find('=');
            if (eq != std::string::npos) {
                value = a.substr(eq + 1);
                a = a.substr(0, eq);
                hasValue = true;
            }
        } else if (a.size() > 2 && a[0] == '-' && a[1] == 'j') {
            value = a.substr(2);
            a = "-j";
            hasValue = true;
        }
        // Takes the value given by "=" or by the -jN form if there was one, otherwise consumes the
        // next word. Returns false when this word was the last one.
        auto need = [&](std::string& out) {
            if (hasValue) {
                out = value;
                return true;
            }
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        // Flags take no value, so "--json=1" fails this test, drops through, and is reported below
        // as an unknown option.
        auto noValue = [&] { return !hasValue; };
        // Help and version are answered at once, even if later words are wrong. The -1 tells run
        // to stop with success once standard output is flushed.
        if (a == "-h" || a == "--help") {
            std::fputs(kHelp, stdout);
            return -1;
        }
        if (a == "--version") {
            std::printf("%s %s\n", kProgram, ZUBO_VERSION);
            return -1;
        }
        if (a == "--json" && noValue()) {
            o.json = true;
            continue;
        }
        if (a == "--allow-truncated" && noValue()) {
            o.allowTruncated = true;
            continue;
        }
        std::string v;
        // Every option left takes a value. The name is checked first, so an unknown option is
        // reported as unknown rather than as missing a value.
        if (a != "--plugins" && a != "-j" && a != "--jobs" && a != "--size" && a != "--out" &&
            a != "--columns" && a != "--palette-from" && a != "--type" && a != "--to" && a != "--out-dir" &&
            a != "--colours" && a != "--colors" && a != "--dither" && a != "--delay" && a != "--loop")
            return usage("unknown option '" + a + "'");
        if (!need(v)) return usage("option '" + a + "' needs a value");
        if (a == "--plugins") {
            o.plugins = v;
        } else if (a == "-j" || a == "--jobs") {
            const auto n = document::parseDecimalIn(v, 1, 256, kOptionSyntax);
            if (!n) return usage("-j: a number of processes from 1 to 256 is needed, not '" + v + "'");
            o.jobs = static_cast<int>(*n);
        } else if (a == "--size") {
            o.size = v;  // read by the command: its smallest side depends on it
        } else if (a == "--out") {
            o.out = v;
        } else if (a == "--columns") {
            const auto n = document::parseDecimalIn(v, 1, ZImage::kMaxSide, kOptionSyntax);
            if (!n) return usage("--columns: a number from 1 to 16384 is needed, not '" + v + "'");
            o.columns = static_cast<std::int32_t>(*n);
        } else if (a == "--palette-from") {
            o.paletteFrom = v;
        } else if (a == "--type") {
            if (v.empty()) return usage("--type: an extension is needed");
            o.type = dotted(v);
        } else if (a == "--to") {
            if (v.empty()) return usage("--to: an extension is needed");
            o.to = dotted(v);
        } else if (a == "--out-dir") {
            o.outDir = v;
        } else if (a == "--colours" || a == "--colors") {
            const auto n = document::parseDecimalIn(v, 2, 256, kOptionSyntax);
            if (!n) return usage("--colours: a number of colours from 2 to 256 is needed, not '" + v + "'");
            o.colours = static_cast<int>(*n);
        } else if (a == "--delay" || a == "--loop") {
            // One range serves both options: a delay of 0 is accepted, and a loop of 0 means
            // forever according to the help text.
            const auto n = document::parseDecimalIn(v, 0, INT32_MAX, kOptionSyntax);
            if (!n) return usage(a + ": a number from 0 to 2147483647 is needed, not '" + v + "'");
            (a == "--delay" ? o.delay : o.loop) = *n;
        } else if (a == "--dither") {
            // Only these three exact words are accepted; any other spelling is a usage error.
            if (v == "fs")
                o.dither = platform::Dither::FloydSteinberg;
            else if (v == "ordered")
                o.dither = platform::Dither::Ordered;
            else if (v == "none")
                o.dither = platform::Dither::None;
            else
                return usage("--dither: fs, ordered or none is needed, not '" + v + "'");
        }
    }
    return kOk;
}

// A progress line on a terminal for a batch that has run longer than a second.
class Progress {
public:
    // Drawing is enabled only when standard error is a terminal, so a redirected run never gets
    // the progress line.
    Progress(std::string what, std::int64_t total)
        : m_what(std::move(what)),
          m_total(total),
          m_start(std::chrono::steady_clock::now()),
          m_enabled(platform::stderrIsTerminal()) {}
    ~Progress() {
        // Returns to the start of the line and clears it with the ANSI erase-to-end sequence, so a
        // later message does not share the line with the count.
        if (m_shown) std::fprintf(stderr, "\r\033[K");
    }
    // Called with the number of items done. Example: with a total of 10, calls in the first second
    // print nothing. After that at most one line is printed per 100 ms, but the call with done
    // equal to 10 always prints.
    void operator()(std::int64_t done) {
        if (!m_enabled) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - m_start < std::chrono::seconds(1)) return;
        if (m_shown && now - m_last < std::chrono::milliseconds(100) && done != m_total) return;
        m_last = now;
        m_shown = true;
        std::fprintf(stderr, "\r%s: %s %lld/%lld", kProgram, m_what.c_str(), static_cast<long long>(done),
                     static_cast<long long>(m_total));
        std::fflush(stderr);
    }

private:
    std::string m_what;
    std::int64_t m_total;
    // m_last is read only once m_shown is true, and the two are set together.
    std::chrono::steady_clock::time_point m_start, m_last;
    bool m_enabled;
    bool m_shown = false;
};

// Runs one command. It loads the plug-ins, turns operands into paths the plug-ins can read and
// write (spooling '-' through temporary files), and loads and saves images through the plug-in
// host, while m_dialogs puts the plug-ins' messages on standard error.
class Tool {
public:
    // Without --colours or --dither no answer is set. With only --dither fs the answer is 256
    // colours with Floyd-Steinberg; with only --colours 16 it is 16 colours and no dithering.
    explicit Tool(Options o) : m_o(std::move(o)), m_dialogs(kProgram) {
        // The answer to a plug-in's offer to reduce an image of too many colours.
        if (m_o.colours || m_o.dither) {
            platform::ReduceRequest answer;
            answer.colours = m_o.colours.value_or(256);
            answer.dither = m_o.dither.value_or(platform::Dither::None);
            m_dialogs.setReduction(answer);
        }
    }
    int run();

private:
    // A file the plug-ins can read: the operand itself, or standard input spooled to a private file.
    struct Input {
        // The label is what messages name ("-" for standard input); the path is what the plug-in
        // opens, which is the spool's path for "-".
        std::string label;
        std::string path;
        // Owns the temporary file holding the spooled bytes while the input is in use. Empty for a
        // named file.
        std::unique_ptr<platform::TempFile> spool;
    };
    // Where a plug-in writes: the operand itself, or a private file copied to standard output after
    // the whole file was written.
    struct Output {
        std::string label;
        std::string path;
        // Owns the temporary file the plug-in writes for "-". Empty for a named file, which is
        // written in place.
        std::unique_ptr<platform::TempFile> spool;
    };

    bool loadPlugins();
    bool openInput(const std::string& operand, const std::string& otherExt, Input& in);
    bool openOutput(const std::string& operand, const std::string& otherExt, Output& out);
    bool finishOutput(const Output& out);
    // A file cut short is refused (with its message) unless `keepTruncated` or --allow-truncated.
    std::unique_ptr<ZImage> load(const std::string& label, const std::string& path,
                                 bool keepTruncated = false);
    bool save(const std::string& label, const std::string& path, const ZImage& image);

    int info();
    int convert();
    int split();
    int join();
    int paletteExtract();
    int paletteApply();
    int frames();

    Options m_o;
    StderrDialogs m_dialogs;
    ZPlgin m_host;
};

// --plugins wins outright. Otherwise the installed plug-in folder is used when one is found next
// to the program's folder, and failing that the program's own folder. A folder with no plug-ins is
// reported and ends the run with kFailed.
bool Tool::loadPlugins() {
    // By default the program's own folder, or lib/zubo/plugins beside an installed program's bin.
    std::string folder = m_o.plugins;
    if (folder.empty()) {
        folder = platform::folderPart(platform::programPath());
        if (const std::string installed = platform::installedPluginFolder(folder); !installed.empty())
            folder = installed;
    }
    m_host.Reload(folder);
    if (m_host.List.empty()) {
        report(folder, "no image-file plug-ins (*.zbi) here");
        return false;
    }
    return true;
}

// For "-" the spool takes --type's extension, or otherExt (the extension of the command's other
// operand), because a plug-in is chosen by the extension of the path. Example: "convert - out.png"
// spools standard input to a temporary file ending like out.png.
bool Tool::openInput(const std::string& operand, const std::string& otherExt, Input& in) {
    in.label = operand;
    in.path = operand;
    if (operand != "-") return true;
    const std::string ext = m_o.type.value_or(otherExt);
    in.spool = std::make_unique<platform::TempFile>(ext);
    std::FILE* f = *in.spool ? std::fopen(in.spool->path().c_str(), "wb") : nullptr;
    if (!f) {
        report("-", "cannot make a temporary file for standard input");
        return false;
    }
    // Copies in 64 KiB reads until end of file. total is counted before each write, so exactly
    // kMaxStdinBytes passes and one byte more stops the copy.
    std::vector<char> buf(1 << 16);
    std::size_t total = 0;
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(buf.data(), 1, buf.size(), stdin);
        if (n == 0) break;
        total += n;
        if (total > kMaxStdinBytes || std::fwrite(buf.data(), 1, n, f) != n) {
            ok = false;
            break;
        }
    }
    // A read error ends the loop just as end of file does, so ferror tells the two apart.
    if (std::ferror(stdin)) ok = false;
    if (std::fclose(f) != 0) ok = false;
    if (!ok)
        report("-", total > kMaxStdinBytes ? "standard input is larger than any image"
                                           : "cannot read standard input");
    // The path points at the spool even when the copy failed; callers only go on when this returns
    // true.
    in.path = in.spool->path();
    return ok;
}

// Only makes the spool; nothing reaches standard output until finishOutput runs after the plug-in
// has written the whole file. The spool takes --type's extension or otherExt, which callers take
// from the input's path, so "convert in.bmp -" writes a BMP.
bool Tool::openOutput(const std::string& operand, const std::string& otherExt, Output& out) {
    out.label = operand;
    out.path = operand;
    if (operand != "-") return true;
    out.spool = std::make_unique<platform::TempFile>(m_o.type.value_or(otherExt));
    if (!*out.spool) {
        report("-", "cannot make a temporary file for standard output");
        return false;
    }
    out.path = out.spool->path();
    return true;
}

// A named output needs nothing more. For "-" the spool is read back, bounded by the same limit as
// standard input, then copied to standard output in one write and flushed.
bool Tool::finishOutput(const Output& out) {
    if (!out.spool) return true;
    std::vector<unsigned char> bytes;
    std::string why;
    if (!platform::readFileLimited(out.path, kMaxStdinBytes, bytes, &why)) {
        report("-", why);
        return false;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
        report("-", "cannot write standard output");
        return false;
    }
    return true;
}

// Checks in order that the file exists, that a plug-in reads its extension, that the plug-in loads
// it, and that the file is whole. The first failure gives one message and a null result.
std::unique_ptr<ZImage> Tool::load(const std::string& label, const std::string& path, bool keepTruncated) {
    m_dialogs.setFile(label);
    // Counts the messages shown so far. If loading fails and the count has not grown, the plug-in
    // said nothing, so the generic message is given instead.
    const int boxes = m_dialogs.shown();
    std::unique_ptr<ZImage> image;
    const std::string ext = platform::extensionPart(path);
    if (!platform::fileExists(path)) {
        report(label, "no such file");
    } else if (m_host.FindByExt(ext).empty()) {
        report(label, "no plug-in reads '" + ext + "' files");
    } else if (!(image = m_host.LoadImage(window(), path))) {
        // The plug-in's own message, where it gave one, already says why.
        if (m_dialogs.shown() == boxes) report(label, "cannot read this file as an image");
    } else if (m_host.LastLoadTruncated()) {
        // With keepTruncated (as info uses it) or --allow-truncated, the image is kept but the cut
        // is still reported.
        if (keepTruncated || m_o.allowTruncated) {
            report(label, kCutShort);
        } else {
            report(label, std::string(kCutShort) + "; nothing is written from it without --allow-truncated");
            image.reset();
        }
    }
    // Clears the file name so later plug-in messages are not prefixed with this file.
    m_dialogs.setFile({});
    return image;
}

// Succeeds only when a plug-in handles the extension and SaveImage returns 0. Any other return is
// reported with the plug-in's last reason.
bool Tool::save(const std::string& label, const std::string& path, const ZImage& image) {
    m_dialogs.setFile(label);
    bool ok = false;
    const std::string ext = platform::extensionPart(path);
    if (m_host.FindByExt(ext).empty())
        report(label, "no plug-in writes '" + ext + "' files");
    else if (m_host.SaveImage(path, image, false) == 0)
        ok = true;
    else
        reportWriteFailure(label, m_host.LastSaveReason());
    m_dialogs.setFile({});
    return ok;
}

// Checks the command, then its operand count and option combinations, all before any plug-in is
// loaded, so a usage error returns kUsage without touching a file. Only then are the plug-ins
// loaded and the command run.
int Tool::run() {
    if (m_o.args.empty()) return usage("a command is needed");
    const std::string command = m_o.args[0];
    std::string sub;
    if (command == "palette") {
        if (m_o.args.size() < 2) return usage("palette: 'extract' or 'apply' is needed");
        sub = m_o.args[1];
        if (sub != "extract" && sub != "apply") return usage("palette: unknown action '" + sub + "'");
    } else if (command != "info" && command != "convert" && command != "split" && command != "join" &&
               command != "frames") {
        return usage("unknown command '" + command + "'");
    }
    // Operands are checked before any plug-in is looked for.
    const std::size_t operands = m_o.args.size() - (command == "palette" ? 2 : 1);
    if (command == "info" && operands == 0) return usage("info: at least one FILE is needed");
    if (command == "convert") {
        // With --to, any number of inputs from one up. Without it, exactly IN and OUT.
        if (m_o.to ? operands == 0 : operands != 2)
            return usage("convert: IN OUT, or --to EXT and at least one IN, is needed");
        if (m_o.outDir && !m_o.to) return usage("convert: --out-dir goes with --to");
    }
    if (command == "split") {
        if (operands != 1) return usage("split: one IN is needed");
        if (!m_o.size) return usage("split: --size WxH is needed");
        // Tiles must be at least 8 on a side. The size is parsed here rather than in parse because
        // join and frames accept sides of 1.
        if (!parseSize(*m_o.size, 8, m_o.tileWidth, m_o.tileHeight))
            return usage("--size: WxH with each side from 8 to 16384 is needed, not '" + *m_o.size + "'");
        // Tile names come from a document name, and standard input has none.
        if (m_o.args[1] == "-" && !m_o.out)
            return usage("split: standard input needs --out FILE to name the tiles");
    }
    if (command == "join") {
        if (operands < 2) return usage("join: at least one TILE and OUT are needed");
        if (m_o.columns == 0) return usage("join: --columns N is needed");
        if (m_o.size && !parseSize(*m_o.size, 1, m_o.joinWidth, m_o.joinHeight))
            return usage("join: --size WxH with each side from 1 to 16384 is needed, not '" + *m_o.size +
                         "'");
    }
    if (command == "frames") {
        if (operands != 2) return usage("frames: IN and OUT are needed");
        if (!m_o.size) return usage("frames: --size WxH is needed");
        if (!parseSize(*m_o.size, 1, m_o.tileWidth, m_o.tileHeight))
            return usage("frames: --size WxH with each side from 1 to 16384 is needed, not '" + *m_o.size +
                         "'");
        // With '-' at both ends, neither operand has an extension to lend the other.
        if (m_o.args[1] == "-" && m_o.args[2] == "-" && !m_o.type)
            return usage("frames: '-' for both needs --type EXT");
    }
    if ((m_o.delay || m_o.loop) && command != "frames") return usage("--delay and --loop go with frames");
    if (m_o.size && command != "split" && command != "join" && command != "frames")
        return usage("--size goes with split, join or frames");
    if (sub == "extract" && operands != 2) return usage("palette extract: IN OUT is needed");
    if (sub == "apply" && operands != 3) return usage("palette apply: PAL IN OUT is needed");
    // Counts the '-' operands. Example: "info - -" counts 2 for a command other than convert or
    // palette extract/apply, so it is refused; three '-' are refused for any command.
    std::size_t stdins = 0;
    for (std::size_t i = 1; i < m_o.args.size(); ++i) stdins += m_o.args[i] == "-";
    if (stdins > 2 || (stdins == 2 && command != "convert" && sub != "extract" && sub != "apply"))
        return usage("'-' stands for standard input at most once and standard output at most once");

    // Reached only after every usage check has passed. A folder without plug-ins gives kFailed.
    if (!loadPlugins()) return kFailed;
    if (command == "info") return info();
    if (command == "convert") return convert();
    if (command == "split") return split();
    if (command == "join") return join();
    if (command == "frames") return frames();
    return sub == "extract" ? paletteExtract() : paletteApply();
}

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Any direction value other than the three known ones is named "unknown" rather than refused.
const char* directionName(std::int32_t direction) {
    switch (direction) {
        case ZANIME_CYCLE_FORWARD:
            return "forward";
        case ZANIME_CYCLE_BACKWARD:
            return "backward";
        case ZANIME_CYCLE_PINGPONG:
            return "pingpong";
        default:
            return "unknown";
    }
}

// The image's animation block as info tells it: its frames (count, size, delays), loop count and
// colour-cycling ranges. Text: nothing for an image without any, else "; ..." to end its line.
// JSON: the members "animation" ("none", "zubo" or "other"), "frames", "loop" and "cycles".
std::string animationOf(const ZImage& image, bool json) {
    const AnimeBlock& a = image.Anime;
    // A block counts as this program's only when its value says so and it has a table to read
    // entries from.
    const bool zubo = zanime_is_zubo(a.value) && a.table;
    std::vector<ZAnimeFrame> frames;
    std::vector<ZAnimeCycle> cycles;
    std::uint32_t loop = 0;
    bool hasLoop = false;
    if (zubo) {
        // Each entry is tried both as a frame and as a cycle; an entry of neither kind adds
        // nothing. The loop count is looked for over the whole table.
        for (std::int32_t k = 0; k < a.frames; ++k) {
            ZAnimeFrame f;
            ZAnimeCycle c;
            if (zanime_read_frame(a.table[k].bytes, &f)) frames.push_back(f);
            if (zanime_read_cycle(a.table[k].bytes, &c)) cycles.push_back(c);
        }
        hasLoop = zanime_loop_count(a.value, a.frames, a.table, &loop);
    }
    char buf[160];
    std::string out;
    if (json) {
        // "none" needs both the value and the frame count to be zero. Anything else that is not
        // this program's block is "other", with empty lists and a null loop.
        out = std::string("\"animation\": \"") +
              (zubo                            ? "zubo"
               : a.value == 0 && a.frames == 0 ? "none"
                                               : "other") +
              "\", \"frames\": [";
        for (std::size_t k = 0; k < frames.size(); ++k) {
            const ZAnimeFrame& f = frames[k];
            std::snprintf(buf, sizeof buf,
                          "%s{\"x\": %d, \"y\": %d, \"width\": %d, \"height\": %d, \"delay\": %u}",
                          k ? ", " : "", f.x, f.y, f.width, f.height, f.delay);
            out += buf;
        }
        out += "], \"loop\": " + (hasLoop ? std::to_string(loop) : std::string("null")) + ", \"cycles\": [";
        for (std::size_t k = 0; k < cycles.size(); ++k) {
            const ZAnimeCycle& c = cycles[k];
            std::snprintf(buf, sizeof buf,
                          "%s{\"first\": %d, \"last\": %d, \"direction\": \"%s\", \"rate\": %u, \"on\": %s}",
                          k ? ", " : "", c.first, c.last, directionName(c.direction), c.rate,
                          c.on ? "true" : "false");
            out += buf;
        }
        return out + "]";
    }
    // An image without any block adds nothing to its text line.
    if (!zubo) return a.value == 0 && a.frames == 0 ? "" : "; an animation block of another program";
    if (!frames.empty()) {
        // When all frames share one size it is given once, e.g. "; 3 frames of 32x32, delays 100
        // 100 100 ms, played once". Otherwise only the count is given.
        bool sameSize = true;
        for (const ZAnimeFrame& f : frames)
            sameSize = sameSize && f.width == frames[0].width && f.height == frames[0].height;
        if (sameSize)
            std::snprintf(buf, sizeof buf, "; %zu frame%s of %dx%d, delays", frames.size(),
                          frames.size() == 1 ? "" : "s", frames[0].width, frames[0].height);
        else
            std::snprintf(buf, sizeof buf, "; %zu frames of several sizes, delays", frames.size());
        out += buf;
        for (const ZAnimeFrame& f : frames) out += " " + std::to_string(f.delay);
        out += " ms, ";
        // No loop entry means the frames play once, a loop count of 0 means forever, and N means N
        // more plays.
        out += !hasLoop    ? std::string("played once")
               : loop == 0 ? std::string("looped forever")
                           : "played " + std::to_string(loop) + " more times";
    }
    for (const ZAnimeCycle& c : cycles) {
        // The rate is stored in hundredths: 250 prints as "2.50 steps/s".
        std::snprintf(buf, sizeof buf, "; cycling %d-%d %s at %u.%02u steps/s%s", c.first, c.last,
                      directionName(c.direction), c.rate / 100, c.rate % 100, c.on ? "" : " (off)");
        out += buf;
    }
    return out;
}

// Each file is one job. The job loads the file (keeping a cut-short one, with a note), counts its
// distinct pixel indices, and returns a finished line or JSON object as its output. All lines are
// printed here after the jobs end; a failed file prints nothing but makes the status kFailed.
int Tool::info() {
    const std::vector<std::string> files(m_o.args.begin() + 1, m_o.args.end());
    // A spooled input can take its extension only from --type, since info has no other operand to
    // borrow one from.
    for (const std::string& f : files)
        if (f == "-" && !m_o.type) return usage("info: standard input needs --type EXT");
    ZPlgin::SaveBatch batch(m_host);  // keeps the plug-in loaded for every file
    Progress progress("info", static_cast<std::int64_t>(files.size()));
    const auto results = platform::runJobs(
        static_cast<std::int64_t>(files.size()), m_o.jobs,
        [&](std::int64_t i) -> platform::JobResult {
            Input in;
            if (!openInput(files[static_cast<std::size_t>(i)], {}, in)) return {kFailed, {}};
            const auto image = load(in.label, in.path, true);
            if (!image) return {kFailed, {}};
            const bool truncated = m_host.LastLoadTruncated();
            bool used[256] = {};
            // Width times height is taken in size_t, so the pixel count of a large image does not
            // overflow an int.
            const std::size_t n =
                static_cast<std::size_t>(image->Width) * static_cast<std::size_t>(image->Height);
            for (std::size_t p = 0; p < n; ++p) used[image->Bits[p]] = true;
            int colours = 0;
            for (bool u : used) colours += u;
            char line[256];
            if (m_o.json)
                std::snprintf(
                    line, sizeof line,
                    "\"width\": %d, \"height\": %d, \"palette\": %d, \"colours\": %d, \"truncated\": %s, ",
                    image->Width, image->Height, image->Palsize, colours, truncated ? "true" : "false");
            else
                std::snprintf(line, sizeof line, ": %dx%d, %d palette entries, %d colours used%s",
                              image->Width, image->Height, image->Palsize, colours,
                              truncated ? ", cut short" : "");
            const std::string anime = animationOf(*image, m_o.json);
            // Text form: "a.png: 64x64, 16 palette entries, 5 colours used" followed by the
            // animation part. JSON form: one object with the file, the counts, truncated, and the
            // animation members.
            return {kOk, m_o.json ? "{\"file\": " + jsonString(in.label) + ", " + line + anime + "}"
                                  : in.label + line + anime};
        },
        [&](std::int64_t done) { progress(done); });
    int status = kOk;
    bool first = true;
    // The array opens before the first result. Each object follows ",\n  " or "\n  ", and the
    // array closes with "\n]", or as "[]" when no file succeeded.
    if (m_o.json) std::fputs("[", stdout);
    for (const auto& r : results) {
        if (r.status != kOk) {
            status = kFailed;
            continue;
        }
        if (m_o.json)
            std::printf("%s\n  %s", first ? "" : ",", r.output.c_str());
        else
            std::printf("%s\n", r.output.c_str());
        first = false;
    }
    if (m_o.json) std::fputs(first ? "]\n" : "\n]\n", stdout);
    return status;
}

// Without --to, one file goes through, using spools for '-' on either side. With --to, each input
// is its own job, written next to it or into --out-dir.
int Tool::convert() {
    if (!m_o.to) {
        const std::string& inArg = m_o.args[1];
        const std::string& outArg = m_o.args[2];
        if (inArg == "-" && outArg == "-" && !m_o.type)
            return usage("convert: '-' for both needs --type EXT");
        Input in;
        Output out;
        // The input is opened first so that the output's spool can borrow the input's extension,
        // whether the input was spooled or not.
        if (!openInput(inArg, platform::extensionPart(outArg), in)) return kFailed;
        if (!openOutput(outArg, platform::extensionPart(in.path), out)) return kFailed;
        const auto image = load(in.label, in.path);
        // finishOutput comes last, so standard output gets bytes only after a complete save.
        if (!image || !save(out.label, out.path, *image) || !finishOutput(out)) return kFailed;
        return kOk;
    }
    const std::vector<std::string> files(m_o.args.begin() + 1, m_o.args.end());
    for (const std::string& f : files)
        if (f == "-") return usage("convert --to: '-' has no name to write beside");
    // Each process keeps the plug-in loaded for all its files, and writes new files as a plain write
    // would (an existing one is still replaced only once the new one is complete).
    ZPlgin::SaveBatch batch(m_host);
    Progress progress("convert", static_cast<std::int64_t>(files.size()));
    const auto results = platform::runJobs(
        static_cast<std::int64_t>(files.size()), m_o.jobs,
        [&](std::int64_t i) -> platform::JobResult {
            const std::string& in = files[static_cast<std::size_t>(i)];
            // The output is the input's name with the --to extension; with --out-dir only its file
            // name part is kept and placed in that folder.
            std::string out = platform::replaceExtension(in, *m_o.to);
            if (m_o.outDir) out = platform::joinPath(*m_o.outDir, platform::fileNamePart(out));
            const auto image = load(in, in);
            return {image && save(out, out, *image) ? kOk : kFailed, {}};
        },
        [&](std::int64_t done) { progress(done); });
    for (const auto& r : results)
        if (r.status != kOk) return kFailed;
    return kOk;
}

// The tile names and their format come from --out, or from the input's own name without it. The
// extension is checked before loading, so a name no plug-in writes fails without reading the
// image.
int Tool::split() {
    Input in;
    // With --out, the spool for standard input takes --out's extension. Without --out there is no
    // "-" here, since run refuses standard input without it.
    if (!openInput(m_o.args[1], m_o.out ? platform::extensionPart(*m_o.out) : std::string(), in))
        return kFailed;
    const std::string name = m_o.out.value_or(in.label);
    const std::string ext = platform::extensionPart(name);
    if (m_host.FindByExt(ext).empty()) {
        report(name, "no plug-in writes '" + ext + "' files");
        return kFailed;
    }
    const auto image = load(in.label, in.path);
    if (!image) return kFailed;
    // Rows and columns of tiles for this image and tile size. The rules for the grid belong to
    // tileGrid, which the split save also uses.
    const document::TileGrid grid =
        document::tileGrid(image->Width, image->Height, m_o.tileWidth, m_o.tileHeight);
    // One item per row of tiles; each process keeps the plug-in loaded for all of its rows.
    ZPlgin::SaveBatch batch(m_host);
    Progress progress("split", grid.rows);
    const auto results = platform::runJobs(
        grid.rows, m_o.jobs,
        [&](std::int64_t row) -> platform::JobResult {
            document::SplitOptions options;
            options.tileWidth = m_o.tileWidth;
            options.tileHeight = m_o.tileHeight;
            // Each job covers one row: row 2 of a grid 4 columns wide starts at tile 8, with last
            // set four further on.
            options.first = row * grid.columns;
            options.last = options.first + grid.columns;
            const document::SplitResult r = document::saveSplit(m_host, *image, name, options, window());
            // made being false is reported as no memory. Tiles that could not be written are each
            // reported under their own file name and make the row fail.
            if (!r.made) {
                report(name, "no memory for a tile of this size");
                return {kFailed, {}};
            }
            for (const document::TileFailure& f : r.failures)
                reportWriteFailure(document::tileFileName(name, static_cast<std::uint32_t>(f.number)),
                                   f.reason);
            return {r.allWritten() ? kOk : kFailed, {}};
        },
        [&](std::int64_t done) { progress(done); });
    for (const auto& r : results)
        if (r.status != kOk) return kFailed;
    return kOk;
}

// Reads a palette file (standard input for "-", its format told by its content), refusing what is not
// one with the reason.
std::optional<document::Palette> readPaletteFile(const std::string& path) {
    // Standard input is read in 64 KiB chunks and reading stops as soon as it exceeds
    // kMaxPaletteFileBytes, leaving readPaletteBytes to refuse the oversize. A named file goes to
    // readPaletteFile.
    document::PaletteFileRead read;
    if (path == "-") {
        std::string bytes;
        std::vector<char> buf(1 << 16);
        for (;;) {
            const std::size_t n = std::fread(buf.data(), 1, buf.size(), stdin);
            if (n == 0) break;
            bytes.append(buf.data(), n);
            if (bytes.size() > document::kMaxPaletteFileBytes) break;  // refused as too large
        }
        read = document::readPaletteBytes(path, bytes);
    } else {
        read = document::readPaletteFile(path);
    }
    // Each error kind gets one message and None reports nothing. Callers treat an empty result as
    // a failure.
    switch (read.error) {
        case document::PaletteFileError::None:
            break;
        case document::PaletteFileError::Unreadable:
            report(path, read.why.empty() ? "cannot read this file" : read.why);
            break;
        case document::PaletteFileError::UnknownFormat:
            report(path, "not a palette file (GIMP, JASC or Adobe)");
            break;
        case document::PaletteFileError::Refused:
            report(path, read.why);
            break;
    }
    return std::move(read.palette);
}

// Compares the first three bytes of each of the 256 four-byte entries; the fourth byte of an entry
// is never compared.
bool sameColours(const std::uint8_t* a, const std::uint8_t* b) {
    for (int i = 0; i < 256; ++i)
        if (std::memcmp(a + 4 * i, b + 4 * i, 3) != 0) return false;
    return true;
}

// Tiles are read one after another in this process, not as jobs. The first tile fixes the tile
// size, the palette to compare against, and the joined image's size; each later tile must match it
// before it is copied into its cell.
int Tool::join() {
    // Every operand but the last is a tile; the last one is OUT.
    const std::vector<std::string> tiles(m_o.args.begin() + 1, m_o.args.end() - 1);
    const std::string outArg = m_o.args.back();
    for (const std::string& t : tiles)
        if (t == "-") return usage("join: tiles are read from files");
    Output out;
    // An output spool for "-" takes the first tile's extension unless --type is given.
    if (!openOutput(outArg, platform::extensionPart(tiles[0]), out)) return kFailed;

    // --palette-from: an image gives all its entries; a palette file its colours over the first tile's.
    std::optional<document::Palette> paletteFile;
    std::optional<std::array<std::uint8_t, 1024>> imagePalette;
    if (m_o.paletteFrom) {
        const std::string& from = *m_o.paletteFrom;
        // A name in a palette file's format is read as a palette. Any other name is loaded as an
        // image, and all 256 of its entries are taken.
        if (document::paletteFormatOf(from)) {
            if (!(paletteFile = readPaletteFile(from))) return kFailed;
        } else {
            const auto source = load(from, from);
            if (!source) return kFailed;
            imagePalette.emplace();
            source->GetPalette(0, 256, imagePalette->data());
        }
    }

    std::unique_ptr<ZImage> joined;
    std::int32_t tileWidth = 0, tileHeight = 0;
    std::uint8_t firstPalette[1024];
    // Rows round up: 7 tiles in 3 columns make 3 rows, the last of them holding one tile.
    const std::int64_t rows = (static_cast<std::int64_t>(tiles.size()) + m_o.columns - 1) / m_o.columns;
    Progress progress("join", static_cast<std::int64_t>(tiles.size()));
    for (std::size_t n = 0; n < tiles.size(); ++n) {
        const auto tile = load(tiles[n], tiles[n]);
        if (!tile) return kFailed;
        if (!joined) {
            const std::int64_t w = std::int64_t{tile->Width} * m_o.columns;
            const std::int64_t h = std::int64_t{tile->Height} * rows;
            // A size asked for cuts the joined image, never extends it.
            if (m_o.joinWidth > 0 && (m_o.joinWidth > w || m_o.joinHeight > h)) {
                report(outArg, "--size " + std::to_string(m_o.joinWidth) + "x" +
                                   std::to_string(m_o.joinHeight) + " is larger than the joined image, " +
                                   std::to_string(w) + "x" + std::to_string(h));
                return kFailed;
            }
            // The limit is checked on the uncut size, even when --size asks for less.
            if (w > ZImage::kMaxSide || h > ZImage::kMaxSide) {
                report(outArg, "the joined image would be " + std::to_string(w) + "x" + std::to_string(h) +
                                   ", more than 16384 on a side");
                return kFailed;
            }
            tileWidth = tile->Width;
            tileHeight = tile->Height;
            const std::int32_t outW = m_o.joinWidth > 0 ? m_o.joinWidth : static_cast<std::int32_t>(w);
            const std::int32_t outH = m_o.joinHeight > 0 ? m_o.joinHeight : static_cast<std::int32_t>(h);
            joined = std::make_unique<ZImage>();
            if (!joined->Create(window(), outW, outH, 8)) {
                report(outArg, "no memory for an image of this size");
                return kFailed;
            }
            // firstPalette keeps the first tile's own entries for comparing later tiles, whatever
            // --palette-from puts into the joined image.
            tile->GetPalette(0, 256, firstPalette);
            std::uint8_t entries[1024];
            std::memcpy(entries, imagePalette ? imagePalette->data() : firstPalette, sizeof entries);
            // imagePalette and paletteFile are never both set, so a palette file's colours always
            // go over the first tile's entries.
            if (paletteFile) document::applyPalette(*paletteFile, entries);
            joined->SetPalette(0, 256, entries);
        } else if (tile->Width != tileWidth || tile->Height != tileHeight) {
            report(tiles[n], "its size " + std::to_string(tile->Width) + "x" + std::to_string(tile->Height) +
                                 " differs from that of " + tiles[0]);
            return kFailed;
        } else if (!m_o.paletteFrom) {
            std::uint8_t entries[1024];
            tile->GetPalette(0, 256, entries);
            if (!sameColours(entries, firstPalette)) {
                report(tiles[n],
                       "its palette differs from that of " + tiles[0] + " (--palette-from FILE chooses one)");
                return kFailed;
            }
        }
        // Tile n goes to column n mod columns and row n div columns: with 3 columns, tile 4 lands
        // in column 1, row 1.
        const auto column = static_cast<int>(static_cast<std::int64_t>(n) % m_o.columns);
        const auto row = static_cast<int>(static_cast<std::int64_t>(n) / m_o.columns);
        // Cut off at the joined image's edges.
        draw::plainCopy(*joined, column * tile->Width, row * tile->Height, tile->Width, tile->Height, *tile,
                        0, 0);
        // Counts tiles placed; with a single process the progress line follows the loop directly.
        progress(static_cast<std::int64_t>(n) + 1);
    }
    if (!save(out.label, out.path, *joined) || !finishOutput(out)) return kFailed;
    return kOk;
}

// args[1] is the action, so IN and OUT are args[2] and args[3].
int Tool::paletteExtract() {
    const std::string& inArg = m_o.args[2];
    const std::string& outArg = m_o.args[3];
    // For a '-' OUT the format comes from --type; otherwise it comes from OUT's name, and --type
    // is not consulted.
    const auto format = document::paletteFormatOf(outArg == "-" ? m_o.type.value_or("") : outArg);
    if (!format) return usage("palette extract: OUT must end in .gpl, .pal or .act (or '-' with --type)");
    Input in;
    // --type can serve only one side here. When IN is '-' it names the image format, so OUT must
    // be a named file whose extension gives the palette format.
    if (inArg == "-" && (outArg == "-" || !m_o.type))
        return usage("palette extract: standard input needs --type EXT, and a file for OUT");
    if (!openInput(inArg, {}, in)) return kFailed;
    const auto image = load(in.label, in.path);
    if (!image) return kFailed;
    const document::Palette pal = document::paletteOfImage(*image);
    // The name written into the palette file is made from the input's label, so it is "-" based
    // for standard input.
    const std::string name = document::paletteName(in.label);
    // The bytes are made in memory and written straight to standard output, so no spool is needed.
    if (outArg == "-") {
        const std::string bytes = document::writePalette(*format, pal, name);
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
            report("-", "cannot write standard output");
            return kFailed;
        }
        return kOk;
    }
    std::string why;
    if (!document::writePaletteFile(outArg, *format, pal, name, &why)) {
        report(outArg, why.empty() ? "cannot write this file" : why);
        return kFailed;
    }
    return kOk;
}

int Tool::paletteApply() {
    const std::string& palArg = m_o.args[2];
    const std::string& inArg = m_o.args[3];
    const std::string& outArg = m_o.args[4];
    const auto format = document::paletteFormatOf(palArg);
    // A '-' PAL has no name to check; its format is found from its content.
    if (!format && palArg != "-")
        return usage("palette apply: PAL must end in .gpl, .pal or .act (or be '-')");
    if (inArg == "-" && palArg == "-")
        return usage("palette apply: standard input serves PAL or IN, not both");

    // PAL is read before IN is opened, so a '-' PAL takes all of standard input before any image
    // operand is looked at.
    const auto pal = readPaletteFile(palArg);
    if (!pal) return kFailed;
    Input in;
    Output out;
    // As in convert, input and output borrow each other's extensions when one of them is '-'.
    if (!openInput(inArg, platform::extensionPart(outArg), in)) return kFailed;
    if (!openOutput(outArg, platform::extensionPart(in.path), out)) return kFailed;
    const auto image = load(in.label, in.path);
    if (!image) return kFailed;
    document::applyPaletteToImage(*pal, *image);
    if (!save(out.label, out.path, *image) || !finishOutput(out)) return kFailed;
    return kOk;
}

// Frames: cells of the --size row by row over the whole image (a remainder on the right or at the
// bottom is no cell), each with --delay, and a loop entry for --loop. They replace the frame and loop
// entries of ZUBO's block; cycles and entries of other kinds stay, after them, in their order.
int Tool::frames() {
    // The first operand after the command is IN and the second is OUT.
    const std::string& inArg = m_o.args[1];
    const std::string& outArg = m_o.args[2];
    Input in;
    Output out;
    if (!openInput(inArg, platform::extensionPart(outArg), in)) return kFailed;
    if (!openOutput(outArg, platform::extensionPart(in.path), out)) return kFailed;
    const auto image = load(in.label, in.path);
    if (!image) return kFailed;
    const std::int32_t w = m_o.tileWidth, h = m_o.tileHeight;
    // Only whole cells count: a 100x50 image with --size 32x32 gives 3 columns and 1 row, so 3
    // frames. The 4 pixels at the right and the 18 at the bottom fall in no cell.
    const std::int32_t columns = image->Width / w, rows = image->Height / h;
    if (columns == 0 || rows == 0) {
        report(in.label, "--size " + std::to_string(w) + "x" + std::to_string(h) +
                             " is larger than the image, " + std::to_string(image->Width) + "x" +
                             std::to_string(image->Height) + ": no whole frame fits");
        return kFailed;
    }
    const std::int64_t count = std::int64_t{columns} * rows;
    std::int32_t value = image->Anime.value;
    // Existing entries are counted only when there is a table to read them from.
    const std::int32_t old = image->Anime.table ? image->Anime.frames : 0;
    // Claims the block for this program, possibly changing value, which is stored only after the
    // new table is in place. A refusal means the block belongs to another program, and the image
    // is left unwritten.
    if (!zanime_claim(&value, old)) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08X", static_cast<std::uint32_t>(image->Anime.value));
        report(in.label, std::string("its animation block belongs to another program (value 0x") + hex +
                             "); no frames are set");
        return kFailed;
    }
    std::vector<AnimeFrame> kept;
    // Only cycles and entries of other kinds are carried over; the old frame and loop entries are
    // dropped and rebuilt below.
    for (std::int32_t k = 0; k < old; ++k) {
        const std::uint32_t kind = zanime_kind(image->Anime.table[k].bytes);
        if (kind != ZANIME_KIND_FRAME && kind != ZANIME_KIND_LOOP) kept.push_back(image->Anime.table[k]);
    }
    // Example: 4 cells, with --loop given and 2 kept entries, make 7 entries.
    const std::int64_t entries = count + (m_o.loop ? 1 : 0) + static_cast<std::int64_t>(kept.size());
    if (entries > kMaxFrameEntries) {
        report(in.label, "--size " + std::to_string(w) + "x" + std::to_string(h) + " makes " +
                             std::to_string(count) + " frames; a frame table holds at most " +
                             std::to_string(kMaxFrameEntries) + " entries");
        return kFailed;
    }
    std::vector<AnimeFrame> table;
    table.reserve(static_cast<std::size_t>(entries));
    for (std::int32_t r = 0; r < rows; ++r) {
        for (std::int32_t c = 0; c < columns; ++c) {
            // Cells run row by row from the top-left, each with the --delay value or 100 ms.
            const ZAnimeFrame f{c * w, r * h, w, h, static_cast<std::uint32_t>(m_o.delay.value_or(100))};
            table.emplace_back();
            zanime_write_frame(table.back().bytes, &f);
        }
    }
    if (m_o.loop) {
        const ZAnimeLoop loop{static_cast<std::uint32_t>(*m_o.loop)};
        table.emplace_back();
        zanime_write_loop(table.back().bytes, &loop);
    }
    table.insert(table.end(), kept.begin(), kept.end());
    const auto n = static_cast<std::int32_t>(table.size());
    // The old table is freed before the new one is allocated. If allocation fails the run stops
    // here, before anything is saved.
    image->FreeAnime();
    if (!image->AllocAnime(n)) {
        report(in.label, "no memory for a frame table of this size");
        return kFailed;
    }
    image->SetAnime(0, n, table.data());
    image->Anime.value = value;
    if (!save(out.label, out.path, *image) || !finishOutput(out)) return kFailed;
    return kOk;
}

}  // namespace

// Parses the command line, runs the command and flushes standard output. A failed flush turns the
// status into kFailed even when the command succeeded.
int run(int argc, char** argv) {
    Options o;
    const int parsed = parse(argc, argv, o);
    // After --help or --version, the only possible failure is writing that text.
    if (parsed == -1) return std::fflush(stdout) == 0 ? kOk : kFailed;
    if (parsed != kOk) return parsed;
    Tool tool(std::move(o));
    const int status = tool.run();
    if (std::fflush(stdout) != 0) {
        report("-", "cannot write standard output");
        return kFailed;
    }
    return status;
}

}  // namespace cli
