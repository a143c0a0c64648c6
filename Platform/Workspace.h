#pragma once
// The desktop's applications: which one is in front, which ones run, and
// opening an address with the user's default handler.
//
// Applications are known by their application identity: the identifiers the
// rest of the system keys its tables with ("com.google.Chrome",
// "org.mozilla.firefox", …). `ApplicationIdentity` maps a Linux application
// (desktop file id or WM_CLASS) to it; one without an entry in that table is
// known by its desktop file id (else its WM_CLASS class).
//
// X11: the active window (`_NET_ACTIVE_WINDOW`, or the input focus where no
// window manager sets it), its `_NET_WM_PID`, `WM_CLASS` and desktop-file
// hints. Wayland: the active frame that the accessibility bus reports.
// Main thread only.

#include "Platform/KeyEvents.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace Platform {

struct RunningApplication {
    qint64 pid = 0;
    // The application identity; empty when nothing names the application.
    QString identity;
    // The name shown to people ("Firefox"); empty when unknown.
    QString name;
    // Where the identity came from, as the desktop reports them (may be empty).
    QString desktopId; // without ".desktop"
    QString wmClass;   // the class part of WM_CLASS
    bool operator==(const RunningApplication &) const = default;
};

class Workspace : public QObject {
    Q_OBJECT
public:
    explicit Workspace(QObject *parent = nullptr) : QObject(parent) {}
    ~Workspace() override = default;

    // The application whose window has the keyboard focus; nullopt when
    // none can be told (no window, a window without a process id, no
    // display).
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    // The applications with a window, in the desktop's stacking order
    // (bottom first), one entry per process.
    virtual QList<RunningApplication> runningApplications() = 0;
    // Opens an address with the user's default handler; false when nothing
    // took it.
    virtual bool open(const QUrl &url) = 0;

    // The live workspace of this session, or the one a test installed.
    static Workspace &shared();
    // Installs a workspace for `shared()` (nullptr restores the live one).
    // The caller keeps ownership.
    static void setShared(Workspace *workspace);

    // The default address opener of services that take an injected one:
    // `shared().open(url)`.
    static std::function<bool(const QUrl &)> defaultOpener();

signals:
    // The frontmost application may have changed.
    void frontmostApplicationChanged();
};

namespace ApplicationIdentity {

// The identity of a Linux application from its desktop file id (with or
// without ".desktop", any case) and its WM_CLASS (instance or class name):
// the table's identity when either names a known application, else the
// desktop id, else the WM_CLASS class; empty when both are empty.
QString identityFor(const QString &desktopId, const QString &wmClass);

// Whether the identity is a terminal emulator, which pastes with
// Ctrl+Shift+V.
bool isTerminal(const QString &identity);

// The paste chord for an application: Ctrl+Shift+V in terminals, Ctrl+V
// everywhere else.
KeyChord pasteChord(const QString &identity);

// The display name the table gives an identity ("Google Chrome"); empty
// for identities it doesn't know.
QString knownName(const QString &identity);

} // namespace ApplicationIdentity

} // namespace Platform
