// Free slots over a 180-day window holding 2,000 busy intervals (timed spans
// of 15 minutes to 3 hours in working time, every 20th an all-day span), with
// the week view's constraints; beside it, the floor of the same work: the
// same steps over integer milliseconds, each day's local midnight taken once.
#include "APPKit/Scheduling/SlotResolver.h"
#include "APPKit/Support/Calendar.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

struct Fixture {
    std::vector<BusyInterval> busy;
    SlotResolver::Query query{DateInterval({}, {}), 1800, std::nullopt, QStringLiteral("Europe/Berlin")};
    SchedulingConstraints constraints{WorkingHours({}), {}, 1800, 600};

    Fixture()
    {
        const Support::Calendar berlin(QStringLiteral("Europe/Berlin"));
        const QDateTime start = *berlin.date(2026, 1, 5);
        const QDateTime end = *berlin.addingDays(start, 180);
        query.searchWindow = DateInterval(start, end);

        std::map<int, std::vector<WorkingHours::Window>> days;
        for (int weekday = 1; weekday <= 7; ++weekday)
            days.emplace(weekday, std::vector<WorkingHours::Window>{WorkingHours::Window(480, 1200)});
        constraints.workingHours = WorkingHours(days);

        std::mt19937 random(7);
        std::uniform_int_distribution<int> day(0, 179), minute(7 * 60, 20 * 60), length(15, 180);
        for (int i = 0; i < 2000; ++i) {
            const QDateTime midnight = *berlin.addingDays(start, day(random));
            if (i % 20 == 0) {
                busy.emplace_back(midnight, *berlin.addingDays(midnight, 1), std::nullopt, true);
                continue;
            }
            const QDateTime from = midnight.addSecs(minute(random) * 60);
            busy.emplace_back(from, from.addSecs(length(random) * 60), std::nullopt, false);
        }
    }
};

void BM_FreeSlots180Days2000Busy(benchmark::State &state)
{
    const Fixture fixture;
    const SlotResolver resolver(std::make_shared<NoTravel>());
    size_t found = 0;
    for (auto _ : state) {
        const auto result = resolver.resolve(fixture.query, fixture.busy, fixture.constraints);
        found = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["slots"] = double(found);
}
BENCHMARK(BM_FreeSlots180Days2000Busy)->Unit(benchmark::kMillisecond);

// The same answer without the resolver: the window's midnights from the
// calendar once, then sort, merge, subtract and cut as plain integers.
void BM_FreeSlotsFloor(benchmark::State &state)
{
    const Fixture fixture;
    const Support::Calendar calendar(fixture.query.timeZone);
    const qint64 windowStart = fixture.query.searchWindow.start.toMSecsSinceEpoch();
    const qint64 windowEnd = fixture.query.searchWindow.end.toMSecsSinceEpoch();
    const qint64 buffer = qint64(fixture.constraints.bufferBetweenEvents * 1000);
    const qint64 shortest = qint64(std::max(fixture.constraints.minimumSlotDuration, fixture.query.requiredDuration) * 1000);
    size_t found = 0;
    for (auto _ : state) {
        std::vector<qint64> midnights;
        std::vector<int> weekdays;
        for (QDateTime day = calendar.startOfDay(fixture.query.searchWindow.start);;) {
            const Support::DateParts p = calendar.parts(day);
            midnights.push_back(day.toMSecsSinceEpoch());
            weekdays.push_back(p.weekday);
            if (midnights.back() >= windowEnd)
                break;
            day = *calendar.date(p.year, p.month, p.day + 1);
        }
        const auto dayOf = [&](qint64 at) {
            return size_t(std::upper_bound(midnights.begin(), midnights.end(), at) - midnights.begin()) - 1;
        };
        std::vector<std::pair<qint64, qint64>> spans;
        spans.reserve(fixture.busy.size());
        for (const BusyInterval &busy : fixture.busy) {
            const qint64 start = busy.start.toMSecsSinceEpoch(), end = busy.end.toMSecsSinceEpoch();
            if (busy.isAllDay)
                spans.emplace_back(midnights[dayOf(start)] - buffer, midnights[dayOf(end - 1) + 1] + buffer);
            else
                spans.emplace_back(start - buffer, end + buffer);
        }
        std::sort(spans.begin(), spans.end());
        std::vector<std::pair<qint64, qint64>> free;
        qint64 cursor = windowStart;
        for (const auto &[start, end] : spans) {
            if (start > cursor)
                free.emplace_back(cursor, std::min(start, windowEnd));
            cursor = std::max(cursor, end);
        }
        if (cursor < windowEnd)
            free.emplace_back(cursor, windowEnd);
        std::vector<std::pair<qint64, qint64>> open;
        for (const auto &[start, end] : free) {
            for (size_t day = dayOf(start); day + 1 < midnights.size() && midnights[day] < end; ++day) {
                for (const auto &window : fixture.constraints.workingHours.windows(weekdays[day])) {
                    const qint64 from = std::max(start, midnights[day] + window.startMinute() * 60000LL);
                    const qint64 to = std::min(end, midnights[day] + window.endMinute() * 60000LL);
                    if (to - from >= shortest)
                        open.emplace_back(from, to);
                }
            }
        }
        found = open.size();
        benchmark::DoNotOptimize(open.data());
    }
    state.counters["slots"] = double(found);
}
BENCHMARK(BM_FreeSlotsFloor)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
