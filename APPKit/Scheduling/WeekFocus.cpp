#include "APPKit/Scheduling/WeekFocus.h"

#include <QtGlobal>

namespace {
constexpr int kMonday = 2;
}

Support::Calendar WeekFocus::mondayFirst(const Support::Calendar &calendar)
{
    return calendar.withFirstWeekday(kMonday);
}

QDateTime WeekFocus::weekStart(const Support::Calendar &calendar) const
{
    return mondayFirst(calendar).startOfWeek(day);
}

std::vector<QDateTime> WeekFocus::days(const Support::Calendar &calendar, int count) const
{
    if (count < 0)
        qFatal("WeekFocus::days: negative count %d", count);
    const Support::Calendar monday = mondayFirst(calendar);
    // Each day's midnight from its own date: stepping from the week start
    // would carry a skipped Monday midnight (moved to 01:00, say) into every
    // later day.
    const Support::DateParts start = monday.parts(monday.startOfWeek(day));
    std::vector<QDateTime> out;
    out.reserve(count);
    for (int offset = 0; offset < count; ++offset) {
        if (const auto date = monday.date(start.year, start.month, qint64(start.day) + offset))
            out.push_back(*date);
    }
    return out;
}

WeekFocus WeekFocus::shifted(int byWeeks, const Support::Calendar &calendar) const
{
    // Rebuilding the wall time would move an instant in a repeated hour to
    // the hour's first pass.
    if (byWeeks == 0)
        return *this;
    const auto moved = mondayFirst(calendar).addingDays(day, qint64(byWeeks) * 7);
    return moved ? WeekFocus(*moved) : *this;
}

bool WeekFocus::contains(const QDateTime &instant, const Support::Calendar &calendar) const
{
    const Support::Calendar monday = mondayFirst(calendar);
    return monday.startOfWeek(instant) == monday.startOfWeek(day);
}

int WeekFocus::weeksFromNow(const QDateTime &now, const Support::Calendar &calendar) const
{
    const Support::Calendar monday = mondayFirst(calendar);
    // Both are Monday midnights, so the calendar-day distance is a multiple of 7.
    const qint64 days = monday.wholeDaysBetween(monday.startOfWeek(now), monday.startOfWeek(day));
    return int(days / 7);
}

bool WeekFocus::isPast(const QDateTime &now, const Support::Calendar &calendar) const
{
    return weeksFromNow(now, calendar) < 0;
}

QString WeekFocus::title(const QDateTime &now, const Support::Calendar &calendar, const QString &localeName) const
{
    switch (weeksFromNow(now, calendar)) {
    case -1:
        return QStringLiteral("Last week");
    case 0:
        return QStringLiteral("This week");
    case 1:
        return QStringLiteral("Next week");
    default:
        break;
    }
    const Support::Calendar monday = mondayFirst(calendar);
    const QDateTime start = monday.startOfWeek(day);
    const bool sameYear = monday.parts(start).year == monday.parts(now).year;
    return QStringLiteral("Week of ")
        + monday.format(start, sameYear ? QStringLiteral("dMMM") : QStringLiteral("dMMMy"), localeName);
}

std::optional<QString> WeekFocus::distanceLabel(const QDateTime &now, const Support::Calendar &calendar) const
{
    const int weeks = weeksFromNow(now, calendar);
    if (weeks == 0)
        return std::nullopt;
    if (weeks == -1)
        return QStringLiteral("1 week back");
    if (weeks == 1)
        return QStringLiteral("1 week ahead");
    if (weeks < 0)
        return QString::number(-qint64(weeks)) + QStringLiteral(" weeks back");
    return QString::number(weeks) + QStringLiteral(" weeks ahead");
}

QString WeekFocus::rangeLabel(const Support::Calendar &calendar, int count, const QString &localeName) const
{
    const std::vector<QDateTime> list = days(calendar, count);
    if (list.empty())
        return {};
    const Support::Calendar monday = mondayFirst(calendar);
    const Support::DateParts first = monday.parts(list.front());
    const Support::DateParts last = monday.parts(list.back());
    const bool sameMonth = first.year == last.year && first.month == last.month;
    const QString head = monday.format(list.front(), sameMonth ? QStringLiteral("d") : QStringLiteral("dMMM"), localeName);
    return head + QStringLiteral(" \u2013 ") + monday.format(list.back(), QStringLiteral("dMMM"), localeName);
}
