#include "Sources/DesignSystem/Typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace Typography {

QStringList lines(const QString &text, const QFont &font, qreal width, int maxLines)
{
    const QFontMetricsF metrics(font);
    QStringList out;
    if (width <= 0)
        return out;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        QTextLayout layout(paragraphs[p], font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            const bool last = maxLines > 0 && out.size() == maxLines - 1;
            if (last) {
                // The rest of the text on the last line, elided at its tail.
                QStringList rest{paragraphs[p].mid(line.textStart())};
                for (qsizetype q = p + 1; q < paragraphs.size(); ++q)
                    rest << paragraphs[q];
                const QString remaining = rest.join(QLatin1Char(' '));
                out << metrics.elidedText(remaining, Qt::ElideRight, width);
                layout.endLayout();
                return out;
            }
            out << paragraphs[p].mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        if (paragraphs[p].isEmpty())
            out << QString();
    }
    return out;
}

qreal width(const QString &text, const QFont &font)
{
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

qreal draw(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font, int maxLines, qreal lineSpacing,
           Qt::Alignment alignment)
{
    const QFontMetricsF metrics(font);
    const QStringList set = lines(text, font, rect.width(), maxLines);
    painter.setFont(font);
    qreal y = rect.top();
    for (const QString &line : set) {
        painter.drawText(QRectF(rect.left(), y, rect.width(), metrics.height()), int(alignment | Qt::AlignVCenter), line);
        y += metrics.height() + lineSpacing;
    }
    return set.isEmpty() ? 0 : y - rect.top() - lineSpacing;
}

} // namespace Typography
