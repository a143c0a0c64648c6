#pragma once
// The week the week view shows, held as any one moment inside it, with the
// week arithmetic and the header labels. Weeks always start on Monday,
// whatever the given calendar's first weekday; all instants are computed in
// the calendar's time zone. Pure: the current instant is always an argument.

#include "APPKit/Support/Calendar.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

class WeekFocus {
public:
    QDateTime day; // stored unchanged, not moved to the week start or midnight

    explicit WeekFocus(QDateTime day) : day(std::move(day)) {}
    static WeekFocus today(const QDateTime &now) { return WeekFocus(now); }
    static Support::Calendar mondayFirst(const Support::Calendar &calendar);

    // Local midnight of the Monday that begins the week holding `day`.
    QDateTime weekStart(const Support::Calendar &calendar) const;
    // The starts of `count` consecutive days from the week start (midnight,
    // or the first valid time where midnight is skipped). count >= 0.
    std::vector<QDateTime> days(const Support::Calendar &calendar, int count) const;
    // Moved by whole weeks, keeping weekday and time of day.
    WeekFocus shifted(int byWeeks, const Support::Calendar &calendar) const;
    // Whether `instant` lies in the same Monday-first week.
    bool contains(const QDateTime &instant, const Support::Calendar &calendar) const;
    // Whole weeks from the week of `now` to this week; negative for the past.
    int weeksFromNow(const QDateTime &now, const Support::Calendar &calendar) const;
    bool isPast(const QDateTime &now, const Support::Calendar &calendar) const;

    // Header texts. Dates are formatted in `localeName` (the user's locale
    // when not given); the words around them are not localised.
    QString title(const QDateTime &now, const Support::Calendar &calendar,
                  const QString &localeName = Support::currentLocaleName()) const;
    std::optional<QString> distanceLabel(const QDateTime &now, const Support::Calendar &calendar) const;
    QString rangeLabel(const Support::Calendar &calendar, int count,
                       const QString &localeName = Support::currentLocaleName()) const;

    bool operator==(const WeekFocus &) const = default;
};
