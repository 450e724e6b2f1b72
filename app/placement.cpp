// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/placement.h"

#include <algorithm>

namespace placement {

namespace {

// `v` moved into [lo, hi - size], or to lo when the window is larger than the range.
int keepInside(int v, int size, int lo, int hi) { return std::max(lo, std::min(v, hi - size)); }

}  // namespace

QPoint cascade(const QRect& screen, const QSize& frame, const QPoint& first,
               const std::optional<QPoint>& last, int step) {
    // With no earlier window, `first` is returned as given and is not checked against the screen.
    if (!last) return first;
    const QPoint next = *last + QPoint(step, step);
    // The whole new window must fit on the screen, not just its corner.
    if (screen.contains(QRect(next, frame))) return next;
    return screen.topLeft();
}

QPoint beside(const QRect& screen, const QRect& owner, const QSize& frame) {
    return beside(screen, owner, frame, {Side::Right, Side::Below, Side::Left, Side::Above});
}

QPoint beside(const QRect& screen, const QRect& owner, const QSize& frame,
              std::initializer_list<Side> order) {
    // right and bottom lie one past the last pixel (left + width), so keepInside's hi - size is
    // the last corner that still fits. Example: screen left 0, width 1920, frame width 400 gives
    // at most 1520.
    const int left = screen.left();
    const int top = screen.top();
    const int right = screen.left() + screen.width();
    const int bottom = screen.top() + screen.height();
    const int ownerRight = owner.left() + owner.width();
    const int ownerBottom = owner.top() + owner.height();
    // The owner's top and left are slid so the window stays on the screen along the side. Right
    // and Left share alongY; Below and Above share alongX.
    const int alongY = keepInside(owner.top(), frame.height(), top, bottom);
    const int alongX = keepInside(owner.left(), frame.width(), left, right);
    auto at = [&](Side side) -> QPoint {
        switch (side) {
            case Side::Right:
                return {ownerRight, alongY};
            case Side::Below:
                return {alongX, ownerBottom};
            case Side::Left:
                return {owner.left() - frame.width(), alongY};
            case Side::Above:
                return {alongX, owner.top() - frame.height()};
        }
        // Reached only for a value outside the four sides; it places the window as Right does.
        return {ownerRight, alongY};
    };
    for (Side side : order) {
        const QPoint p = at(side);
        if (screen.contains(QRect(p, frame))) return p;
    }
    // An empty order falls back to Right. The chosen place is kept on the screen on both axes, so
    // the window may then cover the owner.
    const QPoint p = at(order.size() ? *order.begin() : Side::Right);
    return {keepInside(p.x(), frame.width(), left, right), keepInside(p.y(), frame.height(), top, bottom)};
}

}  // namespace placement
