#include "APPKit/Support/RelativeDate.h"

#include "APPKit/Support/Calendar.h"

#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace Support::RelativeDate {

QString format(const QDateTime &date, const QDateTime &now, Style style, const QString &localeName)
{
    if (!date.isValid() || !now.isValid())
        return {};
    const icu::Locale locale((localeName.isEmpty() ? currentLocaleName() : localeName).toUtf8().constData());
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(locale, nullptr,
                                             style == Style::wide ? UDAT_STYLE_LONG : UDAT_STYLE_SHORT,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status))
        return {};

    const double seconds = double(now.msecsTo(date)) / 1000.0;
    const double magnitude = std::abs(seconds);
    struct Unit { double length; URelativeDateTimeUnit unit; };
    static const Unit units[] = {
        {365.0 * 86400, UDAT_REL_UNIT_YEAR}, {30.0 * 86400, UDAT_REL_UNIT_MONTH}, {7.0 * 86400, UDAT_REL_UNIT_WEEK},
        {86400, UDAT_REL_UNIT_DAY},          {3600, UDAT_REL_UNIT_HOUR},          {60, UDAT_REL_UNIT_MINUTE},
    };
    double amount = std::trunc(seconds);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const Unit &u : units)
        if (magnitude >= u.length) {
            amount = std::trunc(seconds / u.length);
            unit = u.unit;
            break;
        }
    icu::UnicodeString out;
    // The named form: "yesterday", "tomorrow", "now", else "3 days ago".
    formatter.format(amount == 0 ? 0.0 : amount, unit, out, status);
    if (U_FAILURE(status))
        return {};
    return QString(reinterpret_cast<const QChar *>(out.getBuffer()), out.length());
}

} // namespace Support::RelativeDate
