#include "APPKit/Support/Base64Url.h"
#include "APPKit/Support/SecureRandom.h"

#include <gtest/gtest.h>

using namespace Support;

TEST(Base64, StrictReading)
{
    struct Case {
        const char16_t *text;
        std::optional<QByteArray> bytes;
    };
    const Case cases[] = {
        {u"", QByteArray()},
        {u"AA==", QByteArray(1, '\0')},
        {u"AAE=", QByteArray::fromHex("0001")},
        {u"AAEC", QByteArray::fromHex("000102")},
        {u"+/+/", QByteArray::fromHex("fbffbf")},
        {u"AAECAw==", QByteArray::fromHex("00010203")},
        {u"AAE", std::nullopt},
        {u"AA E=", std::nullopt},
        {u"AAE=\n", std::nullopt},
        {u"A===", std::nullopt},
        {u"AB=C", std::nullopt},
        {u"AA==AA==", std::nullopt},
        {u"AB-_", std::nullopt},
        {u"AB\u00e9=", std::nullopt},
        {u"AB\u0141=", std::nullopt},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(Base64::decodeStrict(text), c.bytes) << text.toStdString();
    }
}

TEST(Base64, WritesWhatQtWritesAndReadsItBack)
{
    for (int size = 0; size < 40; ++size) {
        const QByteArray bytes = *secureRandomBytes(size);
        const QString text = Base64::encode(bytes);
        EXPECT_EQ(text, QString::fromLatin1(bytes.toBase64()));
        EXPECT_EQ(Base64::decodeStrict(text), bytes);
        const QString url = Base64::encodeUrlUnpadded(bytes);
        EXPECT_FALSE(url.contains(QLatin1Char('=')) || url.contains(QLatin1Char('+')) || url.contains(QLatin1Char('/')));
        EXPECT_EQ(Base64::decodeUrlTolerant(url), bytes);
        EXPECT_EQ(Base64::decodeUrlTolerant(text), bytes);
    }
    EXPECT_FALSE(Base64::decodeUrlTolerant(QStringLiteral("A")).has_value());
}
