#pragma once
// The hand-drawn tick: a short stroke down to the right, then a long one up,
// drawn up to a fraction of its length. Its three points come from the
// rectangle's size alone (the origin is not added).

#include <QPainterPath>
#include <QRectF>

namespace CrayonTickShape {

// The tick trimmed from its start to `progress` of its length; NaN or
// anything not above 0 gives an empty path, anything above 1 the whole tick.
QPainterPath path(const QRectF &rect, double progress);

} // namespace CrayonTickShape
