// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/zubplayer.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <optional>

#include "app/animclock.h"
#include "app/bitmapview.h"
#include "app/captions.h"
#include "image/draw.h"
#include "image/zimage.h"
#include "platform/paths.h"

namespace {

constexpr QRgb kBackdrop = qRgb(64, 64, 64);  // the surface where no cell of the frame lies

// The cells a frame shows, cut to the sheet (x1, y1 past the last); the whole sheet for a table
// without frames.
bool frameCells(const document::FrameTable& table, std::int32_t frame, const ZImage& image, CellRect& out) {
    // With no frames the sheet itself is the single frame. A sheet of zero width or height gives
    // false, so nothing is drawn.
    if (table.frames.empty()) {
        out = {0, 0, image.Width, image.Height};
        return image.Width > 0 && image.Height > 0;
    }
    // An index outside the table gives false rather than being clamped, and callers skip such a
    // frame.
    if (frame < 0 || static_cast<std::size_t>(frame) >= table.frames.size()) return false;
    if (!document::frameOnSheet(table.frames[static_cast<std::size_t>(frame)], image.Width, image.Height,
                                out))
        return false;
    ++out.x1;  // frameOnSheet names the last cells; here they are the ends
    ++out.y1;
    return true;
}

}  // namespace

// The document is held by reference for the window's whole life. The destructor removes the
// listener, so the document must outlive the player.
TWPlayer::TWPlayer(ZDocument& doc, QWidget* window) : QWidget(window, Qt::Window), m_doc(doc) {
    setObjectName("TWPlayer");
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    setFont(font);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(4);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(4);
    ButtonPlay = new QToolButton(this);
    ButtonPlay->setObjectName("ButtonPlay");
    ButtonPrev = new QToolButton(this);
    ButtonPrev->setObjectName("ButtonPrev");
    ButtonPrev->setText(QStringLiteral("◀"));
    ButtonPrev->setToolTip(QStringLiteral("前"));
    ButtonNext = new QToolButton(this);
    ButtonNext->setObjectName("ButtonNext");
    ButtonNext->setText(QStringLiteral("▶"));
    ButtonNext->setToolTip(QStringLiteral("次"));
    CheckLoop = new QCheckBox(QStringLiteral("ループ"), this);
    CheckLoop->setObjectName("CheckLoop");
    CheckLoop->setChecked(true);
    ComboZoom = new QComboBox(this);
    ComboZoom->setObjectName("ComboZoom");
    // Item i holds zoom i+1, which is why ComboZoomChange adds one and SetZoom subtracts one.
    for (int z = 1; z <= kMaxZoom; ++z) ComboZoom->addItem(QStringLiteral("x%1").arg(z));
    LabelFrame = new QLabel(this);
    LabelFrame->setObjectName("LabelFrame");
    for (QWidget* w : std::initializer_list<QWidget*>{ButtonPlay, ButtonPrev, ButtonNext, CheckLoop,
                                                      ComboZoom, LabelFrame})
        bar->addWidget(w);
    bar->addStretch(1);
    outer->addLayout(bar);
    AreaPlay = new QScrollArea(this);
    AreaPlay->setObjectName("AreaPlay");
    AreaPlay->setAlignment(Qt::AlignCenter);
    AreaPlay->setBackgroundRole(QPalette::Dark);
    // The view starts at 1 by 1. layoutSurface, reached through followTable at the end of
    // construction, gives it its real size.
    ImagePlay = new BitmapView(AreaPlay, 1, 1, kBackdrop);
    ImagePlay->setObjectName("ImagePlay");
    AreaPlay->setWidget(ImagePlay);
    outer->addWidget(AreaPlay, 1);

    connect(ButtonPlay, &QToolButton::clicked, this, [this] { ButtonPlayClick(); });
    connect(ButtonPrev, &QToolButton::clicked, this, [this] { ButtonPrevClick(); });
    connect(ButtonNext, &QToolButton::clicked, this, [this] { ButtonNextClick(); });
    connect(CheckLoop, &QCheckBox::clicked, this, [this] { CheckLoopClick(); });
    connect(ComboZoom, &QComboBox::activated, this, [this] { ComboZoomChange(); });
    // Single-shot: schedule restarts the timer for each wait, so every tick leads to exactly one
    // new start or a stop.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });

    setPlaying(false);
    showCaption();
    // The listener is registered before the first followTable, so no change after the table is
    // read goes unheard.
    m_doc.AddListener(this);
    followTable();
    // A first size that shows the picture whole, within reason.
    const QSize picture = ImagePlay->size();
    // The window is 16 wider and 50 taller than the picture, within 260..800 and 120..640. For
    // example, a 100 by 80 picture gives a 260 by 130 window.
    resize(std::clamp(picture.width() + 16, 260, 800), std::clamp(picture.height() + 50, 120, 640));
}

TWPlayer::~TWPlayer() { m_doc.RemoveListener(this); }

// ---------------------------------------------------------------------------------------------
// Time

document::FrameTable TWPlayer::played() const {
    document::FrameTable t;
    t.frames = m_table.frames;
    // With the box checked, the table's own loop value is replaced by 0; unchecked, the table's
    // value stands.
    t.loop = Loop() ? std::optional<std::uint32_t>(0) : m_table.loop;
    return t;
}

std::int32_t TWPlayer::FrameCount() const {
    // A sheet without frames still counts as one frame, so the label reads "1 / 1" and step does
    // nothing.
    return m_table.frames.empty() ? 1 : static_cast<std::int32_t>(m_table.frames.size());
}

bool TWPlayer::Loop() const { return CheckLoop->isChecked(); }

const QImage& TWPlayer::Surface() const { return ImagePlay->bitmap(); }

// Shows the frame that the played table puts at this time, with the palette cycled to the same
// time. It redraws only when the frame, the entry count or the cycled colours differ from the last
// drawing, or when m_drawn has been cleared.
void TWPlayer::ShowAt(std::uint64_t elapsedMs) {
    m_time = elapsedMs;
    const document::FrameTable table = played();
    const document::PlayPosition position = document::framePosition(table, elapsedMs);
    const std::int32_t frame = m_table.frames.empty() ? 0 : position.frame;
    std::array<std::uint8_t, 1024> colours{};
    int entries = 0;
    if (const ZImage* image = m_doc.CurrentImage(); image && image->Dib) {
        const DibSection& d = *image->Dib;
        // Four bytes per entry. The count is the least of palsize (a negative value read as 0),
        // the colour bytes divided by four, and 256.
        entries = static_cast<int>(std::min<std::size_t>(
            {static_cast<std::size_t>(std::max(d.palsize, 0)), d.colours.size() / 4, 256}));
        document::cycledPalette(m_table.cycles, elapsedMs, d.colours.data(), colours.data(), entries);
    }
    if (!m_drawn || frame != m_frame || entries != m_entries || colours != m_colours) {
        m_frame = frame;
        m_colours = colours;
        m_entries = entries;
        render();
    }
    LabelFrame->setText(QStringLiteral("%1 / %2").arg(m_frame + 1).arg(FrameCount()));
    // Reaching the end while playing stops play. Otherwise schedule arms the next wakeup, or stops
    // the timer when paused.
    if (m_playing && position.ended)
        setPlaying(false);
    else
        schedule();
}

void TWPlayer::Advance(std::uint64_t ms) {
    // While paused, a call does nothing and the time stays put.
    if (m_playing) ShowAt(m_time + ms);
}

void TWPlayer::schedule() {
    if (!m_playing) {
        m_timer.stop();
        return;
    }
    // The next wakeup is the earlier of the next frame change and the next palette-cycle step,
    // both measured from m_time.
    std::optional<std::uint64_t> next = animclock::nextFrameChange(played(), m_time);
    if (const auto cycle = animclock::nextCycleStep(m_table.cycles, m_time);
        cycle && (!next || *cycle < *next))
        next = cycle;
    if (!next) {
        m_timer.stop();  // nothing will change: a single frame without cycling
        return;
    }
    // The wait is at least 1 ms, so a change already due does not spin at zero interval, and at
    // most INT_MAX ms, since QTimer takes an int.
    const std::uint64_t wait = std::clamp<std::uint64_t>(*next - m_time, 1, std::numeric_limits<int>::max());
    m_timer.start(static_cast<int>(wait));
}

void TWPlayer::tick() {
    // The time gone by since the last tick, whatever the timer's lateness: no drift.
    const std::int64_t now = m_clock.elapsed();
    // A clock reading earlier than the last tick counts as no time rather than going backwards.
    const std::int64_t gone = std::max<std::int64_t>(now - m_lastTick, 0);
    m_lastTick = now;
    Advance(static_cast<std::uint64_t>(gone));
}

void TWPlayer::setPlaying(bool playing) {
    m_playing = playing;
    ButtonPlay->setText(playing ? QStringLiteral("一時停止") : QStringLiteral("再生"));
    if (playing) {
        // Play restarts the clock at zero, so time spent paused is never counted in the next tick.
        m_clock.start();
        m_lastTick = 0;
    }
    schedule();
}

// ---------------------------------------------------------------------------------------------
// Handlers

void TWPlayer::ButtonPlayClick() {
    if (m_playing) {
        setPlaying(false);
        return;
    }
    // Pressing play at the end starts over from time 0.
    if (document::framePosition(played(), m_time).ended) ShowAt(0);
    setPlaying(true);
}

void TWPlayer::step(int by) {
    setPlaying(false);
    const std::int32_t count = FrameCount();
    if (count < 2) return;
    // Wraps both ways: with 5 frames, frame 0 stepped by -1 gives ((0-1)%5+5)%5 = 4, and frame 4
    // stepped by +1 gives 0.
    const std::int32_t frame = ((m_frame + by) % count + count) % count;
    // Jumps to that frame's start time in the table. Play was already paused above, so the jump
    // holds.
    ShowAt(document::frameStart(m_table, frame));
}

void TWPlayer::ButtonPrevClick() { step(-1); }
void TWPlayer::ButtonNextClick() { step(1); }

// The loop box changes the played table, so the same time is shown again, which also reschedules
// the timer.
void TWPlayer::CheckLoopClick() { ShowAt(m_time); }

void TWPlayer::ComboZoomChange() { SetZoom(ComboZoom->currentIndex() + 1); }

void TWPlayer::SetZoom(int zoom) {
    zoom = std::clamp(zoom, 1, kMaxZoom);
    {
        // The combo is brought in line with a zoom set from outside without emitting anything
        // while blocked.
        const QSignalBlocker block(ComboZoom);
        ComboZoom->setCurrentIndex(zoom - 1);
    }
    if (zoom == m_zoom) return;
    m_zoom = zoom;
    layoutSurface();
    // Clearing m_drawn forces ShowAt to render, even though frame and colours are unchanged.
    m_drawn = false;
    ShowAt(m_time);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void TWPlayer::followTable() {
    // Without a frame table the empty one is used, which plays the whole sheet as one frame.
    m_table = m_doc.Frames().value_or(document::FrameTable{});
    layoutSurface();
    m_drawn = false;
    ShowAt(m_time);
}

void TWPlayer::layoutSurface() {
    // The largest frame as it lies on the sheet, so the picture keeps its size while playing.
    std::int64_t w = 1, h = 1;
    if (const ZImage* image = m_doc.CurrentImage()) {
        for (std::int32_t i = 0; i < FrameCount(); ++i) {
            CellRect r;
            if (!frameCells(m_table, i, *image, r)) continue;
            w = std::max<std::int64_t>(w, r.x1 - r.x0);
            h = std::max<std::int64_t>(h, r.y1 - r.y0);
        }
    }
    std::int32_t zoom = m_zoom;
    while (zoom > 1 && w * h * zoom * zoom > kMaxSurfacePixels) --zoom;
    m_shownZoom = zoom;
    // Even at x1 a frame may be larger: its top-left part shows.
    const int sw = static_cast<int>(std::min<std::int64_t>(w * zoom, 4096));
    const int sh = static_cast<int>(std::min<std::int64_t>(h * zoom, 4096));
    // The bitmap is reallocated only on a size change. Its contents are undefined until render
    // fills them.
    if (ImagePlay->bitmap().size() != QSize(sw, sh)) {
        ImagePlay->bitmap() = QImage(sw, sh, QImage::Format_RGB32);
        ImagePlay->setFixedSize(sw, sh);
    }
}

void TWPlayer::render() {
    m_drawn = true;
    QImage& surface = ImagePlay->bitmap();
    // The backdrop is filled first, so it shows around a smaller frame and in place of one that
    // cannot be drawn.
    surface.fill(kBackdrop);
    const ZImage* image = m_doc.CurrentImage();
    CellRect r;
    if (image && image->Dib && frameCells(m_table, m_frame, *image, r)) {
        // The view writes straight into the image's buffer. With a 32-bit format, each row holds
        // bytesPerLine/4 pixels, padding included.
        const draw::ViewSurface view{reinterpret_cast<std::uint32_t*>(surface.bits()),
                                     static_cast<int>(surface.bytesPerLine() / 4), surface.width(),
                                     surface.height()};
        // The frame's cells are copied at m_shownZoom through the cycled colours, not the
        // document's own palette.
        draw::scaledCopy(view, 0, 0, *image->Dib, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0, m_shownZoom,
                         m_colours.data(), m_entries);
    }
    ImagePlay->refresh();
}

// ---------------------------------------------------------------------------------------------
// The document's news

// A hidden player draws nothing: showing it reads everything again.

void TWPlayer::ImageChanged(const CellRect* rect) {
    if (!isVisible()) return;
    // A null rect stands for a change of the whole image.
    if (!rect) {
        followTable();  // the sheet's size may be new
        return;
    }
    CellRect shown;
    const ZImage* image = m_doc.CurrentImage();
    if (!image || !frameCells(m_table, m_frame, *image, shown)) return;
    const CellRect& c = *rect;
    // The rect's corners may come in either order, so they are sorted first. With exclusive ends,
    // a change that only touches the frame's edge, or lies wholly outside it, draws nothing.
    const std::int32_t x0 = std::min(c.x0, c.x1), x1 = std::max(c.x0, c.x1);
    const std::int32_t y0 = std::min(c.y0, c.y1), y1 = std::max(c.y0, c.y1);
    if (x1 <= shown.x0 || x0 >= shown.x1 || y1 <= shown.y0 || y0 >= shown.y1) return;
    render();
}

void TWPlayer::PaletteChanged() {
    if (!isVisible()) return;
    // Clearing m_drawn redraws even when the cycled copy compares equal to the last one.
    m_drawn = false;
    ShowAt(m_time);
}

void TWPlayer::HistoryChanged(ZDocument::HistoryEvent event, std::int32_t) {
    // Only undo and redo reload the table here.
    if (isVisible() && (event == ZDocument::HistoryEvent::Undo || event == ZDocument::HistoryEvent::Redo))
        followTable();
}

void TWPlayer::AnimeChanged() {
    if (isVisible()) followTable();
}

// The caption follows the name and modified flag even while the window is hidden.
void TWPlayer::NameChanged() { showCaption(); }

void TWPlayer::ModifiedChanged(bool) { showCaption(); }

void TWPlayer::showCaption() {
    const std::string name = platform::fileNamePart(m_doc.FileName());
    setWindowTitle(QStringLiteral("プレーヤー - ") +
                   QString::fromStdString(captions::document(name, m_doc.Modified())));
}

// ---------------------------------------------------------------------------------------------
// The window

void TWPlayer::closeEvent(QCloseEvent* event) {
    // The window only hides; the document window opens it again as it was.
    setPlaying(false);
    // Play stops before the window hides, so no timer keeps ticking for an unseen window.
    QWidget::closeEvent(event);
}

void TWPlayer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Showing the window reloads the table and redraws, picking up everything ignored while it was
    // hidden.
    followTable();
}
