#include "APPKit/Support/Weekend.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>

namespace Support {

bool isWeekend(const QDateTime &instant, const Calendar &calendar, const QString &localeName)
{
    const int weekday = calendar.parts(instant).weekday; // 1 = Sunday
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(localeName.toUtf8().constData());
    std::unique_ptr<icu::Calendar> icu(icu::Calendar::createInstance(locale, status));
    if (U_FAILURE(status) || !icu)
        return weekday == 1 || weekday == 7;
    const UCalendarWeekdayType type = icu->getDayOfWeekType(static_cast<UCalendarDaysOfWeek>(weekday), status);
    if (U_FAILURE(status))
        return weekday == 1 || weekday == 7;
    // A day whose weekend starts or ends part-way counts by its start.
    return type == UCAL_WEEKEND || type == UCAL_WEEKEND_CEASE;
}

} // namespace Support
