#pragma once
// Whether a day is a weekend day where the user lives: the locale's own
// weekend as ICU knows it (Saturday and Sunday in most regions, Friday and
// Saturday in some).

#include "APPKit/Support/Calendar.h"

#include <QDateTime>
#include <QString>

namespace Support {

// The day of `instant` in the calendar's zone, by the weekend of `localeName`.
bool isWeekend(const QDateTime &instant, const Calendar &calendar, const QString &localeName);

} // namespace Support
