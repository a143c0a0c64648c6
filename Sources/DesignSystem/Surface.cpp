#include "Sources/DesignSystem/Surface.h"

#include "Sources/DesignSystem/Shapes.h"
#include "Sources/DesignSystem/Typography.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

Surface::Surface(Paint paint, QWidget *parent) : QWidget(parent), m_paint(std::move(paint)) {}

void Surface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    if (m_paint.fill)
        painter.fillPath(Shapes::continuousRoundedRect(r, m_paint.radius), m_paint.fill->resolve(this, m_paint.fillOpacity));
    if (m_paint.border)
        Shapes::strokeInside(painter, r, m_paint.radius, m_paint.border->resolve(this, m_paint.borderOpacity), 1);
}

TokenLabel::TokenLabel(const QString &text, const QFont &font, T::Color color, QWidget *parent)
    : QLabel(parent), m_color(std::move(color))
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    // Drawn in the role its colour is set on. Left unset, the role follows
    // the parent's background: inside a button it becomes ButtonText and the
    // label draws in the style's black.
    setForegroundRole(QPalette::WindowText);
    applyColor();
}

void TokenLabel::setTokenColor(T::Color color, qreal opacity)
{
    m_color = std::move(color);
    m_opacity = opacity;
    applyColor();
}

void TokenLabel::setWrapping(bool wrapping)
{
    setWordWrap(wrapping);
    // A wrapped label keeps its height for its width: without it a layout
    // sizes the label for its narrow size hint and the label, given the
    // height of more lines than it shows, centres its text in a gap.
    QSizePolicy policy(QSizePolicy::Preferred, wrapping ? QSizePolicy::Minimum : QSizePolicy::Preferred);
    policy.setHeightForWidth(wrapping);
    setSizePolicy(policy);
}

void TokenLabel::setLineSpacing(qreal spacing)
{
    m_lineSpacing = std::max<qreal>(spacing, 0);
    updateGeometry();
    update();
}

QRect TokenLabel::textRect(QRect contents) const
{
    return contents.adjusted(margin(), margin(), -margin(), -margin());
}

int TokenLabel::heightForWidth(int width) const
{
    if (m_lineSpacing <= 0 || !wordWrap())
        return QLabel::heightForWidth(width);
    const QMargins frame = contentsMargins();
    const int textWidth = width - frame.left() - frame.right() - 2 * margin();
    const qsizetype count = std::max<qsizetype>(Typography::lines(text(), font(), textWidth, 0).size(), 1);
    const qreal lines = QFontMetricsF(font()).height() * count + m_lineSpacing * (count - 1);
    return int(std::ceil(lines)) + frame.top() + frame.bottom() + 2 * margin();
}

QSize TokenLabel::sizeHint() const
{
    const QSize hint = QLabel::sizeHint();
    if (m_lineSpacing <= 0 || !wordWrap())
        return hint;
    return {hint.width(), heightForWidth(hint.width())};
}

void TokenLabel::paintEvent(QPaintEvent *event)
{
    if (m_lineSpacing <= 0 || !wordWrap()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    QRectF area = textRect(contentsRect());
    // Placed vertically as QLabel would: the text block's height within the area.
    const qreal used = heightForWidth(width()) - (height() - area.height());
    if (alignment() & Qt::AlignVCenter)
        area.setTop(area.top() + std::max<qreal>(0, (area.height() - used) / 2));
    else if (alignment() & Qt::AlignBottom)
        area.setTop(area.bottom() - used);
    Typography::draw(painter, area, text(), font(), 0, m_lineSpacing, alignment() & Qt::AlignHorizontal_Mask);
}

void TokenLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::ParentChange)
        applyColor();
}

void TokenLabel::applyColor()
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, m_color.resolve(this, m_opacity));
    setPalette(p);
}
