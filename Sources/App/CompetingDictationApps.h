#pragma once
// Other dictation applications that may also want the hold key: the
// running applications whose display name, lower-cased, is a known one,
// named as they report themselves and sorted. This application never counts.
// Read afresh each time; nothing is cached.

#include "Platform/Workspace.h"

#include <QStringList>

namespace CompetingDictationApps {

// This application's identity among the workspace's applications.
QString ownIdentity();

QStringList among(const QList<Platform::RunningApplication> &running, const QString &own = ownIdentity());

// Over the shared workspace's running applications.
QStringList running();

} // namespace CompetingDictationApps
