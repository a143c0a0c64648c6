#include "Sources/App/EvidenceExportDocument.h"

#include "Platform/Fake/RecordingAnalyticsClient.h"
#include "Sources/Services/CardSourceTextStore.h"
#include "Tests/APPKit/Board/BoardFixtures.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

using namespace BoardFixtures;
using Platform::RecordingAnalyticsClient;

const QString goldenPath = QStringLiteral(CRAYONED_TEST_DATA "/fixtures/evidence-export.json");

class EvidenceExportTest : public testing::Test {
protected:
    void SetUp() override
    {
        QDir(CardSourceTextStore::directory()).removeRecursively();
        analytics = RecordingAnalyticsClient::install();
    }
    void TearDown() override { Platform::AnalyticsClient::setShared(nullptr); }

    // A card with captured text holding an address, a dictation, a removed
    // row and a card whose source file is damaged.
    Board::NotesStore &fixtureBoard()
    {
        Board::NotesStore &store = f.open();
        store.addCard(uuid("c1"), created("e1", utc(2026, 3, 5, 10), QStringLiteral("I'll send the deck by Thursday")));
        store.add(QStringLiteral("Buy stamps on the way home"), uuid("d1"), utc(2026, 3, 6, 8, 30));
        store.add(QStringLiteral("This one was rubbed out"), uuid("d2"), utc(2026, 3, 6, 9));
        store.remove(uuid("d2"));
        store.addCard(uuid("c2"), created("e2", utc(2026, 3, 4, 7), QStringLiteral("I'll book the room")));
        CardSourceTextStore::save(Cards::CardSourceText(uuid("c1"), QStringLiteral("can you send the deck?"),
                                                        QStringLiteral("Link: https://example.com/a/b"), utc(2026, 3, 5, 9, 59)));
        writeBytes(CardSourceTextStore::filePath(uuid("c2")), "{not json");
        return store;
    }

    StoreFixture f;
    std::shared_ptr<RecordingAnalyticsClient> analytics;
};

TEST_F(EvidenceExportTest, FixtureBoardMatchesTheGoldenFile)
{
    Board::NotesStore &store = fixtureBoard();
    const QDateTime now = utc(2026, 3, 7, 9, 15);
    const EvidenceExportDocument document = EvidenceExportDocument::make(store, now);
    ASSERT_EQ(document.records.size(), 3u); // the removed row stays out
    EXPECT_TRUE(document.records[1].localSourceText.has_value());
    EXPECT_FALSE(document.records[2].localSourceText.has_value()); // damaged file: just no text

    if (qEnvironmentVariableIsSet("CRAYONED_UPDATE_GOLDEN"))
        writeBytes(goldenPath, document.encoded());
    const QByteArray golden = readBytes(goldenPath);
    EXPECT_EQ(document.encoded(), golden);
    EXPECT_TRUE(golden.contains("https://example.com/a/b"));

    const QString target = f.dir.filePath(QStringLiteral("out/Crayoned evidence.json"));
    writeBytes(target, "an older export that is replaced whole");
    const auto outcome = EvidenceExport::exportTo(store, target, [&] { return now; });
    EXPECT_EQ(outcome, EvidenceExportOutcome::saved(QUrl::fromLocalFile(target)));
    EXPECT_EQ(readBytes(target), golden);
    EXPECT_TRUE(analytics->sent().empty());
}

TEST_F(EvidenceExportTest, EmptyBoardAndFailedWrite)
{
    Board::NotesStore &store = f.open();
    const QByteArray empty = EvidenceExportDocument::make(store, utc(2026, 3, 7)).encoded();
    EXPECT_EQ(QJsonDocument::fromJson(empty).object().value("records").toArray().size(), 0);
    EXPECT_TRUE(QJsonDocument::fromJson(empty).object().value("records").isArray());

    // The parent of the chosen path is a file: the write cannot happen.
    writeBytes(f.dir.filePath(QStringLiteral("blocker")), "x");
    const QString target = f.dir.filePath(QStringLiteral("blocker/secret-name.json"));
    const auto outcome = EvidenceExport::exportTo(store, target);
    EXPECT_EQ(outcome, EvidenceExportOutcome::failed({}));
    EXPECT_EQ(outcome.detail, "writing");
    EXPECT_EQ(analytics->sent(), (std::vector<RecordingAnalyticsClient::Event>{
                                     {QStringLiteral("failure"), {{QStringLiteral("kind"), QStringLiteral("evidence_export_failed")}}}}));
    EXPECT_FALSE(QFile::exists(target));
}

TEST(EvidenceExportDocument, ProposedNameUsesTheUTCDate)
{
    const QDateTime evening(QDate(2026, 3, 7), QTime(23, 30), QTimeZone(-5 * 3600));
    EXPECT_EQ(EvidenceExportDocument::proposedFileName(evening), "Crayoned evidence 2026-03-08.json");
    EXPECT_NE(EvidenceExportOutcome::saved(QUrl("file:///a")), EvidenceExportOutcome::saved(QUrl("file:///b")));
    EXPECT_EQ(EvidenceExportOutcome::failed("a"), EvidenceExportOutcome::failed("b"));
    EXPECT_NE(EvidenceExportOutcome::failed("a"), EvidenceExportOutcome::cancelled());
}

} // namespace
