#pragma once
// Base64 in the two alphabets of RFC 4648: the standard one (section 4) read
// strictly, and the URL-safe one (section 5) written without padding.

#include <QByteArray>
#include <QString>
#include <optional>

namespace Support::Base64 {

// Standard alphabet with padding to a multiple of four. Any other character,
// whitespace and line breaks included, or a missing pad makes it unreadable.
std::optional<QByteArray> decodeStrict(const QString &text);
QString encode(const QByteArray &bytes);

// URL-safe alphabet ("-" and "_"), every "=" removed.
QString encodeUrlUnpadded(const QByteArray &bytes);
// Reads either alphabet, with or without padding: "-" and "_" become "+" and
// "/", missing pads are added, then the text is read strictly.
std::optional<QByteArray> decodeUrlTolerant(const QString &text);

} // namespace Support::Base64
