// SPDX-License-Identifier: GPL-3.0-or-later
// The edit view's redraw (TWEdit::Redraw) of a 512 x 512 image in a 1920 x 1080 view at every
// magnification, with the grids as a new window has them (hidden), beside filling the view
// surface once.
#include <QComboBox>
#include <QFrame>
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/zubedit.h"
#include "bench/appdoc.h"
#include "bench/harness.h"

int main(int argc, char** argv) {
    bench::AppBench app(argc, argv, "view");
    const int reps = bench::reps(31);
    // The 512^2 document's first view is the one measured.
    TWPal* doc = app.makeDoc(512, 512, 0, "view.bmp");
    TWEdit* view = doc->Views().at(0);
    view->show();
    // The window grows until its view area measures 1920 x 1080.
    const QSize area = view->findChild<QFrame*>("AreaEdit")->size();
    // The window grows by the area's shortfall: for example, an 800 x 600 area in a 900 x 700
    // window gives a window of 2020 x 1180.
    view->resize(view->width() + 1920 - area.width(), view->height() + 1080 - area.height());
    // Lets the resize take effect before the surface size is read.
    QApplication::processEvents();

    auto* comboScale = view->findChild<QComboBox*>("ComboScale");
    // The combo index i is treated as magnification 2^i, so s runs 1, 2, 4, 8, 16, 32.
    for (int index = 0; index < 6; ++index) {
        const int s = 1 << index;
        // Signals are blocked while the index is set, and ComboScaleChange is then called
        // directly, so the scale is applied exactly once.
        comboScale->blockSignals(true);
        comboScale->setCurrentIndex(index);
        comboScale->blockSignals(false);
        view->ComboScaleChange();
        // The cursor cell placed here is the one the x32 stroke case redraws.
        view->PlaceCursor(300, 200);
        const QImage& surface = view->Surface();
        std::vector<std::uint32_t> fillTarget(std::size_t(surface.width()) * surface.height());
        // The colour is incremented on every fill, so no two fills write the same value.
        std::uint32_t colour = 0xFF000000u;
        auto fillOnce = [&] {
            return bench::timed([&] { std::fill(fillTarget.begin(), fillTarget.end(), ++colour); });
        };
        char name[96];
        std::snprintf(name, sizeof name, "view redraw 512^2 at x%d (surface %dx%d)", s, surface.width(),
                      surface.height());
        if (bench::wanted(name)) {
            const bench::Pair p = bench::measure(
                reps, [&] { return bench::timed([&] { view->Redraw(nullptr, true); }); }, fillOnce);
            // At x1 the goal is absolute: ours must be at most 0.4 ms (0.4e-3 s) whatever the
            // ratio; every other scale has the ratio goal of 3.
            if (s == 1)
                bench::rowAbsolute(name, p, 1e3, "ms", 0.4e-3, "<= 0.4 ms");
            else
                bench::row(name, p, 1e3, "ms", 3);
        }
        if (s == 32) {
            std::snprintf(name, sizeof name, "view one-cell stroke redraw at x32");
            if (!bench::wanted(name)) continue;
            // One cell at the cursor, from (x, y) to (x + 1, y + 1).
            const CellRect cell{view->CursorX(), view->CursorY(), view->CursorX() + 1, view->CursorY() + 1};
            const bench::Pair p = bench::measure(
                reps, [&] { return bench::timed([&] { view->Redraw(&cell, true); }); }, fillOnce);
            bench::row(name, p, 1e3, "ms", 3);
        }
    }
    // Half the entries transparent (every other one, at several opacities) over the checkerboard,
    // beside the same redraw with every entry opaque, at x8.
    const char* checker = "view checkerboard redraw 512^2 at x8, half the entries transparent";
    if (bench::wanted(checker)) {
        comboScale->blockSignals(true);
        // Index 3 is x8 by the mapping above.
        comboScale->setCurrentIndex(3);
        comboScale->blockSignals(false);
        view->ComboScaleChange();
        // 256 entries of 4 bytes each.
        std::uint8_t opaque[1024], clear[1024];
        doc->CurrentImage()->GetPalette(0, 256, opaque);
        std::memcpy(clear, opaque, sizeof clear);
        // As the opaque table shows, 0 in the fourth byte marks an opaque entry; odd entries of
        // clear get 64 + i / 2, from 64 at i = 1 to 191 at i = 255.
        for (int i = 0; i < 256; ++i) {
            opaque[4 * i + 3] = 0;
            clear[4 * i + 3] = i % 2 ? static_cast<std::uint8_t>(64 + i / 2) : 0;
        }
        const auto redrawWith = [&](const std::uint8_t* table) {
            // The table is set outside the clock before each redraw, since the two sides alternate
            // and each needs its own palette.
            doc->CurrentImage()->SetPalette(0, 256, table);
            return bench::timed([&] { view->Redraw(nullptr, true); });
        };
        const bench::Pair p = bench::measure(
            reps, [&] { return redrawWith(clear); }, [&] { return redrawWith(opaque); });
        bench::row(checker, p, 1e3, "ms", 1.5);
    }
    delete doc;
    return 0;
}
