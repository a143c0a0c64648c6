#include "Sources/Cards/LimitedText.h"

#include "Sources/DesignSystem/Typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

LimitedText::LimitedText(QString text, QFont font, T::Color color, int maxLines, QWidget *parent)
    : QWidget(parent), m_text(std::move(text)), m_font(std::move(font)), m_color(std::move(color)),
      m_maxLines(maxLines)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(m_text);
}

void LimitedText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void LimitedText::setTokenColor(T::Color color)
{
    m_color = std::move(color);
    update();
}

void LimitedText::setTextFont(const QFont &font)
{
    m_font = font;
    updateGeometry();
    update();
}

QStringList LimitedText::shownLines() const
{
    return Typography::lines(m_text, m_font, std::max(width(), 1), m_maxLines);
}

int LimitedText::heightForWidth(int width) const
{
    const qsizetype count = Typography::lines(m_text, m_font, std::max(width, 1), m_maxLines).size();
    return int(std::ceil(QFontMetricsF(m_font).lineSpacing() * std::max<qsizetype>(count, 1)));
}

QSize LimitedText::sizeHint() const
{
    const int w = int(std::ceil(std::min<qreal>(Typography::width(m_text, m_font), 480)));
    return QSize(w, heightForWidth(std::max(w, 1)));
}

QSize LimitedText::minimumSizeHint() const { return QSize(0, heightForWidth(std::max(width(), 1))); }

void LimitedText::resizeEvent(QResizeEvent *)
{
    if (height() != heightForWidth(width()))
        updateGeometry();
}

void LimitedText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(m_color.resolve(this));
    Typography::draw(painter, rect(), m_text, m_font, m_maxLines);
}
