#include "APPKit/Cards/DueDate.h"

#include "APPKit/Support/Json.h"
#include "APPKit/Support/OptionalText.h"
#include "APPKit/Support/Text.h"

#include <QStringList>
#include <cmath>
#include <limits>
#include <vector>

namespace Cards {

namespace {

// A decimal integer of 64 signed bits: an optional sign and ASCII digits,
// nothing else.
std::optional<qint64> readInteger(const QString &piece)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < piece.size() && (piece[i] == u'+' || piece[i] == u'-')) {
        negative = piece[i] == u'-';
        ++i;
    }
    if (i == piece.size())
        return std::nullopt;
    // Accumulate negatively so that the most negative value fits too.
    qint64 value = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (; i < piece.size(); ++i) {
        const char16_t c = piece[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    if (value == lowest)
        return std::nullopt;
    return -value;
}

// The integers of `text` split at `separator`; empty pieces and pieces that
// do not read are dropped.
std::vector<qint64> readIntegers(const QString &text, QChar separator)
{
    std::vector<qint64> out;
    for (const QString &piece : text.split(separator, Qt::SkipEmptyParts)) {
        if (const auto n = readInteger(piece))
            out.push_back(*n);
    }
    return out;
}

// Whether `instant` lies where the date's fields carry over to: the calendar
// library wraps or clamps years beyond its range (year 9999999 comes back as
// a year before Christ) instead of failing, and such an instant is no due date.
bool formedFaithfully(const QDateTime &instant, qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute)
{
    if (!instant.isValid())
        return false;
    // The year the month carries the date to, moved on by the days and time
    // at the mean Gregorian year; the real calendar never strays from that
    // estimate by a year, the zone by a day. The calendar only forms dates
    // from fields of 32 bits, so none of this overflows.
    const qint64 monthYear = year + (month >= 1 ? (month - 1) / 12 : -((12 - month) / 12));
    const double carriedDays = double(day) + double(hour) / 24 + double(minute) / 1440;
    const double expected = double(monthYear) + carriedDays / 365.2425;
    return std::fabs(double(instant.toUTC().date().year()) - expected) <= 2;
}

} // namespace

std::optional<QDateTime> DueDate::resolve(const Support::Calendar &calendar, int defaultHour) const
{
    const std::vector<qint64> ymd = readIntegers(date, u'-');
    if (ymd.size() != 3)
        return std::nullopt;
    const Support::Calendar zoned = Support::Calendar::isKnownZone(timeZone) ? calendar.withTimeZone(timeZone) : calendar;

    qint64 hour = defaultHour;
    qint64 minute = 0;
    if (time) {
        const std::vector<qint64> hm = readIntegers(*time, u':');
        if (hm.size() != 2)
            return std::nullopt;
        hour = hm[0];
        minute = hm[1];
        if (hour > 23 || minute > 59)
            return std::nullopt;
    }
    const std::optional<QDateTime> instant = zoned.date(ymd[0], ymd[1], ymd[2], hour, minute, 0);
    if (!instant || !formedFaithfully(*instant, ymd[0], ymd[1], ymd[2], hour, minute))
        return std::nullopt;
    return instant;
}

QJsonObject DueDate::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("date"), date);
    Support::Json::put(o, QStringLiteral("time"), time);
    o.insert(QStringLiteral("timeZone"), timeZone);
    return o;
}

namespace {
template <typename Value>
DueDate readDueDate(const Value &value)
{
    using namespace Support::Json;
    const auto o = asObject(value);
    return DueDate{requireString(o, QStringLiteral("date")), optionalString(o, QStringLiteral("time")),
                   requireString(o, QStringLiteral("timeZone"))};
}
} // namespace

DueDate DueDate::fromJson(const QJsonValue &value)
{
    return readDueDate(value);
}

DueDate DueDate::fromJson(const Support::Json::TreeValue &value)
{
    return readDueDate(value);
}

bool operator==(const DueDate &a, const DueDate &b)
{
    using Support::Text::canonicallyEqual;
    return canonicallyEqual(a.date, b.date) && canonicallyEqual(a.time, b.time)
        && canonicallyEqual(a.timeZone, b.timeZone);
}

size_t DueDate::hash(size_t seed) const
{
    using Support::Text::canonicalHash;
    return qHashMulti(seed, canonicalHash(date), canonicalHash(time), canonicalHash(timeZone));
}

} // namespace Cards
