#include "Calendar.h"

#include <unicode/basictz.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/ucal.h>

#include <QFile>
#include <QTimeZone>
#include <limits>
#include <map>
#include <vector>

namespace Support {

namespace {

icu::UnicodeString toICU(const QString &s)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t *>(s.utf16()), int32_t(s.size()));
}

QString fromICU(const icu::UnicodeString &s)
{
    return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

UDate toUDate(const QDateTime &t)
{
    return UDate(t.toMSecsSinceEpoch());
}

QDateTime fromUDate(UDate d)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(d), Qt::UTC);
}

// An ICU calendar configured the way every operation here expects (ICU
// calendars are mutable and not safe to share between threads).
std::unique_ptr<icu::GregorianCalendar> makeCalendar(const QString &zone, int firstWeekday)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::TimeZone *tz = icu::TimeZone::createTimeZone(toICU(zone));
    auto cal = std::make_unique<icu::GregorianCalendar>(tz, icu::Locale::getRoot(), status);
    // Proleptic Gregorian everywhere, like the rest of the system.
    cal->setGregorianChange(-std::numeric_limits<double>::max(), status);
    cal->setLenient(true);
    cal->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    cal->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    cal->setFirstDayOfWeek(UCalendarDaysOfWeek(firstWeekday));
    cal->setMinimalDaysInFirstWeek(4);
    return cal;
}

// Configuring an ICU calendar (zone lookup, week data) costs far more than
// any question asked of it, so each thread keeps the calendars it has made,
// one per zone and first weekday. Every operation resets the calendar it
// borrows (setTime or clear) before use and asks nothing else meanwhile.
icu::GregorianCalendar &calendarFor(const QString &zone, int firstWeekday)
{
    struct Entry {
        QString zone;
        int firstWeekday;
        std::unique_ptr<icu::GregorianCalendar> calendar;
    };
    constexpr size_t limit = 16;
    thread_local std::vector<Entry> calendars;
    for (size_t i = 0; i < calendars.size(); ++i) {
        if (calendars[i].firstWeekday == firstWeekday && calendars[i].zone == zone) {
            if (i != 0) // most recently used first
                std::swap(calendars[i], calendars[0]);
            return *calendars[0].calendar;
        }
    }
    if (calendars.size() >= limit)
        calendars.pop_back();
    calendars.insert(calendars.begin(), Entry{zone, firstWeekday, makeCalendar(zone, firstWeekday)});
    return *calendars[0].calendar;
}

bool fitsInt32(qint64 v)
{
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

qint64 fieldDifference(const QString &zone, int fdw, const QDateTime &from, const QDateTime &to, UCalendarDateFields field)
{
    icu::GregorianCalendar *cal = &calendarFor(zone, fdw);
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(from), status);
    const int32_t diff = cal->fieldDifference(toUDate(to), field, status);
    return U_SUCCESS(status) ? diff : 0;
}

} // namespace

Calendar::Calendar(const QString &timeZoneId) : m_zone(timeZoneId)
{
    if (!isKnownZone(m_zone))
        m_zone = QStringLiteral("GMT");
}

QString Calendar::systemZoneId()
{
    const QByteArray tzEnv = qgetenv("TZ");
    if (!tzEnv.isEmpty()) {
        QString id = QString::fromUtf8(tzEnv);
        if (id.startsWith(QLatin1Char(':')))
            id.remove(0, 1);
        if (isKnownZone(id))
            return id;
    }
    const QByteArray sys = QTimeZone::systemTimeZoneId();
    if (!sys.isEmpty() && isKnownZone(QString::fromUtf8(sys)))
        return QString::fromUtf8(sys);
    icu::UnicodeString id;
    std::unique_ptr<icu::TimeZone> def(icu::TimeZone::createDefault());
    def->getID(id);
    const QString out = fromICU(id);
    return isKnownZone(out) ? out : QStringLiteral("UTC");
}

Calendar Calendar::current()
{
    return Calendar(systemZoneId()).withFirstWeekday(localeFirstWeekday(currentLocaleName()));
}

int Calendar::localeFirstWeekday(const QString &localeName)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(localeName.toUtf8().constData());
    std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(locale, status));
    if (U_FAILURE(status) || !cal)
        return 1;
    const int weekday = int(cal->getFirstDayOfWeek(status));
    return U_SUCCESS(status) && weekday >= 1 && weekday <= 7 ? weekday : 1;
}

bool Calendar::isKnownZone(const QString &timeZoneId)
{
    if (timeZoneId.isEmpty())
        return false;
    icu::UnicodeString canonical;
    UBool isSystem = false;
    UErrorCode status = U_ZERO_ERROR;
    icu::TimeZone::getCanonicalID(toICU(timeZoneId), canonical, isSystem, status);
    return U_SUCCESS(status) && isSystem;
}

Calendar Calendar::withTimeZone(const QString &timeZoneId) const
{
    Calendar c(timeZoneId);
    c.m_firstWeekday = m_firstWeekday;
    return c;
}

Calendar Calendar::withFirstWeekday(int weekday) const
{
    Calendar c = *this;
    c.m_firstWeekday = (weekday >= 1 && weekday <= 7) ? weekday : 1;
    return c;
}

DateParts Calendar::parts(const QDateTime &instant) const
{
    icu::GregorianCalendar *cal = &calendarFor(m_zone, m_firstWeekday);
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(instant), status);
    DateParts p;
    p.year = cal->get(UCAL_EXTENDED_YEAR, status);
    p.month = cal->get(UCAL_MONTH, status) + 1;
    p.day = cal->get(UCAL_DATE, status);
    p.hour = cal->get(UCAL_HOUR_OF_DAY, status);
    p.minute = cal->get(UCAL_MINUTE, status);
    p.second = cal->get(UCAL_SECOND, status);
    p.weekday = cal->get(UCAL_DAY_OF_WEEK, status);
    p.dayOfYear = cal->get(UCAL_DAY_OF_YEAR, status);
    return p;
}

int Calendar::offsetSeconds(const QDateTime &instant) const
{
    icu::GregorianCalendar *cal = &calendarFor(m_zone, m_firstWeekday);
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(instant), status);
    const int32_t ms = cal->get(UCAL_ZONE_OFFSET, status) + cal->get(UCAL_DST_OFFSET, status);
    return U_SUCCESS(status) ? ms / 1000 : 0;
}

std::optional<QDateTime> Calendar::date(qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute, qint64 second) const
{
    if (!fitsInt32(year) || !fitsInt32(month) || !fitsInt32(day) || !fitsInt32(hour) || !fitsInt32(minute) || !fitsInt32(second))
        return std::nullopt;
    icu::GregorianCalendar *cal = &calendarFor(m_zone, m_firstWeekday);
    UErrorCode status = U_ZERO_ERROR;
    int32_t y = int32_t(year);
    int32_t mo = int32_t(month - 1);
    int32_t d = int32_t(day);
    // A date that exists needs no carrying (both calendars are proleptic
    // Gregorian; QDate has no year 0, so only years from 1 take this way).
    if (year < 1 || !QDate::isValid(int(year), int(month), int(day))) {
        cal->clear();
        // Set the date first at midnight; add the time units so that large
        // values carry over without overflowing one field.
        cal->set(UCAL_EXTENDED_YEAR, int32_t(year));
        cal->set(UCAL_MONTH, 0);
        cal->set(UCAL_DATE, 1);
        cal->add(UCAL_MONTH, int32_t(month - 1), status);
        cal->add(UCAL_DATE, int32_t(day - 1), status);
        if (U_FAILURE(status))
            return std::nullopt;
        y = cal->get(UCAL_EXTENDED_YEAR, status);
        mo = cal->get(UCAL_MONTH, status);
        d = cal->get(UCAL_DATE, status);
    }
    // Time of day: set wall-clock fields directly when in range so skipped and
    // repeated wall times follow the calendar's options; otherwise carry over.
    if (hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60) {
        cal->clear();
        cal->set(UCAL_EXTENDED_YEAR, y);
        cal->set(UCAL_MONTH, mo);
        cal->set(UCAL_DATE, d);
        cal->set(UCAL_HOUR_OF_DAY, int32_t(hour));
        cal->set(UCAL_MINUTE, int32_t(minute));
        cal->set(UCAL_SECOND, int32_t(second));
    } else {
        const qint64 totalSeconds = hour * 3600 + minute * 60 + second;
        qint64 dayShift = totalSeconds / 86400;
        qint64 rest = totalSeconds % 86400;
        if (rest < 0) {
            rest += 86400;
            dayShift -= 1;
        }
        cal->clear();
        cal->set(UCAL_EXTENDED_YEAR, y);
        cal->set(UCAL_MONTH, mo);
        cal->set(UCAL_DATE, d);
        if (!fitsInt32(dayShift))
            return std::nullopt;
        cal->add(UCAL_DATE, int32_t(dayShift), status);
        const int32_t y2 = cal->get(UCAL_EXTENDED_YEAR, status);
        const int32_t mo2 = cal->get(UCAL_MONTH, status);
        const int32_t d2 = cal->get(UCAL_DATE, status);
        cal->clear();
        cal->set(UCAL_EXTENDED_YEAR, y2);
        cal->set(UCAL_MONTH, mo2);
        cal->set(UCAL_DATE, d2);
        cal->set(UCAL_HOUR_OF_DAY, int32_t(rest / 3600));
        cal->set(UCAL_MINUTE, int32_t((rest / 60) % 60));
        cal->set(UCAL_SECOND, int32_t(rest % 60));
    }
    const UDate t = cal->getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return fromUDate(t);
}

QDateTime Calendar::startOfDay(const QDateTime &instant) const
{
    const DateParts p = parts(instant);
    return date(p.year, p.month, p.day).value_or(instant);
}

std::optional<QDateTime> Calendar::settingTime(const QDateTime &instant, int hour, int minute, int second) const
{
    const DateParts p = parts(instant);
    return date(p.year, p.month, p.day, hour, minute, second);
}

namespace {
std::optional<QDateTime> addField(const QString &zone, int fdw, const QDateTime &instant, UCalendarDateFields field, qint64 amount)
{
    if (!fitsInt32(amount))
        return std::nullopt;
    icu::GregorianCalendar *cal = &calendarFor(zone, fdw);
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(instant), status);
    cal->add(field, int32_t(amount), status);
    const UDate t = cal->getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return fromUDate(t);
}
} // namespace

std::optional<QDateTime> Calendar::addingDays(const QDateTime &instant, qint64 days) const
{
    // Keep the wall time: rebuild from components so a skipped time moves
    // forward and a repeated one takes the first occurrence.
    const DateParts p = parts(instant);
    auto out = date(p.year, p.month, qint64(p.day) + days, p.hour, p.minute, p.second);
    if (out)
        *out = out->addMSecs(instant.time().msec());
    return out;
}

std::optional<QDateTime> Calendar::addingMonths(const QDateTime &instant, qint64 months) const
{
    return addField(m_zone, m_firstWeekday, instant, UCAL_MONTH, months);
}

std::optional<QDateTime> Calendar::addingMinutes(const QDateTime &instant, qint64 minutes) const
{
    if (minutes > std::numeric_limits<qint64>::max() / 60000 || minutes < std::numeric_limits<qint64>::min() / 60000)
        return std::nullopt;
    return instant.addMSecs(minutes * 60000);
}

QDateTime Calendar::startOfWeek(const QDateTime &instant) const
{
    const DateParts p = parts(instant);
    const int back = (p.weekday - m_firstWeekday + 7) % 7;
    return date(p.year, p.month, qint64(p.day) - back).value_or(startOfDay(instant));
}

bool Calendar::isSameDay(const QDateTime &a, const QDateTime &b) const
{
    const DateParts pa = parts(a);
    const DateParts pb = parts(b);
    return pa.year == pb.year && pa.month == pb.month && pa.day == pb.day;
}

qint64 Calendar::wholeDaysBetween(const QDateTime &from, const QDateTime &to) const
{
    return fieldDifference(m_zone, m_firstWeekday, from, to, UCAL_DATE);
}

qint64 Calendar::wholeHoursBetween(const QDateTime &from, const QDateTime &to) const
{
    return (to.toMSecsSinceEpoch() - from.toMSecsSinceEpoch()) / 3600000;
}

qint64 Calendar::wholeMinutesBetween(const QDateTime &from, const QDateTime &to) const
{
    return (to.toMSecsSinceEpoch() - from.toMSecsSinceEpoch()) / 60000;
}

qint64 Calendar::dayDistance(const QDateTime &from, const QDateTime &to) const
{
    const DateParts a = parts(from);
    const DateParts b = parts(to);
    const QDate da(a.year, a.month, a.day);
    const QDate db(b.year, b.month, b.day);
    return da.daysTo(db);
}

namespace {
// Building a formatter reads locale data and is costly, so each thread keeps
// the generators and formatters it has used (ICU's are not safe to share).
// A formatter holds its own calendar in the zone and first weekday it was
// made for, so every key names them.
constexpr size_t formatterCacheLimit = 64;

icu::UnicodeString bestPattern(const QString &skeleton, const QString &localeName)
{
    thread_local std::map<QString, std::unique_ptr<icu::DateTimePatternGenerator>> generators;
    thread_local std::map<QString, icu::UnicodeString> patterns;
    const QString key = localeName + QChar(0x1F) + skeleton;
    if (const auto known = patterns.find(key); known != patterns.end())
        return known->second;
    auto generator = generators.find(localeName);
    if (generator == generators.end()) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale(localeName.toUtf8().constData());
        std::unique_ptr<icu::DateTimePatternGenerator> made(icu::DateTimePatternGenerator::createInstance(locale, status));
        if (U_FAILURE(status) || !made)
            return {};
        if (generators.size() >= formatterCacheLimit)
            generators.clear();
        generator = generators.emplace(localeName, std::move(made)).first;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString pattern = generator->second->getBestPattern(toICU(skeleton), status);
    if (U_FAILURE(status))
        return {};
    if (patterns.size() >= formatterCacheLimit)
        patterns.clear();
    patterns.emplace(key, pattern);
    return pattern;
}

QString formatWithPattern(const icu::UnicodeString &pattern, const QString &localeName, const QString &zone,
                          int firstWeekday, const QDateTime &instant)
{
    thread_local std::map<QString, std::unique_ptr<icu::SimpleDateFormat>> formatters;
    const QString key = localeName + QChar(0x1F) + zone + QChar(0x1F) + QString::number(firstWeekday) + QChar(0x1F)
        + fromICU(pattern);
    auto formatter = formatters.find(key);
    if (formatter == formatters.end()) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale(localeName.toUtf8().constData());
        auto made = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
        if (U_FAILURE(status))
            return QString();
        made->adoptCalendar(makeCalendar(zone, firstWeekday).release());
        if (formatters.size() >= formatterCacheLimit)
            formatters.clear();
        formatter = formatters.emplace(key, std::move(made)).first;
    }
    icu::UnicodeString out;
    formatter->second->format(toUDate(instant), out);
    return fromICU(out);
}
} // namespace

QString Calendar::format(const QDateTime &instant, const QString &skeleton, const QString &localeName) const
{
    const icu::UnicodeString pattern = bestPattern(skeleton, localeName);
    if (pattern.isEmpty())
        return QString();
    return formatWithPattern(pattern, localeName, m_zone, m_firstWeekday, instant);
}

QString Calendar::formatPattern(const QDateTime &instant, const QString &pattern, const QString &localeName) const
{
    return formatWithPattern(toICU(pattern), localeName, m_zone, m_firstWeekday, instant);
}

QString Calendar::isoLocalWithOffset(const QDateTime &instant) const
{
    const QDateTime whole = QDateTime::fromSecsSinceEpoch(instant.toSecsSinceEpoch(), Qt::UTC);
    const QString local = isoLocalWithoutZone(whole);
    const int offset = offsetSeconds(whole);
    if (offset == 0)
        return local + QLatin1Char('Z');
    const int abs = offset < 0 ? -offset : offset;
    return local + QString::asprintf("%c%02d:%02d", offset < 0 ? '-' : '+', abs / 3600, (abs / 60) % 60);
}

QString Calendar::isoLocalWithoutZone(const QDateTime &instant) const
{
    const DateParts p = parts(instant);
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
}

QString currentLocaleName()
{
    for (const char *var : {"LC_ALL", "LC_TIME", "LANG"}) {
        QByteArray v = qgetenv(var);
        if (v.isEmpty())
            continue;
        const int dot = v.indexOf('.');
        if (dot >= 0)
            v.truncate(dot);
        const int at = v.indexOf('@');
        if (at >= 0)
            v.truncate(at);
        if (v == "C" || v == "POSIX")
            return QStringLiteral("en_US");
        return QString::fromLatin1(v);
    }
    return QStringLiteral("en_US");
}

} // namespace Support
