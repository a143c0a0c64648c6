#pragma once
// Bytes from the cryptographically secure generator (OpenSSL RAND_bytes), for
// keys, nonces and one-time values.

#include <QByteArray>
#include <optional>

namespace Support {

// Nothing when the generator can't deliver.
std::optional<QByteArray> secureRandomBytes(int count);

} // namespace Support
