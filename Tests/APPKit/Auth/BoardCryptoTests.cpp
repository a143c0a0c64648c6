#include "APPKit/Auth/BoardCrypto.h"
#include "APPKit/Support/Base64Url.h"
#include "APPKit/Support/Json.h"


#include "Support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace BoardCrypto;
namespace Json = Support::Json;

namespace {

struct Sample {
    QString name;
    QDateTime at;
    QJsonObject toJson() const { return {{"name", name}, {"at", Json::formatDate(at)}}; }
    static Sample fromJson(const QJsonValue &v)
    {
        const QJsonObject o = Json::asObject(v);
        return {Json::requireString(o, "name"), Json::requireDate(o, "at")};
    }
};

BoardKey keyFromHex(const char *hex)
{
    return *BoardKey::fromBytes(QByteArray::fromHex(hex));
}

BoardKey keyA() { return keyFromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"); }
BoardKey keyB() { return keyFromHex("1f1e1d1c1b1a191817161514131211100f0e0d0c0b0a09080706050403020100"); }

const Sample sample{QStringLiteral("call Dana back"), QDateTime::fromMSecsSinceEpoch(1772719629750, Qt::UTC)};

} // namespace

// AES-256-GCM known answers (96-bit nonce, no associated data).
TEST(BoardCrypto, BoxesMatchKnownAnswerVectors)
{
    struct Vector { const char *key, *nonce, *plaintext, *ciphertext, *tag; };
    const Vector vectors[] = {
        {"0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000", "", "",
         "530f8afbc74536b9a963b4f1c4cb738b"},
        {"0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000",
         "00000000000000000000000000000000", "cea7403d4d606b6e074ec5d3baf39d18", "d0d1c8a799996bf0265b98b5d48ab919"},
        {"feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888",
         "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255",
         "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad",
         "b094dac5d93471bdec1a502270e3cc6c"},
    };
    for (const Vector &v : vectors) {
        const BoardKey key = keyFromHex(v.key);
        const QByteArray nonce = QByteArray::fromHex(v.nonce);
        const QByteArray plaintext = QByteArray::fromHex(v.plaintext);
        const QByteArray expectedBox = nonce + QByteArray::fromHex(v.ciphertext) + QByteArray::fromHex(v.tag);

        const auto box = detail::sealBox(plaintext, key, nonce);
        ASSERT_TRUE(box.has_value()) << v.ciphertext;
        EXPECT_EQ(box->toHex(), expectedBox.toHex());
        EXPECT_EQ(openBytes(Support::Base64::encode(expectedBox), key), std::optional<QByteArray>(plaintext)) << v.ciphertext;
    }
}

TEST(BoardCrypto, SealingTwiceGivesDifferentTextsThatBothOpen)
{
    const auto first = seal(sample, keyA());
    const auto second = seal(sample, keyA());
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    for (const QString &text : {*first, *second}) {
        const auto opened = inspect<Sample>(text, keyA());
        ASSERT_EQ(opened.status, OpenStatus::opened);
        EXPECT_EQ(opened.value->name, sample.name);
        // Dates inside a box have whole seconds.
        EXPECT_EQ(opened.value->at, Json::wholeSeconds(sample.at));
    }
    // One line of standard base64: nonce, the JSON and the tag.
    const auto box = Support::Base64::decodeStrict(*first);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->size(), minimumBoxSize + encodeJSON(sample.toJson()).size());
}

TEST(BoardCrypto, AnotherKeyOrAnyChangedByteIsUnreadable)
{
    const QString text = *seal(sample, keyA());
    EXPECT_EQ(inspect<Sample>(text, keyB()).status, OpenStatus::unreadableCiphertext);
    EXPECT_FALSE(open<Sample>(text, keyB()).has_value());

    const QByteArray box = *Support::Base64::decodeStrict(text);
    for (qsizetype i = 0; i < box.size(); ++i) {
        QByteArray changed = box;
        changed[i] = char(changed[i] ^ 0x01);
        EXPECT_EQ(inspect<Sample>(Support::Base64::encode(changed), keyA()).status, OpenStatus::unreadableCiphertext) << "byte " << i;
    }
}

TEST(BoardCrypto, TextsThatAreNotStrictBase64AreUnreadable)
{
    // A box whose base64 holds both "+" and "/", so the URL-safe spelling differs.
    QString text;
    do
        text = *seal(sample, keyA());
    while (!text.contains(QLatin1Char('+')) || !text.contains(QLatin1Char('/')));
    ASSERT_EQ(inspect<Sample>(text, keyA()).status, OpenStatus::opened);

    QString urlSafe = text;
    urlSafe.replace(QLatin1Char('+'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('_'));
    QString unpadded = text;
    while (unpadded.endsWith(QLatin1Char('=')))
        unpadded.chop(1);
    const QString damaged[] = {
        text.left(20) + QLatin1Char('\n') + text.mid(20),
        text.left(20) + QLatin1Char(' ') + text.mid(20),
        text + QLatin1Char('\n'),
        urlSafe,
        text.endsWith(QLatin1Char('=')) ? unpadded : text + QStringLiteral("===="),
        QStringLiteral("not base64 at all"),
        QString(),
    };
    for (const QString &t : damaged)
        EXPECT_EQ(inspect<Sample>(t, keyA()).status, OpenStatus::unreadableCiphertext) << t.toStdString();
}

TEST(BoardCrypto, ShortestBoxIsTwentyEightBytes)
{
    const QByteArray empty = *detail::sealBox({}, keyA(), QByteArray(nonceSize, '\x07'));
    ASSERT_EQ(empty.size(), 28);
    EXPECT_EQ(openBytes(Support::Base64::encode(empty), keyA()), std::optional<QByteArray>(QByteArray()));
    EXPECT_FALSE(openBytes(Support::Base64::encode(empty.left(27)), keyA()).has_value());
    // Authentic but no JSON at all: the payload, not the key, is wrong.
    EXPECT_EQ(inspect<Sample>(Support::Base64::encode(empty), keyA()).status, OpenStatus::incompatiblePayload);
}

TEST(BoardCrypto, AuthenticBoxOfAnotherShapeIsIncompatible)
{
    const QJsonValue payloads[] = {QJsonObject{{"name", "x"}}, QJsonObject{{"name", 3}, {"at", "2026-01-01T00:00:00Z"}},
                                   QJsonArray{1, 2}, QJsonValue(QStringLiteral("text"))};
    for (const QJsonValue &payload : payloads) {
        const QString text = *sealBytes(encodeJSON(payload), keyA());
        EXPECT_EQ(inspect<Sample>(text, keyA()).status, OpenStatus::incompatiblePayload) << encodeJSON(payload).constData();
        EXPECT_FALSE(open<Sample>(text, keyA()).has_value());
        EXPECT_EQ(decodeJSON(*openBytes(text, keyA())), std::optional<QJsonValue>(payload));
    }
    EXPECT_FALSE(decodeJSON("1],[2").has_value());
    EXPECT_FALSE(decodeJSON("{").has_value());
}

TEST(BoardCrypto, TimestampsKeepMilliseconds)
{
    EXPECT_EQ(formatTimestamp(sample.at), QStringLiteral("2026-03-05T14:07:09.750Z"));
    EXPECT_EQ(parseTimestamp(formatTimestamp(sample.at)), std::optional<QDateTime>(sample.at));

    struct Case { const char *text; std::optional<qint64> msecs; };
    const Case cases[] = {
        {"2026-03-05T14:07:09.750Z", 1772719629750},
        {"2026-03-05T14:07:09Z", 1772719629000},
        {"2026-03-05T15:07:09.750+01:00", 1772719629750},
        {"2026-03-05T14:07:09.750", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        const auto parsed = parseTimestamp(QString::fromLatin1(c.text));
        ASSERT_EQ(parsed.has_value(), c.msecs.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->toMSecsSinceEpoch(), *c.msecs) << c.text;
        }
    }
}

TEST(BoardCrypto, AssociatedDataIsAuthenticatedBesideTheBox)
{
    // AES-256-GCM known answer with associated data.
    const BoardKey key = keyFromHex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
    const QByteArray nonce = QByteArray::fromHex("cafebabefacedbaddecaf888");
    const QByteArray plaintext = QByteArray::fromHex(
        "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39");
    const QByteArray aad = QByteArray::fromHex("feedfacedeadbeeffeedfacedeadbeefabaddad2");
    const auto box = detail::sealBox(plaintext, key, nonce, aad);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->mid(nonceSize).toHex(),
              QByteArray("522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e63"
                         "93ba7a0abcc9f66276fc6ece0f4e1768cddf8853bb2d551b"));

    // A row's box opens only with the clear fields it was sealed with.
    const QUuid id = QUuid::fromString(QStringLiteral("{6f1c2a52-0d3e-4b7a-9c1e-2f3a4b5c6d7e}"));
    const QUuid other = QUuid::fromString(QStringLiteral("{6f1c2a52-0d3e-4b7a-9c1e-2f3a4b5c6d7f}"));
    const QDateTime at = sample.at;
    const QString text = *seal(sample, keyA(), rowAssociatedData(id, false, at));
    EXPECT_EQ(inspect<Sample>(text, keyA(), rowAssociatedData(id, false, at)).status, OpenStatus::opened);
    // Another text of the same instant binds the same bytes.
    EXPECT_EQ(rowAssociatedData(id, false, at), rowAssociatedData(id, false, at.toOffsetFromUtc(3600)));
    const QByteArray tampered[] = {
        rowAssociatedData(id, true, at),           rowAssociatedData(other, false, at),
        rowAssociatedData(id, false, at.addMSecs(1)), rowAssociatedData(id, false, at.addSecs(-60)),
        QByteArray(),
    };
    for (const QByteArray &data : tampered)
        EXPECT_EQ(inspect<Sample>(text, keyA(), data).status, OpenStatus::unreadableCiphertext) << data.constData();
    EXPECT_EQ(inspect<Sample>(*seal(sample, keyA()), keyA(), rowAssociatedData(id, false, at)).status,
              OpenStatus::unreadableCiphertext);
}

TEST(BoardCrypto, TheGroupFollowsFromTheKey)
{
    const QString group = BoardCrypto::groupID(keyA());
    EXPECT_EQ(group, BoardCrypto::groupID(keyA()));
    EXPECT_NE(group, BoardCrypto::groupID(keyB()));
    // The text form of a group id: a lower-case UUID with hyphens.
    ASSERT_EQ(group.size(), 36);
    EXPECT_EQ(group, group.toLower());
    EXPECT_EQ(Json::parseUUID(group).value_or(QUuid()).toString(QUuid::WithoutBraces), group);
}
