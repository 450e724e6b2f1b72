// SPDX-License-Identifier: GPL-3.0-or-later
// TWEdit's colour cycling: the view draws through a rotated copy of the palette, redrawn when a
// cycling range steps. A one-shot timer waits for the next step; nothing runs between steps.
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "app/animclock.h"
#include "app/zubedit.h"
#include "document/frametable.h"
#include "image/draw.h"
#include "image/zimage.h"

struct TWEdit::Cycling {
    bool on = false;
    QElapsedTimer clock;  // since cycling was turned on
    QTimer timer;
    std::uint64_t at = 0;  // the moment shown
    std::vector<document::CycleRange> cycles;
    std::array<std::uint8_t, 1024> shown{};  // the colours drawn, 4 bytes an entry
    int entries = 0;
};

void TWEdit::CyclingDeleter::operator()(Cycling* cycling) const { delete cycling; }

bool TWEdit::ColourCycling() const { return m_cycling && m_cycling->on; }

void TWEdit::SetColourCycling(bool on) {
    if (on == ColourCycling()) return;
    if (!m_cycling) {
        m_cycling.reset(new Cycling);
        m_cycling->timer.setSingleShot(true);
        m_cycling->timer.setTimerType(Qt::PreciseTimer);
        connect(&m_cycling->timer, &QTimer::timeout, this, [this] { cycleTick(); });
    }
    Cycling& c = *m_cycling;
    c.on = on;
    c.at = 0;
    if (on) {
        c.clock.start();
        followCycles();
    } else {
        c.timer.stop();
        c.cycles.clear();
    }
    // On: the moment 0 shows the true colours as well, but the table is filled here. Off: the true
    // colours again.
    if (on) updateShownColours();
    if (isVisible()) Redraw(nullptr, true);
}

void TWEdit::ShowCyclingAt(std::uint64_t elapsedMs) {
    if (!ColourCycling()) return;
    m_cycling->at = elapsedMs;
    // A hidden view draws what is current when shown.
    if (updateShownColours() && isVisible()) Redraw(nullptr, true);
}

void TWEdit::cycleTick() {
    if (!ColourCycling()) return;
    ShowCyclingAt(static_cast<std::uint64_t>(m_cycling->clock.elapsed()));
    followCycles();
}

void TWEdit::followCycles() {
    if (!ColourCycling()) return;
    Cycling& c = *m_cycling;
    const std::optional<document::FrameTable> table = m_doc.Frames();
    c.cycles = table ? table->cycles : std::vector<document::CycleRange>{};
    const auto now = static_cast<std::uint64_t>(c.clock.elapsed());
    const std::optional<std::uint64_t> next = animclock::nextCycleStep(c.cycles, now);
    if (!next) {
        c.timer.stop();
        return;
    }
    const std::uint64_t wait = std::clamp<std::uint64_t>(*next - now, 1, std::numeric_limits<int>::max());
    c.timer.start(static_cast<int>(wait));
}

bool TWEdit::followCycleTable() {
    if (!ColourCycling()) return false;
    followCycles();
    return updateShownColours();
}

bool TWEdit::updateShownColours() {
    if (!ColourCycling()) return false;
    Cycling& c = *m_cycling;
    const ZImage* image = Image();
    std::array<std::uint8_t, 1024> next{};
    int entries = 0;
    if (image->Dib) {
        const DibSection& d = *image->Dib;
        entries = static_cast<int>(std::min<std::size_t>(
            {static_cast<std::size_t>(std::max(d.palsize, 0)), d.colours.size() / 4, 256}));
        document::cycledPalette(c.cycles, c.at, d.colours.data(), next.data(), entries);
    }
    const bool changed = entries != c.entries || next != c.shown;
    c.shown = next;
    c.entries = entries;
    return changed;
}

void TWEdit::copyCells(const draw::ViewSurface& view, int dx, int dy, const DibSection& source, int sx,
                       int sy, int w, int h) {
    if (ColourCycling())
        draw::scaledCopy(view, dx, dy, source, sx, sy, w, h, m_scale, m_cycling->shown.data(),
                         m_cycling->entries);
    else
        draw::scaledCopy(view, dx, dy, source, sx, sy, w, h, m_scale);
}
