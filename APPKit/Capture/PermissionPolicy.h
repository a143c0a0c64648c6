#pragma once
// Permission states and the pure rules that judge them from observed facts.
// The facts are gathered by the application's permission model; settings and
// onboarding show the resulting states.

#include <QString>

namespace Capture {

enum class PermissionState { unknown, granted, denied, grantedPendingRelaunch };

// Only `granted` is in force; a grant waiting for a restart is not.
inline bool isSatisfied(PermissionState state) { return state == PermissionState::granted; }
// "unknown", "granted", "denied", "granted_pending_relaunch".
QString analyticsText(PermissionState state);

struct AccessibilityFacts {
    bool axTrusted = false; // the process is trusted for accessibility
    bool tapWorks = false;  // the key watcher exists and runs
    bool tapDead = false;   // the key watcher ran once in this process but stopped for good
    bool operator==(const AccessibilityFacts &) const = default;
};

struct FullDiskFacts {
    bool canOpenMessagesDB = false; // the Messages database could be opened for reading
    bool missing = false;           // opening it failed because there is no such file
    bool operator==(const FullDiskFacts &) const = default;
};

namespace PermissionPolicy {
// A working key watcher is a grant whatever trust says; trust without a
// working watcher needs a restart, unless the watcher already died.
PermissionState accessibility(const AccessibilityFacts &facts);
// A readable database or no database at all needs nothing more.
PermissionState fullDisk(const FullDiskFacts &facts);
} // namespace PermissionPolicy

} // namespace Capture
