// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/zubedit.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/bitmapview.h"
#include "app/captions.h"
#include "app/keymap.h"
#include "app/onionskin.h"
#include "image/draw.h"
#include "image/zimage.h"
#include "keys/zkeychg.h"
#include "platform/paths.h"

namespace {

std::int64_t floorDiv(std::int64_t v, std::int64_t d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }

// Shows an image held by the edit window; for the view surface it also hands the mouse to the window.
class SurfaceView : public QWidget {
public:
    SurfaceView(QWidget* parent, const QImage* image, TWEdit* input)
        : QWidget(parent), m_image(image), m_input(input) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
        if (m_input) {
            setMouseTracking(true);
            setCursor(Qt::CrossCursor);
        }
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        if (m_image->isNull()) {
            painter.fillRect(event->rect(), palette().window());
            return;
        }
        // Each surface pixel becomes a block of screen pixels, never a blend of its neighbours.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(event->rect().topLeft(), *m_image, event->rect());
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (!m_input) return QWidget::mousePressEvent(event);
        const QPoint p = point(event);
        m_input->ImageEditMouseDown(event->button(), keymap::modifierCode(event->modifiers()), p.x(), p.y());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!m_input) return QWidget::mouseMoveEvent(event);
        const QPoint p = point(event);
        m_input->ImageEditMouseMove(p.x(), p.y());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!m_input) return QWidget::mouseReleaseEvent(event);
        const QPoint p = point(event);
        m_input->ImageEditMouseUp(event->button(), p.x(), p.y());
    }
    void wheelEvent(QWheelEvent* event) override {
        if (!m_input) return QWidget::wheelEvent(event);
        // A notch is 120; finer wheels and touch pads add up until they make one.
        const QPoint delta = event->angleDelta();
        // With Shift held some systems report a vertical wheel as a horizontal one.
        const int raw = delta.y() != 0 ? delta.y() : delta.x();
        m_wheel += raw;
        const int notches = m_wheel / 120;
        m_wheel -= notches * 120;
        if (notches == 0) return;
        const QPoint p = event->position().toPoint();
        m_input->ImageEditWheel(notches, keymap::modifierCode(event->modifiers()), std::max(p.x(), 0),
                                std::max(p.y(), 0));
        event->accept();
    }

private:
    int m_wheel = 0;
    // Whole view pixels; a captured mouse may report points left of or above the view.
    static QPoint point(const QMouseEvent* event) {
        const QPointF p = event->position();
        return QPoint(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
    }

    const QImage* m_image;
    TWEdit* m_input;
};

// The view area: its resize lays the view out.
class AreaFrame : public QFrame {
public:
    AreaFrame(QWidget* parent, TWEdit* owner) : QFrame(parent), m_owner(owner) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        QFrame::resizeEvent(event);
        m_owner->AreaEditResize();
    }

private:
    TWEdit* m_owner;
};

// A display colour 0x00BBGGRR as a surface pixel 0xFFRRGGBB.

// The first position of `run` at or after `from`.
std::int64_t firstFrom(const editview::GridRun& run, std::int64_t from) {
    if (run.first >= from) return run.first;
    const std::int64_t steps = (from - run.first + run.step - 1) / run.step;
    return run.first + steps * run.step;
}

}  // namespace

TWEdit::TWEdit(EditHost* host, QWidget* window, ZKeychg* keys)
    : QWidget(window, Qt::Window), m_host(host), m_doc(host->Doc()), m_keys(keys) {
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    setFont(font);
    setWindowTitle(QStringLiteral("ZUBO -Edit-"));
    setFocusPolicy(Qt::StrongFocus);
    resize(277, 320);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(26);
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(4);
    ButtonMG = new QToolButton(Panel1);
    ButtonMG->setObjectName("ButtonMG");
    ButtonMG->setText(QStringLiteral("MG"));
    ButtonSG = new QToolButton(Panel1);
    ButtonSG->setObjectName("ButtonSG");
    ButtonSG->setText(QStringLiteral("SG"));
    for (QToolButton* b : {ButtonMG, ButtonSG}) {
        b->setCheckable(true);
        b->setChecked(false);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(b);
    }
    m_colourImage = QImage(43, 17, QImage::Format_RGB32);
    m_colourImage.fill(Qt::white);
    ImageCol = new SurfaceView(Panel1, &m_colourImage, nullptr);
    ImageCol->setObjectName("ImageCol");
    ImageCol->setFixedSize(43, 17);
    bar->addWidget(ImageCol);
    Label2 = new QLabel(QStringLiteral("スケール"), Panel1);
    Label2->setObjectName("Label2");
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    bar->addWidget(Label2);
    ComboScale = new QComboBox(Panel1);
    ComboScale->setObjectName("ComboScale");
    ComboScale->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(ComboScale);
    bar->addStretch(1);
    outer->addWidget(Panel1);

    AreaEdit = new AreaFrame(this, this);
    AreaEdit->setObjectName("AreaEdit");
    AreaEdit->setFrameStyle(QFrame::Box | QFrame::Plain);
    AreaEdit->setLineWidth(1);
    ImageEdit = new SurfaceView(AreaEdit, &m_surface, this);
    ImageEdit->setObjectName("ImageEdit");
    ScrX = new QScrollBar(Qt::Horizontal, AreaEdit);
    ScrX->setObjectName("ScrX");
    ScrY = new QScrollBar(Qt::Vertical, AreaEdit);
    ScrY->setObjectName("ScrY");
    for (QScrollBar* s : {ScrX, ScrY}) {
        s->setFocusPolicy(Qt::NoFocus);
        s->setRange(0, 1);
        s->setSingleStep(1);
        connect(s, &QScrollBar::valueChanged, this, [this] { ScrXScroll(); });
    }
    outer->addWidget(AreaEdit, 1);

    StatEdit = new QStatusBar(this);
    StatEdit->setObjectName("StatEdit");
    StatEdit->setSizeGripEnabled(false);
    m_status[0] = new QLabel(QStringLiteral("ステータス"), StatEdit);
    m_status[1] = new QLabel(QStringLiteral("座標"), StatEdit);
    // The panels share the window's width and never widen it; a long text is cut at the right.
    for (QLabel* panel : m_status) panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatEdit->addWidget(m_status[0], 4);
    StatEdit->addWidget(m_status[1], 5);
    outer->addWidget(StatEdit);

    PopEdit = new QMenu(this);
    PopEdit->setObjectName("PopEdit");
    // Its commands run as the keys and the menu bar run them, committing a floating block first.
    PUndo = PopEdit->addAction(QStringLiteral("アンドゥ"), this, [this] { RunAction(ActUndo); });
    PUndo->setObjectName("PUndo");
    PRedo = PopEdit->addAction(QStringLiteral("リドゥ"), this, [this] { RunAction(ActRedo); });
    PRedo->setObjectName("PRedo");
    PopEdit->addSeparator();
    PSave = PopEdit->addAction(QStringLiteral("上書きセーブ"), this, [this] { RunAction(ActSave); });
    PSave->setObjectName("PSave");
    PSSave =
        PopEdit->addAction(QStringLiteral("分割上書きセーブ"), this, [this] { RunAction(ActSplitSave); });
    PSSave->setObjectName("PSSave");
    PopEdit->addSeparator();
    PHide = PopEdit->addAction(QStringLiteral("閉じる"), this, [this] { PHideClick(); });
    PHide->setObjectName("PHide");
    buildMenuBar(outer);

    connect(ButtonMG, &QToolButton::clicked, this, [this] { ButtonMGClick(); });
    connect(ButtonSG, &QToolButton::clicked, this, [this] { ButtonMGClick(); });
    connect(ComboScale, &QComboBox::activated, this, [this] { ComboScaleChange(); });

    // Creation steps.
    ShowFileName(m_doc.FileName());
    showCaption();
    m_cursorX = m_cursorY = 0;
    m_scale = 1;
    m_mode = Idle;
    {
        const QSignalBlocker block(ComboScale);
        ComboScale->clear();
        for (int i = 0; i < kScaleItems; ++i) ComboScale->addItem(QStringLiteral("x%1").arg(1 << i));
        ComboScale->setCurrentIndex(0);
        ComboScale->setMaxVisibleItems(kScaleItems);
    }
    ShowColours();
    Redraw(nullptr, false);
    m_doc.AddListener(this);
}

TWEdit::~TWEdit() {
    m_doc.RemoveListener(this);
    // The document draws through no frame of a view that has gone.
    if (m_frameMode) m_doc.SetDrawClip(nullptr);
}

// ---------------------------------------------------------------------------------------------
// The document's news. A hidden view is skipped; it shows what is current when shown again.

void TWEdit::showAll() {
    const bool laidOut = followImageSize();
    if (!isVisible()) return;
    ShowColours();
    if (!laidOut) Redraw(nullptr, true);
}

void TWEdit::ImageChanged(const CellRect* rect) {
    if (!followImageSize() && isVisible()) Redraw(rect, true);
}

bool TWEdit::followImageSize() {
    const ZImage* image = Image();
    const std::int32_t w = image->Width, h = image->Height;
    if (w == m_layoutWidth && h == m_layoutHeight) return false;
    const std::int32_t cx = std::clamp(m_cursorX, 0, std::max(w - 1, 0));
    const std::int32_t cy = std::clamp(m_cursorY, 0, std::max(h - 1, 0));
    const bool moved = cx != m_cursorX || cy != m_cursorY;
    m_cursorX = cx;
    m_cursorY = cy;
    const CellRect on = document::clipRect(m_selection, w, h);
    m_selection = document::rectEmpty(on) ? CellRect{} : on;
    // In frame mode the frame, which may have left the sheet, is laid out anew.
    if (m_frameMode && followFrames()) return true;
    // A hidden view keeps its cursor on the image for the tools, and is laid out when shown.
    if (!isVisible()) return true;
    AreaEditResize();
    if (moved) showCursorCell();
    return true;
}

void TWEdit::PaletteChanged() { showAll(); }
void TWEdit::OptionsChanged() { showAll(); }

void TWEdit::HistoryChanged(ZDocument::HistoryEvent event, std::int32_t undoSteps) {
    using Event = ZDocument::HistoryEvent;
    if (event == Event::Undo || event == Event::Redo) {
        followCycles();              // the state brought back has its own frame table
        if (followFrames()) return;  // laid out and drawn anew
        showAll();
    }
    if (event == Event::Trim)
        ShowStatus("履歴のメモリが上限に達しました。アンドゥできるのは " + std::to_string(undoSteps) +
                   " 回です。");
}

void TWEdit::NameChanged() {
    ShowFileName(m_doc.FileName());
    showCaption();
}

void TWEdit::ModifiedChanged(bool) { showCaption(); }

void TWEdit::showCaption() {
    std::string caption = captions::document(m_doc.FileName(), m_doc.Modified());
    if (m_frameMode)
        caption += " - フレーム " + std::to_string(m_frame + 1) + "/" + std::to_string(m_frameCount);
    setWindowTitle(QString::fromStdString(caption));
}

void TWEdit::ColourChanged(std::int32_t) {
    if (isVisible()) ShowColours();
}

bool TWEdit::ViewCursor(ZDocument::ToolCursor& out) {
    if (!m_active) return false;
    out = Cursor();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Layout and drawing

std::int32_t TWEdit::ScrollPosX() const {
    return static_cast<std::int32_t>(ScrX->value() - tileOffset(ScrX));
}
std::int32_t TWEdit::ScrollPosY() const {
    return static_cast<std::int32_t>(ScrY->value() - tileOffset(ScrY));
}

std::int64_t TWEdit::tileOffset(const QScrollBar* bar) const {
    // In frame mode the bars run over the frame only: the view's position 0 is the frame's edge.
    if (m_frameMode) return -std::int64_t{bar == ScrX ? m_frameCells.x0 : m_frameCells.y0} * m_scale;
    if (!m_tiled) return 0;
    return std::int64_t{bar == ScrX ? Image()->Width : Image()->Height} * m_scale;
}

void TWEdit::SetTiled(bool tiled) {
    if (tiled == m_tiled) return;
    if (tiled && m_frameMode) leaveFrameMode(std::string());
    // The image stays where it is on the screen.
    const std::int64_t x = ScrollPosX(), y = ScrollPosY();
    m_tiled = tiled;
    AreaEditResize();
    setScroll(ScrX, x);
    setScroll(ScrY, y);
    Redraw(nullptr, true);
}

void TWEdit::ShowFileName(const std::string& path) {
    setWindowTitle(QString::fromStdString(path));
    m_status[0]->setText(QString::fromStdString(platform::fileNamePart(path)));
}

QString TWEdit::StatusText(int panel) const {
    return panel == 0 || panel == 1 ? m_status[panel]->text() : QString();
}

// In the tiled view the copies to the left and above lie at negative cells: those round down, so
// that no copy's cell reads as one of the image's.
std::int32_t TWEdit::cellX(std::int32_t x) const {
    if (!m_tiled) return editview::cellAt(x, ScrollPosX(), m_scale);
    return static_cast<std::int32_t>(floorDiv(std::int64_t{x} + ScrollPosX(), m_scale));
}
std::int32_t TWEdit::cellY(std::int32_t y) const {
    if (!m_tiled) return editview::cellAt(y, ScrollPosY(), m_scale);
    return static_cast<std::int32_t>(floorDiv(std::int64_t{y} + ScrollPosY(), m_scale));
}

void TWEdit::setScroll(QScrollBar* bar, std::int64_t value) {
    const QSignalBlocker block(bar);
    bar->setValue(
        static_cast<int>(std::clamp<std::int64_t>(value + tileOffset(bar), bar->minimum(), bar->maximum())));
}

void TWEdit::AreaEditResize() {
    const QRect inner = AreaEdit->contentsRect();
    const int barW = ScrY->sizeHint().width();
    const int barH = ScrX->sizeHint().height();
    ScrX->setGeometry(inner.left(), inner.top() + inner.height() - barH, inner.width(), barH);
    ScrY->setGeometry(inner.left() + inner.width() - barW, inner.top(), barW,
                      std::max(inner.height() - barH, 0));

    // Frame mode lays out the frame alone.
    const std::int32_t w = m_frameMode ? m_frameCells.x1 - m_frameCells.x0 : Image()->Width;
    const std::int32_t h = m_frameMode ? m_frameCells.y1 - m_frameCells.y0 : Image()->Height;
    editview::AreaGeometry area;
    area.innerWidth = inner.width();
    area.innerHeight = inner.height();
    area.outerWidth = AreaEdit->width();
    area.outerHeight = AreaEdit->height();
    area.barWidth = barW;
    area.barHeight = barH;
    const int copies = m_tiled ? 3 : 1;
    const editview::Layout layout = editview::layoutView(w * copies, h * copies, m_scale, area);
    m_layoutWidth = Image()->Width;
    m_layoutHeight = Image()->Height;
    ScrollMaxX = layout.scrollMaxX;
    ScrollMaxY = layout.scrollMaxY;
    {
        // A position beyond the new maximum comes back to it; the redraw below shows it.
        const QSignalBlocker bx(ScrX), by(ScrY);
        ScrX->setMaximum(ScrollMaxX);
        ScrY->setMaximum(ScrollMaxY);
        ScrX->setPageStep(std::max(layout.pageX, 1));
        ScrY->setPageStep(std::max(layout.pageY, 1));
    }

    if (m_surface.width() != layout.surfaceWidth || m_surface.height() != layout.surfaceHeight) {
        m_surface = layout.surfaceWidth > 0 && layout.surfaceHeight > 0
                        ? QImage(layout.surfaceWidth, layout.surfaceHeight, QImage::Format_RGB32)
                        : QImage();
        if (!m_surface.isNull()) m_surface.fill(Qt::black);
        // A new surface shows no outline.
        m_cursorShown = m_selectionShown = false;
        m_cursorDrawn = m_selectionDrawn = QRect();
        m_selectionCovered.clear();
    }
    ImageEdit->setGeometry(inner.left(), inner.top(), layout.surfaceWidth, layout.surfaceHeight);
    ImageEdit->lower();  // under the scroll bars where they overlap
    Redraw(nullptr, true);
}

void TWEdit::invalidate(const QRect& r) { m_dirty |= r & m_surface.rect(); }

void TWEdit::flush() {
    if (!m_dirty.isEmpty()) ImageEdit->update(m_dirty);
    m_dirty = QRect();
}

void TWEdit::Redraw(const CellRect* rect, bool outline) {
    // A change shows in every copy of the tiled view, and in the onion skin of the frames around
    // the shown one: the whole view is drawn.
    if (m_tiled || (m_frameMode && m_onion)) rect = nullptr;
    // The outlines are drawn over what lies under them: take them away before the copy may cover
    // part of them.
    eraseOutlines();
    DrawImage(rect);
    drawGrids(rect);
    DrawCursor(m_cursorX, m_cursorY);
    if (outline) DrawSelection();
    flush();
}

void TWEdit::drawGrids(const CellRect* rect) {
    if (ButtonMG->isChecked()) {
        DrawGrid(rect, m_doc.Options().MG_X, static_cast<std::uint32_t>(m_doc.Options().MG_C),
                 m_doc.Options().MG_Y);
    }
    // The sub grid over the main grid.
    if (ButtonSG->isChecked()) {
        DrawGrid(rect, m_doc.Options().SG_X, static_cast<std::uint32_t>(m_doc.Options().SG_C),
                 m_doc.Options().SG_Y);
    }
}

void TWEdit::DrawImage(const CellRect* rect) {
    const ZImage* image = Image();
    if (m_surface.isNull() || !image->Dib) return;
    updateShownColours();  // the palette may have changed under the cycling
    const draw::ViewSurface view{reinterpret_cast<std::uint32_t*>(m_surface.bits()),
                                 static_cast<int>(m_surface.bytesPerLine() / 4), m_surface.width(),
                                 m_surface.height()};
    const std::int32_t s = m_scale, px = ScrollPosX(), py = ScrollPosY();
    if (m_frameMode) {
        // Only the frame's cells show; the rest of the sheet is not in the view.
        CellRect c;
        const CellRect& f = m_frameCells;
        const editview::Blit b = editview::wholeViewBlit(px, py, s, m_surface.width(), m_surface.height());
        const CellRect want = rect ? *rect : CellRect{b.sx, b.sy, b.sx + b.w, b.sy + b.h};
        if (!editview::clampToImage(want, image->Width, image->Height, c)) return;
        c = CellRect{std::max(c.x0, f.x0), std::max(c.y0, f.y0), std::min(c.x1, f.x1), std::min(c.y1, f.y1)};
        if (c.x0 >= c.x1 || c.y0 >= c.y1) return;
        const int dx = c.x0 * s - px, dy = c.y0 * s - py;
        const int w = c.x1 - c.x0, h = c.y1 - c.y0;
        if (!drawFloatCells(c)) copyCells(view, dx, dy, *image->Dib, c.x0, c.y0, w, h);
        if (m_onion) paintOnion(view, c);
        invalidate(rect ? QRect(dx, dy, w * s, h * s) : m_surface.rect());
        return;
    }
    if (rect) {
        CellRect c;
        if (!editview::clampToImage(*rect, image->Width, image->Height, c)) return;
        const int dx = c.x0 * s - px, dy = c.y0 * s - py;
        const int w = c.x1 - c.x0, h = c.y1 - c.y0;
        if (!drawFloatCells(c)) copyCells(view, dx, dy, *image->Dib, c.x0, c.y0, w, h);
        invalidate(QRect(dx, dy, w * s, h * s));
    } else {
        if (m_tiled) {
            // The eight copies around the image, then the image itself as below (with a float).
            for (int ty = -1; ty <= 1; ++ty)
                for (int tx = -1; tx <= 1; ++tx) {
                    if (tx == 0 && ty == 0) continue;
                    const editview::Blit t =
                        editview::wholeViewBlit(px - tx * image->Width * s, py - ty * image->Height * s, s,
                                                m_surface.width(), m_surface.height());
                    copyCells(view, t.dx, t.dy, *image->Dib, t.sx, t.sy, t.w, t.h);
                }
        }
        const editview::Blit b = editview::wholeViewBlit(px, py, s, m_surface.width(), m_surface.height());
        CellRect c;
        if (!editview::clampToImage(CellRect{b.sx, b.sy, b.sx + b.w, b.sy + b.h}, image->Width, image->Height,
                                    c) ||
            !drawFloatCells(c))
            copyCells(view, b.dx, b.dy, *image->Dib, b.sx, b.sy, b.w, b.h);
        invalidate(m_surface.rect());
    }
}

void TWEdit::DrawGrid(const CellRect* rect, std::int32_t pitchX, std::uint32_t colour, std::int32_t pitchY) {
    if (m_surface.isNull()) return;
    const std::int32_t s = m_scale, px = ScrollPosX(), py = ScrollPosY();
    editview::GridRun vertical, horizontal;
    // The box the lines are drawn in: the whole surface, or the redrawn cells and the line just
    // before them, so the grids outside keep their order (sub over main) and the outlines stay intact.
    std::int64_t bx0 = 0, by0 = 0, bx1 = m_surface.width(), by1 = m_surface.height();
    if (rect) {
        CellRect c;
        if (!editview::clampToImage(*rect, Image()->Width, Image()->Height, c)) return;
        vertical = editview::gridCells(c.x0, c.x1, px, s, pitchX);
        horizontal = editview::gridCells(c.y0, c.y1, py, s, pitchY);
        bx0 = std::max<std::int64_t>(bx0, std::int64_t{c.x0} * s - px - 1);
        by0 = std::max<std::int64_t>(by0, std::int64_t{c.y0} * s - py - 1);
        bx1 = std::min(bx1, vertical.end);
        by1 = std::min(by1, horizontal.end);
    } else {
        vertical = editview::gridWhole(px, s, pitchX, m_surface.width());
        horizontal = editview::gridWhole(py, s, pitchY, m_surface.height());
    }
    if (bx0 >= bx1 || by0 >= by1) return;
    const std::uint32_t pixel = colour::toPixel(colour);
    // Vertical lines row by row, so the surface is walked in memory order.
    if (vertical.step > 0) {
        const std::int64_t x0 = firstFrom(vertical, bx0);
        if (x0 < bx1) {
            for (std::int64_t y = by0; y < by1; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(m_surface.scanLine(static_cast<int>(y)));
                for (std::int64_t x = x0; x < bx1; x += vertical.step) row[x] = pixel;
            }
        }
    }
    if (horizontal.step > 0) {
        for (std::int64_t y = firstFrom(horizontal, by0); y < by1; y += horizontal.step) {
            auto* row = reinterpret_cast<std::uint32_t*>(m_surface.scanLine(static_cast<int>(y)));
            std::fill(row + bx0, row + bx1, pixel);
        }
    }
    invalidate(QRect(QPoint(static_cast<int>(bx0), static_cast<int>(by0)),
                     QPoint(static_cast<int>(bx1 - 1), static_cast<int>(by1 - 1))));
}

void TWEdit::HideCursor() {
    if (!m_cursorShown) return;
    // The selection outline lies over the cursor's: lifted while the pixels under it change.
    const bool selection = m_selectionShown;
    hideSelection();
    invalidate(editview::invertFocusRect(m_surface, m_cursorRect[0], m_cursorRect[1], m_cursorRect[2],
                                         m_cursorRect[3]));
    m_cursorShown = false;
    m_cursorDrawn = QRect();
    if (selection) paintSelection();
}

int TWEdit::DrawCursor(std::int32_t cx, std::int32_t cy) {
    const bool selection = m_selectionShown;
    hideSelection();
    HideCursor();
    const std::int64_t left = std::int64_t{cx} * m_scale - ScrollPosX();
    const std::int64_t top = std::int64_t{cy} * m_scale - ScrollPosY();
    // One pixel inside the cell's right and bottom edge; nothing at x1.
    m_cursorRect[0] = left;
    m_cursorRect[1] = top;
    m_cursorRect[2] = left + m_scale - 1;
    m_cursorRect[3] = top + m_scale - 1;
    m_cursorDrawn = editview::invertFocusRect(m_surface, left, top, left + m_scale - 1, top + m_scale - 1);
    m_cursorShown = true;
    invalidate(m_cursorDrawn);
    if (selection) paintSelection();
    return editview::cursorFlags(left, top, m_scale, m_surface.width(), m_surface.height());
}

void TWEdit::DrawSelection() {
    hideSelection();
    const std::int64_t s = m_scale, px = ScrollPosX(), py = ScrollPosY();
    const CellRect shown = shownSelection();
    const std::int64_t ax = shown.x0 * s - px, ay = shown.y0 * s - py;
    const std::int64_t bx = shown.x1 * s - px, by = shown.y1 * s - py;
    m_selectionRect[0] = std::min(ax, bx);
    m_selectionRect[1] = std::min(ay, by);
    m_selectionRect[2] = std::max(ax, bx);
    m_selectionRect[3] = std::max(ay, by);
    paintSelection();
}

void TWEdit::paintSelection() {
    const editview::OutlineTones tones = editview::outlineTones(
        static_cast<std::uint32_t>(m_doc.Options().MG_C), static_cast<std::uint32_t>(m_doc.Options().SG_C));
    m_selectionCovered.clear();
    m_selectionDrawn =
        editview::paintDashedRect(m_surface, m_selectionRect[0], m_selectionRect[1], m_selectionRect[2],
                                  m_selectionRect[3], tones, m_selectionCovered);
    m_selectionShown = true;
    invalidate(m_selectionDrawn);
}

void TWEdit::hideSelection() {
    if (!m_selectionShown) return;
    invalidate(editview::restoreCovered(m_surface, m_selectionCovered));
    m_selectionShown = false;
    m_selectionDrawn = QRect();
}

void TWEdit::eraseOutlines() {
    // The top layer first.
    hideSelection();
    HideCursor();
}

void TWEdit::ShowColours() {
    const int w = m_colourImage.width(), h = m_colourImage.height();
    const std::int32_t bg = std::clamp(m_doc.Options().BG_N, 0, 255);
    QPainter painter(&m_colourImage);
    painter.setPen(QPen(Qt::black, 1));
    // A 1-pixel pen outlines w x h pixels when drawRect is given w - 1 x h - 1.
    painter.setBrush(toQColor(m_doc.CurrentColour()));
    painter.drawRect(0, 0, w / 2 - 1, h - 1);
    painter.setBrush(toQColor(m_doc.EntryColour(bg)));
    painter.drawRect(w / 2, 0, w - w / 2 - 1, h - 1);
    // The current entry's index over its colour, in black or white, whichever stands out.
    const std::uint32_t c = m_doc.CurrentColour();
    const bool light = 299 * colour::red(c) + 587 * colour::green(c) + 114 * colour::blue(c) > 128000;
    QFont small = font();
    small.setPixelSize(10);
    painter.setFont(small);
    painter.setPen(light ? Qt::black : Qt::white);
    const QString index = QString::number(m_doc.ColourIndex());
    painter.drawText(QRect(1, 1, w / 2 - 2, h - 2), Qt::AlignCenter, index);
    painter.end();
    ImageCol->setToolTip(QStringLiteral("#") + index);
    ImageCol->update();
}

void TWEdit::PickColour(std::int32_t x, std::int32_t y) {
    const ZImage* image = Image();
    if (!image->Bits) return;
    if (x < 0 || y < 0 || x >= image->Width || y >= image->Height) return;
    m_doc.SetColourIndex(image->Bits[std::int64_t{y} * image->Width + x]);
}

// ---------------------------------------------------------------------------------------------
// Form events

void TWEdit::FormActivate() {
    applyDrawClip();
    if (m_host) m_host->ViewActivated(this);
}

void TWEdit::ScrXScroll() { Redraw(nullptr, true); }

void TWEdit::ButtonMGClick() { Redraw(nullptr, true); }

void TWEdit::ComboScaleChange() {
    const int index = std::clamp(ComboScale->currentIndex(), 0, kScaleItems - 1);
    m_scale = 1 << index;
    AreaEditResize();  // ends with a whole-view redraw with the outline
    // Keys go to the window, not to a control.
    setFocus();
}

void TWEdit::zoomTo(int index) {
    {
        const QSignalBlocker block(ComboScale);
        ComboScale->setCurrentIndex(index);
    }
    ComboScaleChange();
}

bool TWEdit::event(QEvent* event) {
    // Tab would move the focus; here it is a bindable key like any other.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::event(event);
}

void TWEdit::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A hidden window is skipped by the document's redraws; show what is current, at the image's
    // size of now.
    if (!followImageSize() && !m_surface.isNull()) Redraw(nullptr, true);
}

void TWEdit::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TWEdit::keyPressEvent(QKeyEvent* event) {
    event->accept();
    FormKeyDown(keymap::virtualKey(event), keymap::modifierCode(event->modifiers()), event->isAutoRepeat());
}

void TWEdit::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
    // The system sends no release between the repeats of a held key; neither do we.
    if (event->isAutoRepeat()) return;
    FormKeyUp(keymap::virtualKey(event), keymap::modifierCode(event->modifiers()));
}
