#pragma once
// Gregorian calendar arithmetic in a named IANA time zone (ICU). Instants are
// QDateTime in UTC; wall-clock questions always name their zone.
//
// Wall times that a daylight-saving change skips move to the next valid time;
// wall times that occur twice take the first occurrence. Components outside
// their usual ranges carry over (month 13, day 0, hour -1 ...).

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

namespace Support {

struct DateParts {
    int year = 0;
    int month = 0;   // 1..12
    int day = 0;     // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 0; // 1 = Sunday ... 7 = Saturday
    int dayOfYear = 0;
};

class Calendar {
public:
    // An unknown zone id falls back to GMT; use isKnownZone first where that matters.
    explicit Calendar(const QString &timeZoneId);
    // The user's calendar: their zone (TZ, then the system setting) and the
    // first weekday of their locale (currentLocaleName).
    static Calendar current();
    // The first weekday ICU gives a locale ("en_US" 1 = Sunday, "de_DE" 2 =
    // Monday); 1 for a locale ICU can't place.
    static int localeFirstWeekday(const QString &localeName);
    static QString systemZoneId();
    static bool isKnownZone(const QString &timeZoneId);

    QString timeZoneId() const { return m_zone; }
    Calendar withTimeZone(const QString &timeZoneId) const;
    // 1 = Sunday ... 7 = Saturday. Only week questions use it.
    int firstWeekday() const { return m_firstWeekday; }
    Calendar withFirstWeekday(int weekday) const;

    DateParts parts(const QDateTime &instant) const;
    int offsetSeconds(const QDateTime &instant) const; // zone offset incl. DST

    // The instant at the given wall-clock components (carry-over applies).
    std::optional<QDateTime> date(qint64 year, qint64 month, qint64 day,
                                  qint64 hour = 0, qint64 minute = 0, qint64 second = 0) const;
    QDateTime startOfDay(const QDateTime &instant) const;
    // The same calendar day as `instant`, at the given time of day.
    std::optional<QDateTime> settingTime(const QDateTime &instant, int hour, int minute, int second) const;
    // Calendar-unit additions keeping the wall time where it exists.
    std::optional<QDateTime> addingDays(const QDateTime &instant, qint64 days) const;
    std::optional<QDateTime> addingMonths(const QDateTime &instant, qint64 months) const;
    std::optional<QDateTime> addingMinutes(const QDateTime &instant, qint64 minutes) const;
    // Start of the week (firstWeekday) that holds `instant`.
    QDateTime startOfWeek(const QDateTime &instant) const;

    bool isSameDay(const QDateTime &a, const QDateTime &b) const;
    // Whole units from `from` to `to` as the calendar counts them (negative
    // when `to` is earlier). A day across a DST change still counts as one.
    qint64 wholeDaysBetween(const QDateTime &from, const QDateTime &to) const;
    qint64 wholeHoursBetween(const QDateTime &from, const QDateTime &to) const;
    qint64 wholeMinutesBetween(const QDateTime &from, const QDateTime &to) const;
    // Calendar days between the days of two instants (midnight to midnight).
    qint64 dayDistance(const QDateTime &from, const QDateTime &to) const;

    // Locale-aware text from an ICU skeleton such as "EEEdMMM" or "jmm".
    QString format(const QDateTime &instant, const QString &skeleton, const QString &localeName) const;
    // Exact ICU pattern (no locale adaptation), e.g. "yyyy-MM-dd".
    QString formatPattern(const QDateTime &instant, const QString &pattern, const QString &localeName = QStringLiteral("en_US_POSIX")) const;
    // "2026-03-05T14:07:09+01:00" (whole seconds, "Z" at offset zero).
    QString isoLocalWithOffset(const QDateTime &instant) const;
    // "2026-03-05T14:07:09" (local wall time, no zone).
    QString isoLocalWithoutZone(const QDateTime &instant) const;

    bool operator==(const Calendar &other) const {
        return m_zone == other.m_zone && m_firstWeekday == other.m_firstWeekday;
    }

private:
    QString m_zone;
    int m_firstWeekday = 1;
};

// The user's locale name for formatting (LC_TIME / LANG, else "en_US").
QString currentLocaleName();

} // namespace Support
