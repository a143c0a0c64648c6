#include "Sources/DesignSystem/Shapes.h"

#include <QPainter>

namespace Shapes {

QPainterPath continuousRoundedRect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    if (rect.isEmpty())
        return path;
    const qreal l = std::min({radius * 1.28, rect.width() / 2, rect.height() / 2});
    if (l <= 0) {
        path.addRect(rect);
        return path;
    }
    // Control points: 0.36 of the corner length from the corner, flatter than
    // a circular arc's 0.45, so the curvature builds up gradually.
    const qreal c = l * 0.36;
    const qreal x0 = rect.left(), x1 = rect.right(), y0 = rect.top(), y1 = rect.bottom();
    path.moveTo(x0 + l, y0);
    path.lineTo(x1 - l, y0);
    path.cubicTo(x1 - c, y0, x1, y0 + c, x1, y0 + l);
    path.lineTo(x1, y1 - l);
    path.cubicTo(x1, y1 - c, x1 - c, y1, x1 - l, y1);
    path.lineTo(x0 + l, y1);
    path.cubicTo(x0 + c, y1, x0, y1 - c, x0, y1 - l);
    path.lineTo(x0, y0 + l);
    path.cubicTo(x0, y0 + c, x0 + c, y0, x0 + l, y0);
    path.closeSubpath();
    return path;
}

void strokeInside(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color, qreal width)
{
    const qreal half = width / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, width));
    painter.drawPath(continuousRoundedRect(rect.adjusted(half, half, -half, -half), std::max<qreal>(radius - half, 0)));
    painter.restore();
}

bool contains(const QRectF &rect, qreal radius, const QPointF &point)
{
    return continuousRoundedRect(rect, radius).contains(point);
}

} // namespace Shapes
