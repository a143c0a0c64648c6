#pragma once
// One-time values of the browser sign-in flows: URL-safe random text (PKCE
// code verifiers, `state` values) and the S256 code challenge of RFC 7636.

#include <QString>
#include <optional>

namespace Pkce {

// 48 random bytes in unpadded base64url: always 64 characters. Nothing when
// the secure generator can't deliver.
std::optional<QString> randomURLSafe();

// base64url(SHA-256(UTF-8 of the verifier)) without padding: 43 characters.
QString s256(const QString &verifier);

} // namespace Pkce
