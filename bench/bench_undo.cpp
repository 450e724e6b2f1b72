// SPDX-License-Identifier: GPL-3.0-or-later
// An undo step: ZDocument::Backup copies the current image into the next slot of the history ring,
// beside one memcpy of the pixels into an existing buffer.
#include <cstring>
#include <vector>

#include "bench/appdoc.h"
#include "bench/harness.h"
#include "image/zimage.h"

int main(int argc, char** argv) {
    bench::AppBench app(argc, argv, "undo");
    const int reps = bench::reps(7);
    for (const int side : {4096, 16384}) {
        const std::string name = "undo step (Backup) " + std::to_string(side) + "^2";
        if (!bench::wanted(name)) continue;
        TWPal* doc = app.makeDoc(side, side, 1, "undo.bmp");
        const std::size_t n = std::size_t(side) * side;
        std::vector<std::uint8_t> target(n, 1);  // faulted in, as a reused slot is
        doc->Doc().Backup();                     // both slots written: from here on every step reuses a slot
        const bench::Pair p = bench::measure(
            reps, [&] { return bench::timed([&] { doc->Doc().Backup(); }); },
            [&] {
                const std::uint8_t* from = doc->Doc().CurrentImage()->Bits;
                return bench::timed([&] { std::memcpy(target.data(), from, n); });
            });
        bench::keep(target[n / 2]);
        bench::row(name, p, 1e3, "ms", 1.3);
        delete doc;
    }
    return 0;
}
