#include "APPKit/Capture/PermissionPolicy.h"

namespace Capture {

QString analyticsText(PermissionState state)
{
    switch (state) {
    case PermissionState::unknown: return QStringLiteral("unknown");
    case PermissionState::granted: return QStringLiteral("granted");
    case PermissionState::denied: return QStringLiteral("denied");
    case PermissionState::grantedPendingRelaunch: return QStringLiteral("granted_pending_relaunch");
    }
    return QStringLiteral("unknown");
}

PermissionState PermissionPolicy::accessibility(const AccessibilityFacts &facts)
{
    if (facts.tapWorks)
        return PermissionState::granted;
    if (facts.axTrusted && !facts.tapDead)
        return PermissionState::grantedPendingRelaunch;
    return PermissionState::denied;
}

PermissionState PermissionPolicy::fullDisk(const FullDiskFacts &facts)
{
    return facts.canOpenMessagesDB || facts.missing ? PermissionState::granted : PermissionState::denied;
}

} // namespace Capture
