#include "Base64Url.h"

#include <openssl/evp.h>

#include <array>

namespace Support::Base64 {

namespace {

// The standard alphabet (RFC 4648, section 4).
constexpr std::array<bool, 128> alphabet = [] {
    std::array<bool, 128> table{};
    for (char c = 'A'; c <= 'Z'; ++c)
        table[size_t(c)] = true;
    for (char c = 'a'; c <= 'z'; ++c)
        table[size_t(c)] = true;
    for (char c = '0'; c <= '9'; ++c)
        table[size_t(c)] = true;
    table[size_t('+')] = true;
    table[size_t('/')] = true;
    return table;
}();

} // namespace

std::optional<QByteArray> decodeStrict(const QString &text)
{
    const qsizetype size = text.size();
    if (size % 4 != 0)
        return std::nullopt;
    if (size == 0)
        return QByteArray();
    // Up to two pads, only at the end; nothing outside the alphabet.
    const qsizetype pads = text.endsWith(QLatin1String("==")) ? 2 : text.endsWith(QLatin1Char('=')) ? 1 : 0;
    QByteArray ascii(size, Qt::Uninitialized);
    char *out = ascii.data();
    const char16_t *in = reinterpret_cast<const char16_t *>(text.utf16());
    for (qsizetype i = 0; i < size - pads; ++i) {
        const char16_t c = in[i];
        if (c >= 128 || !alphabet[c])
            return std::nullopt;
        out[i] = char(c);
    }
    for (qsizetype i = size - pads; i < size; ++i)
        out[i] = '=';
    QByteArray bytes(size / 4 * 3, '\0');
    const int decoded = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(bytes.data()),
                                        reinterpret_cast<const unsigned char *>(ascii.constData()), int(size));
    if (decoded < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    bytes.truncate(decoded - pads);
    return bytes;
}

QString encode(const QByteArray &bytes)
{
    QByteArray text((bytes.size() + 2) / 3 * 4 + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(text.data()),
                                        reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()));
    return QString::fromLatin1(text.constData(), written);
}

QString encodeUrlUnpadded(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QByteArray> decodeUrlTolerant(const QString &text)
{
    QString standard = text;
    standard.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    const qsizetype missing = (4 - standard.size() % 4) % 4;
    standard.append(QString(missing, QLatin1Char('=')));
    return decodeStrict(standard);
}

} // namespace Support::Base64
