#include "Sources/DesignSystem/CrayonTickShape.h"

#include <cmath>

namespace CrayonTickShape {

QPainterPath path(const QRectF &rect, double progress)
{
    QPainterPath out;
    if (!(progress > 0))
        return out;
    progress = std::min(progress, 1.0);
    const double w = rect.width(), h = rect.height();
    const QPointF points[3] = {{0.1 * w, 0.55 * h}, {0.38 * w, 0.82 * h}, {0.9 * w, 0.16 * h}};
    const double first = std::hypot(points[1].x() - points[0].x(), points[1].y() - points[0].y());
    const double second = std::hypot(points[2].x() - points[1].x(), points[2].y() - points[1].y());
    double remaining = progress * (first + second);
    out.moveTo(points[0]);
    if (remaining <= first) {
        const double f = first > 0 ? remaining / first : 1;
        out.lineTo(points[0] + (points[1] - points[0]) * f);
        return out;
    }
    out.lineTo(points[1]);
    remaining -= first;
    const double f = second > 0 ? std::min(remaining / second, 1.0) : 1;
    out.lineTo(points[1] + (points[2] - points[1]) * f);
    return out;
}

} // namespace CrayonTickShape
