// Free slots over a 180-day window holding 2,000 busy intervals (timed spans
// of 15 minutes to 3 hours in working time, every 20th an all-day span), with
// the week view's constraints.
#include "APPKit/Scheduling/SlotResolver.h"
#include "APPKit/Support/Calendar.h"

#include <benchmark/benchmark.h>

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

} // namespace

BENCHMARK_MAIN();
