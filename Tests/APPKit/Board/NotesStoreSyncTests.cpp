// The surface board sync uses: dirty snapshots, merging pulled rows and
// clearing marks after a push.
#include "BoardFixtures.h"

#include <gtest/gtest.h>

using namespace BoardFixtures;
using Board::Note;
using Board::NotesStore;
using Cards::CardEvent;
using Cards::CardPayload;
using Entry = Board::NotesStore::Entry;
using RemoteRow = Board::NotesStore::RemoteRow;

namespace {

const QDateTime t0 = utc(2026, 1, 8, 9);

Note plain(const char *id, const QString &text, bool pinned = false)
{
    return Note(uuid(id), text, t0, pinned, Note::Kind::dictation);
}

// A card row whose log holds a created event "a" and the further events
// named by single letters.
Note cardRow(const char *id, const QString &letters, bool pinned = false)
{
    QList<CardEvent> events;
    for (const QChar letter : letters) {
        const QByteArray suffix = QStringLiteral("e%1").arg(letter).toLatin1();
        const QDateTime at = t0.addSecs(60 * (letter.unicode() - 'a'));
        events.append(letter == u'a' ? created(suffix.constData(), at, QStringLiteral("I'll send the deck"))
                                     : event(suffix.constData(), at, CardEvent::NextActionSet{QStringLiteral("step %1").arg(letter)}));
    }
    Note note = Note::fromCard(uuid(id), CardPayload(events), t0);
    note.pinned = pinned;
    return note;
}

QString letters(const Note &note)
{
    QString result;
    for (const CardEvent &e : note.card->events())
        result += QUuid(e.id).toString(QUuid::WithoutBraces).right(1);
    return result;
}

} // namespace

TEST(NotesStoreSync, PlainRowsAndTombstonesSettleByTheLaterChange)
{
    struct Case {
        const char *name;
        std::optional<Entry> local;
        RemoteRow remote;
        std::optional<Entry> expected;
    };
    const QDateTime older = t0, newer = t0.addSecs(1);
    const Note local = plain("1", QStringLiteral("local text"));
    const Note pulled = plain("1", QStringLiteral("pulled text"), true);
    const Note pulledCard = cardRow("1", QStringLiteral("ab"));
    const Case cases[] = {
        {"new live row is appended clean", std::nullopt, {pulled, newer, false}, Entry{pulled, newer, false, false}},
        {"tombstone of an unknown row is dropped", std::nullopt, {pulled, newer, true}, std::nullopt},
        {"newer tombstone keeps the local content", Entry{local, older, false, true}, {pulled, newer, true},
         Entry{local, newer, true, false}},
        {"tombstone of the same time changes nothing", Entry{local, older, false, false}, {pulled, older, true},
         Entry{local, older, false, false}},
        {"older tombstone changes nothing", Entry{local, newer, false, false}, {pulled, older, true},
         Entry{local, newer, false, false}},
        {"newer live copy replaces a dirty older row", Entry{local, older, false, true}, {pulled, newer, false},
         Entry{pulled, newer, false, false}},
        {"newer live copy revives a local tombstone", Entry{local, older, true, true}, {pulled, newer, false},
         Entry{pulled, newer, false, false}},
        {"older live copy changes nothing", Entry{local, newer, false, true}, {pulled, older, false},
         Entry{local, newer, false, true}},
        {"a card pulled onto a plain row settles by time", Entry{local, older, false, false}, {pulledCard, newer, false},
         Entry{pulledCard, newer, false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture f;
        NotesStore &store = f.open();
        if (c.local) {
            store.applyRemote({RemoteRow{c.local->note, c.local->modifiedAt, false}});
            f.clock.set(c.local->modifiedAt);
            if (c.local->deleted)
                store.remove(c.local->note.id());
            else if (c.local->dirty)
                store.markAllDirty();
            ASSERT_EQ(store.entries().at(0), *c.local);
        }
        const int writes = f.writes;
        store.applyRemote({c.remote});
        ASSERT_EQ(store.entries().size(), c.expected ? 1 : 0);
        if (c.expected) {
            EXPECT_EQ(store.entries().at(0), *c.expected);
        }
        const bool changed = c.expected && c.expected != c.local;
        EXPECT_EQ(f.writes, writes + (changed ? 1 : 0)) << "a pull that changes nothing writes nothing";
    }
}

TEST(NotesStoreSync, CardLogsMergeByTheUnionOfTheirEvents)
{
    struct Case {
        const char *name;
        QString local;
        bool localDirty;
        bool localRemoved;
        QString pulled;
        qint64 pulledOffset; // seconds after the local change
        QString events;
        bool dirty;
        bool deleted;
        bool takesPulledTime;
        bool stampedNow;
    };
    const Case cases[] = {
        {"pulled copy holds more, older", "ab", false, false, "abc", -60, "abc", false, false, true, false},
        {"pulled copy holds more, local dirty", "ab", true, false, "abc", 60, "abc", true, false, true, false},
        {"each side holds one the other lacks", "ab", false, false, "ac", -60, "abc", true, false, false, true},
        {"a removed card comes back with the union", "ab", false, true, "abc", -60, "abc", false, false, true, false},
        {"same events, older copy", "ab", false, false, "ab", -60, "ab", false, false, false, false},
        {"same events, newer copy onto a clean row", "ab", false, false, "ab", 60, "ab", false, false, true, false},
        {"same events, newer copy onto a dirty row", "ab", true, false, "ab", 60, "ab", true, false, false, false},
        {"same events, newer copy onto a clean tombstone", "ab", false, true, "ab", 60, "ab", false, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture f;
        NotesStore &store = f.open();
        store.applyRemote({RemoteRow{cardRow("c", c.local), t0, false}});
        if (c.localRemoved)
            store.remove(uuid("c"));
        if (!c.localDirty)
            store.clearDirty(store.dirtySnapshot(), store.dirtyGeneration());
        else if (!c.localRemoved)
            store.markAllDirty();
        const Entry before = store.entries().at(0);
        const QDateTime pulledAt = before.modifiedAt.addSecs(c.pulledOffset);

        f.clock.advance(std::chrono::hours(1));
        const int writes = f.writes;
        store.applyRemote({RemoteRow{cardRow("c", c.pulled, /*pinned*/ true), pulledAt, false}});
        const Entry &after = store.entries().at(0);
        EXPECT_EQ(letters(after.note), c.events);
        EXPECT_EQ(after.dirty, c.dirty);
        EXPECT_EQ(after.deleted, c.deleted);
        EXPECT_EQ(after.modifiedAt, c.takesPulledTime ? pulledAt : c.stampedNow ? f.clock.now() : before.modifiedAt);
        // The pin travels only with a newer copy.
        EXPECT_EQ(after.note.pinned, c.pulledOffset > 0 && after.modifiedAt == pulledAt);
        EXPECT_EQ(f.writes, writes + (after == before ? 0 : 1));
        if (c.events == QStringLiteral("abc")) {
            EXPECT_EQ(after.note.detail, QStringLiteral("step c")) << "derived fields follow the merged log";
        }
    }
}

TEST(NotesStoreSync, PulledRowsWithTheSameNewIdSettleAgainstEachOther)
{
    StoreFixture f;
    NotesStore &store = f.open();
    store.applyRemote({});
    EXPECT_EQ(f.writes, 0);
    store.applyRemote({RemoteRow{plain("1", QStringLiteral("first")), t0, false},
                       RemoteRow{plain("1", QStringLiteral("second")), t0.addSecs(5), false},
                       RemoteRow{plain("1", QStringLiteral("stale")), t0.addSecs(1), false}});
    ASSERT_EQ(store.entries().size(), 1);
    EXPECT_EQ(store.entries().at(0).note.text, QStringLiteral("second"));
    EXPECT_EQ(f.writes, 1) << "one save for the whole pull";
}

TEST(NotesStoreSync, ARowChangedDuringThePushStaysDirty)
{
    StoreFixture f;
    NotesStore &store = f.open();
    const QUuid quiet = *store.add(QStringLiteral("unchanged while pushing"));
    const QUuid busy = *store.add(QStringLiteral("changed while pushing"));
    store.remove(*store.add(QStringLiteral("removed before the push")));
    const QList<Entry> pushed = store.dirtySnapshot();
    const quint64 generation = store.dirtyGeneration();
    ASSERT_EQ(pushed.size(), 3) << "dirty tombstones are pushed too";

    f.clock.advance(std::chrono::seconds(2));
    store.togglePin(busy);
    store.clearDirty(pushed, generation);
    EXPECT_FALSE(store.entries().at(0).dirty);
    EXPECT_TRUE(store.entries().at(1).dirty);
    EXPECT_TRUE(store.entries().at(1).note.pinned);
    EXPECT_FALSE(store.entries().at(2).dirty);
    EXPECT_EQ(store.dirtySnapshot().size(), 1);
    EXPECT_EQ(store.dirtySnapshot().at(0).note.id(), busy);
    EXPECT_EQ(store.note(quiet)->text, QStringLiteral("unchanged while pushing"));

    const int writes = f.writes;
    store.clearDirty({Entry{plain("404", QStringLiteral("gone")), t0, false, true}}, store.dirtyGeneration());
    EXPECT_EQ(f.writes, writes + 1) << "clearing always saves";
}

TEST(NotesStoreSync, MarkAllDirtyLeavesTombstonesAndTimesAlone)
{
    StoreFixture f;
    NotesStore &store = f.open();
    store.add(QStringLiteral("live row"));
    const QUuid gone = *store.add(QStringLiteral("removed row"));
    store.remove(gone);
    store.clearDirty(store.dirtySnapshot(), store.dirtyGeneration());
    const QList<Entry> before = store.entries();

    f.clock.advance(std::chrono::hours(1));
    const int writes = f.writes;
    store.markAllDirty();
    EXPECT_TRUE(store.entries().at(0).dirty);
    EXPECT_FALSE(store.entries().at(1).dirty);
    EXPECT_EQ(store.entries().at(0).modifiedAt, before.at(0).modifiedAt);
    EXPECT_EQ(f.writes, writes + 1);

    const QList<Entry> snapshot = store.dirtySnapshot();
    store.togglePin(store.entries().at(0).note.id());
    EXPECT_FALSE(snapshot.at(0).note.pinned) << "a snapshot is a copy";
}

TEST(NotesStoreSync, AMarkSetWhileAPushIsInFlightSurvivesIt)
{
    StoreFixture f;
    NotesStore &store = f.open();
    store.add(QStringLiteral("dirty when pushed"));
    store.clearDirty(store.dirtySnapshot(), store.dirtyGeneration());
    store.add(QStringLiteral("also pushed"));
    const QList<Entry> pushed = store.dirtySnapshot();
    const quint64 generation = store.dirtyGeneration();
    ASSERT_EQ(pushed.size(), 1);

    // Everything is to go out again (another account) while the push is out;
    // no row changes its time.
    store.markAllDirty();
    store.clearDirty(pushed, generation);
    EXPECT_EQ(store.dirtySnapshot().size(), 2);

    store.clearDirty(store.dirtySnapshot(), store.dirtyGeneration());
    EXPECT_TRUE(store.dirtySnapshot().isEmpty());
}

TEST(NotesStoreSync, ARowOfAnUnknownShapeIsKeptUntilAReadableVersionOrATombstoneReplacesIt)
{
    StoreFixture f;
    NotesStore &store = f.open();
    const QJsonObject sketch{{"id", uuid("1").toString(QUuid::WithoutBraces)}, {"kind", "sketch"}, {"strokes", 3}};
    const auto unknown = [&](int offset) {
        return RemoteRow{plain("1", QString()), t0.addSecs(offset), false, sketch};
    };
    const auto keptNote = [&] {
        return QJsonDocument::fromJson(store.keptRows().value(0)).object();
    };

    store.applyRemote({unknown(0)});
    EXPECT_TRUE(store.entries().isEmpty());
    ASSERT_EQ(store.keptRows().size(), 1);
    EXPECT_EQ(keptNote().value("note").toObject(), sketch);
    EXPECT_EQ(f.fileRows().size(), 1);

    const int writes = f.writes;
    store.applyRemote({unknown(-1)});
    EXPECT_EQ(f.writes, writes) << "an older copy changes nothing";

    store.applyRemote({RemoteRow{plain("1", QStringLiteral("readable again")), t0.addSecs(1), false}});
    EXPECT_TRUE(store.keptRows().isEmpty());
    ASSERT_EQ(store.entries().size(), 1);
    EXPECT_EQ(store.entries().at(0), (Entry{plain("1", QStringLiteral("readable again")), t0.addSecs(1), false, false}));

    store.applyRemote({unknown(2)});
    EXPECT_TRUE(store.entries().isEmpty()) << "a newer copy takes the row's place";
    ASSERT_EQ(store.keptRows().size(), 1);

    store.applyRemote({RemoteRow{plain("1", QString()), t0.addSecs(3), true},
                       RemoteRow{plain("1", QStringLiteral("stale")), t0.addSecs(2), false}});
    EXPECT_TRUE(store.entries().isEmpty());
    EXPECT_EQ(keptNote().value("note").toObject(), sketch);
    EXPECT_TRUE(keptNote().value("deleted").toBool());
    EXPECT_EQ(f.fileRows().at(0).toObject(), keptNote());
}
