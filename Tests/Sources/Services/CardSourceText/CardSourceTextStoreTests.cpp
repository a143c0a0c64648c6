#include "Platform/Fake/RecordingAnalyticsClient.h"
#include "Sources/Services/CardSourceTextStore.h"
#include "Support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using Cards::CardSourceText;
using Platform::RecordingAnalyticsClient;

namespace {

const QUuid cardID = QUuid::fromString(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
const QDateTime capturedAt(QDate(2025, 3, 14), QTime(8, 0, 0, 750), Qt::UTC);

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class CardSourceTextStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(CardSourceTextStore::directory()).removeRecursively();
        QFile::remove(CardSourceTextStore::directory());
        client = RecordingAnalyticsClient::install();
    }
    void TearDown() override { Platform::AnalyticsClient::setShared(nullptr); }

    std::shared_ptr<RecordingAnalyticsClient> client;
};

} // namespace

TEST_F(CardSourceTextStoreTest, SavesOneCompactSortedFileNamedByTheLowerCaseId)
{
    ASSERT_FALSE(QFileInfo::exists(CardSourceTextStore::directory()));
    CardSourceTextStore::save(CardSourceText(cardID, QStringLiteral("first"), std::nullopt, capturedAt));
    CardSourceTextStore::save(CardSourceText(cardID, QStringLiteral("see https://x.test/a \"quoted\""),
                                             QStringLiteral("Zofia: é\nme: ok"), capturedAt));

    const QString path = CardSourceTextStore::directory() + QStringLiteral("/e621e1f8-c36c-495a-93fc-0c247a3e6e5f.json");
    EXPECT_EQ(CardSourceTextStore::filePath(cardID), path);
    EXPECT_EQ(QDir(CardSourceTextStore::directory()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
    EXPECT_EQ(readBytes(path),
              QByteArray(R"({"capturedAt":"2025-03-14T08:00:00Z","cardID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",)"
                         R"("snippet":"see https:\/\/x.test\/a \"quoted\"","thread":"Zofia: )" "\xC3\xA9" R"(\nme: ok"})"));

    const auto loaded = CardSourceTextStore::load(cardID);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->snippet(), QStringLiteral("see https://x.test/a \"quoted\""));
    EXPECT_EQ(loaded->capturedAt(), QDateTime(QDate(2025, 3, 14), QTime(8, 0), Qt::UTC));
    EXPECT_TRUE(client->sent().empty());
}

TEST_F(CardSourceTextStoreTest, AnAbsentThreadStaysAbsent)
{
    CardSourceTextStore::save(CardSourceText(cardID, QStringLiteral("only a snippet"), std::nullopt, capturedAt));
    EXPECT_FALSE(readBytes(CardSourceTextStore::filePath(cardID)).contains("thread"));
    EXPECT_EQ(CardSourceTextStore::load(cardID)->thread(), std::nullopt);
}

TEST_F(CardSourceTextStoreTest, LoadsWhatAnotherWriterWroteAndNothingElse)
{
    const QString longSnippet(9000, u'x');
    struct Case {
        const char *name;
        QByteArray bytes;
        bool loads;
    };
    const Case cases[] = {
        {"long snippet, plain slashes, lower-case id",
         R"({"cardID":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","capturedAt":"2025-03-14T08:00:00Z","snippet":")"
             + longSnippet.toUtf8() + R"(","thread":"a/b"})",
         true},
        {"empty file", "", false},
        {"not JSON", "source text", false},
        {"an array", "[]", false},
        {"no capturedAt", R"({"cardID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","snippet":"s"})", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(CardSourceTextStore::filePath(cardID), c.bytes);
        const auto loaded = CardSourceTextStore::load(cardID);
        ASSERT_EQ(loaded.has_value(), c.loads);
        if (loaded) {
            EXPECT_EQ(loaded->snippet(), longSnippet);
            EXPECT_EQ(loaded->thread(), QStringLiteral("a/b"));
        }
    }
    EXPECT_EQ(CardSourceTextStore::load(QUuid::createUuid()), std::nullopt);
    EXPECT_TRUE(client->sent().empty()) << "loading records nothing";
}

TEST_F(CardSourceTextStoreTest, AFailedSaveIsRecordedOnceAndKeepsTheEarlierFile)
{
    using Event = RecordingAnalyticsClient::Event;
    const std::vector<Event> oneFailure{{QStringLiteral("failure"), {{QStringLiteral("kind"), QStringLiteral("card_source_save_failed")}}}};

    // The text cannot be written faithfully.
    CardSourceTextStore::save(CardSourceText(cardID, QStringLiteral("kept"), std::nullopt, capturedAt));
    const QByteArray earlier = readBytes(CardSourceTextStore::filePath(cardID));
    CardSourceTextStore::save(CardSourceText(cardID, QStringLiteral("lost"), std::nullopt, QDateTime()));
    EXPECT_EQ(client->sent(), oneFailure);
    EXPECT_EQ(readBytes(CardSourceTextStore::filePath(cardID)), earlier);

    // The folder cannot be made: a regular file stands in its place.
    QDir(CardSourceTextStore::directory()).removeRecursively();
    writeBytes(CardSourceTextStore::directory(), "in the way");
    client = RecordingAnalyticsClient::install();
    CardSourceTextStore::save(CardSourceText(cardID, QStringLiteral("lost"), std::nullopt, capturedAt));
    EXPECT_EQ(client->sent(), oneFailure);
    EXPECT_EQ(readBytes(CardSourceTextStore::directory()), QByteArray("in the way"));
}

TEST_F(CardSourceTextStoreTest, RemoveDeletesTheFileAndIgnoresACardWithoutOne)
{
    CardSourceTextStore::remove(cardID);
    EXPECT_TRUE(client->sent().empty());

    CardSourceTextStore::save(CardSourceText(cardID, QStringLiteral("gone soon"), std::nullopt, capturedAt));
    CardSourceTextStore::remove(cardID);
    EXPECT_FALSE(QFileInfo::exists(CardSourceTextStore::filePath(cardID)));
    EXPECT_EQ(CardSourceTextStore::load(cardID), std::nullopt);

    // A folder under the card's name cannot be removed as a file.
    QDir().mkpath(CardSourceTextStore::filePath(cardID));
    CardSourceTextStore::remove(cardID);
    EXPECT_EQ(client->sent(), (std::vector<RecordingAnalyticsClient::Event>{
                                  {QStringLiteral("failure"), {{QStringLiteral("kind"), QStringLiteral("card_source_remove_failed")}}}}));
}
