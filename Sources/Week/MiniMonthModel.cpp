#include "Sources/Week/MiniMonthModel.h"

namespace Week {

MiniMonthModel::MiniMonthModel(WeekFocus focus, const Support::Calendar &calendar, const QDateTime &now,
                               QString localeName)
    : m_focus(std::move(focus)), m_calendar(WeekFocus::mondayFirst(calendar)), m_shownMonth(now),
      m_localeName(std::move(localeName))
{
}

std::vector<std::optional<QDateTime>> MiniMonthModel::monthDays() const
{
    const Support::DateParts shown = m_calendar.parts(m_shownMonth);
    const auto first = m_calendar.date(shown.year, shown.month, 1);
    if (!first)
        return {};
    const auto next = m_calendar.addingMonths(*first, 1);
    if (!next)
        return {};
    const qint64 length = m_calendar.dayDistance(*first, *next);
    const int weekday = m_calendar.parts(*first).weekday;
    const int blanks = (weekday - 2 + 7) % 7;
    std::vector<std::optional<QDateTime>> cells(size_t(blanks), std::nullopt);
    for (qint64 n = 0; n < length; ++n) {
        if (const auto day = m_calendar.addingDays(*first, n))
            cells.emplace_back(*day);
    }
    return cells;
}

void MiniMonthModel::shift(int months)
{
    if (const auto moved = m_calendar.addingMonths(m_shownMonth, months))
        m_shownMonth = *moved;
}

void MiniMonthModel::setFocus(const WeekFocus &focus)
{
    if (focus == m_focus)
        return;
    m_focus = focus;
    const Support::DateParts a = m_calendar.parts(focus.day);
    const Support::DateParts b = m_calendar.parts(m_shownMonth);
    if (a.year != b.year || a.month != b.month)
        m_shownMonth = focus.day;
}

QString MiniMonthModel::title() const
{
    return m_calendar.format(m_shownMonth, QStringLiteral("MMMMy"), m_localeName);
}

const std::vector<QString> &MiniMonthModel::weekdayLetters()
{
    static const std::vector<QString> letters{QStringLiteral("M"), QStringLiteral("T"), QStringLiteral("W"),
                                              QStringLiteral("T"), QStringLiteral("F"), QStringLiteral("S"),
                                              QStringLiteral("S")};
    return letters;
}

MiniMonthModel::Cell MiniMonthModel::cell(const QDateTime &day, const QDateTime &now) const
{
    Cell c;
    c.dayOfMonth = m_calendar.parts(day).day;
    c.isToday = m_calendar.isSameDay(day, now);
    c.isFocused = m_calendar.isSameDay(day, m_focus.day);
    c.inShownWeek = m_focus.contains(day, m_calendar);
    c.accessibleName = m_calendar.format(day, QStringLiteral("EEEEdMMMM"), m_localeName);
    return c;
}

} // namespace Week
