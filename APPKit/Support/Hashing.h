#pragma once
// SHA-256 and the derived UUIDs built on it.

#include <QByteArray>
#include <QString>
#include <QUuid>

namespace Support {

QByteArray sha256(const QByteArray &data);

// The first 16 bytes of SHA-256(UTF-8 of namespaceText + key), with the
// version nibble set to 5 and the RFC 4122 variant bits. Not the standard
// name-based UUID: the namespace is plain text, not a UUID.
QUuid derivedUUID(const QString &namespaceText, const QString &key);

} // namespace Support
