#include "APPKit/Support/Hashing.h"
#include "APPKit/Support/Json.h"

#include <gtest/gtest.h>

using namespace Support;

TEST(Json, DatesAreWholeSecondUtcAndReadLeniently)
{
    const auto t = Json::parseDate(QStringLiteral("2025-03-14T09:00:00.750+01:00"));
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(Json::formatDate(*t), QStringLiteral("2025-03-14T08:00:00Z"));
    EXPECT_TRUE(Json::parseDate(QStringLiteral("2025-03-14T08:00:00Z")).has_value());
    EXPECT_FALSE(Json::parseDate(QStringLiteral("2025-03-14T08:00:00")).has_value());
    EXPECT_FALSE(Json::parseDate(QStringLiteral("yesterday")).has_value());
}

// The date texts are written and read without Qt's ISO code on the common
// path; both must agree with it everywhere.
TEST(Json, DateTextsAgreeWithQtsISOForm)
{
    const QDateTime instants[] = {
        QDateTime(QDate(2026, 12, 12), QTime(9, 30, 0, 999), Qt::UTC),
        QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59), Qt::UTC),
        QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 500), Qt::UTC), // before 1970: floored
        QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(1600, 3, 1), QTime(12, 0), Qt::UTC),
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC),
        QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC), // past four digits: Qt writes it
        QDateTime(QDate(-1, 6, 1), QTime(0, 0), Qt::UTC),
    };
    for (const QDateTime &instant : instants) {
        const QDateTime whole = QDateTime::fromSecsSinceEpoch(
            instant.toMSecsSinceEpoch() >= 0 ? instant.toMSecsSinceEpoch() / 1000 : -((-instant.toMSecsSinceEpoch() + 999) / 1000),
            Qt::UTC);
        const QString text = Json::formatDate(instant);
        EXPECT_EQ(text, whole.toString(Qt::ISODate)) << qPrintable(text);
        if (whole.date().year() >= 1 && whole.date().year() <= 9999) { // Qt reads only four-digit years back
            EXPECT_EQ(Json::parseDate(text), std::optional<QDateTime>(whole)) << qPrintable(text);
        }
    }
    // Texts of the written shape that are no instant fail as before.
    for (const char *text : {"2025-02-29T08:00:00Z", "2025-13-01T08:00:00Z", "2025-01-01T25:00:00Z", "2025-01-01T08:6a:00Z"})
        EXPECT_FALSE(Json::parseDate(QString::fromLatin1(text)).has_value()) << text;
}

TEST(Json, UUIDsAreUpperCaseAndReadInEitherCase)
{
    const auto id = Json::parseUUID(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(Json::formatUUID(*id), QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    for (int i = 0; i < 100; ++i) {
        const QUuid random = QUuid::createUuid();
        EXPECT_EQ(Json::formatUUID(random), random.toString(QUuid::WithoutBraces).toUpper());
        EXPECT_EQ(Json::parseUUID(Json::formatUUID(random)), random);
        EXPECT_EQ(Json::parseUUID(random.toString(QUuid::WithoutBraces)), random);
    }
    EXPECT_EQ(Json::parseUUID(QStringLiteral("00000000-0000-0000-0000-000000000000")), QUuid());
    EXPECT_EQ(Json::formatUUIDLower(*id), QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
    for (const char *bad : {"{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}", "e621e1f8c36c495a93fc0c247a3e6e5f", "e621e1f8-c36c-495a-93fc-0c247a3e6e5g", ""})
        EXPECT_FALSE(Json::parseUUID(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(Json, StrictReaders)
{
    const QJsonObject o{{"s", "x"}, {"n", 1.5}, {"i", 3}, {"null", QJsonValue()}, {"b", true}};
    EXPECT_EQ(Json::requireString(o, "s"), "x");
    EXPECT_FALSE(Json::optionalString(o, "null").has_value());
    EXPECT_FALSE(Json::optionalString(o, "missing").has_value());
    EXPECT_THROW(Json::optionalString(o, "n"), Json::DecodeError);
    EXPECT_THROW(Json::requireString(o, "null"), Json::DecodeError);
    EXPECT_THROW(Json::requireInteger(o, "n"), Json::DecodeError);
    EXPECT_EQ(Json::requireInteger(o, "i"), 3);
    EXPECT_TRUE(Json::requireBool(o, "b"));
}

TEST(Hashing, DerivedUUIDsMatchIndependentlyComputedValues)
{
    // Values computed outside the code under test (SHA-256 of namespace + key).
    EXPECT_EQ(Json::formatUUID(derivedUUID(QStringLiteral("crayoned.import.v1."), QStringLiteral("p:0/ABCDEF"))),
              QStringLiteral("5FCD82C5-6239-551D-8D20-A3FD97FAC289"));
    EXPECT_EQ(Json::formatUUID(derivedUUID(QStringLiteral("crayoned.demo.v1."), QStringLiteral("card-1"))),
              QStringLiteral("0EC44B48-D68A-5DB3-8209-A567A0F3ADEF"));
    EXPECT_EQ(sha256("abc").toHex(), QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}
