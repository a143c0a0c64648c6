#pragma once
// The user-facing sentences of the Messages import that speak about the
// system it runs on, worded for this platform in one place.

#include <QString>

namespace Messages::Wording {

// No Messages database to read (none configured, or the file is gone).
inline QString noHistory() { return QStringLiteral("There's no Messages history on this computer."); }
// The Messages database exists but this user may not read it.
inline QString noAccess() { return QStringLiteral("Crayoned doesn't have read access to the Messages database yet."); }

// Why the on-device extractor cannot run.
inline QString extractionNotSupported() { return QStringLiteral("On-device extraction isn't available on this system."); }
inline QString deviceNotEligible() { return QStringLiteral("This computer can't run on-device extraction."); }
inline QString modelNotEnabled() { return QStringLiteral("Turn on the on-device model in the system settings to use this."); }
inline QString modelNotReady() { return QStringLiteral("The system is still downloading its on-device model. Try again shortly."); }
inline QString extractionUnavailable() { return QStringLiteral("On-device extraction isn't available on this computer."); }
inline QString extractionNotWorking() { return QStringLiteral("On-device extraction isn't working on this computer."); }

// Why the central model does not start an import at all.
inline QString importNotSupported() { return QStringLiteral("Messages-history import isn't available on this system."); }

} // namespace Messages::Wording
