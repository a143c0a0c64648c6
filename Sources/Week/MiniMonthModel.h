#pragma once
// The rail's month calendar as values: the shown month (paged by the
// chevrons, following the focused week only when it moves to another month),
// the Monday-first grid of that month, and each day cell's marks and name.

#include "APPKit/Scheduling/WeekFocus.h"
#include "APPKit/Support/Calendar.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace Week {

class MiniMonthModel {
public:
    // `calendar` is made Monday-first; the month shown starts at `now`.
    MiniMonthModel(WeekFocus focus, const Support::Calendar &calendar, const QDateTime &now, QString localeName);

    const WeekFocus &focus() const { return m_focus; }
    const QDateTime &shownMonth() const { return m_shownMonth; }
    const Support::Calendar &calendar() const { return m_calendar; }

    // The grid: blanks for the weekdays before the 1st, then each day's start.
    std::vector<std::optional<QDateTime>> monthDays() const;
    // Moves the shown month by whole months; the day of the month stays where
    // the target month has it, else becomes its last day.
    void shift(int months);
    // A new focus: the month follows it only when the focus day lies in
    // another month. The same focus again changes nothing.
    void setFocus(const WeekFocus &focus);

    // The full month name and the year ("February 2026").
    QString title() const;
    static const std::vector<QString> &weekdayLetters();

    struct Cell {
        int dayOfMonth = 0;
        bool isToday = false;
        bool isFocused = false;
        bool inShownWeek = false;
        QString accessibleName; // weekday, day and month written out
    };
    Cell cell(const QDateTime &day, const QDateTime &now) const;

private:
    WeekFocus m_focus;
    Support::Calendar m_calendar;
    QDateTime m_shownMonth;
    QString m_localeName;
};

} // namespace Week
