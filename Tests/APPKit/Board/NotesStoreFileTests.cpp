// The board file: what each form of file on disk gives, and that nothing on
// disk is ever lost.
#include "BoardFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace BoardFixtures;
using Board::NotesStore;
using LoadFault = Board::NotesStore::LoadFault;

TEST(NotesStoreFile, NoFileGivesAnEmptyBoardAndTheFirstChangeCreatesIt)
{
    StoreFixture f;
    NotesStore &store = f.open();
    EXPECT_TRUE(store.entries().isEmpty());
    EXPECT_EQ(store.loadFault(), std::nullopt);
    EXPECT_TRUE(f.reports.empty());
    EXPECT_FALSE(QFileInfo::exists(f.path()));

    ASSERT_TRUE(store.add(QStringLiteral("Water the plants")));
    ASSERT_EQ(f.fileRows().size(), 1);
    EXPECT_EQ(f.fileRows().at(0).toObject().value("dirty"), QJsonValue(true));
}

TEST(NotesStoreFile, AnEmptyArrayIsAnEmptyBoard)
{
    StoreFixture f;
    NotesStore &store = f.openWith(fixture("empty-array.json"));
    EXPECT_TRUE(store.entries().isEmpty());
    EXPECT_EQ(store.loadFault(), std::nullopt);
    EXPECT_TRUE(f.reports.empty());
    EXPECT_EQ(f.writes, 0);
}

TEST(NotesStoreFile, TheLegacyFormIsRewrittenOnceAsDirtyRows)
{
    StoreFixture f;
    NotesStore &store = f.openWith(fixture("legacy.json"));
    ASSERT_EQ(store.entries().size(), 2);
    for (const NotesStore::Entry &entry : store.entries()) {
        EXPECT_EQ(entry.modifiedAt, entry.note.createdAt());
        EXPECT_TRUE(entry.dirty);
        EXPECT_FALSE(entry.deleted);
    }
    EXPECT_EQ(store.entries().at(1).note.kind, Board::Note::Kind::hold);
    EXPECT_EQ(store.entries().at(1).note.eventID, QStringLiteral("EV-1"));
    EXPECT_EQ(store.loadFault(), std::nullopt);
    EXPECT_TRUE(f.reports.empty());

    EXPECT_EQ(f.writes, 1);
    const QJsonArray rows = f.fileRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0)["modifiedAt"], QJsonValue("2026-01-02T10:00:00Z"));
    EXPECT_EQ(rows.at(0)["note"]["id"], QJsonValue("6F1C0A52-1D3B-4E7A-9C55-0B6B7E2C1A01"));

    const QByteArray rewritten = readBytes(f.path());
    const QList<NotesStore::Entry> first = store.entries();
    EXPECT_EQ(f.open().entries(), first);
    EXPECT_EQ(f.writes, 1) << "a board in the current form is not rewritten on opening";
    EXPECT_EQ(readBytes(f.path()), rewritten);
}

TEST(NotesStoreFile, RowsThatDoNotReadAreKeptVerbatimBehindTheOthers)
{
    StoreFixture f;
    const QJsonArray original = QJsonDocument::fromJson(fixture("opaque-row.json")).array();
    NotesStore &store = f.openWith(fixture("opaque-row.json"));

    ASSERT_EQ(store.entries().size(), 2);
    EXPECT_EQ(store.loadFault(), LoadFault::opaqueRows(1));
    ASSERT_EQ(f.reports.size(), 1u);
    EXPECT_EQ(f.reports[0], Report(QStringLiteral("notes_store_opaque_entries"), QStringLiteral("1")));
    EXPECT_EQ(f.writes, 0);

    // The card keeps its event of an unknown kind.
    const Board::Note &card = store.entries().at(1).note;
    ASSERT_TRUE(card.card);
    ASSERT_EQ(card.card->events().size(), 2);
    EXPECT_TRUE(card.card->events().at(1).payload.as<Cards::CardEvent::Unknown>());
    EXPECT_TRUE(store.card(card.id()));

    store.add(QStringLiteral("Renew the passport"));
    const QJsonArray rows = f.fileRows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.at(0), original.at(1));
    EXPECT_EQ(rows.at(1), original.at(2)) << "the card with the unknown event is written back unchanged";
    EXPECT_EQ(rows.at(2)["note"]["text"], QJsonValue("Renew the passport"));
    EXPECT_EQ(rows.at(3), original.at(0)) << "the unreadable row, extra members and all, comes last";
}

TEST(NotesStoreFile, AFileThatIsNoBoardIsSetAsideUnderAFreshName)
{
    const QString bad[] = {QStringLiteral("not-json.txt"), QStringLiteral("object.json"),
                           QStringLiteral("truncated.json")};
    for (const QString &name : bad) {
        SCOPED_TRACE(name.toStdString());
        StoreFixture f;
        const QByteArray bytes = fixture(name);
        // An earlier recovery of the same second is not written over.
        const QString taken = f.dir.filePath(QStringLiteral("notes.corrupt-%1.json").arg(f.clock.now().toSecsSinceEpoch()));
        writeBytes(taken, "earlier");

        NotesStore &store = f.openWith(bytes);
        const QString recovered = f.dir.filePath(QStringLiteral("notes.corrupt-%1-1.json").arg(f.clock.now().toSecsSinceEpoch()));
        EXPECT_EQ(store.loadFault(), LoadFault::corrupt(recovered));
        EXPECT_EQ(readBytes(recovered), bytes);
        EXPECT_EQ(readBytes(taken), QByteArray("earlier"));
        EXPECT_FALSE(QFileInfo::exists(f.path()));
        EXPECT_TRUE(store.entries().isEmpty());
        ASSERT_EQ(f.reports.size(), 1u);
        EXPECT_EQ(f.reports[0], Report(QStringLiteral("notes_store_corrupt"), std::nullopt));
        EXPECT_EQ(f.writes, 0);

        store.add(QStringLiteral("A fresh start"));
        EXPECT_EQ(f.fileRows().size(), 1);
    }
}

TEST(NotesStoreFile, AnUnreadableFileThatCannotBeMovedIsCopiedOrLeftAlone)
{
    struct Case {
        bool copyWorks;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.copyWorks ? "copy works" : "copy fails too");
        StoreFixture f;
        f.files.move = [](const QString &, const QString &) { return false; };
        if (!c.copyWorks)
            f.files.copy = [](const QString &, const QString &) { return false; };
        const QByteArray bytes = fixture("not-json.txt");
        NotesStore &store = f.openWith(bytes);

        ASSERT_TRUE(store.loadFault());
        EXPECT_EQ(store.loadFault()->kind, LoadFault::Kind::corrupt);
        EXPECT_EQ(readBytes(store.loadFault()->path), bytes) << "the fault names a file that holds the bytes";
        store.add(QStringLiteral("Written after the fault"));
        if (c.copyWorks) {
            EXPECT_NE(store.loadFault()->path, f.path());
            EXPECT_EQ(f.reportKinds(), std::vector<QString>{QStringLiteral("notes_store_corrupt")});
            EXPECT_EQ(f.fileRows().size(), 1);
        } else {
            EXPECT_EQ(store.loadFault()->path, f.path());
            EXPECT_EQ(f.reportKinds(),
                      (std::vector<QString>{QStringLiteral("notes_store_corrupt"), QStringLiteral("notes_store_set_aside_failed"),
                                            QStringLiteral("notes_store_write_failed")}));
            EXPECT_EQ(readBytes(f.path()), bytes) << "the only copy is never written over";
            EXPECT_EQ(store.notes().size(), 1) << "the change stays in memory";
        }
    }
}

TEST(NotesStoreFile, AFileThatExistsButCannotBeReadIsNeverWrittenOver)
{
    StoreFixture f;
    f.files.read = [](const QString &, QString *error) -> std::optional<QByteArray> {
        *error = QStringLiteral("Permission denied");
        return std::nullopt;
    };
    const QByteArray bytes = fixture("opaque-row.json");
    NotesStore &store = f.openWith(bytes);
    EXPECT_EQ(store.loadFault(), LoadFault::unreadable(f.path()));
    EXPECT_EQ(f.reports.at(0), Report(QStringLiteral("notes_store_unreadable"), QStringLiteral("Permission denied")));

    store.add(QStringLiteral("Not saved over the board"));
    store.markAllDirty();
    EXPECT_EQ(f.writes, 0);
    EXPECT_EQ(readBytes(f.path()), bytes);
    EXPECT_EQ(f.reportKinds().back(), QStringLiteral("notes_store_write_failed"));
}

TEST(NotesStoreFile, AMissingFolderReportsEachFailedWriteAndCatchesUpLater)
{
    StoreFixture f;
    // A regular file where the board's folder should be.
    const QString folder = f.dir.filePath(QStringLiteral("Crayoned"));
    writeBytes(folder, "in the way");
    auto store = std::make_unique<NotesStore>(
        NotesStore::Directory{folder}, Support::Calendar(QStringLiteral("UTC")),
        [&](const QString &kind, const std::optional<QString> &detail) { f.reports.emplace_back(kind, detail); },
        NotesStore::Environment{f.clock.asNow(), f.files});
    EXPECT_EQ(store->loadFault(), std::nullopt);

    const auto first = store->add(QStringLiteral("First thought"));
    ASSERT_TRUE(first);
    EXPECT_EQ(f.reportKinds(), std::vector<QString>{QStringLiteral("notes_store_write_failed")});
    EXPECT_EQ(readBytes(folder), QByteArray("in the way"));
    EXPECT_TRUE(store->entries().at(0).dirty) << "board sync still sees the unsaved row";

    QFile::remove(folder);
    store->add(QStringLiteral("Second thought"));
    const QJsonArray rows = QJsonDocument::fromJson(readBytes(folder + QStringLiteral("/notes.json"))).array();
    ASSERT_EQ(rows.size(), 2) << "the next write that succeeds holds every change";
    EXPECT_EQ(f.reports.size(), 1u);
}

TEST(NotesStoreFile, ARowThatCannotBeEncodedNeverHoldsBackTheOthers)
{
    StoreFixture f;
    NotesStore &store = f.open();
    store.add(QStringLiteral("Saved before"));
    store.addCard(uuid("c2"), created("e2", utc(2026, 1, 9), QStringLiteral("I'll call Ana")));
    const QJsonValue goodCard = f.fileRows().at(1);

    // A row that never had an encoding is left out of the file.
    const Cards::CardEvent::Detection notANumber{std::nan(""), QStringLiteral("commitment@1"), std::nullopt};
    store.addCard(uuid("c1"), event("e1", utc(2026, 1, 9),
                                    Cards::CardEvent::Created{QStringLiteral("I'll send it"), std::nullopt, std::nullopt,
                                                              std::nullopt, notANumber}));
    EXPECT_EQ(store.entries().size(), 3);
    EXPECT_EQ(f.fileRows().size(), 2);
    // A row that had one keeps it.
    store.append(event("e3", QDateTime(), Cards::CardEvent::NextActionSet{QStringLiteral("dial")}), uuid("c2"));

    store.add(QStringLiteral("Saved after"));
    const QJsonArray rows = f.fileRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0)["note"]["text"], QJsonValue("Saved before"));
    EXPECT_EQ(rows.at(1), goodCard);
    EXPECT_EQ(rows.at(2)["note"]["text"], QJsonValue("Saved after"));
    EXPECT_EQ(std::count(f.reports.begin(), f.reports.end(), Report(QStringLiteral("notes_store_encode_failed"), std::nullopt)), 2)
        << "once for each row, not at every save";
}

TEST(NotesStoreFile, AnElementThatDoesNotParseIsKeptAsItsText)
{
    StoreFixture f;
    f.open().add(QStringLiteral("Readable row"));
    QByteArray file = readBytes(f.path());
    const QByteArray huge = R"({"note":{"id":"6f1c0a52-1d3b-4e7a-9c55-0b6b7e2c1a09","text":"far","confidence":1e400},"modifiedAt":"2026-01-10T12:00:00Z","deleted":false,"dirty":false})";
    file.insert(file.size() - 1, ",\n  " + huge);
    f.reports.clear();

    NotesStore &store = f.openWith(file);
    ASSERT_EQ(store.entries().size(), 1);
    EXPECT_EQ(store.entries().at(0).note.text, QStringLiteral("Readable row"));
    EXPECT_EQ(store.loadFault(), LoadFault::opaqueRows(1));
    EXPECT_EQ(f.reportKinds(), std::vector<QString>{QStringLiteral("notes_store_opaque_entries")});
    store.add(QStringLiteral("Another row"));
    EXPECT_EQ(store.entries().size(), 2);
    EXPECT_TRUE(readBytes(f.path()).endsWith("," + huge + "]"));

    // Text that isn't one array is still set aside.
    for (const QByteArray &bad : {QByteArray("[1,,2]"), QByteArray("[1e400"), QByteArray("{\"rows\":[1e400]}"),
                                  QByteArray("[1e400]]"), QByteArray("[\"open string]")}) {
        StoreFixture g;
        EXPECT_EQ(g.openWith(bad).loadFault().value_or(LoadFault::opaqueRows(0)).kind, LoadFault::Kind::corrupt) << bad.constData();
    }
}

TEST(NotesStoreFile, TimesReadBackCutToTheWholeSecond)
{
    StoreFixture f;
    f.clock.set(utc(2026, 1, 10, 12).addMSecs(750));
    const auto id = f.open().add(QStringLiteral("Fractions are dropped"));
    const NotesStore &reopened = f.open();
    ASSERT_EQ(reopened.entries().size(), 1);
    EXPECT_EQ(reopened.entries().at(0).note.id(), *id);
    EXPECT_EQ(reopened.entries().at(0).modifiedAt, utc(2026, 1, 10, 12));
    EXPECT_EQ(reopened.entries().at(0).note.createdAt(), utc(2026, 1, 10, 12));
}

TEST(NotesStoreFile, AfterEveryChangeTheFileHoldsWhatMemoryHolds)
{
    StoreFixture f;
    NotesStore &store = f.open();
    const QUuid note = *store.add(QStringLiteral("first note"));
    store.addCard(uuid("c1"), created("e1", utc(2026, 1, 9, 8), QStringLiteral("I'll send the deck")));
    const Board::Note pulledCard = Board::Note::fromCard(
        uuid("c1"), Cards::CardPayload({created("e1", utc(2026, 1, 9, 8), QStringLiteral("I'll send the deck")),
                                        event("e9", utc(2026, 1, 9, 9), Cards::CardEvent::Closed{})}),
        utc(2026, 1, 9, 8));

    const std::vector<std::pair<const char *, std::function<void()>>> steps = {
        {"append", [&] { store.append(event("e2", utc(2026, 1, 9, 8, 30), Cards::CardEvent::HoldPlaced{"EV-1"}), uuid("c1")); }},
        {"pin", [&] { store.togglePin(note); }},
        {"artifact", [&] { store.addArtifact(Board::Note::Kind::hold, QStringLiteral("Dentist")); }},
        {"clear", [&] { store.clearDirty(store.dirtySnapshot(), store.dirtyGeneration()); }},
        {"pull", [&] {
             store.applyRemote({{pulledCard, utc(2026, 1, 10, 13), false},
                                {Board::Note(uuid("n9"), QStringLiteral("from the phone"), utc(2026, 1, 9), false,
                                             Board::Note::Kind::dictation),
                                 utc(2026, 1, 9), false}});
         }},
        {"remove", [&] { store.remove(note); }},
        {"mark all", [&] { store.markAllDirty(); }},
    };
    for (const auto &[name, step] : steps) {
        SCOPED_TRACE(name);
        f.clock.advance(std::chrono::seconds(1));
        const int writes = f.writes;
        step();
        EXPECT_EQ(f.writes, writes + 1);
        const NotesStore reread(f.path(), store.calendar());
        EXPECT_EQ(reread.entries(), store.entries());
    }
}
