// SPDX-License-Identifier: GPL-3.0-or-later
// TWNew: the modal dialog that asks for the width and height of a new image and creates it.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class ZImage;

class TWNew : public QDialog {
    Q_OBJECT
public:
    // `image` is the caller's empty image; it is created (8 bits per pixel) only when the dialog
    // closes with OK. `bitmapWindow` is the window the image's bitmap is made for.
    TWNew(QWidget* owner, QWidget* bitmapWindow, ZImage* image);

    // The width and height the fields hold (256 until changed).
    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }

    void EditXExit();
    void EditYExit();
    // Takes both fields (so a value confirmed with Enter counts) and creates the image. A size that
    // is not a whole number from 1 to ZImage::kMaxSide, or an image that cannot be made, is refused
    // with a message and the dialog stays open.
    void ButtonOKClick();

private:
    // Controls; each carries its member name as object name, by which tests find it.
    QLabel* Label1;
    QLineEdit* EditX;
    QLabel* Label2;
    QLineEdit* EditY;
    QPushButton* ButtonOK;
    QPushButton* ButtonCancel;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* m_bitmapWindow;
    ZImage* m_image;
    std::int32_t m_width = 256;
    std::int32_t m_height = 256;
};
