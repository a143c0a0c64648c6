#include "Platform/Linux/X11Windows.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QCoreApplication>
#include <QTimer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace Platform::X11 {

namespace {

QMutex g_mutex;
QSet<Display *> g_ours;
QSet<Display *> g_lost;
QHash<Display *, unsigned long> g_errorCounts;
QHash<Display *, std::function<void()>> g_onLost;
XErrorHandler g_previous = nullptr;
XIOErrorHandler g_previousIO = nullptr;

int handleIOError(Display *display)
{
    {
        QMutexLocker lock(&g_mutex);
        if (g_ours.contains(display))
            return 0; // the exit handler below follows; the process goes on
    }
    return g_previousIO ? g_previousIO(display) : 0;
}

void onIOErrorExit(Display *display, void *)
{
    std::function<void()> onLost;
    {
        QMutexLocker lock(&g_mutex);
        g_lost.insert(display);
        onLost = g_onLost.value(display);
    }
    if (onLost)
        QTimer::singleShot(0, QCoreApplication::instance(), onLost);
}

int handleError(Display *display, XErrorEvent *event)
{
    {
        QMutexLocker lock(&g_mutex);
        if (g_ours.contains(display)) {
            ++g_errorCounts[display];
            return 0;
        }
    }
    return g_previous ? g_previous(display, event) : 0;
}

QByteArray propertyBytes(Display *display, XWindowID window, const char *name, Atom type, int *format = nullptr,
                         unsigned long *count = nullptr)
{
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None)
        return {};
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    ErrorTrap trap(display);
    const int status = XGetWindowProperty(display, window, atom, 0, 65536, False, type, &actualType, &actualFormat,
                                          &items, &after, &data);
    QByteArray out;
    if (!trap.failed() && status == Success && data && items > 0) {
        const int unit = actualFormat == 32 ? int(sizeof(long)) : actualFormat / 8;
        out = QByteArray(reinterpret_cast<const char *>(data), int(items) * unit);
        if (format)
            *format = actualFormat;
        if (count)
            *count = items;
    }
    if (data)
        XFree(data);
    return out;
}

QList<XWindowID> windowList(Display *display, const char *name)
{
    unsigned long count = 0;
    int format = 0;
    const QByteArray bytes = propertyBytes(display, DefaultRootWindow(display), name, XA_WINDOW, &format, &count);
    QList<XWindowID> windows;
    if (format != 32)
        return windows;
    const auto *ids = reinterpret_cast<const unsigned long *>(bytes.constData());
    for (unsigned long i = 0; i < count; ++i)
        windows.append(ids[i]);
    return windows;
}

} // namespace

void installErrorHandler()
{
    static const bool installed = [] {
        g_previous = XSetErrorHandler(handleError);
        g_previousIO = XSetIOErrorHandler(handleIOError);
        return true;
    }();
    Q_UNUSED(installed);
}

void adoptConnection(Display *display, std::function<void()> onLost)
{
    installErrorHandler();
    QMutexLocker lock(&g_mutex);
    if (!g_ours.contains(display))
        XSetIOErrorExitHandler(display, onIOErrorExit, nullptr);
    g_ours.insert(display);
    if (onLost)
        g_onLost.insert(display, std::move(onLost));
}

void releaseConnection(Display *display)
{
    QMutexLocker lock(&g_mutex);
    g_ours.remove(display);
    g_lost.remove(display);
    g_onLost.remove(display);
    g_errorCounts.remove(display);
}

bool isLost(Display *display)
{
    QMutexLocker lock(&g_mutex);
    return g_lost.contains(display);
}

ErrorTrap::ErrorTrap(Display *display) : m_display(display)
{
    adoptConnection(display);
    QMutexLocker lock(&g_mutex);
    m_previousErrors = g_errorCounts.value(display);
}

ErrorTrap::~ErrorTrap() = default;

bool ErrorTrap::failed()
{
    if (isLost(m_display))
        return true;
    XSync(m_display, False);
    QMutexLocker lock(&g_mutex);
    return g_errorCounts.value(m_display) != m_previousErrors;
}

std::optional<XWindowID> activeWindow(Display *display)
{
    const QList<XWindowID> active = windowList(display, "_NET_ACTIVE_WINDOW");
    if (!active.isEmpty() && active.first() != None)
        return active.first();
    Window focus = None;
    int revert = 0;
    ErrorTrap trap(display);
    XGetInputFocus(display, &focus, &revert);
    if (trap.failed() || focus == None || focus == PointerRoot || focus == DefaultRootWindow(display))
        return std::nullopt;
    return focus;
}

std::optional<XWindowID> clientWindow(Display *display, XWindowID window)
{
    const Window root = DefaultRootWindow(display);
    for (int depth = 0; depth < 32 && window != None && window != root; ++depth) {
        XClassHint hint{};
        {
            ErrorTrap trap(display);
            const Status has = XGetClassHint(display, window, &hint);
            const bool failed = trap.failed();
            if (hint.res_name)
                XFree(hint.res_name);
            if (hint.res_class)
                XFree(hint.res_class);
            if (failed)
                return std::nullopt;
            if (has)
                return window;
        }
        Window rootReturn = None, parent = None;
        Window *children = nullptr;
        unsigned int count = 0;
        ErrorTrap trap(display);
        const Status ok = XQueryTree(display, window, &rootReturn, &parent, &children, &count);
        if (children)
            XFree(children);
        if (trap.failed() || !ok)
            return std::nullopt;
        window = parent;
    }
    return std::nullopt;
}

std::optional<qint64> windowPid(Display *display, XWindowID window)
{
    int format = 0;
    unsigned long count = 0;
    const QByteArray bytes = propertyBytes(display, window, "_NET_WM_PID", XA_CARDINAL, &format, &count);
    if (format != 32 || count < 1)
        return std::nullopt;
    const qint64 pid = qint64(*reinterpret_cast<const unsigned long *>(bytes.constData()));
    if (pid <= 0)
        return std::nullopt;
    return pid;
}

QString windowClass(Display *display, XWindowID window)
{
    XClassHint hint{};
    ErrorTrap trap(display);
    const Status has = XGetClassHint(display, window, &hint);
    QString result;
    if (!trap.failed() && has) {
        result = QString::fromUtf8(hint.res_class ? hint.res_class : "");
        if (result.isEmpty())
            result = QString::fromUtf8(hint.res_name ? hint.res_name : "");
    }
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return result;
}

QString desktopId(Display *display, XWindowID window)
{
    for (const char *name : {"_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE", "_BAMF_DESKTOP_FILE"}) {
        QString value = QString::fromUtf8(propertyBytes(display, window, name, AnyPropertyType)).trimmed();
        if (value.isEmpty())
            continue;
        value = QFileInfo(value).fileName(); // BAMF gives a path
        if (value.endsWith(QLatin1String(".desktop")))
            value.chop(8);
        return value;
    }
    return {};
}

QList<XWindowID> clientWindows(Display *display)
{
    QList<XWindowID> windows = windowList(display, "_NET_CLIENT_LIST_STACKING");
    if (windows.isEmpty())
        windows = windowList(display, "_NET_CLIENT_LIST");
    if (!windows.isEmpty())
        return windows;
    Window rootReturn = None, parent = None;
    Window *children = nullptr;
    unsigned int count = 0;
    ErrorTrap trap(display);
    if (XQueryTree(display, DefaultRootWindow(display), &rootReturn, &parent, &children, &count) && !trap.failed()) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            ErrorTrap inner(display);
            if (!XGetWindowAttributes(display, children[i], &attributes) || inner.failed()
                || attributes.map_state != IsViewable)
                continue;
            if (const auto client = clientWindow(display, children[i]))
                windows.append(*client);
        }
    }
    if (children)
        XFree(children);
    return windows;
}

} // namespace Platform::X11
