#include "APPKit/Cards/CardUrgency.h"

#include "APPKit/Cards/Card.h"

namespace Cards {

namespace Urgency {

const QList<CardUrgency> &allCases()
{
    static const QList<CardUrgency> cases{CardUrgency::overdue, CardUrgency::today, CardUrgency::thisWeek,
                                          CardUrgency::later, CardUrgency::done};
    return cases;
}

std::optional<CardUrgency> fromRawValue(int rawValue)
{
    if (rawValue < 0 || rawValue > 4)
        return std::nullopt;
    return CardUrgency(rawValue);
}

QString title(CardUrgency urgency)
{
    switch (urgency) {
    case CardUrgency::overdue:
        return QStringLiteral("Overdue");
    case CardUrgency::today:
        return QStringLiteral("Today");
    case CardUrgency::thisWeek:
        return QStringLiteral("This week");
    case CardUrgency::later:
        return QStringLiteral("Later");
    case CardUrgency::done:
        return QStringLiteral("Done");
    }
    return QString();
}

bool wearsCrayon(CardUrgency urgency)
{
    return urgency == CardUrgency::overdue || urgency == CardUrgency::today;
}

} // namespace Urgency

std::optional<QDateTime> Card::deadline(const Support::Calendar &calendar) const
{
    if (!due)
        return std::nullopt;
    const auto resolved = due->resolve(calendar);
    if (!resolved)
        return std::nullopt;
    if (due->hasTime())
        return resolved;
    // A whole day is due until its last second, on the user's calendar.
    if (const auto endOfDay = calendar.settingTime(*resolved, 23, 59, 59))
        return endOfDay;
    return resolved;
}

CardUrgency Card::urgency(const QDateTime &now, const Support::Calendar &calendar) const
{
    if (!isOpen())
        return CardUrgency::done;
    const auto limit = deadline(calendar);
    if (!limit)
        return CardUrgency::later;
    if (*limit < now)
        return CardUrgency::overdue;
    if (calendar.isSameDay(*limit, now))
        return CardUrgency::today;
    // A rolling week from now, not the calendar week.
    const auto weekAhead = calendar.addingDays(now, 7);
    if (weekAhead && *limit <= *weekAhead)
        return CardUrgency::thisWeek;
    return CardUrgency::later;
}

std::optional<QString> Card::lateness(const QDateTime &now, const Support::Calendar &calendar) const
{
    if (!isOpen())
        return std::nullopt;
    const auto limit = deadline(calendar);
    if (!limit || !(*limit < now))
        return std::nullopt;
    const qint64 days = calendar.wholeDaysBetween(*limit, now);
    if (days < 1) {
        const qint64 hours = calendar.wholeHoursBetween(*limit, now);
        if (hours < 1)
            return QStringLiteral("just now");
        if (hours == 1)
            return QStringLiteral("1 hour late");
        return QString::number(hours) + QStringLiteral(" hours late");
    }
    if (days == 1)
        return QStringLiteral("1 day late");
    return QString::number(days) + QStringLiteral(" days late");
}

} // namespace Cards
