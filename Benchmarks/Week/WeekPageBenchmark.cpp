// One draw's worth of the week pane's computation (seven day sections and
// the biggest-gap insight) over a full calendar window: 5,000 loaded local
// events and 200 Google busy spans. It reruns at every redraw.

#include "APPKit/Scheduling/WeekFocus.h"
#include "APPKit/Support/UserDefaults.h"
#include "Platform/Fake/FakeCalendarStore.h"
#include "Sources/CalendarKit/CalendarService.h"
#include "Sources/CalendarKit/GoogleCalendarService.h"
#include "Sources/Week/WeekAgenda.h"
#include "Support/ManualClock.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QTemporaryDir>

namespace {

const QString zone = QStringLiteral("Europe/Berlin");

struct World {
    QTemporaryDir dir;
    Support::UserDefaults defaults{dir.path() + QStringLiteral("/defaults.json")};
    TestSupport::ManualClock clock{*Support::Calendar(zone).date(2026, 3, 5, 13, 47, 30)};
    TestSupport::FakeScheduler scheduler{clock};
    std::shared_ptr<Platform::FakeCalendarStore> store = std::make_shared<Platform::FakeCalendarStore>();
    std::unique_ptr<CalendarService> local;
    std::unique_ptr<GoogleCalendarService> google;

    World()
    {
        const Support::Calendar calendar(zone);
        store->addCalendar(QStringLiteral("work"), QStringLiteral("Work"));
        store->setAuthorizationStatus(Platform::CalendarAuthorization::FullAccess);
        // 5,000 events spread over the loaded window (90 days back, 180 ahead).
        const QDateTime first = *calendar.addingDays(calendar.startOfDay(clock.now()), -89);
        for (int i = 0; i < 5000; ++i) {
            Platform::CalendarEvent e;
            e.identifier = QStringLiteral("work/%1").arg(i);
            e.calendarIdentifier = QStringLiteral("work");
            e.title = QStringLiteral("Meeting %1").arg(i % 97);
            e.start = calendar.addingMinutes(*calendar.addingDays(first, i / 19), 8 * 60 + (i % 19) * 40).value();
            e.end = e.start.addSecs(1800);
            e.isAllDay = i % 401 == 0;
            store->addEvent(e);
        }
        CalendarService::Dependencies d;
        d.store = store;
        d.now = clock.asNow();
        d.scheduler = &scheduler;
        d.calendar = [] { return Support::Calendar(zone); };
        d.defaults = &defaults;
        local = std::make_unique<CalendarService>(d);
        local->refreshAccess();
        local->refresh();

        // 200 busy spans over the shown week and the next.
        const QDateTime monday = WeekFocus(clock.now()).weekStart(WeekFocus::mondayFirst(calendar));
        std::vector<DateInterval> spans;
        for (int i = 0; i < 200; ++i) {
            const QDateTime start = monday.addSecs(qint64(i) * 6000);
            spans.emplace_back(start, start.addSecs(2700));
        }
        GoogleCalendarTransport transport;
        transport.isConfigured = true;
        transport.status = []() -> QCoro::Task<GoogleCalendarResult<GoogleConnectionStatus>> {
            co_return GoogleConnectionStatus{true, true, std::nullopt};
        };
        transport.freeBusy = [spans](DateInterval) -> QCoro::Task<GoogleCalendarResult<std::vector<DateInterval>>> {
            co_return spans;
        };
        google = std::make_unique<GoogleCalendarService>(transport, [](const QUrl &) { return false; }, clock.asNow(),
                                                         scheduler);
        QCoro::waitFor(google->refreshStatus());
        QCoro::waitFor(google->refreshBusy(DateInterval(monday, monday.addDays(14))));
    }
};

void BM_WeekPage(benchmark::State &state)
{
    World world;
    const Support::Calendar calendar = WeekFocus::mondayFirst(Support::Calendar(zone));
    const Week::AgendaContext context{*world.local, *world.google, calendar, world.clock.now(),
                                      QStringLiteral("en_GB"), false};
    const std::vector<QDateTime> days = WeekFocus(world.clock.now()).days(calendar, 7);
    if (world.local->events().size() < 4900 || world.google->busy().size() != 200)
        state.SkipWithError("fixture not loaded");
    size_t rows = 0;
    for (auto _ : state) {
        for (const QDateTime &day : days)
            rows += Week::daySection(day, context).rows.size();
        benchmark::DoNotOptimize(Week::insight(days, context));
    }
    state.counters["rows/draw"] = double(rows) / double(state.iterations());
}
BENCHMARK(BM_WeekPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
