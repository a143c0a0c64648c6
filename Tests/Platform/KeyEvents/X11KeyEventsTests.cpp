// The X11 key input against a real display: the parent case runs the
// disabled `X11KeysSession` cases inside a private desktop session (Xvfb,
// no window manager), where keys are injected through XTest.
#include "Tests/Support/Eventually.h"
#include "Platform/Linux/X11KeyEvents.h"

#include "Platform/Fake/RecordingAnalyticsClient.h"
#include "Sources/Capture/HotkeyTap.h"
#include "Tests/Support/DesktopSession.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using Capture::HotkeyTap;
using Action = Capture::HotKeyProcessor::Action;

TEST(X11KeyEvents, WatchesTakesAndPostsKeysOnARealDisplay)
{
    if (auto missing = TestSupport::missingDesktopTool())
        GTEST_SKIP() << "not installed: " << missing->toStdString();
    const auto run = TestSupport::runInDesktopSession(QStringLiteral("X11KeysSession.*"));
    if (run.servicesMissing())
        GTEST_SKIP() << run.output.toStdString();
    ASSERT_TRUE(run.started) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QStringLiteral("[  SKIPPED ]"))) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 3 tests"))) << run.output.toStdString();
}

using TestSupport::eventually;

using TestSupport::settle;

// Another client typing on the display.
class Typist {
public:
    Typist() : m_display(XOpenDisplay(nullptr)) {}
    ~Typist() { if (m_display) XCloseDisplay(m_display); }
    bool ok() const { return m_display; }
    void key(KeySym sym, bool down)
    {
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, sym), down, CurrentTime);
        XFlush(m_display);
    }
    void press(KeySym sym)
    {
        key(sym, true);
        key(sym, false);
    }

private:
    Display *m_display;
};

class X11KeysSession : public ::testing::Test {
protected:
    void SetUp() override { analytics = Platform::RecordingAnalyticsClient::install(); }
    void TearDown() override { Platform::AnalyticsClient::setShared(nullptr); }
    std::shared_ptr<Platform::RecordingAnalyticsClient> analytics;
};

TEST_F(X11KeysSession, DISABLED_HoldKeyTabAndPaste)
{
    Typist typist;
    ASSERT_TRUE(typist.ok());

    auto backend = std::make_unique<Platform::X11KeyEvents>(QString(), QStringLiteral("Control_R"));
    Platform::X11KeyEvents *keys = backend.get();
    HotkeyTap tap(std::move(backend));
    std::vector<Action> actions;
    int tabAsks = 0;
    bool acceptTab = false;
    tap.onAction = [&](Action a) { actions.push_back(a); };
    tap.onTab = [&] { ++tabAsks; return acceptTab; };
    tap.install(false);
    ASSERT_EQ(tap.health(), HotkeyTap::Health::running) << keys->failureDetail().toStdString();

    // The hold key: watched, never taken.
    typist.key(XK_Control_R, true);
    ASSERT_TRUE(eventually([&] { return actions.size() == 1; }));
    settle(400);
    typist.key(XK_Control_R, false);
    ASSERT_TRUE(eventually([&] { return actions.size() == 2; }));
    EXPECT_EQ(actions, (std::vector<Action>{Action::beginCapture, Action::endCapture}));

    // A focused Qt field; without a window manager the input focus names it.
    QTextEdit edit;
    edit.resize(300, 120);
    edit.show();
    edit.activateWindow();
    ASSERT_TRUE(eventually([&] { return edit.hasFocus() && QApplication::focusWidget() == &edit; }));
    settle();

    tap.installForegroundTabTap(getpid());
    ASSERT_EQ(keys->tabInterceptionPid(), getpid());

    acceptTab = false;
    typist.press(XK_Tab);
    ASSERT_TRUE(eventually([&] { return edit.toPlainText() == QStringLiteral("\t"); }));
    EXPECT_EQ(tabAsks, 1);

    acceptTab = true;
    typist.press(XK_Tab);
    ASSERT_TRUE(eventually([&] { return tabAsks == 2; }));
    typist.press(XK_a);
    ASSERT_TRUE(eventually([&] { return edit.toPlainText().endsWith(QLatin1Char('a')); }));
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("\ta")); // the taken Tab never arrived

    // Shift+Tab isn't grabbed; it never reaches the tap's Tab handling.
    tap.installForegroundTabTap(std::nullopt);
    typist.press(XK_Tab);
    ASSERT_TRUE(eventually([&] { return edit.toPlainText() == QStringLiteral("\ta\t"); }));
    EXPECT_EQ(tabAsks, 2);

    QApplication::clipboard()->setText(QStringLiteral("pasted words"));
    ASSERT_TRUE(keys->canPostKeys());
    ASSERT_TRUE(keys->postChord({Qt::Key_V, Qt::ControlModifier}, std::chrono::milliseconds(10)));
    EXPECT_TRUE(eventually([&] { return edit.toPlainText().endsWith(QStringLiteral("pasted words")); }))
        << edit.toPlainText().toStdString();
}

TEST_F(X11KeysSession, DISABLED_AHoldKeyThisKeyboardLacksIsNotCreated)
{
    Platform::X11KeyEvents keys(QString(), QStringLiteral("NoSuchKeyName"));
    EXPECT_EQ(keys.create(false), Platform::KeyEvents::Creation::failed);
    EXPECT_EQ(keys.failureDetail(), QStringLiteral("unknown_key"));
    EXPECT_FALSE(keys.isActive());
    EXPECT_EQ(keys.holdKeyLegend(), QStringLiteral("NoSuchKeyName"));
}

TEST_F(X11KeysSession, DISABLED_ALostDisplayIsReportedAndNeverEndsTheProcess)
{
    // A display of its own, so that Qt's connection stays alive.
    QProcess server;
    server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForStarted());
    // Xvfb writes the display number it took, then a line feed.
    ASSERT_TRUE(eventually([&] { return server.canReadLine(); }));
    const QString display = QStringLiteral(":") + QString::fromLatin1(server.readLine()).trimmed();

    Platform::X11KeyEvents keys(display, QStringLiteral("Control_R"));
    QStringList lost;
    Platform::KeyEvents::Sink sink;
    sink.lost = [&](const QString &detail) { lost << detail; };
    keys.setSink(sink);
    ASSERT_EQ(keys.create(false), Platform::KeyEvents::Creation::created) << display.toStdString();

    server.kill();
    server.waitForFinished();
    ASSERT_TRUE(eventually([&] { return !lost.isEmpty(); }));
    EXPECT_EQ(lost, QStringList{"connection_lost"});
    EXPECT_FALSE(keys.isActive());
    EXPECT_EQ(keys.create(false), Platform::KeyEvents::Creation::failed);
    EXPECT_EQ(keys.failureDetail(), QStringLiteral("no_display"));
    EXPECT_FALSE(keys.postChord({Qt::Key_V, Qt::ControlModifier}, std::chrono::milliseconds(0)));
}

} // namespace
