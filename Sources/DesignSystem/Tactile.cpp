#include "Sources/DesignSystem/Tactile.h"

#include "Sources/DesignSystem/Animator.h"
#include "Sources/DesignSystem/Shapes.h"

#include <QEnterEvent>
#include <QPainter>

namespace Tactile {

double pressedScale(Depth depth)
{
    switch (depth) {
    case Depth::surface: return 0.992;
    case Depth::control: return 0.975;
    case Depth::tap: return 0.94;
    }
    return 1;
}

T::Motion::Animation press() { return T::Motion::easeOut(0.09); }
T::Motion::Animation release() { return T::Motion::Spring{0.28, 1.0}; }
T::Motion::Animation hover() { return T::Motion::easeOut(0.13); }

Look look(const Style &style, bool pressed, bool hovered, bool reduceMotion)
{
    Look out;
    if (style.hoverFill && style.radius && (pressed || hovered))
        out.fillOpacity = pressed ? 1.0 : 0.6;
    out.scale = (pressed && !reduceMotion) ? pressedScale(style.depth) : 1.0;
    out.opacity = pressed ? 0.86 : 1.0;
    if (reduceMotion) {
        out.pressAnimation = T::Motion::easeOut(0.09);
        out.hoverAnimation = std::nullopt;
    } else {
        out.pressAnimation = pressed ? press() : release();
        out.hoverAnimation = hover();
    }
    return out;
}

} // namespace Tactile

TactileButton::TactileButton(QWidget *parent) : TactileButton(QString(), parent) {}

TactileButton::TactileButton(const QString &text, QWidget *parent)
    : QAbstractButton(parent), m_textColor(T::ink()), m_scale(new Animator(this)), m_opacity(new Animator(this)),
      m_fill(new Animator(this))
{
    setText(text);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFont(T::system(13, QFont::Medium));
    m_scale->setValue(1);
    m_opacity->setValue(1);
    m_fill->setValue(0);
    for (Animator *a : {m_scale, m_opacity, m_fill})
        connect(a, &Animator::valueChanged, this, [this] { update(); });
    connect(this, &QAbstractButton::pressed, this, &TactileButton::refresh);
    connect(this, &QAbstractButton::released, this, &TactileButton::refresh);
}

void TactileButton::setStyle(const Tactile::Style &style)
{
    m_style = style;
    refresh();
}

void TactileButton::setTextColor(const T::Color &color)
{
    m_textColor = color;
    update();
}

void TactileButton::setBackground(std::optional<T::Color> fill, std::optional<T::Color> border, qreal radius)
{
    m_background = fill;
    m_border = border;
    m_backgroundRadius = radius;
    update();
}

Tactile::Look TactileButton::currentLook() const
{
    return Tactile::look(m_style, isDown(), m_hovered && isEnabled(), reduceMotion());
}

double TactileButton::drawnScale() const { return m_scale->value(); }
double TactileButton::drawnOpacity() const { return m_opacity->value(); }
double TactileButton::drawnFillOpacity() const { return m_fill->value(); }

void TactileButton::refresh()
{
    const Tactile::Look target = currentLook();
    const bool pressed = isDown();
    if (pressed != m_wasPressed || m_scale->target() != target.scale || m_opacity->target() != target.opacity) {
        m_scale->animateTo(target.scale, target.pressAnimation, false);
        m_opacity->animateTo(target.opacity, target.pressAnimation, false);
    }
    m_wasPressed = pressed;
    const double fill = target.fillOpacity.value_or(0);
    if (target.hoverAnimation && !pressed)
        m_fill->animateTo(fill, *target.hoverAnimation, false);
    else if (target.hoverAnimation)
        m_fill->animateTo(fill, target.pressAnimation, false);
    else
        m_fill->setValue(fill);
    update();
}

void TactileButton::setContent(ContentPainter paint, QSizeF size, QMarginsF padding)
{
    m_content = std::move(paint);
    m_contentSize = size;
    m_padding = padding;
    updateGeometry();
    update();
}

QSize TactileButton::sizeHint() const
{
    if (m_content)
        return QSize(int(std::ceil(m_contentSize.width() + m_padding.left() + m_padding.right())),
                     int(std::ceil(m_contentSize.height() + m_padding.top() + m_padding.bottom())));
    const QFontMetricsF metrics(font());
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + 24)), int(std::ceil(metrics.height() + 12)));
}

void TactileButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    // The whole rendering shrinks about the centre and dims while held.
    const double scale = m_scale->value();
    painter.setOpacity(m_opacity->value());
    if (scale != 1) {
        painter.translate(bounds.center());
        painter.scale(scale, scale);
        painter.translate(-bounds.center());
    }
    if (m_background || m_border) {
        const QPainterPath shape = Shapes::continuousRoundedRect(bounds, m_backgroundRadius);
        if (m_background)
            painter.fillPath(shape, m_background->resolve(this));
        if (m_border)
            Shapes::strokeInside(painter, bounds, m_backgroundRadius, m_border->resolve(this), 1);
    }
    const double fill = m_fill->value();
    if (m_style.radius && fill > 0)
        painter.fillPath(Shapes::continuousRoundedRect(bounds, *m_style.radius), T::well().resolve(this, fill));
    if (m_content) {
        painter.save();
        m_content(painter, bounds.marginsRemoved(m_padding), this);
        painter.restore();
    } else if (!text().isEmpty()) {
        painter.setFont(font());
        painter.setPen(m_textColor.resolve(this));
        painter.drawText(bounds, Qt::AlignCenter, text());
    }
}

void TactileButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    refresh();
    QAbstractButton::enterEvent(event);
}

void TactileButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    refresh();
    QAbstractButton::leaveEvent(event);
}

void TactileButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        refresh();
    QAbstractButton::changeEvent(event);
}
