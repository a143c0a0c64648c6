#pragma once
// Text set within a line limit: wrapped to a width, the last line that fits
// elided at its tail. Every view with a line limit goes through here, so
// they all cut text the same way.

#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace Typography {

// The lines of `text` wrapped to `width`; with `maxLines` > 0 at most that
// many, the last one elided when text remains. Line breaks in the text are
// kept.
QStringList lines(const QString &text, const QFont &font, qreal width, int maxLines);
// The natural width of one line of `text` (its widest line).
qreal width(const QString &text, const QFont &font);
// Draws the lines top-aligned in `rect`, `lineSpacing` apart (beyond the
// font's own line height). Returns the height used.
qreal draw(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font, int maxLines,
           qreal lineSpacing = 0, Qt::Alignment alignment = Qt::AlignLeft);

} // namespace Typography
