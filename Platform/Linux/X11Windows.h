#pragma once
// Reads of X11 window properties that the key watcher and the workspace
// share. Every read tolerates windows that are gone or lack the property:
// errors on the given connection are trapped while a read runs, and a
// failed read answers empty.

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

typedef struct _XDisplay Display;
typedef unsigned long XWindowID;

namespace Platform::X11 {

// Traps X errors on `display` for its lifetime; `failed()` tells whether
// any arrived. Nested use is fine.
class ErrorTrap {
public:
    explicit ErrorTrap(Display *display);
    ~ErrorTrap();
    bool failed();

private:
    Display *m_display;
    unsigned long m_previousErrors;
};

// Installs, once per process, the error handlers that the traps rely on and
// that keep protocol errors and a lost server on connections opened here
// from ending the process. Connections opened elsewhere keep the earlier
// handlers' treatment.
void installErrorHandler();
// Marks a connection as ours: its errors are counted, never fatal, and when
// its server goes away `isLost` turns true (the connection must not be used
// again) and `onLost` runs from the event loop.
void adoptConnection(Display *display, std::function<void()> onLost = {});
void releaseConnection(Display *display);
bool isLost(Display *display);

// `_NET_ACTIVE_WINDOW` of the root, else (no window manager sets it) the
// top-level window that holds the input focus; nullopt without either.
std::optional<XWindowID> activeWindow(Display *display);
// The client window at or above `window` that carries WM_CLASS (the focus
// may sit on a child window without one).
std::optional<XWindowID> clientWindow(Display *display, XWindowID window);

std::optional<qint64> windowPid(Display *display, XWindowID window);
// The class part of WM_CLASS (the instance part when the class is empty).
QString windowClass(Display *display, XWindowID window);
// A desktop file id the window names (GTK application id, KDE or BAMF
// desktop-file hints), without ".desktop".
QString desktopId(Display *display, XWindowID window);
// The client list in stacking order (bottom first), else the client list,
// else the root's mapped children with WM_CLASS.
QList<XWindowID> clientWindows(Display *display);

} // namespace Platform::X11
