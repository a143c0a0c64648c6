#include "Tests/Support/DesktopSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

namespace TestSupport {

namespace {
// Starts Xvfb on a free display, enables the accessibility bus (its first
// call activates it) and runs the child tests; exit 77 names what didn't start.
const char *sessionScript = R"SH(
dir="$XDG_RUNTIME_DIR"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$dir/display" >/dev/null 2>&1 &
xvfb=$!
i=0
while [ ! -s "$dir/display" ] && [ "$i" -lt 200 ]; do sleep 0.05; i=$((i+1)); done
if [ ! -s "$dir/display" ]; then echo "Xvfb did not start"; kill "$xvfb" 2>/dev/null; exit 77; fi
DISPLAY=":$(cat "$dir/display")"
export DISPLAY
QT_QPA_PLATFORM=xcb
export QT_QPA_PLATFORM
if ! dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
        string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null 2>&1; then
    echo "the accessibility bus did not start"; kill "$xvfb" 2>/dev/null; exit 77
fi
"$0" --gtest_also_run_disabled_tests --gtest_filter="$1"
rc=$?
kill "$xvfb" 2>/dev/null
exit "$rc"
)SH";
} // namespace

std::optional<QString> missingDesktopTool()
{
    for (const char *tool : {"dbus-run-session", "dbus-daemon", "dbus-send", "Xvfb"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return QString::fromLatin1(tool);
    for (const char *path : {"/usr/libexec/at-spi-bus-launcher", "/usr/share/dbus-1/services/org.a11y.Bus.service"})
        if (!QFile::exists(QString::fromLatin1(path)))
            return QString::fromLatin1(path);
    return std::nullopt;
}

SessionRun runInDesktopSession(const QString &filter)
{
    QTemporaryDir runtime;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("dbus-run-session"),
                  {QStringLiteral("--"), QStringLiteral("/bin/sh"), QStringLiteral("-c"), QString::fromLatin1(sessionScript),
                   QCoreApplication::applicationFilePath(), filter});
    SessionRun run;
    run.started = process.waitForStarted() && process.waitForFinished(55000);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitCode();
    run.output = QString::fromUtf8(process.readAll());
    return run;
}

AccessibilityPeer::AccessibilityPeer()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(CRAYONED_ACCESSIBILITY_PEER), {});
    m_ready = m_process.waitForStarted() && readLine(10000) == QLatin1String("ready");
}

AccessibilityPeer::~AccessibilityPeer()
{
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(2000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QString AccessibilityPeer::command(const QString &command)
{
    m_process.write((command + QLatin1Char('\n')).toUtf8());
    return readLine(5000);
}

QString AccessibilityPeer::readLine(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!m_buffer.contains('\n') && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
        QEventLoop loop;
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &loop, &QEventLoop::quit);
        QObject::connect(&m_process, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(std::max<qint64>(1, deadline.remainingTime()), &loop, &QEventLoop::quit);
        loop.exec();
        m_buffer += m_process.readAllStandardOutput();
    }
    const qsizetype end = m_buffer.indexOf('\n');
    if (end < 0)
        return QString();
    const QString line = QString::fromUtf8(m_buffer.left(end));
    m_buffer.remove(0, end + 1);
    return line;
}

} // namespace TestSupport
