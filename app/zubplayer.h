// SPDX-License-Identifier: GPL-3.0-or-later
// TWPlayer: a document's player window. It plays the frame table of the current image at the frames'
// delays, with the palette's cycling ranges moving at their speeds, and follows the document live.
// A sheet without frames plays whole, as one frame. Time is counted in milliseconds of playing, so
// a test shows any moment without waiting (ShowAt, Advance).
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>

#include "document/frametable.h"
#include "document/zdocument.h"

class BitmapView;
class QCheckBox;
class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;

class TWPlayer : public QWidget, private ZDocument::Listener {
    Q_OBJECT
public:
    // A window of its own, parented by the document's window `window`; it listens to `doc` until it
    // goes, which is before the document.
    TWPlayer(ZDocument& doc, QWidget* window);
    ~TWPlayer() override;

    // The largest zoom, and the most surface pixels a frame is shown with (a larger frame is shown
    // at a lower zoom, or cut at the right and bottom at x1).
    static constexpr int kMaxZoom = 8;
    static constexpr std::int64_t kMaxSurfacePixels = std::int64_t{4096} * 4096;

    // --- handlers ---
    void ButtonPlayClick();  // "再生" / "一時停止"; a play that had ended starts again from the start
    void ButtonPrevClick();  // the frame before (the last from the first), paused
    void ButtonNextClick();  // the frame after (the first from the last), paused
    void CheckLoopClick();   // "ループ": on, the frames repeat forever whatever the table says
    void ComboZoomChange();
    void SetZoom(int zoom);  // 1 .. kMaxZoom, as the list chooses it

    // Shows the moment `elapsedMs` of playing: the frame framePosition gives and the cycled palette;
    // the picture is drawn again only when either changes. A play that reaches its end stops there.
    void ShowAt(std::uint64_t elapsedMs);
    // `ms` of time went by: while playing, the moment that much later is shown.
    void Advance(std::uint64_t ms);

    bool Playing() const { return m_playing; }
    std::uint64_t Time() const { return m_time; }
    std::int32_t Frame() const { return m_frame; }
    // Frames played: the table's, or 1 for a sheet without frames.
    std::int32_t FrameCount() const;
    std::int32_t Zoom() const { return m_zoom; }
    bool Loop() const;
    const QImage& Surface() const;
    // The zoom the picture is drawn at: Zoom(), lowered for a frame too large to show at it.
    std::int32_t ShownZoom() const { return m_shownZoom; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // ZDocument::Listener: pixels, palette, frame table and history redraw the picture.
    void ImageChanged(const CellRect* rect) override;
    void PaletteChanged() override;
    void HistoryChanged(ZDocument::HistoryEvent event, std::int32_t undoSteps) override;
    void AnimeChanged() override;
    void NameChanged() override;
    void ModifiedChanged(bool modified) override;

    // The table as played: the document's, with the loop made endless while "ループ" is checked.
    document::FrameTable played() const;
    void followTable();  // the frame table read again, the surface laid out for it
    void layoutSurface();
    void render();  // the frame and colours of m_time, drawn
    void schedule();
    void tick();
    void setPlaying(bool playing);
    void step(int by);
    void showCaption();

    ZDocument& m_doc;
    document::FrameTable m_table;
    bool m_playing = false;
    std::uint64_t m_time = 0;
    std::int32_t m_frame = 0;
    std::int32_t m_zoom = 1;
    std::int32_t m_shownZoom = 1;
    std::array<std::uint8_t, 1024> m_colours{};  // the colours drawn, 4 bytes an entry
    int m_entries = 0;
    bool m_drawn = false;  // the picture shows m_frame and m_colours
    QElapsedTimer m_clock;
    std::int64_t m_lastTick = 0;
    QTimer m_timer;

    // Controls; each carries its member name as object name, by which tests find it.
    QToolButton* ButtonPlay = nullptr;
    QToolButton* ButtonPrev = nullptr;
    QToolButton* ButtonNext = nullptr;
    QCheckBox* CheckLoop = nullptr;
    QComboBox* ComboZoom = nullptr;
    QLabel* LabelFrame = nullptr;
    QScrollArea* AreaPlay = nullptr;
    BitmapView* ImagePlay = nullptr;
};
