#pragma once
// The reply engine's sentences that name what this system can and can't do
// on device, in one place.

#include <QString>

namespace Reply::ReplyWording {

inline QString onDeviceRepliesUnsupported()
{
    return QStringLiteral("On-device replies aren't available on this system.");
}
inline QString deviceNotEligible() { return QStringLiteral("This computer can't prepare replies on device."); }
inline QString modelNotEnabled()
{
    return QStringLiteral("Turn on the on-device model in your system settings to prepare replies.");
}
inline QString modelNotReady() { return QStringLiteral("The system is still downloading its on-device model."); }
inline QString modelUnavailable()
{
    return QStringLiteral("On-device reply generation isn't available on this computer.");
}
inline QString modelNotWorking()
{
    return QStringLiteral("On-device reply generation isn't working on this computer.");
}

} // namespace Reply::ReplyWording
