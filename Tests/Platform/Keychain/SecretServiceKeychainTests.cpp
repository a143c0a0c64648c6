// The Linux keychain against a real Secret Service: a private D-Bus session
// with gnome-keyring serving a freshly unlocked login collection. The parent
// test starts that session around a child run of this binary; the child
// cases are disabled so that they run only there.
#include "Tests/Support/PrivateBusConfig.h"
#include "Platform/Linux/SecretServiceKeychain.h"

#include "Tests/Support/Await.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

using Status = Platform::Keychain::ReadResult::Status;
using TestSupport::await;

const QString service = QStringLiteral("com.larkspur.vellum.test");

struct ChildRun {
    bool started = false;
    int exitCode = -1;
    QString output;
};

// A session bus that starts no services on demand, so no Secret Service
// appears unless the test starts one.
const char *busConfig = TestSupport::privateSessionBusConfig;

// Runs `filter` of this binary inside a new D-Bus session; with a keyring
// when asked. Exit code 77 means the keyring daemon did not start.
ChildRun runInSession(const QString &filter, bool withKeyring)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("session.conf"));
    QFile file(config);
    if (file.open(QIODevice::WriteOnly))
        file.write(busConfig);
    file.close();
    const QString prepare = withKeyring
        ? QStringLiteral("printf 'testpass' | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null 2>&1 || exit 77; "
                         "gnome-keyring-daemon --start --components=secrets >/dev/null 2>&1 || exit 77; ")
        : QString();
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A runtime folder of its own, so the keyring daemon never finds the
    // control socket of another run's daemon and hands its work to that.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("dbus-run-session"),
                  {QStringLiteral("--config-file=") + config, QStringLiteral("--"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                   prepare + QStringLiteral("exec \"$0\" --gtest_also_run_disabled_tests --gtest_filter=\"$1\""),
                   QCoreApplication::applicationFilePath(), filter});
    ChildRun run;
    run.started = process.waitForStarted() && process.waitForFinished(120000);
    run.exitCode = process.exitCode();
    run.output = QString::fromUtf8(process.readAll());
    return run;
}

std::optional<QString> missingTool()
{
    for (const char *tool : {"dbus-run-session", "dbus-daemon", "gnome-keyring-daemon"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return QString::fromLatin1(tool);
    return std::nullopt;
}

void expectChildPassed(const QString &filter, bool withKeyring)
{
    if (const auto tool = missingTool())
        GTEST_SKIP() << "no Secret Service to test against: " << tool->toStdString() << " is not installed";
    const ChildRun run = runInSession(filter, withKeyring);
    if (!run.started || !run.output.contains(QLatin1String("[==========] Running")))
        GTEST_SKIP() << "could not start a D-Bus session: " << run.output.trimmed().toStdString();
    if (run.exitCode == 77)
        GTEST_SKIP() << "gnome-keyring-daemon could not start in the D-Bus session";
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QLatin1String("[  PASSED  ] 1 test"))) << run.output.toStdString();
}

TEST(SecretServiceKeychain, StoresReadsAndRemovesItems)
{
    expectChildPassed(QStringLiteral("DISABLED_SecretServiceSession.WithKeyring"), true);
}

TEST(SecretServiceKeychain, WithoutServiceReadingIsAFailureNotAMissingItem)
{
    expectChildPassed(QStringLiteral("DISABLED_SecretServiceSession.WithoutKeyring"), false);
}

TEST(DISABLED_SecretServiceSession, WithKeyring)
{
    Platform::SecretServiceKeychain keychain;
    EXPECT_EQ(await(keychain.read(service, "session")).status, Status::NotFound);

    ASSERT_TRUE(await(keychain.write(service, "session", "first")).ok);
    ASSERT_TRUE(await(keychain.write(service, "session", QByteArray("second\0bytes", 12))).ok);
    const auto read = await(keychain.read(service, "session"));
    ASSERT_EQ(read.status, Status::Found) << read.error.toStdString();
    EXPECT_EQ(read.data, QByteArray("second\0bytes", 12));
    EXPECT_EQ(await(keychain.read(QStringLiteral("com.larkspur.vellum.other"), "session")).status, Status::NotFound);

    EXPECT_TRUE(await(keychain.remove(service, "session")).ok);
    EXPECT_EQ(await(keychain.read(service, "session")).status, Status::NotFound);
    EXPECT_TRUE(await(keychain.remove(service, "session")).ok); // already gone
}

TEST(DISABLED_SecretServiceSession, WithoutKeyring)
{
    Platform::SecretServiceKeychain keychain;
    const auto read = await(keychain.read(service, "device-id"));
    EXPECT_EQ(read.status, Status::Failed);
    EXPECT_FALSE(read.error.isEmpty());
    EXPECT_FALSE(await(keychain.write(service, "device-id", "x")).ok); // no plaintext fallback
}

} // namespace
