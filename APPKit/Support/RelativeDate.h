#pragma once
// "yesterday", "in 3 hours", "2 wk. ago": a moment told relative to now in
// its largest non-zero unit, with named days where the language has them.
// Wide units for rows and panes, short ones for compact lines.

#include <QDateTime>
#include <QString>

namespace Support::RelativeDate {

enum class Style { wide, shortUnits };

// `date` relative to `now`, in the given locale (default: the user's
// formatting locale). Invalid instants give an empty text.
QString format(const QDateTime &date, const QDateTime &now, Style style = Style::wide,
               const QString &localeName = QString());

} // namespace Support::RelativeDate
