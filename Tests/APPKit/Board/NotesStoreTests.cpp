// The board's queries and local changes.
#include "BoardFixtures.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace BoardFixtures;
using Board::Note;
using Board::NotesStore;
using Cards::CardEvent;

TEST(NotesStore, AddKeepsTrimmedTextOfAtLeastThreeCharacters)
{
    struct Case {
        QString text;
        std::optional<QString> stored;
    };
    const Case cases[] = {
        {QStringLiteral("  ok  "), std::nullopt},
        {QStringLiteral("\n\t ok \u2029"), std::nullopt},
        {QStringLiteral("e\u0301e\u0301"), std::nullopt}, // two characters, four code units
        {QStringLiteral("  buy milk \n"), QStringLiteral("buy milk")},
        {QStringLiteral("abc"), QStringLiteral("abc")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        StoreFixture f;
        NotesStore &store = f.open();
        const std::optional<QUuid> id = store.add(c.text);
        ASSERT_EQ(id.has_value(), c.stored.has_value());
        if (!id) {
            EXPECT_TRUE(store.entries().isEmpty());
            EXPECT_EQ(f.writes, 0);
            continue;
        }
        const NotesStore::Entry &entry = store.entries().at(0);
        EXPECT_EQ(entry.note.text, *c.stored);
        EXPECT_EQ(entry.note.kind, Note::Kind::dictation);
        EXPECT_EQ(entry.note.createdAt(), f.clock.now());
        EXPECT_EQ(entry.modifiedAt, f.clock.now());
        EXPECT_TRUE(entry.dirty);
    }
}

TEST(NotesStore, AddWithAnIdRefusesAnyIdAlreadyHeld)
{
    StoreFixture f;
    NotesStore &store = f.open();
    EXPECT_EQ(store.add(QStringLiteral("dated note"), uuid("1"), utc(2025, 12, 1)), uuid("1"));
    EXPECT_EQ(store.note(uuid("1"))->createdAt(), utc(2025, 12, 1));
    store.remove(uuid("1"));
    EXPECT_EQ(store.add(QStringLiteral("again"), uuid("1"), utc(2025, 12, 2)), std::nullopt);
    EXPECT_EQ(store.add(QStringLiteral("ab"), uuid("2"), utc(2025, 12, 2)), std::nullopt);
    EXPECT_EQ(store.entries().size(), 1);
}

TEST(NotesStore, CardsAreMadeOnlyFromACreatedEvent)
{
    StoreFixture f;
    NotesStore &store = f.open();
    EXPECT_EQ(store.addCard(uuid("c1"), event("e1", utc(2026, 1, 9), CardEvent::Closed{})), std::nullopt);
    EXPECT_TRUE(store.entries().isEmpty());

    const auto card = store.addCard(uuid("c1"), created("e1", utc(2026, 1, 9, 8), QStringLiteral("I'll send the deck")));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->promise, QStringLiteral("I'll send the deck"));
    const Note &row = store.entries().at(0).note;
    EXPECT_EQ(row.kind, Note::Kind::card);
    EXPECT_EQ(row.text, QStringLiteral("I'll send the deck"));
    EXPECT_EQ(row.createdAt(), utc(2026, 1, 9, 8));

    // The same id again is a second row; look-ups take the first.
    store.addCard(uuid("c1"), created("e2", utc(2026, 1, 9, 9), QStringLiteral("a second card")));
    EXPECT_EQ(store.entries().size(), 2);
    EXPECT_EQ(store.cards().size(), 2);
    EXPECT_EQ(store.card(uuid("c1"))->promise, QStringLiteral("I'll send the deck"));
}

TEST(NotesStore, AppendingTouchesTheRowEvenWhenTheEventIsKnown)
{
    StoreFixture f;
    NotesStore &store = f.open();
    store.addCard(uuid("c1"), created("e1", utc(2026, 1, 9, 8), QStringLiteral("I'll send the deck")));
    const auto withNext = store.append(event("e2", utc(2026, 1, 9, 9), CardEvent::NextActionSet{QStringLiteral("Export PDF")}),
                                       uuid("c1"));
    ASSERT_TRUE(withNext);
    EXPECT_EQ(withNext->nextAction, QStringLiteral("Export PDF"));
    EXPECT_EQ(store.entries().at(0).note.detail, QStringLiteral("Export PDF"));

    store.clearDirty(store.dirtySnapshot(), store.dirtyGeneration());
    f.clock.advance(std::chrono::minutes(5));
    const int writes = f.writes;
    const auto again = store.append(event("e2", utc(2026, 1, 9, 10), CardEvent::Closed{}), uuid("c1"));
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isOpen()) << "an event id already in the log adds nothing";
    EXPECT_EQ(store.entries().at(0).note.card->events().size(), 2);
    EXPECT_TRUE(store.entries().at(0).dirty);
    EXPECT_EQ(store.entries().at(0).modifiedAt, f.clock.now());
    EXPECT_EQ(f.writes, writes + 1);

    store.remove(uuid("c1"));
    EXPECT_EQ(store.append(event("e3", utc(2026, 1, 9, 11), CardEvent::Closed{}), uuid("c1")), std::nullopt);
    store.add(QStringLiteral("plain note"), uuid("n1"), utc(2026, 1, 9));
    EXPECT_EQ(store.append(event("e4", utc(2026, 1, 9, 11), CardEvent::Closed{}), uuid("n1")), std::nullopt);
}

TEST(NotesStore, RemovedRowsStayInTheFileAsDirtyTombstones)
{
    StoreFixture f;
    NotesStore &store = f.open();
    store.addCard(uuid("c1"), created("e1", utc(2026, 1, 9, 8), QStringLiteral("I'll send the deck")));
    store.clearDirty(store.dirtySnapshot(), store.dirtyGeneration());
    store.remove(uuid("c1"));

    EXPECT_TRUE(store.notes().isEmpty());
    EXPECT_TRUE(store.cards().isEmpty());
    EXPECT_EQ(store.card(uuid("c1")), std::nullopt);
    EXPECT_EQ(store.note(uuid("c1")), std::nullopt);
    EXPECT_TRUE(store.hasEntry(uuid("c1")));
    const QJsonArray rows = f.fileRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0)["deleted"], QJsonValue(true));
    EXPECT_EQ(rows.at(0)["dirty"], QJsonValue(true));
    EXPECT_EQ(rows.at(0)["note"]["text"], QJsonValue("I'll send the deck"));
}

TEST(NotesStore, RemovePrefersALiveRowBehindATombstone)
{
    StoreFixture f;
    NotesStore &store = f.open();
    store.addCard(uuid("c1"), created("e1", utc(2026, 1, 9, 8), QStringLiteral("first")));
    store.addCard(uuid("c1"), created("e2", utc(2026, 1, 9, 9), QStringLiteral("second")));
    store.remove(uuid("c1"));
    ASSERT_EQ(store.card(uuid("c1"))->promise, QStringLiteral("second"));

    f.clock.advance(std::chrono::minutes(1));
    store.remove(uuid("c1"));
    EXPECT_TRUE(store.entries().at(1).deleted);
    EXPECT_NE(store.entries().at(0).modifiedAt, f.clock.now()) << "the older tombstone is not touched";

    // With no live row left, removing touches the first tombstone again.
    f.clock.advance(std::chrono::minutes(1));
    store.remove(uuid("c1"));
    EXPECT_EQ(store.entries().at(0).modifiedAt, f.clock.now());
}

TEST(NotesStore, TogglePinTouchesOnlyLiveRows)
{
    StoreFixture f;
    NotesStore &store = f.open();
    const auto id = *store.add(QStringLiteral("pin me"));
    store.togglePin(id);
    EXPECT_TRUE(store.note(id)->pinned);
    store.togglePin(id);
    EXPECT_FALSE(store.note(id)->pinned);
    store.remove(id);
    const int writes = f.writes;
    store.togglePin(id);
    store.togglePin(uuid("404"));
    EXPECT_EQ(f.writes, writes);
}

TEST(NotesStore, ArtifactsKeepTheirTextExactly)
{
    StoreFixture f;
    NotesStore &store = f.open();
    store.addArtifact(Note::Kind::hold, QStringLiteral(" x "), QStringLiteral("Tue 09:00"), QStringLiteral("EV-1"));
    const Note &row = store.entries().at(0).note;
    EXPECT_EQ(row.text, QStringLiteral(" x "));
    EXPECT_EQ(row.kind, Note::Kind::hold);
    EXPECT_EQ(row.detail, QStringLiteral("Tue 09:00"));
    EXPECT_EQ(row.eventID, QStringLiteral("EV-1"));
}

TEST(NotesStore, NotesAreNewestFirstAndSearchIgnoresLetterCase)
{
    StoreFixture f;
    NotesStore &store = f.open();
    store.add(QStringLiteral("Call the plumber"), uuid("1"), utc(2026, 1, 1));
    store.add(QStringLiteral("email Noor"), uuid("2"), utc(2026, 1, 3));
    store.add(QStringLiteral("call Wren back"), uuid("3"), utc(2026, 1, 1));
    store.add(QStringLiteral("  padded  "), uuid("4"), utc(2026, 1, 2));

    auto ids = [](const QList<Note> &notes) {
        QList<QUuid> result;
        for (const Note &note : notes)
            result.append(note.id());
        return result;
    };
    EXPECT_EQ(ids(store.notes()), (QList<QUuid>{uuid("2"), uuid("4"), uuid("1"), uuid("3")}));
    EXPECT_EQ(ids(store.search(QString())), ids(store.notes()));
    EXPECT_EQ(ids(store.search(QStringLiteral("CALL"))), (QList<QUuid>{uuid("1"), uuid("3")}));
    EXPECT_EQ(ids(store.search(QStringLiteral("n b"))), (QList<QUuid>{uuid("3")}));
    EXPECT_EQ(ids(store.search(QStringLiteral(" "))), (QList<QUuid>{uuid("2"), uuid("1"), uuid("3")}));
    EXPECT_TRUE(store.search(QStringLiteral("plümber")).isEmpty()) << "marks still count";
}

TEST(NotesStore, CardsListOpenOnesFirstThenByLastEvent)
{
    StoreFixture f;
    NotesStore &store = f.open();
    const QDateTime t = utc(2026, 1, 9, 8);
    store.addCard(uuid("c1"), created("e1", t, QStringLiteral("one")));
    store.addCard(uuid("c2"), created("e2", t, QStringLiteral("two")));
    store.addCard(uuid("c3"), created("e3", t.addSecs(-60), QStringLiteral("three")));
    store.append(event("e4", t.addSecs(3600), CardEvent::Closed{}), uuid("c3"));
    store.addCard(uuid("c4"), created("e5", t.addSecs(-120), QStringLiteral("four")));

    QList<QUuid> order;
    for (const Cards::Card &card : store.cards())
        order.append(card.id);
    EXPECT_EQ(order, (QList<QUuid>{uuid("c1"), uuid("c2"), uuid("c4"), uuid("c3")}));
    EXPECT_EQ(store.openCardCount(), 3);
}

TEST(NotesStore, ObserversHearOfEveryChange)
{
    StoreFixture f;
    NotesStore &store = f.open();
    QSignalSpy changed(&store, &NotesStore::entriesChanged);
    const auto id = *store.add(QStringLiteral("observed"));
    store.togglePin(id);
    store.remove(id);
    EXPECT_EQ(changed.count(), 3);
    store.togglePin(id); // a tombstone: nothing happens
    store.add(QStringLiteral("no"));
    EXPECT_EQ(changed.count(), 3);
}

TEST(NotesStore, SearchIgnoresLetterCaseUnderTheUsersLocale)
{
    struct Case {
        const char *locale;
        QString text, query;
        bool found;
    };
    const Case cases[] = {
        {"de-DE", QStringLiteral("Straße kehren"), QStringLiteral("STRASSE"), true},
        {"en-US", QStringLiteral("STRASSE kehren"), QStringLiteral("straße"), true},
        {"tr-TR", QStringLiteral("İstanbul trip"), QStringLiteral("istanbul"), true},
        {"tr-TR", QStringLiteral("istanbul trip"), QStringLiteral("İSTANBUL"), true},
        {"en-US", QStringLiteral("Ωmega plan"), QStringLiteral("ωMEGA"), true},
        {"de-DE", QStringLiteral("Straße kehren"), QStringLiteral("strase"), false},
        {"en-US", QStringLiteral("resume the call"), QStringLiteral("RÉSUMÉ"), false},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        NotesStore store(NotesStore::Directory{dir.path()}, Support::Calendar(QStringLiteral("UTC")), {},
                         NotesStore::Environment{Support::systemNow(), NotesStore::FileSystem::live(), QString::fromLatin1(c.locale)});
        store.add(c.text);
        EXPECT_EQ(store.search(c.query).size(), c.found ? 1 : 0) << c.locale << " " << c.query.toStdString();
    }
}
