#include "APPKit/Board/DemoBoard.h"
#include "APPKit/Support/Json.h"
#include "BoardFixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <gtest/gtest.h>
#include <map>

using namespace BoardFixtures;
using Board::Note;
using Board::NotesStore;
namespace DemoBoard = Board::DemoBoard;

namespace {

const Support::Calendar berlin(QStringLiteral("Europe/Berlin"));
// 07:00 in Berlin: earlier in the day than the newest samples.
const QDateTime seedingTime = utc(2026, 1, 14, 6);

// The id derivation written out again, apart from the code under test.
QUuid expectedID(const QString &key)
{
    QByteArray digest = QCryptographicHash::hash(("crayoned.demo.v1." + key).toUtf8(), QCryptographicHash::Sha256);
    digest.truncate(16);
    digest[6] = char((digest[6] & 0x0F) | 0x50);
    digest[8] = char((digest[8] & 0x3F) | 0x80);
    return QUuid::fromRfc4122(digest);
}

std::unique_ptr<NotesStore> storeIn(StoreFixture &f, const QString &fileName)
{
    f.clock.set(seedingTime);
    return std::make_unique<NotesStore>(
        f.dir.filePath(fileName), berlin,
        [&f](const QString &kind, const std::optional<QString> &detail) { f.reports.emplace_back(kind, detail); },
        NotesStore::Environment{f.clock.asNow(), f.files});
}

} // namespace

TEST(DemoBoard, SampleIdsAreDerivedFromTheRowNumbers)
{
    const int cardRows[] = {0, 1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20};
    QList<QUuid> expected;
    for (int n = 0; n < 21; ++n) {
        expected.append(expectedID(QStringLiteral("note.%1").arg(n)));
        if (std::find(std::begin(cardRows), std::end(cardRows), n) != std::end(cardRows))
            expected.append(expectedID(QStringLiteral("card.%1").arg(n)));
    }
    EXPECT_EQ(DemoBoard::accountSeedIDs(), expected);
    EXPECT_EQ(DemoBoard::accountSeedIDs().size(), 33);
}

TEST(DemoBoard, SamplesOnTheUsersBoardComeAndGoWithoutTouchingTheRest)
{
    StoreFixture f;
    auto store = storeIn(f, QStringLiteral("notes.json"));
    store->add(QStringLiteral("my own note"), uuid("1"), utc(2026, 1, 2));
    store->addCard(uuid("c1"), created("e1", utc(2026, 1, 3), QStringLiteral("I'll call the bank")));
    const QList<Note> before = store->notes();
    EXPECT_FALSE(DemoBoard::hasSeededData(*store));

    DemoBoard::seedAdditive(*store, berlin);
    EXPECT_EQ(store->notes().size(), 2 + 21 + 12);
    EXPECT_EQ(store->cards().size(), 1 + 12);
    EXPECT_TRUE(DemoBoard::hasSeededData(*store));
    for (const QUuid &id : DemoBoard::accountSeedIDs())
        EXPECT_TRUE(store->note(id));

    const qsizetype rows = store->entries().size();
    DemoBoard::seedAdditive(*store, berlin);
    EXPECT_EQ(store->entries().size(), rows) << "seeding again adds nothing twice";

    DemoBoard::removeSeeded(*store);
    EXPECT_EQ(store->notes(), before);
    EXPECT_FALSE(DemoBoard::hasSeededData(*store));
    DemoBoard::seedAdditive(*store, berlin);
    EXPECT_EQ(store->notes(), before) << "the tombstones keep the sample ids taken";
}

TEST(DemoBoard, AdditiveSamplesCarryTheirOwnTimesAndNoHoldsOrText)
{
    StoreFixture f;
    auto store = storeIn(f, QStringLiteral("notes.json"));
    DemoBoard::seedAdditive(*store, berlin);

    const auto card = [&](int n) { return *store->card(expectedID(QStringLiteral("card.%1").arg(n))); };
    const auto wall = [](const QDateTime &t) { return berlin.formatPattern(t, QStringLiteral("yyyy-MM-dd HH:mm")); };

    // Rows 19 and 20 are dated today even though it is only 07:00.
    EXPECT_EQ(wall(store->note(expectedID(QStringLiteral("note.19")))->createdAt()), QStringLiteral("2026-01-14 09:05"));
    EXPECT_EQ(wall(card(20).createdAt), QStringLiteral("2026-01-14 09:34"));
    EXPECT_EQ(card(20).noteID, expectedID(QStringLiteral("note.20")));
    EXPECT_EQ(card(14).due, (Cards::DueDate{QStringLiteral("2026-01-12"), QStringLiteral("17:00"), QStringLiteral("Europe/Berlin")}));
    EXPECT_EQ(card(4).due, (Cards::DueDate{QStringLiteral("2026-01-12"), std::nullopt, QStringLiteral("Europe/Berlin")}));
    for (int n : {1, 2, 10}) {
        EXPECT_FALSE(card(n).isOpen());
        EXPECT_EQ(berlin.formatPattern(*card(n).closedAt, QStringLiteral("HH:mm")), QStringLiteral("07:00"));
    }
    for (const Cards::Card &c : store->cards()) {
        EXPECT_EQ(c.holdEventID, std::nullopt);
        EXPECT_FALSE(c.source->hasText);
    }
    const Cards::Card first = card(0);
    EXPECT_EQ(first.source->windowTitle, QStringLiteral("#halcyon-launch \u2014 Kestrel Studio"));
    EXPECT_EQ(first.source->threadHint, QStringLiteral("#halcyon-launch"));
    EXPECT_EQ(first.detection, (Cards::CardEvent::Detection{0.98, QStringLiteral("commitment@1"), QStringLiteral("decision")}));
    EXPECT_EQ(card(1).source->deepLink->scheme(), QStringLiteral("https"));
    EXPECT_EQ(card(6).nextAction, QStringLiteral("Call the plumber and ask for a full bathroom quote"));

    // Event ids are derived too, so the same sample card merges without
    // doubled events between machines.
    QList<QUuid> eventIDs;
    const auto note = store->note(expectedID(QStringLiteral("card.2"))); // kept alive through the loop
    ASSERT_TRUE(note && note->card);
    for (const Cards::CardEvent &e : note->card->events())
        eventIDs.append(e.id);
    EXPECT_EQ(eventIDs, (QList<QUuid>{expectedID(QStringLiteral("card.2.created")), expectedID(QStringLiteral("card.2.next")),
                                      expectedID(QStringLiteral("card.2.due")), expectedID(QStringLiteral("card.2.closed"))}));
}

TEST(DemoBoard, SeedReplacesTheDemoBoardAndStoresSourceText)
{
    StoreFixture f;
    auto demo = storeIn(f, DemoBoard::fileName());
    const QUuid earlier = *demo->add(QStringLiteral("an earlier demo row"));

    std::map<QUuid, QString> saved;
    QList<QUuid> removed;
    const DemoBoard::SourceTextSink sink{
        [&](const QUuid &id, const QString &text, const std::optional<QString> &thread, const QDateTime &) {
            saved[id] = text;
            EXPECT_TRUE(thread);
        },
        [&](const QUuid &id) { removed.append(id); }};
    DemoBoard::seed(*demo, berlin, sink);

    EXPECT_EQ(demo->notes().size(), 21 + 12);
    EXPECT_FALSE(demo->note(earlier));
    EXPECT_TRUE(demo->hasEntry(earlier));
    EXPECT_FALSE(DemoBoard::hasSeededData(*demo)) << "ids are random here";
    EXPECT_EQ(saved.size(), 12u);

    QStringList held;
    for (const Cards::Card &card : demo->cards()) {
        EXPECT_TRUE(card.source->hasText);
        EXPECT_EQ(saved.count(card.id), 1u);
        if (card.holdEventID) {
            EXPECT_EQ(*card.holdEventID, QStringLiteral("demo-hold-") + Support::Json::formatUUID(card.id));
            held.append(*card.source->threadHint);
        }
    }
    held.sort();
    EXPECT_EQ(held, (QStringList{"Fairlow", "Greta Polanski", "Re: Contract", "Wren"}));
    for (const Note &note : demo->notes()) {
        if (note.kind == Note::Kind::dictation) {
            EXPECT_EQ(note.createdAt(), seedingTime) << "dictation rows carry the time of seeding";
        }
    }

    const QList<Cards::Card> cards = demo->cards();
    DemoBoard::clear(*demo, sink);
    EXPECT_TRUE(demo->notes().isEmpty());
    EXPECT_EQ(removed.size(), cards.size());
}

TEST(DemoBoard, SeedLeavesAnyOtherBoardAlone)
{
    StoreFixture f;
    auto board = storeIn(f, QStringLiteral("notes.json"));
    board->add(QStringLiteral("the user's own note"));
    const QList<NotesStore::Entry> before = board->entries();
    const QByteArray file = readBytes(board->filePath());
    int saves = 0;
    DemoBoard::seed(*board, berlin, DemoBoard::SourceTextSink{[&](auto &&...) { ++saves; }, {}});
    EXPECT_EQ(board->entries(), before);
    EXPECT_EQ(readBytes(board->filePath()), file);
    EXPECT_EQ(saves, 0);
}

TEST(DemoBoard, ClearLeavesAnyOtherBoardAndItsSourceTextsAlone)
{
    StoreFixture f;
    auto board = storeIn(f, QStringLiteral("notes.json"));
    board->add(QStringLiteral("the user's own note"));
    board->addCard(uuid("c1"), created("e1", utc(2026, 1, 3), QStringLiteral("I'll call the bank")));
    const QList<NotesStore::Entry> before = board->entries();
    const QByteArray file = readBytes(board->filePath());
    QList<QUuid> removed;
    DemoBoard::clear(*board, DemoBoard::SourceTextSink{{}, [&](const QUuid &id) { removed.append(id); }});
    EXPECT_EQ(board->entries(), before);
    EXPECT_EQ(readBytes(board->filePath()), file);
    EXPECT_TRUE(removed.isEmpty()) << "the captured text of the user's cards is never deleted";
}
