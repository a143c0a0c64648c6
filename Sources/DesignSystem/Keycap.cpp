#include "Sources/DesignSystem/Keycap.h"

#include "APPKit/Support/Text.h"
#include "Sources/DesignSystem/Shapes.h"
#include "Sources/DesignSystem/Theme.h"

#include <QCoreApplication>
#include <QPainter>

KeycapMetrics KeycapMetrics::of(const QString &label, qreal size)
{
    KeycapMetrics m;
    m.sides = size * (Support::Text::graphemeCount(label) <= 1 ? 0.78 : 0.62);
    m.top = size * 0.34;
    m.bottom = size * 0.4;
    m.lip = size * 0.18;
    m.symbol = label == QLatin1String("fn");
    return m;
}

KeycapView::KeycapView(const QString &label, qreal size, QWidget *parent)
    : QWidget(parent), m_label(label), m_size(size)
{
    setAccessibleName(accessibleLabel(label));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString KeycapView::accessibleLabel(const QString &label)
{
    return QCoreApplication::translate("KeycapView", "%1 key").arg(label);
}

QSizeF KeycapView::keySize() const
{
    const KeycapMetrics m = metrics();
    const QFontMetricsF fm(T::rounded(m_size, QFont::Medium));
    return QSizeF(fm.horizontalAdvance(m_label) + 2 * m.sides, fm.height() + m.top + m.bottom);
}

QSize KeycapView::sizeHint() const { return keySize().toSize() + QSize(1, 1); }

void KeycapView::paintEvent(QPaintEvent *)
{
    const KeycapMetrics m = metrics();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF key(QPointF(0, 0), keySize());
    const QPainterPath face = Shapes::continuousRoundedRect(key, 6);
    painter.fillPath(face, T::well().resolve(this));
    painter.save();
    painter.setClipPath(face);
    painter.fillPath(Shapes::continuousRoundedRect(QRectF(key.left(), key.bottom() - m.lip, key.width(), m.lip), 6),
                     T::hairline().resolve(this));
    painter.restore();
    Shapes::strokeInside(painter, key, 6, T::hairline().resolve(this), 1);
    painter.setFont(T::rounded(m_size, QFont::Medium));
    painter.setPen(T::ink().resolve(this));
    painter.drawText(key.adjusted(m.sides, m.top, -m.sides, -m.bottom), Qt::AlignCenter, m_label);
}
