// SPDX-License-Identifier: GPL-3.0-or-later
// Colour cycling in the edit view: the redraw of one cycling step (the cycled palette worked out and
// the view drawn through it) of a 512 x 512 image at x4 in a 1920 x 1080 view, beside the ordinary
// whole-view redraw of the same view.
#include <QComboBox>
#include <QFrame>
#include <cstdint>
#include <cstdio>

#include "app/zubedit.h"
#include "bench/appdoc.h"
#include "bench/harness.h"
#include "document/frametable.h"

int main(int argc, char** argv) {
    bench::AppBench app(argc, argv, "cycle");
    const int reps = bench::reps(31);
    TWPal* doc = app.makeDoc(512, 512, 2, "cycle.bmp");
    TWEdit* view = doc->Views().at(0);
    view->show();
    const QSize area = view->findChild<QFrame*>("AreaEdit")->size();
    view->resize(view->width() + 1920 - area.width(), view->height() + 1080 - area.height());
    QApplication::processEvents();
    auto* comboScale = view->findChild<QComboBox*>("ComboScale");
    comboScale->blockSignals(true);
    comboScale->setCurrentIndex(2);  // x4
    comboScale->blockSignals(false);
    view->ComboScaleChange();
    view->PlaceCursor(300, 200);

    // Two ranges over most of the palette, each step a change of what shows.
    document::FrameTable table;
    table.cycles = {{true, 16, 127, 0, 100}, {true, 128, 239, 2, 100}};
    doc->Doc().SetFrames(table);
    view->SetColourCycling(true);
    std::uint64_t at = 0;

    char name[96];
    std::snprintf(name, sizeof name, "cycling step redraw 512^2 at x4 (surface %dx%d)",
                  view->Surface().width(), view->Surface().height());
    if (bench::wanted(name)) {
        const bench::Pair p = bench::measure(
            reps,
            [&] {
                at += 1000;  // one step of both ranges
                return bench::timed([&] { view->ShowCyclingAt(at); });
            },
            [&] { return bench::timed([&] { view->Redraw(nullptr, true); }); });
        bench::row(name, p, 1e3, "ms", 1.2);
    }
    view->SetColourCycling(false);
    delete doc;
    return 0;
}
