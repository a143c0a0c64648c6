// The real executable in a private desktop session with a tray host (a stub
// status-notifier watcher): it starts into the tray without a window, and a
// second start with a link hands it over, exits 0 and brings the window up.
#include "Tests/Support/Eventually.h"
#include "Platform/Workspace.h"
#include "Tests/Support/DesktopSession.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <gtest/gtest.h>

// Whether a viewable top-level window of that width is on the display
// (WindowProbe.cpp, apart from the Qt code: Xlib's macros clash with it).
bool hasViewableWindowOfWidth(int width);

namespace {

// The tray host's watcher: says a host is there and records the items.
class StubWatcher : public QObject {
    Q_OBJECT
public:
    QStringList items;
};

class WatcherAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registered)
public:
    explicit WatcherAdaptor(StubWatcher *watcher) : QDBusAbstractAdaptor(watcher), m_watcher(watcher) {}
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registered() const { return m_watcher->items; }

public slots:
    void RegisterStatusNotifierItem(const QString &service) { m_watcher->items.append(service); }
    void RegisterStatusNotifierHost(const QString &) {}

signals:
    void StatusNotifierItemRegistered(const QString &service);

private:
    StubWatcher *m_watcher;
};

using TestSupport::eventually;

bool hasWindowOf(qint64 pid)
{
    for (const auto &app : Platform::Workspace::shared().runningApplications())
        if (app.pid == pid)
            return true;
    return false;
}

TEST(EntryProcess, StartsIntoTheTrayAndASecondStartHandsItsLinkOver)
{
    if (auto missing = TestSupport::missingDesktopTool())
        GTEST_SKIP() << "not installed: " << missing->toStdString();
    const auto run = TestSupport::runInDesktopSession(QStringLiteral("EntrySession.*"));
    if (run.servicesMissing())
        GTEST_SKIP() << run.output.toStdString();
    ASSERT_TRUE(run.started) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << run.output.toStdString();
}

TEST(EntrySession, DISABLED_TrayThenHandOver)
{
    StubWatcher watcher;
    new WatcherAdaptor(&watcher);
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stub-watcher"));
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));

    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(QStringLiteral(CRAYONED_BINARY), {});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(eventually([&] { return !watcher.items.isEmpty(); })) << "no tray item was registered";
    EXPECT_FALSE(hasWindowOf(first.processId())); // with a tray, no window at start

    // Activating the tray item opens the panel.
    EXPECT_FALSE(hasViewableWindowOfWidth(252));
    QDBusMessage activate = QDBusMessage::createMethodCall(watcher.items.first(), QStringLiteral("/StatusNotifierItem"),
                                                           QStringLiteral("org.kde.StatusNotifierItem"),
                                                           QStringLiteral("Activate"));
    activate << 10 << 10;
    bus.asyncCall(activate);
    EXPECT_TRUE(eventually([&] { return hasViewableWindowOfWidth(252); })) << "no panel after activation";

    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(QStringLiteral(CRAYONED_BINARY), {QStringLiteral("crayoned://board")});
    // Waits with the event loop running: the first instance asks the tray
    // host (served here) while it handles the link.
    ASSERT_TRUE(eventually([&] { return second.state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(eventually([&] { return hasWindowOf(first.processId()); })) << "the main window didn't come up";

    first.terminate();
    if (!first.waitForFinished(5000))
        first.kill();
    bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

} // namespace

#include "EntryProcessTests.moc"
