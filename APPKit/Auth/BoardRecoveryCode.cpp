#include "BoardRecoveryCode.h"

#include "APPKit/Support/Base64Url.h"
#include "APPKit/Support/Hashing.h"
#include "APPKit/Support/Text.h"

#include <QStringList>

#include <openssl/crypto.h>

namespace BoardRecoveryCode {

namespace {
constexpr int checksumSize = 6;

QByteArray checksum(const QByteArray &keyBytes)
{
    QByteArray input = prefix.toUtf8();
    input.append('\0');
    input.append(keyBytes);
    return Support::sha256(input).left(checksumSize);
}
} // namespace

QString encode(const BoardKey &key)
{
    return prefix + QLatin1Char('.') + Support::Base64::encodeUrlUnpadded(key.bytes()) + QLatin1Char('.')
        + Support::Base64::encodeUrlUnpadded(checksum(key.bytes()));
}

std::optional<BoardKey> decode(const QString &text)
{
    const QStringList pieces = Support::Text::trimmedWhitespaceAndNewlines(text).split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (pieces.size() != 3 || pieces[0] != prefix)
        return std::nullopt;
    const auto keyBytes = Support::Base64::decodeUrlTolerant(pieces[1]);
    if (!keyBytes || keyBytes->size() != BoardKey::byteCount)
        return std::nullopt;
    const auto given = Support::Base64::decodeUrlTolerant(pieces[2]);
    if (!given || given->size() != checksumSize)
        return std::nullopt;
    const QByteArray expected = checksum(*keyBytes);
    if (CRYPTO_memcmp(expected.constData(), given->constData(), checksumSize) != 0)
        return std::nullopt;
    return BoardKey::fromBytes(*keyBytes);
}

} // namespace BoardRecoveryCode
