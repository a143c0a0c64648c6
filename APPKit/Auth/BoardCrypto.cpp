#include "BoardCrypto.h"

#include "APPKit/Support/Base64Url.h"
#include "APPKit/Support/Hashing.h"
#include "APPKit/Support/Json.h"
#include "APPKit/Support/SecureRandom.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <openssl/evp.h>

#include <memory>

namespace BoardCrypto {

namespace {

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

const unsigned char *bytesOf(const QByteArray &b)
{
    return reinterpret_cast<const unsigned char *>(b.constData());
}

unsigned char *bytesOf(QByteArray &b)
{
    return reinterpret_cast<unsigned char *>(b.data());
}

// Fetched once: an implicit fetch at every use costs more than the cipher.
const EVP_CIPHER *aes256gcm()
{
    static EVP_CIPHER *cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    return cipher ? cipher : EVP_aes_256_gcm();
}

} // namespace

namespace detail {

std::optional<QByteArray> sealBox(const QByteArray &plaintext, const BoardKey &key, const QByteArray &nonce,
                                  const QByteArray &associatedData)
{
    if (nonce.size() != nonceSize)
        return std::nullopt;
    CipherContext ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return std::nullopt;
    QByteArray box(nonceSize + plaintext.size() + tagSize, '\0');
    std::copy(nonce.cbegin(), nonce.cend(), box.begin());
    unsigned char *out = bytesOf(box) + nonceSize;
    int written = 0;
    int finalWritten = 0;
    if (EVP_EncryptInit_ex(ctx.get(), aes256gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) != 1
        || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytesOf(key.bytes()), bytesOf(nonce)) != 1)
        return std::nullopt;
    int aadWritten = 0;
    if (!associatedData.isEmpty()
        && EVP_EncryptUpdate(ctx.get(), nullptr, &aadWritten, bytesOf(associatedData), int(associatedData.size())) != 1)
        return std::nullopt;
    if (!plaintext.isEmpty() && EVP_EncryptUpdate(ctx.get(), out, &written, bytesOf(plaintext), int(plaintext.size())) != 1)
        return std::nullopt;
    if (EVP_EncryptFinal_ex(ctx.get(), out + written, &finalWritten) != 1 || written + finalWritten != plaintext.size())
        return std::nullopt;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tagSize, out + plaintext.size()) != 1)
        return std::nullopt;
    return box;
}

} // namespace detail

std::optional<QString> sealBytes(const QByteArray &plaintext, const BoardKey &key, const QByteArray &associatedData)
{
    const auto nonce = Support::secureRandomBytes(nonceSize);
    if (!nonce)
        return std::nullopt;
    const auto box = detail::sealBox(plaintext, key, *nonce, associatedData);
    if (!box)
        return std::nullopt;
    return Support::Base64::encode(*box);
}

std::optional<QByteArray> openBytes(const QString &sealedText, const BoardKey &key, const QByteArray &associatedData)
{
    const auto box = Support::Base64::decodeStrict(sealedText);
    if (!box || box->size() < minimumBoxSize)
        return std::nullopt;
    const qsizetype cipherSize = box->size() - minimumBoxSize;
    const unsigned char *nonce = bytesOf(*box);
    const unsigned char *cipher = nonce + nonceSize;
    QByteArray tag = box->right(tagSize);

    CipherContext ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return std::nullopt;
    QByteArray plaintext(cipherSize, '\0');
    int written = 0;
    int finalWritten = 0;
    if (EVP_DecryptInit_ex(ctx.get(), aes256gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) != 1
        || EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytesOf(key.bytes()), nonce) != 1)
        return std::nullopt;
    int aadWritten = 0;
    if (!associatedData.isEmpty()
        && EVP_DecryptUpdate(ctx.get(), nullptr, &aadWritten, bytesOf(associatedData), int(associatedData.size())) != 1)
        return std::nullopt;
    if (cipherSize > 0 && EVP_DecryptUpdate(ctx.get(), bytesOf(plaintext), &written, cipher, int(cipherSize)) != 1)
        return std::nullopt;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagSize, bytesOf(tag)) != 1)
        return std::nullopt;
    // The tag is checked here; nothing of the plaintext is used before it passes.
    if (EVP_DecryptFinal_ex(ctx.get(), bytesOf(plaintext) + written, &finalWritten) != 1)
        return std::nullopt;
    plaintext.truncate(written + finalWritten);
    return plaintext;
}

QByteArray encodeJSON(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // QJsonDocument holds only arrays and objects: write any other value as
    // the one element of an array and drop the brackets.
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

std::optional<QJsonValue> decodeJSON(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError) {
        if (doc.isObject())
            return QJsonValue(doc.object());
        return QJsonValue(doc.array());
    }
    // Any other single value, read as the one element of an array.
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + bytes + ']', &error);
    if (error.error != QJsonParseError::NoError || !wrapped.isArray() || wrapped.array().size() != 1)
        return std::nullopt;
    return wrapped.array().first();
}

QByteArray rowAssociatedData(const QUuid &id, bool deleted, const QDateTime &modifiedAt)
{
    // One line per field after a label that names the layout; the time as
    // milliseconds since 1970, so any text form of the same instant agrees.
    QByteArray data = QByteArrayLiteral("crayoned-board-row-v1\n");
    data += Support::Json::formatUUIDLower(id).toLatin1();
    data += deleted ? QByteArrayLiteral("\n1\n") : QByteArrayLiteral("\n0\n");
    data += QByteArray::number(modifiedAt.toMSecsSinceEpoch());
    return data;
}

QString groupID(const BoardKey &key)
{
    QByteArray digest = Support::sha256(QByteArrayLiteral("crayoned-board-group-v1") + '\0' + key.bytes()).left(16);
    // Version 8 (a UUID of the application's own derivation) and the
    // RFC 4122 variant, so the text is a well-formed UUID like a random group.
    digest[6] = char((uchar(digest[6]) & 0x0F) | 0x80);
    digest[8] = char((uchar(digest[8]) & 0x3F) | 0x80);
    return Support::Json::formatUUIDLower(QUuid::fromRfc4122(digest));
}

QString formatTimestamp(const QDateTime &instant)
{
    return instant.toUTC().toString(Qt::ISODateWithMs);
}

std::optional<QDateTime> parseTimestamp(const QString &text)
{
    return Support::Json::parseDate(text);
}

} // namespace BoardCrypto
