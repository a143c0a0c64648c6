// GLib first: its headers use names that Qt defines as macros.
#include <atspi/atspi.h>

#include "Platform/Workspace.h"

#include "Platform/Linux/X11Windows.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSettings>
#include <QSocketNotifier>
#include <QStandardPaths>

// Qt's headers come first: Xlib's macros clash with names in them.
#include <X11/Xlib.h>

namespace Platform {

namespace {

// The Name= of a desktop file, from the XDG application folders.
QString desktopFileName(const QString &desktopId)
{
    static QHash<QString, QString> cache;
    if (desktopId.isEmpty())
        return {};
    if (const auto it = cache.constFind(desktopId); it != cache.constEnd())
        return *it;
    QString name;
    const QString file = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopId + QLatin1String(".desktop"));
    if (!file.isEmpty()) {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            bool inEntry = false;
            while (!f.atEnd()) {
                const QString line = QString::fromUtf8(f.readLine()).trimmed();
                if (line.startsWith(QLatin1Char('[')))
                    inEntry = line == QLatin1String("[Desktop Entry]");
                else if (inEntry && line.startsWith(QLatin1String("Name="))) {
                    name = line.mid(5).trimmed();
                    break;
                }
            }
        }
    }
    cache.insert(desktopId, name);
    return name;
}

// The process's command name, the last resort for a display name.
QString processName(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(comm.readAll()).trimmed();
}

RunningApplication describe(qint64 pid, const QString &desktopId, const QString &wmClass)
{
    RunningApplication app;
    app.pid = pid;
    app.desktopId = desktopId;
    app.wmClass = wmClass;
    app.identity = ApplicationIdentity::identityFor(desktopId, wmClass);
    app.name = desktopFileName(desktopId);
    if (app.name.isEmpty())
        app.name = ApplicationIdentity::knownName(app.identity);
    if (app.name.isEmpty())
        app.name = desktopFileName(wmClass.toLower());
    if (app.name.isEmpty())
        app.name = wmClass;
    if (app.name.isEmpty())
        app.name = processName(pid);
    return app;
}

class LinuxWorkspace : public Workspace {
public:
    std::optional<RunningApplication> frontmostApplication() override
    {
        if (Display *display = x11())
            return x11Frontmost(display);
        if (isWayland())
            return accessibleFrontmost();
        return std::nullopt;
    }

    QList<RunningApplication> runningApplications() override
    {
        QList<RunningApplication> apps;
        Display *display = x11();
        if (!display)
            return apps;
        QSet<qint64> seen;
        for (XWindowID window : X11::clientWindows(display)) {
            const auto pid = X11::windowPid(display, window);
            if (!pid || seen.contains(*pid))
                continue;
            seen.insert(*pid);
            apps.append(describe(*pid, X11::desktopId(display, window), X11::windowClass(display, window)));
        }
        return apps;
    }

    bool open(const QUrl &url) override { return QDesktopServices::openUrl(url); }

private:
    static bool isWayland()
    {
        return qgetenv("XDG_SESSION_TYPE").toLower() == "wayland" || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    }

    Display *x11()
    {
        if (m_display)
            return m_display;
        if (m_triedX11 || isWayland() || qEnvironmentVariableIsEmpty("DISPLAY"))
            return nullptr;
        m_triedX11 = true;
        X11::installErrorHandler();
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return nullptr;
        X11::adoptConnection(m_display);
        // Announce changes of the active window.
        XSelectInput(m_display, DefaultRootWindow(m_display), PropertyChangeMask);
        m_activeAtom = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
        XFlush(m_display);
        m_notifier = new QSocketNotifier(ConnectionNumber(m_display), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            bool changed = false;
            while (!X11::isLost(m_display) && XPending(m_display) > 0 && !X11::isLost(m_display)) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type == PropertyNotify && event.xproperty.atom == m_activeAtom)
                    changed = true;
            }
            if (X11::isLost(m_display)) {
                // The display went away: never touch the connection again.
                m_notifier->setEnabled(false);
                m_display = nullptr;
                return;
            }
            if (changed)
                emit frontmostApplicationChanged();
        });
        return m_display;
    }

    std::optional<RunningApplication> x11Frontmost(Display *display)
    {
        const auto active = X11::activeWindow(display);
        if (!active)
            return std::nullopt;
        const auto client = X11::clientWindow(display, *active);
        if (!client)
            return std::nullopt;
        const auto pid = X11::windowPid(display, *client);
        if (!pid)
            return std::nullopt;
        return describe(*pid, X11::desktopId(display, *client), X11::windowClass(display, *client));
    }

    // The application whose frame the accessibility bus reports active.
    std::optional<RunningApplication> accessibleFrontmost()
    {
        if (!m_atspiReady) {
            if (atspi_init() > 1)
                return std::nullopt;
            m_atspiReady = true;
        }
        atspi_set_timeout(50, 50);
        std::optional<RunningApplication> found;
        AtspiAccessible *desktop = atspi_get_desktop(0);
        if (!desktop)
            return found;
        const gint apps = atspi_accessible_get_child_count(desktop, nullptr);
        for (gint i = 0; i < apps && !found; ++i) {
            AtspiAccessible *app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
            if (!app)
                continue;
            const gint frames = atspi_accessible_get_child_count(app, nullptr);
            for (gint j = 0; j < frames && !found; ++j) {
                AtspiAccessible *frame = atspi_accessible_get_child_at_index(app, j, nullptr);
                if (!frame)
                    continue;
                AtspiStateSet *states = atspi_accessible_get_state_set(frame);
                if (states && atspi_state_set_contains(states, ATSPI_STATE_ACTIVE)) {
                    GError *error = nullptr;
                    const guint pid = atspi_accessible_get_process_id(app, &error);
                    if (error)
                        g_error_free(error);
                    gchar *name = atspi_accessible_get_name(app, nullptr);
                    const QString appName = QString::fromUtf8(name ? name : "");
                    g_free(name);
                    if (pid > 0) {
                        // The bus gives the toolkit's application name; a desktop id
                        // is known only where the launcher left it in the environment.
                        QString desktopId;
                        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
                        if (environ.open(QIODevice::ReadOnly)) {
                            for (const QByteArray &entry : environ.readAll().split('\0'))
                                if (entry.startsWith("GIO_LAUNCHED_DESKTOP_FILE="))
                                    desktopId = QFileInfo(QString::fromUtf8(entry.mid(26))).completeBaseName();
                        }
                        RunningApplication described = describe(pid, desktopId, appName);
                        if (!appName.isEmpty() && desktopFileName(desktopId).isEmpty()
                            && ApplicationIdentity::knownName(described.identity).isEmpty())
                            described.name = appName;
                        found = described;
                    }
                }
                if (states)
                    g_object_unref(states);
                g_object_unref(frame);
            }
            g_object_unref(app);
        }
        g_object_unref(desktop);
        return found;
    }

    Display *m_display = nullptr;
    bool m_triedX11 = false;
    unsigned long m_activeAtom = 0;
    QSocketNotifier *m_notifier = nullptr;
    bool m_atspiReady = false;
};

} // namespace

Workspace *liveWorkspace()
{
    static LinuxWorkspace *live = new LinuxWorkspace;
    return live;
}

} // namespace Platform
