// SPDX-License-Identifier: GPL-3.0-or-later
// A 512 x 512 selection lifted and dragged with the mouse over a 4096 x 4096 image in a 1920 x 1080
// view, at x1 and x8: the view's update for one mouse movement (a few cells), beside redrawing the
// cells the block covered before and covers after on a view of the same image with nothing floating.
#include <QComboBox>
#include <QFrame>
#include <cstdio>

#include "app/zubedit.h"
#include "bench/appdoc.h"
#include "bench/harness.h"

namespace {

constexpr int kSide = 4096, kBlock = 512;

TWEdit* viewOf(TWPal* doc, int scaleIndex) {
    TWEdit* view = doc->Views().at(0);
    view->show();
    const QSize area = view->findChild<QFrame*>("AreaEdit")->size();
    view->resize(view->width() + 1920 - area.width(), view->height() + 1080 - area.height());
    QApplication::processEvents();
    auto* combo = view->findChild<QComboBox*>("ComboScale");
    combo->blockSignals(true);
    combo->setCurrentIndex(scaleIndex);
    combo->blockSignals(false);
    view->ComboScaleChange();
    return view;
}

}  // namespace

int main(int argc, char** argv) {
    bench::AppBench app(argc, argv, "float");
    const int reps = bench::reps(41);
    for (const int index : {0, 3}) {
        const int s = 1 << index;
        char name[96];
        std::snprintf(name, sizeof name, "float 512^2 drag over 4096^2 at x%d, per movement", s);
        if (!bench::wanted(name)) continue;
        // The same image twice (one seed): one view drags the block, the other is the limit's.
        TWPal* dragged = app.makeDoc(kSide, kSide, 2, "float.bmp");
        TWPal* plain = app.makeDoc(kSide, kSide, 2, "plain.bmp");
        TWEdit* view = viewOf(dragged, index);
        TWEdit* still = viewOf(plain, index);

        // At x1 the whole block is in view; at x8 it covers the view's lower right part.
        const int x0 = s == 1 ? 600 : 100, y0 = s == 1 ? 300 : 50;
        view->PlaceSelection(CellRect{x0, y0, x0 + kBlock, y0 + kBlock});
        view->Redraw(nullptr, true);
        // Grab a cell inside the block, then move three cells across and two down per movement,
        // back and forth, as a hand drags.
        const int gx = x0 + 20, gy = y0 + 20;
        view->ImageEditMouseDown(Qt::LeftButton, 0, gx * s + s / 2, gy * s + s / 2);
        int step = 0;
        auto offset = [](int k) { return k < 20 ? k : 40 - k; };
        auto ours = [&] {
            step = (step + 1) % 40;
            const int dx = 3 * offset(step), dy = 2 * offset(step);
            return bench::timed(
                [&] { view->ImageEditMouseMove((gx + dx) * s + s / 2, (gy + dy) * s + s / 2); });
        };
        const CellRect before{x0 + 30, y0 + 20, x0 + 30 + kBlock, y0 + 20 + kBlock};
        const CellRect after{x0 + 33, y0 + 22, x0 + 33 + kBlock, y0 + 22 + kBlock};
        // The limit's view shows an outline of the same size, as the dragging view shows the float's.
        still->PlaceSelection(after);
        auto limit = [&] {
            return bench::timed([&] {
                still->Redraw(&before, true);
                still->Redraw(&after, true);
            });
        };
        const bench::Pair p = bench::measure(reps, ours, limit);
        if (!view->Floating()) std::fprintf(stderr, "the drag lifted nothing\n");
        bench::row(name, p, 1e3, "ms", 2);
        view->ImageEditMouseUp(Qt::LeftButton, 0, 0);
        delete dragged;
        delete plain;
    }
    return 0;
}
