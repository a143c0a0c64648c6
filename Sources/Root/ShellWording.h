#pragma once
// The account texts of the shell that would otherwise promise what keychains
// don't do on this desktop, worded for it, in one place.

#include <QString>

namespace ShellWording {

// A board-key mismatch: keys don't travel between computers by themselves.
inline QString keyMismatch()
{
    return QStringLiteral("This device has a different Board key. Use your recovery code in Settings, then retry. "
                          "Nothing local was uploaded or removed.");
}
inline QString signedOutPitch()
{
    return QStringLiteral("Your Board on your other devices too \u2014 synced end-to-end encrypted.");
}

} // namespace ShellWording
