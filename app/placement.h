// SPDX-License-Identifier: GPL-3.0-or-later
// Where new windows open, so that none opens exactly on top of another.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <initializer_list>
#include <optional>

namespace placement {

// The top-left corner of a new window of `frame` size, one `step` right of and below `last` (the
// window opened before it), or at `first` when there is none. A window that would leave `screen`
// starts again at the screen's top-left corner.
QPoint cascade(const QRect& screen, const QSize& frame, const QPoint& first,
               const std::optional<QPoint>& last, int step);

// The top-left corner of a window of `frame` size beside the window `owner` (both frame rectangles,
// screen coordinates): to its right, else below it, else to its left, else above it; the first side
// with room on `screen`, moved along the side to stay on the screen. With no room on any side the
// window goes to the right and is kept on the screen.
QPoint beside(const QRect& screen, const QRect& owner, const QSize& frame);

enum class Side { Right, Below, Left, Above };

// As above with the sides tried in `order`; with no room on any of them the window goes to the
// first and is kept on the screen.
QPoint beside(const QRect& screen, const QRect& owner, const QSize& frame, std::initializer_list<Side> order);

}  // namespace placement
