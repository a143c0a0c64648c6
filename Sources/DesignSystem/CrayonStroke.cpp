#include "Sources/DesignSystem/CrayonStroke.h"

#include "Sources/DesignSystem/Artwork.h"

#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>

CrayonGrain::CrayonGrain(const QString &seed)
{
    for (const char byte : seed.toUtf8())
        state = (state ^ std::uint64_t(std::uint8_t(byte))) * prime;
}

double CrayonGrain::noise(std::int64_t index) const
{
    const std::uint64_t h = (state ^ (std::uint64_t(index) * indexMultiplier)) * prime;
    return double(h % 2000) / 1000.0 - 1.0;
}

CrayonGrain CrayonGrain::lane(std::uint64_t k) const
{
    CrayonGrain g;
    g.state = (state ^ (k * laneMultiplier)) * prime;
    return g;
}

namespace CrayonStroke {

namespace {

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace

double pressure(double t, bool closed)
{
    if (closed)
        return 0.9 + 0.1 * std::sin(M_PI * t);
    if (t < 0.62)
        return 0.92 + 0.08 * std::sin(M_PI * t / 0.62);
    const double u = (t - 0.62) / 0.38;
    return 1 - 0.55 * u * u;
}

void draw(const QList<QPointF> &points, Sink &sink, const QColor &color, qreal thickness, const CrayonGrain &grain,
          bool closed)
{
    const qsizetype n = points.size();
    if (n < 2)
        return;
    sink.bloom(points, withOpacity(color, 0.16), thickness * 2.4, 2.5);

    const CrayonGrain wobble = grain.lane(7);
    const CrayonGrain faint = grain.lane(11);
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const double t = double(i) / double(n - 1);
        const double width = std::max((1 + 0.1 * wobble.noise(i)) * pressure(t, closed) * thickness, 0.4);
        const double opacity = (t > 0.15 && faint.unit(i) > 0.975) ? 0.55 : 0.88;
        sink.segment(points[i], points[i + 1], withOpacity(color, opacity), width);
    }
    if (closed)
        return;

    const QPointF last = points[n - 1];
    const QPointF d = last - points[n - 2];
    const double len = std::max(std::hypot(d.x(), d.y()), 0.001);
    const QPointF dir = d / len;
    const QPointF sideDir(-dir.y(), dir.x());
    const CrayonGrain alongLane = grain.lane(23), sideLane = grain.lane(29), radiusLane = grain.lane(31),
                      alphaLane = grain.lane(37);
    for (int j = 0; j < 5; ++j) {
        const double along = 0.6 * thickness + alongLane.unit(j) * thickness * 3.2;
        const double side = sideLane.noise(j) * thickness * 1.4;
        const double r = (0.16 + 0.2 * radiusLane.unit(j)) * thickness;
        const double alpha = 0.22 + 0.28 * alphaLane.unit(j);
        sink.speck(last + dir * along + sideDir * side, r, withOpacity(color, alpha));
    }
}

void draw(const QList<QPointF> &points, QPainter &painter, const QColor &color, qreal thickness,
          const CrayonGrain &grain, bool closed)
{
    PainterSink sink(painter);
    draw(points, sink, color, thickness, grain, closed);
}

void PainterSink::bloom(const QList<QPointF> &points, const QColor &color, qreal width, qreal blurRadius)
{
    QPainterPath path(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    const qreal margin = width + blurRadius * 2;
    const QRectF area = path.boundingRect().adjusted(-margin, -margin, margin, margin);
    // The bloom is soft by nature: it is drawn and blurred at half the
    // device resolution and scaled up, a quarter of the pixels to blur.
    const QTransform world = m_painter.worldTransform();
    const qreal scale = std::max<qreal>(1.0, std::sqrt(std::abs(world.determinant())))
        * (m_painter.device() ? m_painter.device()->devicePixelRatioF() : 1.0) * 0.5;
    // The layer is addressed in its own pixels (a device pixel ratio below 1
    // is not something QPainter handles), so the scale is explicit.
    QImage layer((area.size() * scale).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing, false); // blurred next: its edges need no smoothing
        p.scale(scale, scale);
        p.translate(-area.topLeft());
        // Bevel joins: the points turn by small angles, so the joins look
        // round once blurred and cost no arcs.
        QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin);
        pen.setMiterLimit(10);
        p.setPen(pen);
        p.drawPath(path);
    }
    Artwork::blur(layer, blurRadius * scale);
    m_painter.save();
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform);
    m_painter.drawImage(area, layer);
    m_painter.restore();
}

void PainterSink::segment(QPointF from, QPointF to, const QColor &color, qreal width)
{
    // A straight stroke with round caps is a capsule; filling its outline
    // directly skips the general stroker (and its arc maths) per segment.
    const QPointF d = to - from;
    const qreal length = std::hypot(d.x(), d.y());
    const qreal r = width / 2;
    const QPointF u = length > 0 ? d / length : QPointF(1, 0);
    const QPointF n(-u.y(), u.x());
    constexpr int steps = 8; // points per half circle
    static const auto unitArc = [] {
        std::array<std::pair<double, double>, steps + 1> arc{};
        for (int k = 0; k <= steps; ++k) {
            const double a = M_PI * k / steps;
            arc[size_t(k)] = {std::cos(a), std::sin(a)};
        }
        return arc;
    }();
    QPointF outline[2 * (steps + 1)];
    int i = 0;
    // Round the far end from +n through +u to −n, then the near end back.
    for (const auto &[c, s] : unitArc)
        outline[i++] = to + (n * c + u * s) * r;
    for (const auto &[c, s] : unitArc)
        outline[i++] = from - (n * c + u * s) * r;
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(color);
    m_painter.drawPolygon(outline, i);
}

void PainterSink::speck(QPointF centre, qreal radius, const QColor &color)
{
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(color);
    m_painter.drawEllipse(centre, radius, radius);
    m_painter.restore();
}

} // namespace CrayonStroke
