// Peak memory of a 4096 x 4096 document with UNDO 10 after 20 pen strokes, as the edit window
// makes them (press, drags, release), beside what the history ring implies: UNDO + 1 images of
// Width x Height bytes plus 1 KB each. The process's own baseline (Qt, the plug-ins) is measured
// before the document exists and reported apart.
#include <cstdio>
#include <fstream>
#include <string>

#include "app/zubedit.h"
#include "bench/appdoc.h"
#include "bench/harness.h"

namespace {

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
    for (int k = 0; k < kStrokes; ++k) {
        const int x = 20 + 10 * k, y = 30 + 7 * k;
        view->ImageEditMouseDown(Qt::LeftButton, 0, x, y);
        for (int i = 1; i <= 40; ++i) view->ImageEditMouseMove(x + i * 3, y + i * 2);
        view->ImageEditMouseUp(Qt::LeftButton, x + 120, y + 80);
    }
    const long peak = statusKb("VmHWM:");
    const double mib = 1024.0;
    const double ring = (kUndo + 1) * (double(kSide) * kSide + 1024) / (1024.0 * 1024.0);
    char text[320];
    std::snprintf(text, sizeof text,
                  "memory: 4096^2 document, UNDO %d, %d strokes: peak RSS %.1f MiB = %.1f MiB before the document "
                  "+ %.1f MiB for it; the ring implies %.1f MiB (%d images of 16 MiB + 1 KB)",
                  kUndo, kStrokes, peak / mib, baseline / mib, (peak - baseline) / mib, ring, kUndo + 1);
    bench::note(text);
    const double over = (peak - baseline) / mib - ring;
    std::printf("ROW\tmemory 4096^2, UNDO 10, 20 strokes (above baseline)\t%.1f MiB\t%.1f MiB\t%.2f\t%s\t%s\n",
                (peak - baseline) / mib, ring, ((peak - baseline) / mib) / ring, "ring + < 1 image",
                over < 16.0 ? "ok" : "MISSED");
    delete doc;
    return 0;
}
