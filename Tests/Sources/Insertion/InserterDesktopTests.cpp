// Insertion into a real Qt window: the session's clipboard, the accessibility
// bus and X11 key posting under Xvfb (the parent case runs the disabled
// `InserterSession` cases inside a private desktop session).
#include "Tests/Support/Eventually.h"
#include "Sources/Insertion/Inserter.h"

#include "APPKit/Support/UserDefaults.h"
#include "Platform/Fake/FakeWorkspace.h"
#include "Platform/KeyEvents.h"
#include "Platform/Linux/AtspiAccessibility.h"
#include "Platform/Linux/QtClipboard.h"
#include "Tests/Support/Await.h"
#include "Tests/Support/DesktopSession.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

namespace AX = Platform::AX;
using Inserter::Outcome;

TEST(InserterDesktop, InsertsIntoARealQtWindow)
{
    if (auto missing = TestSupport::missingDesktopTool())
        GTEST_SKIP() << "not installed: " << missing->toStdString();
    const auto run = TestSupport::runInDesktopSession(QStringLiteral("InserterSession.*"));
    if (run.servicesMissing())
        GTEST_SKIP() << run.output.toStdString();
    ASSERT_TRUE(run.started) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    if (run.output.contains(QStringLiteral("[  SKIPPED ]")))
        GTEST_SKIP() << run.output.toStdString();
}

using TestSupport::eventually;

TEST(InserterSession, DISABLED_PastesIntoTheFocusedFieldAndPutsTheClipboardBack)
{
    std::unique_ptr<Platform::KeyEvents> keys = Platform::KeyEvents::forSession(Support::UserDefaults::standard());
    if (!keys || !keys->canPostKeys())
        GTEST_SKIP() << "no X11 key posting in this build";

    TestSupport::AccessibilityPeer peer;
    ASSERT_TRUE(peer.isReady());
    auto ax = std::make_shared<Platform::AtspiAccessibility>();
    const qint32 pid = qint32(peer.pid());
    ASSERT_TRUE(eventually([&] {
        const auto field = ax->element(ax->application(pid), AX::focusedUIElement);
        return ax->isTrusted() && field && ax->string(field, AX::title) == QStringLiteral("Message");
    })) << "the peer's field never showed on the accessibility bus";

    Platform::QtClipboard clipboard;
    ASSERT_TRUE(eventually([&] { return clipboard.text() == QStringLiteral("copied before"); }));

    Platform::FakeWorkspace workspace;
    workspace.frontmost = Platform::RunningApplication{pid, QStringLiteral("org.example.peer"), QStringLiteral("Peer"), {}, {}};
    Inserter::Environment env;
    env.workspace = &workspace;
    env.keyEvents = keys.get();
    env.clipboard = &clipboard;
    env.accessibility = ax;
    env.scheduler = &Support::Scheduler::system();

    EXPECT_EQ(TestSupport::await(Inserter::insert(QStringLiteral("hello"), std::nullopt, {}, env)), Outcome::inserted);
    EXPECT_EQ(peer.command(QStringLiteral("value")), QStringLiteral("hello"));
    EXPECT_EQ(peer.command(QStringLiteral("clipboard")), QStringLiteral("copied before"));

    // A focused password field is never a target.
    ASSERT_EQ(peer.command(QStringLiteral("focus password")), QStringLiteral("focused"));
    ASSERT_TRUE(eventually([&] {
        return ax->string(ax->element(ax->application(pid), AX::focusedUIElement), AX::role) == AX::secureTextField;
    }));
    const auto target = Inserter::Target::capture(env);
    ASSERT_TRUE(target);
    EXPECT_FALSE(target->isCurrent(env));
    const qint64 changes = clipboard.changeCount();
    EXPECT_EQ(TestSupport::await(Inserter::insert(QStringLiteral("secret"), target, {}, env)), Outcome::notInserted);
    EXPECT_EQ(clipboard.changeCount(), changes);
    EXPECT_EQ(peer.command(QStringLiteral("clipboard")), QStringLiteral("copied before"));
}

} // namespace
