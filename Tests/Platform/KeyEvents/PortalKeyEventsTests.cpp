// The Wayland key input against a stub desktop portal on a private session
// bus: the parent case runs the disabled `PortalSession` cases inside one.
#include "Tests/Support/Eventually.h"
#include "Platform/Linux/PortalKeyEvents.h"

#include "APPKit/Support/UserDefaults.h"
#include "Platform/Fake/RecordingAnalyticsClient.h"
#include "Sources/Capture/HotkeyTap.h"
#include "StubPortal.h"
#include "Tests/Support/DesktopSession.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Capture::HotkeyTap;
using Action = Capture::HotKeyProcessor::Action;
using Health = HotkeyTap::Health;
using Platform::KeyEvents;
using Platform::PortalKeyEvents;

TEST(PortalKeyEvents, BindsWatchesAndPostsThroughAPortal)
{
    if (auto missing = TestSupport::missingDesktopTool())
        GTEST_SKIP() << "not installed: " << missing->toStdString();
    const auto run = TestSupport::runInDesktopSession(QStringLiteral("PortalSession.*"));
    if (run.servicesMissing())
        GTEST_SKIP() << run.output.toStdString();
    ASSERT_TRUE(run.started) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 2 tests"))) << run.output.toStdString();
}

using TestSupport::eventually;

void stubGone(StubPortal &portal)
{
    portal.unregister();
}

class PortalSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        Support::UserDefaults::standard().reset();
        analytics = Platform::RecordingAnalyticsClient::install();
    }
    void TearDown() override { Platform::AnalyticsClient::setShared(nullptr); }

    QStringList failures() const
    {
        QStringList kinds;
        for (const auto &e : analytics->sent())
            if (e.name == "failure")
                kinds << std::get<QString>(e.properties.at("kind"));
        return kinds;
    }

    std::shared_ptr<Platform::RecordingAnalyticsClient> analytics;
};

TEST_F(PortalSession, DISABLED_TheShortcutIsBoundOnAPromptAndDrivesTheTap)
{
    StubPortal portal;
    ASSERT_TRUE(portal.isRegistered());
    Support::UserDefaults &defaults = Support::UserDefaults::standard();

    auto backend = std::make_unique<PortalKeyEvents>(defaults);
    PortalKeyEvents *keys = backend.get();
    HotkeyTap tap(std::move(backend));
    std::vector<Action> actions;
    tap.onAction = [&](Action a) { actions.push_back(a); };
    std::vector<Health> changes;
    tap.onHealthChange = [&](Health h) { changes.push_back(h); };

    // Nothing bound, no prompt: not created, and no dialog.
    tap.install(false);
    ASSERT_TRUE(eventually([&] { return keys->failureDetail() == "not_bound"; }));
    EXPECT_EQ(tap.health(), Health::unauthorised);
    EXPECT_EQ(portal.bindDialogs, 0);
    EXPECT_EQ(keys->holdKeyLegend(), QString("your shortcut"));

    // The user's reinstall opens the desktop's dialog.
    tap.install(true);
    ASSERT_TRUE(eventually([&] { return tap.health() == Health::running; }));
    EXPECT_EQ(portal.bindDialogs, 1);
    EXPECT_EQ(keys->holdKeyLegend(), QString("Ctrl+Alt+D"));
    ASSERT_TRUE(eventually([&] { return keys->canPostKeys(); }));
    EXPECT_EQ(defaults.stringValue(KeyEvents::restoreTokenKey), QString("token-1"));

    portal.activate("hold");
    ASSERT_TRUE(eventually([&] { return actions.size() == 1; }));
    portal.activate("something-else"); // unknown ids change nothing
    QEventLoop wait;
    QTimer::singleShot(450, &wait, &QEventLoop::quit);
    wait.exec();
    portal.deactivate("hold");
    ASSERT_TRUE(eventually([&] { return actions.size() == 2; }));
    EXPECT_EQ(actions, (std::vector<Action>{Action::beginCapture, Action::endCapture}));

    EXPECT_TRUE(keys->postChord({Qt::Key_V, Qt::ControlModifier}, std::chrono::milliseconds(10)));
    ASSERT_TRUE(eventually([&] { return portal.keysyms.size() == 4; }));
    EXPECT_EQ(portal.keysyms, (QList<QPair<int, uint>>{{0xffe3, 1}, {'v', 1}, {'v', 0}, {0xffe3, 0}}));

    // The desktop closes the session: the disabled notice, then re-created.
    portal.closeShortcutSession();
    ASSERT_TRUE(eventually([&] { return failures().contains("tap_disabled"); }));
    ASSERT_TRUE(eventually([&] { return tap.health() == Health::running && keys->isActive(); }));
    EXPECT_EQ(portal.bindDialogs, 1); // still bound: no second dialog

    // The portal itself goes away: the same notice, and nothing to re-create.
    stubGone(portal);
    ASSERT_TRUE(eventually([&] { return failures().count("tap_disabled") == 2; }));
    ASSERT_TRUE(eventually([&] { return tap.health() == Health::dead && !keys->isActive(); }));
    EXPECT_FALSE(keys->canPostKeys());
}

TEST_F(PortalSession, DISABLED_RefusalsAndAStaleRestoreTokenAreNeverFatal)
{
    StubPortal portal;
    ASSERT_TRUE(portal.isRegistered());
    Support::UserDefaults &defaults = Support::UserDefaults::standard();

    portal.refuseBind = true;
    PortalKeyEvents refused(defaults);
    bool finished = false, created = true;
    KeyEvents::Sink sink;
    sink.creationFinished = [&](bool ok) { finished = true; created = ok; };
    refused.setSink(sink);
    EXPECT_EQ(refused.create(true), KeyEvents::Creation::pending);
    ASSERT_TRUE(eventually([&] { return finished; }));
    EXPECT_FALSE(created);
    EXPECT_EQ(refused.failureDetail(), QString("refused"));

    // Bound already; the kept token is refused: dropped, and no keyboard.
    portal.refuseBind = false;
    portal.bound = {"hold"};
    defaults.setValue(KeyEvents::restoreTokenKey, QStringLiteral("stale"));
    portal.refusedRestoreToken = QStringLiteral("stale");
    PortalKeyEvents keys(defaults);
    finished = false;
    keys.setSink(sink);
    keys.create(false);
    ASSERT_TRUE(eventually([&] { return finished; }));
    EXPECT_TRUE(created);
    ASSERT_TRUE(eventually([&] { return !defaults.hasStoredValue(KeyEvents::restoreTokenKey); }));
    EXPECT_EQ(portal.restoreTokensOffered, QStringList{"stale"});
    EXPECT_FALSE(keys.canPostKeys());
    EXPECT_FALSE(keys.postChord({Qt::Key_V, Qt::ControlModifier}, std::chrono::milliseconds(0)));
}

} // namespace
