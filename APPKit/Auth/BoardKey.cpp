#include "BoardKey.h"

#include "APPKit/Support/SecureRandom.h"

#include <openssl/crypto.h>

std::optional<BoardKey> BoardKey::fromBytes(const QByteArray &bytes)
{
    if (bytes.size() != byteCount)
        return std::nullopt;
    return BoardKey(bytes);
}

std::optional<BoardKey> BoardKey::generate()
{
    auto bytes = Support::secureRandomBytes(byteCount);
    if (!bytes)
        return std::nullopt;
    return BoardKey(std::move(*bytes));
}

bool BoardKey::operator==(const BoardKey &other) const
{
    return CRYPTO_memcmp(m_bytes.constData(), other.m_bytes.constData(), size_t(byteCount)) == 0;
}
