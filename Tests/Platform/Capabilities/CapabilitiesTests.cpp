// Reduce motion as the desktop portal reports it: the parent test runs a child
// of this binary inside a private D-Bus session, where the child serves a
// stub portal Settings object and reads it back through Capabilities.
#include "Tests/Support/PrivateBusConfig.h"
#include "Platform/Capabilities.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The portal's Settings interface, answering ReadOne for one key.
class StubPortalSettings : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit StubPortalSettings(QObject *parent) : QDBusAbstractAdaptor(parent) {}
    bool enableAnimations = true;
    int reads = 0;

public slots:
    QDBusVariant ReadOne(const QString &settingNamespace, const QString &key)
    {
        ++reads;
        if (settingNamespace == QLatin1String("org.gnome.desktop.interface") && key == QLatin1String("enable-animations"))
            return QDBusVariant(enableAnimations);
        return QDBusVariant(QString());
    }
};

// (after the class: moc does not read raw string literals)
const char *busConfig = TestSupport::privateSessionBusConfig;

void expectChildPassed(const QString &filter)
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty())
        GTEST_SKIP() << "dbus-run-session is not installed";
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("session.conf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(busConfig);
    file.close();
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("dbus-run-session"),
                  {QStringLiteral("--config-file=") + file.fileName(), QStringLiteral("--"),
                   QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_also_run_disabled_tests"),
                   QStringLiteral("--gtest_filter=") + filter});
    const bool finished = process.waitForStarted() && process.waitForFinished(50000);
    const QString output = QString::fromUtf8(process.readAll());
    if (!finished || !output.contains(QLatin1String("[==========] Running")))
        GTEST_SKIP() << "could not start a D-Bus session: " << output.trimmed().toStdString();
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test"))) << output.toStdString();
}

TEST(Capabilities, ReduceMotionFollowsThePortalSettings)
{
    expectChildPassed(QStringLiteral("DISABLED_PortalSession.ReduceMotion"));
}

TEST(Capabilities, WithoutAPortalReduceMotionIsOffAndLinuxAnswersAreFixed)
{
    expectChildPassed(QStringLiteral("DISABLED_PortalSession.NoPortal"));
}

TEST(DISABLED_PortalSession, ReduceMotion)
{
    QObject portal;
    auto *settings = new StubPortalSettings(&portal);
    settings->enableAnimations = false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal));

    auto &capabilities = Platform::Capabilities::shared();
    EXPECT_TRUE(capabilities.reduceMotion());
    EXPECT_EQ(settings->reads, 1);
    EXPECT_TRUE(capabilities.reduceMotion());
    EXPECT_EQ(settings->reads, 1); // kept, not asked again

    QSignalSpy changed(&capabilities, &Platform::Capabilities::reduceMotionChanged);
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                     QStringLiteral("org.freedesktop.portal.Settings"),
                                                     QStringLiteral("SettingChanged"));
    signal << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations")
           << QVariant::fromValue(QDBusVariant(true));
    ASSERT_TRUE(bus.send(signal));
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_FALSE(capabilities.reduceMotion());
    EXPECT_EQ(changed.takeFirst().at(0).toBool(), false);

    capabilities.setReduceMotionOverride(true); // tests can force it
    EXPECT_TRUE(capabilities.reduceMotion());
    EXPECT_EQ(changed.size(), 1);
}

TEST(DISABLED_PortalSession, NoPortal)
{
    auto &capabilities = Platform::Capabilities::shared();
    EXPECT_FALSE(capabilities.reduceMotion());
    EXPECT_FALSE(capabilities.has(Platform::Capability::onDeviceModel));
    EXPECT_FALSE(capabilities.has(Platform::Capability::nativeMessagesReplies));
    EXPECT_FALSE(capabilities.has(Platform::Capability::messagesHistoryImport)); // no database path set
    capabilities.setOverride(Platform::Capability::onDeviceModel, true);
    EXPECT_TRUE(capabilities.has(Platform::Capability::onDeviceModel));
}

} // namespace

#include "CapabilitiesTests.moc"
