#include "Hashing.h"

#include <openssl/evp.h>

namespace Support {

QByteArray sha256(const QByteArray &data)
{
    QByteArray out(32, '\0');
    unsigned int len = 0;
    EVP_Digest(data.constData(), size_t(data.size()), reinterpret_cast<unsigned char *>(out.data()), &len, EVP_sha256(), nullptr);
    return out;
}

QUuid derivedUUID(const QString &namespaceText, const QString &key)
{
    QByteArray digest = sha256((namespaceText + key).toUtf8()).left(16);
    digest[6] = char((uchar(digest[6]) & 0x0F) | 0x50);
    digest[8] = char((uchar(digest[8]) & 0x3F) | 0x80);
    return QUuid::fromRfc4122(digest);
}

} // namespace Support
