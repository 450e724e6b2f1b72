#include "app/placement.h"

#include <algorithm>

namespace placement {

namespace {

// `v` moved into [lo, hi - size], or to lo when the window is larger than the range.
int keepInside(int v, int size, int lo, int hi) { return std::max(lo, std::min(v, hi - size)); }

}  // namespace

QPoint cascade(const QRect& screen, const QSize& frame, const QPoint& first,
               const std::optional<QPoint>& last, int step) {
    if (!last) return first;
    const QPoint next = *last + QPoint(step, step);
    if (screen.contains(QRect(next, frame))) return next;
    return screen.topLeft();
}

QPoint beside(const QRect& screen, const QRect& owner, const QSize& frame) {
    const int left = screen.left();
    const int top = screen.top();
    const int right = screen.left() + screen.width();
    const int bottom = screen.top() + screen.height();
    const int ownerRight = owner.left() + owner.width();
    const int ownerBottom = owner.top() + owner.height();
    const int alongY = keepInside(owner.top(), frame.height(), top, bottom);
    const int alongX = keepInside(owner.left(), frame.width(), left, right);
    if (ownerRight + frame.width() <= right) return {ownerRight, alongY};
    if (ownerBottom + frame.height() <= bottom) return {alongX, ownerBottom};
    if (owner.left() - frame.width() >= left) return {owner.left() - frame.width(), alongY};
    if (owner.top() - frame.height() >= top) return {alongX, owner.top() - frame.height()};
    return {keepInside(ownerRight, frame.width(), left, right), alongY};
}

}  // namespace placement
