#include "Platform/Workspace.h"

#include "Tests/Support/DesktopSession.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace Platform;

TEST(ApplicationIdentity, MapsLinuxApplicationsToTheSystemsIdentities)
{
    struct Case { const char *desktopId; const char *wmClass; const char *identity; };
    const Case cases[] = {
        {"chromium", "Chromium", "com.google.Chrome"},
        {"google-chrome.desktop", "", "com.google.Chrome"},
        {"", "Google-chrome", "com.google.Chrome"},
        {"firefox-esr", "firefox-esr", "org.mozilla.firefox"},
        {"com.slack.Slack", "Slack", "com.tinyspeck.slackmacgap"},      // a Flatpak id
        {"org.gnome.Terminal.desktop", "Gnome-terminal", "org.gnome.Terminal"},
        {"", "kitty", "kitty"},
        {"org.example.Notes", "Notes", "org.example.Notes"},            // unknown: the desktop id
        {"", "SomeTool", "SomeTool"},                                   // unknown, no desktop id: the class
        {"", "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ApplicationIdentity::identityFor(c.desktopId, c.wmClass), QString(c.identity))
            << c.desktopId << " / " << c.wmClass;
}

TEST(ApplicationIdentity, TerminalsPasteWithShift)
{
    const KeyChord plain{Qt::Key_V, Qt::ControlModifier};
    const KeyChord terminal{Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier};
    EXPECT_EQ(ApplicationIdentity::pasteChord(ApplicationIdentity::identityFor("org.kde.konsole", "")), terminal);
    EXPECT_EQ(ApplicationIdentity::pasteChord(ApplicationIdentity::identityFor("", "XTerm")), terminal);
    EXPECT_EQ(ApplicationIdentity::pasteChord("com.google.Chrome"), plain);
    EXPECT_EQ(ApplicationIdentity::pasteChord(""), plain);
    EXPECT_EQ(ApplicationIdentity::knownName("com.google.Chrome"), QString("Google Chrome"));
}

TEST(LinuxWorkspace, ReadsTheFocusedWindowOfARealDisplay)
{
    if (auto missing = TestSupport::missingDesktopTool())
        GTEST_SKIP() << "not installed: " << missing->toStdString();
    const auto run = TestSupport::runInDesktopSession(QStringLiteral("WorkspaceSession.*"));
    if (run.servicesMissing())
        GTEST_SKIP() << run.output.toStdString();
    ASSERT_TRUE(run.started) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << run.output.toStdString();
}

TEST(WorkspaceSession, DISABLED_FrontmostIsTheFocusedWindowWithoutAWindowManager)
{
    Workspace &live = Workspace::shared();
    EXPECT_EQ(live.frontmostApplication(), std::nullopt); // nothing has the focus yet

    QWidget window;
    window.resize(200, 100);
    window.show();
    window.activateWindow();
    QDeadlineTimer deadline(5000);
    std::optional<RunningApplication> front;
    while (!(front = live.frontmostApplication()) && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    ASSERT_TRUE(front.has_value());
    EXPECT_EQ(front->pid, getpid());
    EXPECT_FALSE(front->wmClass.isEmpty());
    EXPECT_EQ(front->identity, front->wmClass); // not in the table, no desktop id
    EXPECT_FALSE(front->name.isEmpty());

    const auto running = live.runningApplications();
    ASSERT_EQ(running.size(), 1);
    EXPECT_EQ(running.first().pid, getpid());
}

} // namespace
