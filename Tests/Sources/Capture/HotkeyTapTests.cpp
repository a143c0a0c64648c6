#include "Sources/Capture/HotkeyTap.h"

#include "Platform/Fake/RecordingAnalyticsClient.h"
#include "Platform/Fake/ScriptedKeyEvents.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManualClock.h"

#include <gtest/gtest.h>

using Capture::HotkeyTap;
using Capture::HotKeyProcessor;
using Action = HotKeyProcessor::Action;
using Health = HotkeyTap::Health;
using Platform::ScriptedKeyEvents;
using namespace std::chrono_literals;

namespace {

// Runs a task `early` before the time it was asked for, like a timer that
// fires ahead of its deadline; waits shorter than that run on time.
class EarlyScheduler : public Support::Scheduler {
public:
    EarlyScheduler(Support::Scheduler &inner, std::chrono::milliseconds early) : m_inner(inner), m_early(early) {}
    TaskID schedule(std::chrono::milliseconds delay, std::function<void()> task) override
    {
        return m_inner.schedule(delay > m_early ? delay - m_early : delay, std::move(task));
    }
    void cancel(TaskID id) override { m_inner.cancel(id); }

private:
    Support::Scheduler &m_inner;
    std::chrono::milliseconds m_early;
};

class HotkeyTapTest : public ::testing::Test {
protected:
    void SetUp() override { analytics = Platform::RecordingAnalyticsClient::install(); }
    void TearDown() override { Platform::AnalyticsClient::setShared(nullptr); }

    // Builds the tap over a scripted backend, records what it reports.
    void make(Support::Scheduler *scheduler = nullptr)
    {
        auto scripted = std::make_unique<ScriptedKeyEvents>();
        keys = scripted.get();
        HotkeyTap::Environment env;
        const QDateTime start = clock.now();
        env.monotonicSeconds = [this, start] { return start.msecsTo(clock.now()) / 1000.0; };
        env.isApplicationActive = [this] { return active; };
        env.accessibilityTrusted = [this](bool) { return trusted; };
        env.scheduler = scheduler ? scheduler : &timers;
        tap = std::make_unique<HotkeyTap>(std::move(scripted), env);
        tap->onAction = [this](Action a) { actions.push_back(a); };
        tap->onTab = [this] { ++tabAsks; return acceptTab; };
        tap->onSurfaceInteraction = [this] { ++interactions; };
        tap->onTargetTyping = [this] { ++typing; };
        tap->onHealthChange = [this](Health h) { healthChanges.push_back(h); };
    }

    QStringList failures() const
    {
        QStringList kinds;
        for (const auto &e : analytics->sent())
            if (e.name == "failure")
                kinds << std::get<QString>(e.properties.at("kind"));
        return kinds;
    }

    TestSupport::ManualClock clock;
    TestSupport::FakeScheduler timers{clock};
    std::shared_ptr<Platform::RecordingAnalyticsClient> analytics;
    std::unique_ptr<HotkeyTap> tap;
    ScriptedKeyEvents *keys = nullptr;
    bool active = false, trusted = true, acceptTab = false;
    std::vector<Action> actions;
    std::vector<Health> healthChanges;
    int tabAsks = 0, interactions = 0, typing = 0;
};

TEST_F(HotkeyTapTest, HoldToTalkFeedsOnlyChangesOfTheHoldKey)
{
    make();
    tap->install(false);
    EXPECT_EQ(tap->health(), Health::running);
    EXPECT_EQ(healthChanges, std::vector<Health>{Health::running});

    keys->holdKey(true);
    keys->holdKey(true); // a repeat of the known state
    timers.advance(500ms);
    keys->holdKey(false);
    EXPECT_EQ(actions, (std::vector<Action>{Action::beginCapture, Action::endCapture}));
}

TEST_F(HotkeyTapTest, ASingleTapEndsWhenTheLatchWindowPassesEvenWithAnEarlyTimer)
{
    for (auto early : {0ms, 20ms}) {
        SCOPED_TRACE(early.count());
        actions.clear();
        EarlyScheduler scheduler(timers, early);
        make(&scheduler);
        tap->install(false);
        keys->holdKey(true);
        timers.advance(100ms);
        keys->holdKey(false);
        EXPECT_EQ(actions, std::vector<Action>{Action::beginCapture});
        timers.advance(400ms);
        EXPECT_EQ(actions, (std::vector<Action>{Action::beginCapture, Action::endCapture}));
        EXPECT_FALSE(tap->processor().isCapturing());
        tap.reset();
    }
}

TEST_F(HotkeyTapTest, AnAcceptedTabIsSwallowedWithItsRepeatsAndRelease)
{
    make();
    tap->install(false);
    tap->installForegroundTabTap(42);
    EXPECT_EQ(keys->tabInterceptionPid(), 42);

    acceptTab = true;
    EXPECT_TRUE(keys->tab(true));
    EXPECT_TRUE(keys->tab(true, {}, true));
    EXPECT_TRUE(keys->tab(false));
    EXPECT_EQ(tabAsks, 1);

    acceptTab = false;
    EXPECT_FALSE(keys->tab(true));
    EXPECT_FALSE(keys->tab(false));
    EXPECT_EQ(tabAsks, 2);
    EXPECT_EQ(interactions, 3); // every Tab press is an interaction, taken or not
}

TEST_F(HotkeyTapTest, AModifiedTabPassesWithoutAsking)
{
    make();
    tap->install(false);
    tap->installForegroundTabTap(42);
    acceptTab = true;
    TestSupport::LogCapture log;
    EXPECT_FALSE(keys->tab(true, Qt::ShiftModifier));
    EXPECT_FALSE(keys->tab(false, Qt::ShiftModifier));
    EXPECT_EQ(tabAsks, 0);
    EXPECT_TRUE(log.contains("tab-passed:modified"));
}

TEST_F(HotkeyTapTest, TypingIntoTheReplyProcessCountsPlainAndShiftedKeysOnly)
{
    make();
    tap->install(false);
    keys->keyDown({false, {}, false, 42}); // no process watched yet
    tap->installForegroundTabTap(42);
    keys->keyDown({false, Qt::ControlModifier, false, 42});
    keys->keyDown({false, {}, false, 7});
    EXPECT_EQ(typing, 0);
    keys->keyDown({false, Qt::ShiftModifier, false, 42});
    keys->keyDown({false, {}, false, 42});
    EXPECT_EQ(typing, 2);
    keys->leftMouseDown();
    EXPECT_EQ(interactions, 1);
}

TEST_F(HotkeyTapTest, ForegroundTabTapChangesOnlyWhenTheProcessDoes)
{
    make();
    tap->install(false);
    tap->installForegroundTabTap(42);
    tap->installForegroundTabTap(42);
    EXPECT_EQ(keys->tabInterceptions.size(), 2u); // cleared once, then taken for 42
    tap->installForegroundTabTap(std::nullopt);
    EXPECT_EQ(keys->tabInterceptionPid(), std::nullopt);
    EXPECT_EQ(tap->foregroundTabProcessID(), std::nullopt);
}

TEST_F(HotkeyTapTest, ALostWatchWhileLatchedEndsTheCaptureAndFollowsTheRecreation)
{
    struct Case { ScriptedKeyEvents::Creation recreation; Health after; };
    for (const Case &c : {Case{ScriptedKeyEvents::Creation::created, Health::running},
                          Case{ScriptedKeyEvents::Creation::failed, Health::dead}}) {
        actions.clear();
        analytics = Platform::RecordingAnalyticsClient::install();
        make();
        tap->install(false);
        keys->holdKey(true);
        timers.advance(100ms);
        keys->holdKey(false);
        timers.advance(100ms);
        keys->holdKey(true);
        timers.advance(100ms);
        keys->holdKey(false);
        ASSERT_TRUE(tap->processor().isLatched());

        keys->creationResult = c.recreation;
        keys->lose();
        EXPECT_EQ(actions.back(), Action::endCapture);
        EXPECT_FALSE(tap->processor().isCapturing());
        EXPECT_EQ(tap->health(), c.after);
        EXPECT_TRUE(failures().contains("tap_disabled"));
        // The next press starts afresh.
        keys->creationResult = ScriptedKeyEvents::Creation::created;
        active = true;
        tap->tick();
        active = false;
        keys->holdKey(true);
        EXPECT_EQ(actions.back(), Action::beginCapture);
        tap.reset();
    }
}

TEST_F(HotkeyTapTest, MissingPermissionRetriesOnEveryEighthTickInTheBackground)
{
    make();
    keys->creationResult = ScriptedKeyEvents::Creation::failed;
    tap->install(false);
    EXPECT_EQ(tap->health(), Health::unauthorised);
    EXPECT_TRUE(healthChanges.empty());
    EXPECT_EQ(failures(), QStringList{"tap_create_failed"});

    std::vector<int> retriedOnTicks;
    for (int tick = 1; tick <= 17; ++tick) {
        const size_t before = keys->creations.size();
        timers.advance(HotkeyTap::healthInterval);
        if (keys->creations.size() > before)
            retriedOnTicks.push_back(tick);
    }
    EXPECT_EQ(retriedOnTicks, (std::vector<int>{8, 16}));
    EXPECT_EQ(failures(), QStringList{"tap_create_failed"}); // once per failure streak

    active = true;
    timers.advance(HotkeyTap::healthInterval);
    keys->creationResult = ScriptedKeyEvents::Creation::created;
    timers.advance(HotkeyTap::healthInterval);
    EXPECT_EQ(tap->health(), Health::running);
    EXPECT_EQ(keys->creations.size(), 5u);
}

TEST_F(HotkeyTapTest, APendingCreationTurnsRunningWhenTheDesktopConfirms)
{
    make();
    keys->creationResult = ScriptedKeyEvents::Creation::pending;
    tap->install(true);
    EXPECT_EQ(keys->creations, std::vector<bool>{true});
    EXPECT_EQ(tap->health(), Health::unauthorised);
    active = true;
    timers.advance(HotkeyTap::healthInterval * 3); // no second request while one is pending
    EXPECT_EQ(keys->creations.size(), 1u);
    keys->finishCreation(true);
    EXPECT_EQ(tap->health(), Health::running);
    EXPECT_EQ(healthChanges, std::vector<Health>{Health::running});
}

TEST_F(HotkeyTapTest, WithoutABackendTheTapStaysUnauthorised)
{
    HotkeyTap::Environment env = HotkeyTap::Environment::live();
    env.scheduler = &timers;
    HotkeyTap bare(nullptr, env);
    bare.install(true);
    EXPECT_EQ(bare.health(), Health::unauthorised);
    bare.installForegroundTabTap(3);
    timers.advance(HotkeyTap::healthInterval * 8);
}

} // namespace
