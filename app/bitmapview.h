// SPDX-License-Identifier: GPL-3.0-or-later
// BitmapView: a control that shows an off-screen picture. Its owner draws into bitmap() and calls
// refresh(); painting only copies the picture to the screen. Mouse events go to the owner's callbacks.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <utility>

#include "platform/colour.h"

class BitmapView : public QWidget {
public:
    using MouseHandler = std::function<void(Qt::MouseButton button, QPoint point)>;

    BitmapView(QWidget* parent, int width, int height, QRgb fill = qRgb(255, 255, 255));

    QImage& bitmap() { return m_bitmap; }
    const QImage& bitmap() const { return m_bitmap; }
    void refresh() { update(); }

    // The owner's handlers of a press, a move (button: Qt::NoButton) and a release.
    void SetOnPress(MouseHandler handler) { m_onPress = std::move(handler); }
    void SetOnMove(MouseHandler handler) { m_onMove = std::move(handler); }
    void SetOnRelease(MouseHandler handler) { m_onRelease = std::move(handler); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage m_bitmap;
    MouseHandler m_onPress;
    MouseHandler m_onMove;
    MouseHandler m_onRelease;
};

// A display colour 0x00BBGGRR as a picture pixel.
inline QRgb displayToRgb(std::uint32_t colour) { return colour::toPixel(colour); }

// A display colour 0x00BBGGRR as the toolkit's colour.
inline QColor toQColor(std::uint32_t colour) { return QColor::fromRgb(colour::toPixel(colour)); }
// The filled rectangle of a shape: the whole picture in `colour`, with a 1-pixel black outline.
void fillWithOutline(QImage& picture, std::uint32_t colour);
