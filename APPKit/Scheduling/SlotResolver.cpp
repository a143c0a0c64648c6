#include "APPKit/Scheduling/SlotResolver.h"

#include "APPKit/Support/Calendar.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

qint64 toMsecs(double seconds)
{
    return static_cast<qint64>(std::llround(seconds * 1000.0));
}

// One calendar day as the working-hours cut needs it, computed once per
// midnight: everything here follows from the midnight alone.
struct Day {
    std::vector<std::pair<QDateTime, QDateTime>> windows; // in stored order
    std::optional<QDateTime> next;                        // the following midnight
};

// The days of the search window, each midnight taken once from the calendar;
// the day holding an instant inside them is found by binary search. Instants
// outside (an all-day span reaching back before the window) ask the calendar.
class DayTable {
public:
    DayTable(const Support::Calendar &calendar, const WorkingHours &hours, const DateInterval &window)
        : m_calendar(calendar), m_hours(hours)
    {
        if (!(window.start < window.end))
            return;
        QDateTime midnight = m_calendar.startOfDay(window.start);
        while (midnight < window.end) {
            Day day = made(midnight);
            if (!day.next || *day.next <= midnight)
                break;
            const QDateTime next = *day.next;
            m_starts.push_back(midnight.toMSecsSinceEpoch());
            m_days.push_back(std::move(day));
            midnight = next;
        }
    }

    QDateTime startOfDay(const QDateTime &instant) const
    {
        if (const auto index = indexOf(instant))
            return QDateTime::fromMSecsSinceEpoch(m_starts[*index], Qt::UTC);
        return m_calendar.startOfDay(instant);
    }

    const Day &day(const QDateTime &midnight)
    {
        if (const auto index = indexOf(midnight); index && m_starts[*index] == midnight.toMSecsSinceEpoch())
            return m_days[*index];
        const qint64 key = midnight.toMSecsSinceEpoch();
        if (auto it = m_others.find(key); it != m_others.end())
            return it->second;
        return m_others.emplace(key, made(midnight)).first->second;
    }

private:
    Day made(const QDateTime &midnight) const
    {
        Day day;
        const Support::DateParts p = m_calendar.parts(midnight);
        for (const auto &window : m_hours.windows(p.weekday)) {
            const auto start = m_calendar.addingMinutes(midnight, window.startMinute());
            const auto end = m_calendar.addingMinutes(midnight, window.endMinute());
            if (start && end)
                day.windows.emplace_back(*start, *end);
        }
        // The next day's start, found from that day's own date: after a day
        // whose midnight is skipped, the next day still starts at midnight.
        day.next = m_calendar.date(p.year, p.month, qint64(p.day) + 1);
        return day;
    }

    std::optional<size_t> indexOf(const QDateTime &instant) const
    {
        if (m_starts.empty())
            return std::nullopt;
        const qint64 at = instant.toMSecsSinceEpoch();
        if (at < m_starts.front() || !(instant < *m_days.back().next))
            return std::nullopt;
        const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), at);
        return size_t(after - m_starts.begin()) - 1;
    }

    const Support::Calendar &m_calendar;
    const WorkingHours &m_hours;
    std::vector<qint64> m_starts; // the window's midnights, ascending
    std::vector<Day> m_days;      // the day starting at each of them
    std::unordered_map<qint64, Day> m_others;
};

using Interval = SlotResolver::Interval;

// Busy spans as working records; all-day spans become whole days (in the
// calendar's zone) that overlap the window.
std::vector<Interval> expand(const std::vector<BusyInterval> &spans, const DateInterval &window,
                             DayTable &days)
{
    std::vector<Interval> records;
    records.reserve(spans.size());
    for (const BusyInterval &span : spans) {
        if (!span.isAllDay) {
            records.push_back({span.start, span.end, span.location});
            continue;
        }
        QDateTime day = days.startOfDay(span.start);
        while (day < span.end) {
            const auto next = days.day(day).next;
            if (!next || *next <= day)
                break;
            if (day < window.end && *next > window.start)
                records.push_back({day, *next, span.location});
            day = *next;
        }
    }
    return records;
}

std::vector<Interval> merged(std::vector<Interval> records)
{
    std::stable_sort(records.begin(), records.end(),
                     [](const Interval &a, const Interval &b) { return a.start < b.start; });
    std::vector<Interval> out;
    for (Interval &record : records) {
        if (out.empty() || record.start > out.back().end)
            out.push_back(std::move(record));
        else if (record.end > out.back().end)
            out.back().end = record.end;
    }
    return out;
}

std::vector<Interval> subtracted(const DateInterval &window, const std::vector<Interval> &blockers)
{
    std::vector<Interval> free;
    QDateTime cursor = window.start;
    for (const Interval &blocker : blockers) {
        if (!(blocker.end > window.start && blocker.start < window.end))
            continue;
        if (blocker.start > cursor)
            free.push_back({cursor, blocker.start, std::nullopt});
        if (blocker.end > cursor)
            cursor = blocker.end;
    }
    if (cursor < window.end)
        free.push_back({cursor, window.end, std::nullopt});
    std::erase_if(free, [](const Interval &span) { return span.end <= span.start; });
    return free;
}

void cutToWorkingHours(const Interval &span, DayTable &days, std::vector<Interval> &out)
{
    QDateTime midnight = days.startOfDay(span.start);
    while (midnight < span.end) {
        const Day &day = days.day(midnight);
        for (const auto &[windowStart, windowEnd] : day.windows) {
            const QDateTime start = std::max(windowStart, span.start);
            const QDateTime end = std::min(windowEnd, span.end);
            if (start < end)
                out.push_back({start, end, std::nullopt});
        }
        if (!day.next || *day.next <= midnight)
            break;
        midnight = *day.next;
    }
}

// The nearest blocker that ends at or before `instant` (latest end; the
// earliest in the list among equal ends).
const Interval *nearestBefore(const std::vector<Interval> &blockers, const QDateTime &instant)
{
    const Interval *best = nullptr;
    for (const Interval &blocker : blockers) {
        if (blocker.end <= instant && (!best || blocker.end > best->end))
            best = &blocker;
    }
    return best;
}

// The nearest blocker that starts at or after `instant` (earliest start; the
// earliest in the list among equal starts).
const Interval *nearestAfter(const std::vector<Interval> &blockers, const QDateTime &instant)
{
    const Interval *best = nullptr;
    for (const Interval &blocker : blockers) {
        if (blocker.start >= instant && (!best || blocker.start < best->start))
            best = &blocker;
    }
    return best;
}

} // namespace

SlotResolver::SlotResolver(std::shared_ptr<const TravelTimeProvider> travel) : m_travel(std::move(travel)) {}

std::vector<TimeSlot> SlotResolver::resolve(const Query &query, const std::vector<BusyInterval> &busy,
                                            const SchedulingConstraints &constraints) const
{
    const Support::Calendar calendar(query.timeZone);
    const DateInterval &window = query.searchWindow;

    std::vector<BusyInterval> spans = busy;
    spans.insert(spans.end(), constraints.protectedBlocks.begin(), constraints.protectedBlocks.end());

    DayTable days(calendar, constraints.workingHours, window);
    std::vector<Interval> records = expand(spans, window, days);
    std::erase_if(records, [](const Interval &record) { return record.end <= record.start; });
    const std::vector<Interval> travelBlockers = records;

    const qint64 buffer = toMsecs(constraints.bufferBetweenEvents);
    for (Interval &record : records) {
        record.start = record.start.addMSecs(-buffer);
        record.end = record.end.addMSecs(buffer);
    }

    std::vector<Interval> pieces;
    for (const Interval &span : subtracted(window, merged(std::move(records))))
        cutToWorkingHours(span, days, pieces);

    if (query.meetingLocation && m_travel) {
        const Location &meeting = *query.meetingLocation;
        std::vector<Interval> shortened;
        for (Interval span : pieces) {
            if (const Interval *before = nearestBefore(travelBlockers, span.start); before && before->location) {
                if (const auto seconds = m_travel->travelTime(*before->location, meeting, span.start))
                    span.start = span.start.addMSecs(toMsecs(*seconds));
            }
            if (const Interval *after = nearestAfter(travelBlockers, span.end); after && after->location) {
                if (const auto seconds = m_travel->travelTime(meeting, *after->location, after->start))
                    span.end = span.end.addMSecs(-toMsecs(*seconds));
            }
            if (span.start < span.end)
                shortened.push_back(std::move(span));
        }
        pieces = std::move(shortened);
    }

    const qint64 shortest = toMsecs(std::max(constraints.minimumSlotDuration, query.requiredDuration));
    std::vector<TimeSlot> result;
    for (const Interval &piece : pieces) {
        if (piece.start.msecsTo(piece.end) >= shortest)
            result.emplace_back(piece.start, piece.end);
    }
    return result;
}
