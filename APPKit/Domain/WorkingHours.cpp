#include "APPKit/Domain/WorkingHours.h"

#include <QtGlobal>

WorkingHours::Window::Window(int startMinute, int endMinute)
    : m_start(startMinute), m_end(endMinute)
{
    if (startMinute >= endMinute)
        qFatal("WorkingHours::Window: start minute %d is not before end minute %d", startMinute, endMinute);
}

WorkingHours WorkingHours::weekdays(int from, int to)
{
    const Window window(from, to);
    std::map<int, std::vector<Window>> days;
    for (int weekday = 2; weekday <= 6; ++weekday)
        days.emplace(weekday, std::vector<Window>{window});
    return WorkingHours(std::move(days));
}

WorkingHours WorkingHours::everyDay(int from, int to)
{
    const Window window(from, to);
    std::map<int, std::vector<Window>> days;
    for (int weekday = 1; weekday <= 7; ++weekday)
        days.emplace(weekday, std::vector<Window>{window});
    return WorkingHours(std::move(days));
}

const std::vector<WorkingHours::Window> &WorkingHours::windows(int weekday) const
{
    static const std::vector<Window> none;
    const auto it = byWeekday.find(weekday);
    return it == byWeekday.end() ? none : it->second;
}
