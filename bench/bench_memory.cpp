// SPDX-License-Identifier: GPL-3.0-or-later
// Peak memory of a 4096 x 4096 document with UNDO 10 after 20 pen strokes, as the edit window
// makes them (press, drags, release), beside what the history ring implies: UNDO + 1 images of
// Width x Height bytes plus 1 KB each. Then a 16384 x 16384 document with UNDO 50 and 60 strokes,
// whose ring would need 12.5 GiB, beside the histories' memory budget it must stay within. The
// process's own baseline (Qt, the plug-ins) is measured before each document and reported apart.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/zubedit.h"
#include "bench/appdoc.h"
#include "bench/harness.h"
#include "document/zdocument.h"

namespace {

// Starts a new peak: the kernel resets the high-water mark on this write.
void resetPeak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
}

void strokes(TWEdit* view, int count) {
    for (int k = 0; k < count; ++k) {
        const int x = 20 + 10 * k, y = 30 + 7 * k;
        view->ImageEditMouseDown(Qt::LeftButton, 0, x, y);
        for (int i = 1; i <= 40; ++i) view->ImageEditMouseMove(x + i * 3, y + i * 2);
        view->ImageEditMouseUp(Qt::LeftButton, x + 120, y + 80);
    }
}

long statusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    bench::AppBench app(argc, argv, "memory");
    const long baseline = statusKb("VmRSS:");
    constexpr int kSide = 4096, kUndo = 10, kStrokes = 20;
    TWPal* doc = app.makeDoc(kSide, kSide, kUndo, "memory.bmp");
    TWEdit* view = doc->Views().at(0);
    view->show();
    strokes(view, kStrokes);
    const long peak = statusKb("VmHWM:");
    const double mib = 1024.0;
    const double ring = (kUndo + 1) * (double(kSide) * kSide + 1024) / (1024.0 * 1024.0);
    char text[320];
    std::snprintf(
        text, sizeof text,
        "memory: 4096^2 document, UNDO %d, %d strokes: peak RSS %.1f MiB = %.1f MiB before the document "
        "+ %.1f MiB for it; the ring implies %.1f MiB (%d images of 16 MiB + 1 KB)",
        kUndo, kStrokes, peak / mib, baseline / mib, (peak - baseline) / mib, ring, kUndo + 1);
    bench::note(text);
    const double over = (peak - baseline) / mib - ring;
    std::printf(
        "ROW\tmemory 4096^2, UNDO 10, 20 strokes (above baseline)\t%.1f MiB\t%.1f MiB\t%.2f\t%s\t%s\n",
        (peak - baseline) / mib, ring, ((peak - baseline) / mib) / ring, "ring + < 1 image",
        over < 16.0 ? "ok" : "MISSED");
    delete doc;

    // The large document: its ring would pass the budget, which the histories must keep to. The
    // budget is the default (half the physical memory), capped so the run stays light.
    if (bench::wanted("memory 16384^2")) {
        constexpr int kBig = 16384, kBigUndo = 50, kBigStrokes = 60;
        const std::int64_t budget =
            std::min<std::int64_t>(ZDocument::DefaultHistoryBudget(), std::int64_t{4} << 30);
        ZDocument::SetHistoryBudget(budget);
        resetPeak();
        const long before = statusKb("VmRSS:");
        TWPal* big = app.makeDoc(kBig, kBig, kBigUndo, "big.bmp");
        TWEdit* bigView = big->Views().at(0);
        bigView->show();
        strokes(bigView, kBigStrokes);
        const long bigPeak = statusKb("VmHWM:");
        const double used = (bigPeak - before) / mib;
        const double limit = double(budget) / (1024.0 * 1024.0);
        std::snprintf(
            text, sizeof text,
            "memory: 16384^2 document, UNDO %d, %d strokes: peak RSS %.1f MiB above %.1f MiB before it; "
            "budget %.0f MiB; %d steps of undo left",
            kBigUndo, kBigStrokes, used, before / mib, limit, big->Doc().UndoSteps());
        bench::note(text);
        // The budget holds the states; the view's surface and the tool's buffers come on top.
        std::printf(
            "ROW\tmemory 16384^2, UNDO 50, 60 strokes (above baseline)\t%.1f MiB\t%.1f MiB\t%.2f\t%s\t%s\n",
            used, limit, used / limit, "<= budget + 64 MiB", used <= limit + 64.0 ? "ok" : "MISSED");
        delete big;
    }
    return 0;
}
