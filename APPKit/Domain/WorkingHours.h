#pragma once
// When the user is willing to meet: working windows per weekday, in minutes
// after the start of the day. Weekday keys follow the Gregorian numbering
// (1 Sunday ... 7 Saturday); a weekday without a key, or with no windows, has
// no working time. The windows of a day are used in their stored order.

#include <map>
#include <vector>

struct WorkingHours {
    class Window {
    public:
        // startMinute < endMinute is a precondition: anything else is a
        // programming error and stops the process. A minute past the length
        // of the day reaches into the next day and is used unchanged.
        Window(int startMinute, int endMinute);

        int startMinute() const { return m_start; }
        int endMinute() const { return m_end; }
        bool operator==(const Window &) const = default;

    private:
        int m_start;
        int m_end;
    };

    std::map<int, std::vector<Window>> byWeekday;

    explicit WorkingHours(std::map<int, std::vector<Window>> byWeekday) : byWeekday(std::move(byWeekday)) {}

    // The same single window on Monday to Friday, nothing at the weekend.
    // Same precondition as Window: from < to.
    static WorkingHours weekdays(int from, int to);
    // The same single window on all seven days. Same precondition.
    static WorkingHours everyDay(int from, int to);

    // The windows of one weekday; empty when it has none.
    const std::vector<Window> &windows(int weekday) const;

    bool operator==(const WorkingHours &) const = default;
};
