#include "APPKit/Memory/MemoryFootprint.h"

#include "Tests/Support/ManualClock.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TestSupport::FakeScheduler;
using TestSupport::ManualClock;

TEST(MemoryFootprint, ReadsAnonymousAndSwapFromSmapsRollup)
{
    const QByteArray rollup = "55d0c0000000-7ffc00000000 ---p 00000000 00:00 0    [rollup]\n"
                              "Rss:               12000 kB\n"
                              "Anonymous:          3000 kB\n"
                              "Swap:                 20 kB\n"
                              "SwapPss:              20 kB\n";
    EXPECT_EQ(MemoryFootprint::parseSmapsRollup(rollup), (3000ull + 20) * 1024);
    EXPECT_EQ(MemoryFootprint::parseSmapsRollup("Rss: 10 kB\nSwap: 0 kB\n"), std::nullopt);
    EXPECT_EQ(MemoryFootprint::parseSmapsRollup("Anonymous: x kB\nSwap: 0 kB\n"), std::nullopt);
    const auto live = MemoryFootprint::current();
    ASSERT_TRUE(live);
    EXPECT_GT(*live, 0u);
}

TEST(MemoryFootprint, WatchdogReportsEveryTickAboveTheBudgetUntilInvalidated)
{
    ManualClock clock;
    FakeScheduler scheduler(clock);
    std::optional<quint64> figure = 100;
    std::vector<quint64> breaches;
    auto handle = MemoryFootprint::startWatchdog(100, 1000ms, [&](quint64 f) { breaches.push_back(f); }, scheduler,
                                                 [&] { return figure; });
    scheduler.advance(999ms);
    scheduler.advance(1ms); // first tick: at the budget, nothing
    EXPECT_TRUE(breaches.empty());
    figure = 101;
    scheduler.advance(1000ms);
    figure = std::nullopt; // a failed read skips the tick
    scheduler.advance(1000ms);
    figure = 150;
    scheduler.advance(1000ms);
    EXPECT_EQ(breaches, (std::vector<quint64>{101, 150}));

    handle.reset(); // dropping the handle does not stop it
    scheduler.advance(1000ms);
    EXPECT_EQ(breaches.size(), 3u);
}

TEST(MemoryFootprint, InvalidateStopsAndAbsentCallbackIsFine)
{
    ManualClock clock;
    FakeScheduler scheduler(clock);
    int breaches = 0;
    auto handle = MemoryFootprint::startWatchdog(0, 10ms, [&](quint64) { ++breaches; }, scheduler, [] { return 1; });
    scheduler.advance(20ms);
    EXPECT_EQ(breaches, 2);
    handle->invalidate();
    EXPECT_FALSE(handle->isValid());
    scheduler.advance(100ms);
    EXPECT_EQ(breaches, 2);
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    auto silent = MemoryFootprint::startWatchdog(0, 10ms, {}, scheduler, [] { return 1; });
    scheduler.advance(30ms); // no callback: ticks run, nothing is called
    EXPECT_EQ(scheduler.pendingCount(), 1u);
    silent->invalidate();
}

} // namespace
