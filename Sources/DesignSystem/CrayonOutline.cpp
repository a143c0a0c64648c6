#include "Sources/DesignSystem/CrayonOutline.h"

#include "Sources/DesignSystem/Artwork.h"
#include "Sources/DesignSystem/CrayonStroke.h"
#include "Sources/DesignSystem/CrayonTickShape.h"

#include <QPainter>

#include <cmath>

namespace {

// NaN reads as nothing drawn yet.
double clampedProgress(double progress)
{
    if (std::isnan(progress))
        return 0;
    return std::clamp(progress, 0.0, 1.0);
}

void makeDecoration(QWidget *widget)
{
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setAttribute(Qt::WA_TranslucentBackground);
    widget->setFocusPolicy(Qt::NoFocus);
    widget->setAccessibleName(QString());
}

} // namespace

CrayonOutlineShape::PerimeterPoint CrayonOutlineShape::perimeterPoint(double t, const QRectF &rect) const
{
    const double minX = rect.left(), maxX = rect.right(), minY = rect.top(), maxY = rect.bottom();
    const double r = std::max(0.0, std::min(std::min(rect.width(), rect.height()) / 2, double(cornerRadius)));
    const double sw = std::max(rect.width() - 2 * r, 0.0);
    const double sh = std::max(rect.height() - 2 * r, 0.0);
    const double a = r * M_PI / 2;
    const double L = 4 * a + 2 * sw + 2 * sh;
    if (!std::isfinite(t))
        t = 0;
    const double d = (t - std::floor(t)) * L;

    auto arc = [&](QPointF centre, double theta) {
        const QPointF n(std::cos(theta), std::sin(theta));
        return PerimeterPoint{centre + n * r, n};
    };
    if (d < sw)
        return {{minX + r + d, minY}, {0, -1}};
    if (d - sw < a)
        return arc({maxX - r, minY + r}, (d - sw) / a * M_PI / 2 - M_PI / 2);
    const double e = d - sw - a;
    if (e < sh)
        return {{maxX, minY + r + e}, {1, 0}};
    if (e - sh < a)
        return arc({maxX - r, maxY - r}, (e - sh) / a * M_PI / 2);
    const double f = e - sh - a;
    if (f < sw)
        return {{maxX - r - f, maxY}, {0, 1}};
    if (f - sw < a)
        return arc({minX + r, maxY - r}, (f - sw) / a * M_PI / 2 + M_PI / 2);
    const double g = f - sw - a;
    if (g < sh)
        return {{minX, maxY - r - g}, {-1, 0}};
    // The last corner. Without rounding its length is 0 and the walk is back
    // at the top edge's start (pointing up), never at 0/0.
    if (a <= 0)
        return {{minX + r, minY}, {0, -1}};
    return arc({minX + r, minY + r}, std::min(a, g - sh) / a * M_PI / 2 + M_PI);
}

QList<QPointF> CrayonOutlineShape::points(const QRectF &rect) const
{
    if (!(rect.width() > 4) || !(rect.height() > 4))
        return {};
    const CrayonGrain grain(seed);
    const int N = std::max(24, int((rect.width() + rect.height()) * 2 / 5));
    const int waves = 2 + int((grain.noise(-1) + 1) * 0.75);
    const double phase = grain.noise(-2);
    const int count = std::max(1, int(clampedProgress(progress) * N));
    QList<QPointF> out;
    out.reserve(count + 1);
    for (int i = 0; i <= count; ++i) {
        const double t = i * 1.015 / N + 0.03;
        const PerimeterPoint p = perimeterPoint(t, rect);
        const double wobble = std::sin(M_PI * phase + 2 * M_PI * t * waves);
        const double offset = jitter * (0.55 * wobble + 0.45 * grain.noise(i));
        out.append(p.point + p.normal * offset);
    }
    return out;
}

CrayonOutline::CrayonOutline(QWidget *parent) : QWidget(parent) { makeDecoration(this); }

void CrayonOutline::setProgress(double progress)
{
    m_progress = progress;
    update();
}

void CrayonOutline::paint(QPainter &painter, const QSizeF &size, const QString &seed, const QColor &color,
                          qreal cornerRadius, qreal thickness, double progress)
{
    const qreal inset = thickness * 0.75;
    const QRectF rect = QRectF(QPointF(0, 0), size).adjusted(inset, inset, -inset, -inset);
    const CrayonOutlineShape shape{seed, std::max(cornerRadius - inset, 0.0), 1.1, progress};
    CrayonStroke::draw(shape.points(rect), painter, color, thickness, CrayonGrain(seed), false);
}

void CrayonOutline::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, size(), seed, color, cornerRadius, thickness, m_progress);
}

CrayonConfirmation::CrayonConfirmation(qreal size, QWidget *parent) : QWidget(parent), m_size(size)
{
    makeDecoration(this);
    setFixedSize(sizeHint());
}

QSize CrayonConfirmation::sizeHint() const { return QSize(int(std::ceil(m_size)), int(std::ceil(m_size))); }

void CrayonConfirmation::setProgress(double progress)
{
    m_progress = progress;
    update();
}

void CrayonConfirmation::paint(QPainter &painter, const QRectF &rect, const QColor &color, qreal thickness,
                               double progress)
{
    const QPainterPath tick = CrayonTickShape::path(QRectF(QPointF(0, 0), rect.size()), clampedProgress(progress));
    if (tick.isEmpty())
        return;
    const qreal margin = thickness * 2;
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage glow((rect.size() + QSizeF(2 * margin, 2 * margin)).toSize() * scale, QImage::Format_ARGB32_Premultiplied);
    glow.setDevicePixelRatio(scale);
    glow.fill(Qt::transparent);
    {
        QPainter p(&glow);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(margin, margin);
        QColor faint = color;
        faint.setAlphaF(float(color.alphaF() * 0.14));
        QPen pen(faint, thickness * 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.drawPath(tick);
    }
    Artwork::blur(glow, thickness * 0.5);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(rect.topLeft() - QPointF(margin, margin), glow);
    painter.translate(rect.topLeft());
    QPen pen(color, thickness, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
    painter.restore();
}

void CrayonConfirmation::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF square((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
    paint(painter, square, color, thickness, m_progress);
}
