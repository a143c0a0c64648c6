#pragma once
// The product folder and safe file writes.

#include <QByteArray>
#include <QString>
#include <optional>

namespace Support::Files {

// GenericDataLocation + "/Crayoned" (XDG_DATA_HOME moves it). Not created.
QString productFolder();

// Writes atomically (temporary file in the same folder, then rename); the old
// file stays whole when anything fails. Creates the parent folder.
// On failure returns false and sets *error (when given) to a short reason.
bool writeAtomically(const QString &path, const QByteArray &data, QString *error = nullptr);

// Copies a file that could not be read beside itself, under a name not yet
// taken: "<base>.unreadable-<yyyyMMdd-HHmmss>[-n].<suffix>" (UTC, n from 2).
// Returns the copy's path, or nothing when the copy could not be made.
std::optional<QString> keepAside(const QString &path);

} // namespace Support::Files
