// BitmapView: a control that shows an off-screen picture. Its owner draws into bitmap() and calls
// refresh(); painting only copies the picture to the screen. Mouse events go to the owner's callbacks.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "platform/colour.h"

class BitmapView : public QWidget {
public:
    using MouseHandler = std::function<void(Qt::MouseButton button, QPoint point)>;

    BitmapView(QWidget* parent, int width, int height, QRgb fill = qRgb(255, 255, 255));

    QImage& bitmap() { return m_bitmap; }
    const QImage& bitmap() const { return m_bitmap; }
    void refresh() { update(); }

    MouseHandler onPress;
    MouseHandler onMove;  // button: Qt::NoButton
    MouseHandler onRelease;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage m_bitmap;
};

// A display colour 0x00BBGGRR as a picture pixel.
inline QRgb displayToRgb(std::uint32_t colour) { return colour::toPixel(colour); }

// A display colour 0x00BBGGRR as the toolkit's colour.
inline QColor toQColor(std::uint32_t colour) { return QColor::fromRgb(colour::toPixel(colour)); }
// The filled rectangle of a shape: the whole picture in `colour`, with a 1-pixel black outline.
void fillWithOutline(QImage& picture, std::uint32_t colour);
