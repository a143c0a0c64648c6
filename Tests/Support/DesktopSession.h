#pragma once
// Real desktop services for the tests that need them: a private D-Bus session
// (where the accessibility bus is activated and switched on) with its own
// Xvfb display. The parent test re-runs this binary's disabled cases inside
// it; those cases then run on xcb against the real services.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

namespace TestSupport {

struct SessionRun {
    bool started = false;
    int exitCode = -1;
    QString output;
    // Exit code 77: a service could not start; `output` says which.
    bool servicesMissing() const { return exitCode == 77; }
};

// The first tool these sessions need that isn't installed, if any.
std::optional<QString> missingDesktopTool();

// Runs the tests of this binary matching `filter` (disabled ones included)
// with DISPLAY set to a fresh Xvfb, QT_QPA_PLATFORM=xcb and the accessibility
// bus enabled, inside a new D-Bus session.
SessionRun runInDesktopSession(const QString &filter);

// The Qt window of Tests/Support/Peers/AccessibilityPeer.cpp, started with
// toolkit accessibility on. Commands wait for their one-line answer while
// the event loop runs (so clipboard requests are served meanwhile).
class AccessibilityPeer {
public:
    AccessibilityPeer();
    ~AccessibilityPeer();
    // Started and showing its window with the message field focused.
    bool isReady() const { return m_ready; }
    qint64 pid() const { return m_process.processId(); }
    // The answer line, or a null string after 5 s without one.
    QString command(const QString &command);

private:
    QString readLine(int timeoutMs);
    QProcess m_process;
    QByteArray m_buffer;
    bool m_ready = false;
};

} // namespace TestSupport
