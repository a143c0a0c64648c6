#pragma once
// Rounded rectangles with continuous (smoothly curving) corners: one path
// used to fill, stroke, clip and hit-test, so every rounded thing agrees.

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace Shapes {

// The corner starts a little before a circular one would (1.28 × radius
// along each edge, capped at half the side), so it meets the edge without
// a visible kink. Radius 0 is a plain rectangle.
QPainterPath continuousRoundedRect(const QRectF &rect, qreal radius);
// A border of `width` drawn inside the shape's edge.
void strokeInside(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color, qreal width);
bool contains(const QRectF &rect, qreal radius, const QPointF &point);

} // namespace Shapes
