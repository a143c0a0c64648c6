#include "Sources/HUD/HUDComponents.h"

#include "Sources/DesignSystem/Shapes.h"
#include "Sources/DesignSystem/Theme.h"

#include <QPainter>

#include <cmath>

namespace NotchShape {

QPainterPath path(const QRectF &rect, qreal r, qreal f)
{
    const qreal minX = rect.left(), maxX = rect.right(), minY = rect.top(), maxY = rect.bottom();
    QPainterPath p;
    p.moveTo(minX - f, minY);
    p.quadTo(QPointF(minX, minY), QPointF(minX, minY + f));
    p.lineTo(minX, maxY - r);
    p.quadTo(QPointF(minX, maxY), QPointF(minX + r, maxY));
    p.lineTo(maxX - r, maxY);
    p.quadTo(QPointF(maxX, maxY), QPointF(maxX, maxY - r));
    p.lineTo(maxX, minY + f);
    p.quadTo(QPointF(maxX, minY), QPointF(maxX + f, minY));
    p.closeSubpath();
    return p;
}

} // namespace NotchShape

namespace CrayonProgress {

double phase(const QDateTime &now)
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return double(reference.msecsTo(now)) / 1000.0 * 5.2;
}

double value(int bar, double phase, bool reduceMotion)
{
    if (reduceMotion)
        return 0.45;
    return (std::sin(phase - 0.9 * bar) + 1) * 0.5;
}

double barHeight(double v) { return 5 + 8 * v; }
double barOpacity(double v) { return 0.48 + 0.52 * v; }

void paint(QPainter &painter, const QRectF &rect, const QColor &colour, double phase, bool reduceMotion)
{
    const qreal width = 2.2, spacing = 2.2;
    const qreal total = 3 * width + 2 * spacing;
    qreal x = rect.center().x() - total / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        const double v = value(i, phase, reduceMotion);
        const qreal h = barHeight(v);
        QColor c = colour;
        c.setAlphaF(float(colour.alphaF() * barOpacity(v)));
        painter.setBrush(c);
        painter.drawRoundedRect(QRectF(x, rect.center().y() - h / 2, width, h), width / 2, width / 2);
        x += width + spacing;
    }
    painter.restore();
}

} // namespace CrayonProgress

namespace HUDKeycap {

namespace {
QFont font() { return T::rounded(9, QFont::DemiBold); }
} // namespace

QSizeF size(const QString &label)
{
    const QFontMetricsF metrics(font());
    return QSizeF(metrics.horizontalAdvance(label) + 12, metrics.height() + 6);
}

void paint(QPainter &painter, const QRectF &rect, const QString &label)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Shapes::continuousRoundedRect(rect, 4), QColor::fromRgbF(1, 1, 1, 0.12f));
    Shapes::strokeInside(painter, rect, 4, QColor::fromRgbF(1, 1, 1, 0.22f), 0.75);
    painter.setFont(font());
    painter.setPen(QColor::fromRgbF(1, 1, 1, 0.9f));
    painter.drawText(rect, Qt::AlignCenter, label);
    painter.restore();
}

QString accessibleLabel(const QString &label) { return label + QStringLiteral(" key"); }

} // namespace HUDKeycap

namespace LiveWaveform {

double sanitized(double value)
{
    if (std::isnan(value))
        return 0;
    return std::clamp(value, 0.0, 1.0);
}

double peak(const QList<float> &bands)
{
    double best = 0;
    for (float b : bands)
        best = std::max(best, sanitized(double(b)));
    return best;
}

double height(int bar, double level, double bandPeak)
{
    static const double weights[7] = {0.46, 0.72, 1.0, 0.64, 0.9, 0.68, 0.42};
    const double loudness = std::clamp((20 * std::log10(std::max(sanitized(level), 0.000001)) + 60) / 52, 0.0, 1.0);
    const double voice = std::pow(loudness, 0.88);
    const double energy = std::min(sanitized(bandPeak) * 0.12 + 0.88 * voice, 1.0);
    return 2.4 + 12.6 * std::max(weights[std::clamp(bar, 0, 6)] * energy, 0.07);
}

void paint(QPainter &painter, const QRectF &rect, double level, double bandPeak)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(T::HUD::amber());
    qreal x = rect.center().x() - frame.width() / 2;
    for (int i = 0; i < 7; ++i) {
        const qreal h = height(i, level, bandPeak);
        painter.drawRoundedRect(QRectF(x, rect.center().y() - h / 2, 2.4, h), 1.2, 1.2);
        x += 2.4 + 2;
    }
    painter.restore();
}

} // namespace LiveWaveform
