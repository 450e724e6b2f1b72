// SPDX-License-Identifier: GPL-3.0-or-later
// TWCanvas: the modal dialog that asks for a document's new canvas size and where the image stands
// on it (one of nine anchors).
#pragma once

#include <QDialog>
#include <cstdint>

#include "document/zdocument.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TWCanvas : public QDialog {
    Q_OBJECT
public:
    // The fields start at the image's `width` and `height`, the anchor at the centre.
    TWCanvas(QWidget* owner, std::int32_t width, std::int32_t height);

    // What the fields held when last left; -1 for a text that is no number.
    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }
    ZDocument::CanvasAnchor Anchor() const { return m_anchor; }

    void EditXExit();
    void EditYExit();
    // One of the nine anchor buttons, 0 (top-left) .. 8 (bottom-right) in reading order.
    void AnchorClick(int index);
    // Takes both fields (so a value confirmed with Enter counts) and closes with OK; a size that is
    // not a whole number from 1 to the largest side of a new image is refused with a message, and
    // the dialog stays open.
    void ButtonOKClick();

private:
    // Controls; each carries its member name as object name ("ButtonAnchor0" .. "ButtonAnchor8"),
    // by which tests find it.
    QLabel* Label1;
    QLineEdit* EditX;
    QLabel* Label2;
    QLineEdit* EditY;
    QLabel* Label3;
    QToolButton* ButtonAnchor[9];
    QPushButton* ButtonOK;
    QPushButton* ButtonCancel;

    std::int32_t m_width;
    std::int32_t m_height;
    ZDocument::CanvasAnchor m_anchor = ZDocument::CanvasAnchor::Centre;
};
