// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/bitmapview.h"

#include <QMouseEvent>
#include <QPainter>

BitmapView::BitmapView(QWidget* parent, int width, int height, QRgb fill)
    : QWidget(parent), m_bitmap(width, height, QImage::Format_RGB32) {
    m_bitmap.fill(fill);
    // The control is exactly the picture's size, so painting at the origin covers it all.
    setFixedSize(width, height);
}

void BitmapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);  // blocks, not blends, when scaled
    painter.drawImage(0, 0, m_bitmap);
}

void BitmapView::mousePressEvent(QMouseEvent* event) {
    // Press and release pass the button that changed; a move always passes Qt::NoButton, so a drag
    // handler keeps the pressed button from its own press.
    if (m_onPress) m_onPress(event->button(), event->position().toPoint());
}

void BitmapView::mouseMoveEvent(QMouseEvent* event) {
    if (m_onMove) m_onMove(Qt::NoButton, event->position().toPoint());
}

void BitmapView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_onRelease) m_onRelease(event->button(), event->position().toPoint());
}

void fillWithOutline(QImage& picture, std::uint32_t colour) {
    // Black first, then every pixel but the outer ring is overwritten: a picture 2 pixels wide or
    // high, or smaller, stays all black.
    picture.fill(qRgb(0, 0, 0));
    const int w = picture.width();
    const int h = picture.height();
    const QRgb inner = displayToRgb(colour);
    for (int y = 1; y < h - 1; ++y) {
        // Each scanline is taken as 32-bit QRgb pixels, as in the view's RGB32 bitmap.
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 1; x < w - 1; ++x) row[x] = inner;
    }
}
