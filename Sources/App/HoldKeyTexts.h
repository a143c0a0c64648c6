#pragma once
// The texts that name the hold key or the way key input works on this
// desktop, in one place. Each takes the hold key's legend ("Right Ctrl").

#include <QString>

namespace HoldKeyTexts {

inline QString holdToTalk(const QString &legend) { return QStringLiteral("Hold %1 to talk").arg(legend); }
inline QString stoppedWorking(const QString &legend) { return QStringLiteral("The %1 key stopped working").arg(legend); }
inline QString restart() { return QStringLiteral("Restart the hotkey"); }
inline QString pausedForPassword() { return QStringLiteral("Paused \u2014 a password field is focused"); }
// X11: the named key doesn't exist on this keyboard or the display refused.
inline QString unavailableOnDisplay(const QString &legend)
{
    return QStringLiteral("The %1 key isn't available on this display").arg(legend);
}
// Wayland: the key is a desktop shortcut the user binds.
inline QString needsShortcut() { return QStringLiteral("The hold key needs a desktop shortcut"); }
inline QString setUpShortcut() { return QStringLiteral("Set up the shortcut\u2026"); }
// The main window's rail: the key watcher needs accessibility switched on.
inline QString grantAccessibility(const QString &legend)
{
    return QStringLiteral("Grant Accessibility to enable the %1 key").arg(legend);
}
inline QString hotkeyStopped() { return QStringLiteral("The hotkey stopped \u2014 open Settings"); }
inline QString passwordFieldBlocking() { return QStringLiteral("A password field is blocking dictation"); }

} // namespace HoldKeyTexts
