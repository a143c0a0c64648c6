#include "APPKit/Auth/BoardSyncEngine.h"
#include "APPKit/Support/Json.h"

#include "Support/Gate.h"
#include "Support/ManualClock.h"
#include "Support/SyncMailbox.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include "Support/QtPrinters.h"

#include <gtest/gtest.h>

#include <memory>

using Board::Note;
using Board::NotesStore;
using namespace std::chrono_literals;
namespace Json = Support::Json;

namespace {

BoardKey fixedKey(char fill)
{
    return *BoardKey::fromBytes(QByteArray(32, fill));
}

const QString group = QStringLiteral("4b1d0c6e-2f0a-4c39-9d59-7f6f3b0f8a21");
const QString cursorKey = QStringLiteral("board.sync.lastPull");

// One device: a board store and engines over a shared mailbox.
struct Device {
    Device(TestSupport::ManualClock &clock, TestSupport::SyncMailbox &mailbox, const QString &name)
        : clock(clock), mailbox(mailbox)
        , defaults(dir.filePath(name + ".json"))
        , store(NotesStore::Directory{dir.filePath(name)}, Support::Calendar(QStringLiteral("UTC")), {},
                NotesStore::Environment{clock.asNow(), NotesStore::FileSystem::live()})
    {
    }

    std::unique_ptr<BoardSyncEngine> engine(const BoardKey &key)
    {
        BoardSyncTransport transport{[this](const BoardSyncRequest &request) -> QCoro::Task<BoardSyncTransport::Reply> {
            const BoardSyncRequest sent = request;
            ++requestCount;
            if (!gate.isOpen())
                co_await qCoro(&gate, &TestSupport::Gate::opened);
            if (offline)
                co_return BoardSyncTransport::Failure{QStringLiteral("The network connection was lost.")};
            clock.advance(1s); // the server's clock moves between answers
            const QJsonObject answer = mailbox.handle(sent.toJson());
            if (auto decoded = Json::tryDecode<BoardSyncAnswer>(answer))
                co_return *decoded;
            co_return BoardSyncTransport::Failure{QStringLiteral("undecodable answer")};
        }};
        auto e = std::make_unique<BoardSyncEngine>(transport, key, group, cursorKey,
                                                   BoardSyncEngine::Environment{&defaults, clock.asNow()});
        e->onFailure = [this](const QString &kind, const std::optional<QString> &detail) {
            failures.append({kind, detail.value_or(QString())});
        };
        return e;
    }

    QStringList texts() const
    {
        QStringList result;
        for (const Note &n : store.notes())
            result.append(n.text);
        result.sort();
        return result;
    }

    int dirtyCount() const { return int(store.dirtySnapshot().size()); }

    TestSupport::ManualClock &clock;
    TestSupport::SyncMailbox &mailbox;
    QTemporaryDir dir;
    Support::UserDefaults defaults;
    NotesStore store;
    TestSupport::Gate gate;
    bool offline = false;
    int requestCount = 0;
    QList<QPair<QString, QString>> failures;
};

// The row of `note` sealed as its own, filed under `wireID` when given.
QJsonObject sealedRow(const Note &note, const QDateTime &at, bool deleted, const BoardKey &key, const QString &wireID = {})
{
    return WireNote{wireID.isNull() ? Json::formatUUIDLower(note.id()) : wireID,
                    *BoardCrypto::seal(note, key, BoardCrypto::rowAssociatedData(note.id(), deleted, at)),
                    BoardCrypto::formatTimestamp(at), deleted}
        .toJson();
}

// A row of any JSON sealed as the row `id`.
QJsonObject sealedJSON(const QJsonValue &json, const QUuid &id, const QDateTime &at, bool deleted, const BoardKey &key)
{
    return WireNote{Json::formatUUIDLower(id),
                    *BoardCrypto::sealBytes(BoardCrypto::encodeJSON(json), key, BoardCrypto::rowAssociatedData(id, deleted, at)),
                    BoardCrypto::formatTimestamp(at), deleted}
        .toJson();
}

std::optional<Note> openRow(const QJsonObject &stored, const BoardKey &key)
{
    const WireNote row = WireNote::fromJson(stored);
    const auto id = Json::parseUUID(row.id);
    const auto at = BoardCrypto::parseTimestamp(row.updatedAt);
    if (!id || !at)
        return std::nullopt;
    return BoardCrypto::open<Note>(row.ciphertext, key, BoardCrypto::rowAssociatedData(*id, row.deleted, *at));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Note dictation(const QString &text, const QDateTime &at)
{
    return Note(QUuid::createUuid(), text, at, false, Note::Kind::dictation);
}

class BoardSyncEngineTest : public ::testing::Test {
protected:
    TestSupport::ManualClock clock{QDateTime(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC)};
    TestSupport::SyncMailbox mailbox{clock.asNow()};
    BoardKey key = fixedKey('k');
};

} // namespace

TEST_F(BoardSyncEngineTest, FirstSyncPullsBeforeItPushes)
{
    Device phone(clock, mailbox, "phone");
    phone.store.add(QStringLiteral("buy oat milk"));
    phone.store.remove(*phone.store.add(QStringLiteral("gone already")));
    mailbox.put(group, sealedRow(dictation(QStringLiteral("from the laptop"), clock.now()), clock.now(), false, key));

    auto engine = phone.engine(key);
    EXPECT_EQ(QCoro::waitFor(engine->sync(&phone.store)), BoardSyncOutcome::succeeded());

    ASSERT_EQ(mailbox.requests().size(), 2);
    const QJsonObject first = mailbox.requests()[0], second = mailbox.requests()[1];
    EXPECT_FALSE(first.contains("since"));
    EXPECT_TRUE(first.value("upserts").toArray().isEmpty());
    EXPECT_EQ(second.value("since").toString(), QStringLiteral("2026-03-05T09:00:01.000Z"));
    EXPECT_EQ(second.value("groupID").toString(), group);
    EXPECT_EQ(second.value("upserts").toArray().size(), 2); // the tombstone travels too

    EXPECT_EQ(phone.texts(), QStringList({"buy oat milk", "from the laptop"}));
    EXPECT_EQ(phone.dirtyCount(), 0);
    EXPECT_EQ(phone.defaults.stringValue(cursorKey), QStringLiteral("2026-03-05T09:00:02.000Z"));
    EXPECT_TRUE(phone.failures.isEmpty());

    // Every pushed row is the note sealed under the key, filed under its lower-case id.
    for (const QJsonObject &stored : mailbox.rows(group)) {
        const WireNote row = WireNote::fromJson(stored);
        const auto note = openRow(stored, key);
        ASSERT_TRUE(note.has_value());
        EXPECT_EQ(row.id, Json::formatUUIDLower(note->id()));
        EXPECT_EQ(row.deleted, note->text == QStringLiteral("gone already"));
    }

    // The next sync is incremental: one request from the stored cursor.
    auto again = phone.engine(key);
    EXPECT_EQ(again->lastPull(), std::optional<QDateTime>(QDateTime(QDate(2026, 3, 5), QTime(9, 0, 2), Qt::UTC)));
    EXPECT_EQ(QCoro::waitFor(again->sync(&phone.store)), BoardSyncOutcome::succeeded());
    ASSERT_EQ(mailbox.requests().size(), 3);
    EXPECT_EQ(mailbox.requests()[2].value("since").toString(), QStringLiteral("2026-03-05T09:00:02.000Z"));
}

TEST_F(BoardSyncEngineTest, TwoDevicesSeeEachOthersChangesAndARowChangedInFlightGoesOutNext)
{
    Device phone(clock, mailbox, "phone"), laptop(clock, mailbox, "laptop");
    auto phoneEngine = phone.engine(key), laptopEngine = laptop.engine(key);
    const QUuid milk = *phone.store.add(QStringLiteral("buy oat milk"));
    ASSERT_EQ(QCoro::waitFor(phoneEngine->sync(&phone.store)), BoardSyncOutcome::succeeded());
    ASSERT_EQ(QCoro::waitFor(laptopEngine->sync(&laptop.store)), BoardSyncOutcome::succeeded());
    EXPECT_EQ(laptop.texts(), QStringList({"buy oat milk"}));

    // The laptop's push is held; meanwhile the row in flight changes again
    // and another row is removed.
    const QUuid plumber = *laptop.store.add(QStringLiteral("call the plumber"));
    laptop.gate.close();
    auto held = laptopEngine->sync(&laptop.store);
    clock.advance(5s);
    laptop.store.togglePin(plumber);
    laptop.store.remove(milk);
    laptop.gate.open();
    ASSERT_EQ(QCoro::waitFor(held), BoardSyncOutcome::succeeded());
    EXPECT_EQ(laptop.dirtyCount(), 2);

    ASSERT_EQ(QCoro::waitFor(laptopEngine->sync(&laptop.store)), BoardSyncOutcome::succeeded());
    EXPECT_EQ(laptop.dirtyCount(), 0);
    ASSERT_EQ(QCoro::waitFor(phoneEngine->sync(&phone.store)), BoardSyncOutcome::succeeded());
    EXPECT_EQ(phone.texts(), QStringList({"call the plumber"}));
    EXPECT_TRUE(phone.store.note(plumber)->pinned);
    EXPECT_FALSE(phone.store.note(milk).has_value());
}

TEST_F(BoardSyncEngineTest, FirstSyncAgainstAnotherKeyPushesAndAppliesNothing)
{
    Device phone(clock, mailbox, "phone");
    phone.store.add(QStringLiteral("mine"));
    mailbox.put(group, sealedRow(dictation(QStringLiteral("readable"), clock.now()), clock.now(), false, key));
    mailbox.put(group, sealedRow(dictation(QStringLiteral("foreign"), clock.now()), clock.now(), false, fixedKey('o')));

    auto engine = phone.engine(key);
    EXPECT_EQ(QCoro::waitFor(engine->sync(&phone.store)), BoardSyncOutcome::failed("notes_sync_key_mismatch"));
    EXPECT_EQ(mailbox.requests().size(), 1);
    EXPECT_EQ(mailbox.rows(group).size(), 2);
    EXPECT_EQ(phone.texts(), QStringList({"mine"}));
    EXPECT_EQ(phone.dirtyCount(), 1);
    EXPECT_FALSE(phone.defaults.hasStoredValue(cursorKey));
    EXPECT_EQ(phone.failures, (QList<QPair<QString, QString>>{{"notes_sync_key_mismatch", "unreadable_rows=1"}}));
}

TEST_F(BoardSyncEngineTest, IncrementalMismatchKeepsRowsDirtyAndTheCursor)
{
    Device phone(clock, mailbox, "phone");
    auto engine = phone.engine(key);
    ASSERT_EQ(QCoro::waitFor(engine->sync(&phone.store)), BoardSyncOutcome::succeeded());
    const auto cursor = phone.defaults.stringValue(cursorKey);

    phone.store.add(QStringLiteral("mine"));
    mailbox.put(group, sealedRow(dictation(QStringLiteral("foreign"), clock.now()), clock.now(), false, fixedKey('o')));
    EXPECT_EQ(QCoro::waitFor(engine->sync(&phone.store)), BoardSyncOutcome::failed("notes_sync_key_mismatch"));
    EXPECT_EQ(mailbox.rows(group).size(), 2); // the push went through
    EXPECT_EQ(phone.dirtyCount(), 1);
    EXPECT_EQ(phone.defaults.stringValue(cursorKey), cursor);
    EXPECT_EQ(engine->lastPull(), BoardCrypto::parseTimestamp(*cursor));
}

TEST_F(BoardSyncEngineTest, RowsFiledUnderAnotherIdCountAsUnreadable)
{
    const QDateTime at = clock.now();
    const Note kept = dictation(QStringLiteral("kept"), at);
    const Note other = dictation(QStringLiteral("other"), at);
    const QJsonObject cases[] = {
        sealedRow(other, at, false, key, Json::formatUUIDLower(kept.id())),
        sealedRow(other, at, true, key, Json::formatUUIDLower(kept.id())),
        sealedRow(other, at, true, key, QStringLiteral("not-a-uuid")),
        sealedRow(other, at, false, key, QStringLiteral("not-a-uuid")),
    };
    for (const QJsonObject &row : cases) {
        TestSupport::SyncMailbox box(clock.asNow());
        Device phone(clock, box, "phone");
        phone.store.add(kept.text, kept.id(), at);
        box.put(group, row);
        auto engine = phone.engine(key);
        EXPECT_EQ(QCoro::waitFor(engine->sync(&phone.store)), BoardSyncOutcome::failed("notes_sync_key_mismatch"))
            << Json::compact(row).constData();
        EXPECT_EQ(phone.texts(), QStringList({"kept"}));
        EXPECT_EQ(QCoro::waitFor(engine->verifyRemoteKey()), BoardKeyVerificationOutcome::mismatch());
    }
}

TEST_F(BoardSyncEngineTest, PulledTombstonesAndOddRows)
{
    Device phone(clock, mailbox, "phone");
    const QDateTime at = clock.now();
    const QUuid held = *phone.store.add(QStringLiteral("held here"), QUuid::createUuid(), at);
    const Note heldNote = *phone.store.note(held);
    mailbox.put(group, sealedRow(heldNote, at.addSecs(60), true, key));
    // Unknown tombstones are not kept; an authentic row of another shape is
    // opened but unusable; a row without a readable time is ignored entirely.
    mailbox.put(group, sealedRow(dictation(QStringLiteral("never here"), at), at, true, key));
    mailbox.put(group, sealedJSON(QJsonObject{{"text", "no id"}}, QUuid::createUuid(), at, false, key));
    mailbox.put(group, WireNote{Json::formatUUIDLower(QUuid::createUuid()), QStringLiteral("garbage"), QStringLiteral("last week"), false}.toJson());
    mailbox.setNowText(QStringLiteral("not a time"));

    auto engine = phone.engine(key);
    EXPECT_EQ(QCoro::waitFor(engine->sync(&phone.store)), BoardSyncOutcome::succeeded());
    EXPECT_TRUE(phone.store.notes().isEmpty());
    ASSERT_EQ(phone.store.entries().size(), 1);
    EXPECT_TRUE(phone.store.entries()[0].deleted);
    // An answer "now" that doesn't read: the cursor is the local time.
    EXPECT_EQ(engine->lastPull(), std::optional<QDateTime>(clock.now()));
    EXPECT_EQ(phone.defaults.stringValue(cursorKey), BoardCrypto::formatTimestamp(clock.now()));
}

TEST_F(BoardSyncEngineTest, PullsPageByPage)
{
    Device phone(clock, mailbox, "phone");
    const QDateTime start = clock.now().addDays(-1);
    for (int i = 0; i < 501; ++i) {
        const QDateTime at = start.addMSecs(i);
        mailbox.put(group, sealedRow(dictation(QStringLiteral("note %1").arg(i), at), at, false, key));
    }
    auto engine = phone.engine(key);
    EXPECT_EQ(QCoro::waitFor(engine->sync(&phone.store)), BoardSyncOutcome::succeeded());
    ASSERT_EQ(mailbox.requests().size(), 3); // two pages, then the push
    EXPECT_EQ(mailbox.requests()[1].value("since").toString(), BoardCrypto::formatTimestamp(start.addMSecs(499)));
    EXPECT_TRUE(mailbox.requests()[1].value("upserts").toArray().isEmpty());
    EXPECT_EQ(phone.store.notes().size(), 501);
}

TEST_F(BoardSyncEngineTest, PagingThatCannotFinishFails)
{
    // A scripted backend that always answers a full page of rows, whose times
    // either move on or stand still.
    for (const bool advancing : {true, false}) {
        Device phone(clock, mailbox, "phone");
        phone.store.add(QStringLiteral("mine"));
        int requests = 0;
        BoardSyncTransport transport{[&](const BoardSyncRequest &) -> QCoro::Task<BoardSyncTransport::Reply> {
            ++requests;
            BoardSyncAnswer page{{}, BoardCrypto::formatTimestamp(clock.now())};
            const QDateTime base = clock.now().addSecs(advancing ? requests : 0);
            for (int i = 0; i < BoardSyncEngine::pageLimit; ++i)
                page.notes.append({Json::formatUUIDLower(QUuid::createUuid()), QStringLiteral("AAAA"), BoardCrypto::formatTimestamp(base), false});
            co_return page;
        }};
        // Incremental, so the cursor equals the page time when it stands still.
        phone.defaults.setValue(cursorKey, BoardCrypto::formatTimestamp(clock.now()));
        BoardSyncEngine incremental(transport, key, group, cursorKey, {&phone.defaults, clock.asNow()});
        QStringList details;
        incremental.onFailure = [&](const QString &kind, const std::optional<QString> &) { details.append(kind); };
        EXPECT_EQ(QCoro::waitFor(incremental.sync(&phone.store)), BoardSyncOutcome::failed("notes_sync_failed"));
        EXPECT_EQ(requests, advancing ? 20 : 1);
        EXPECT_EQ(details, QStringList({"notes_sync_failed"}));
        EXPECT_EQ(phone.dirtyCount(), 1);
        EXPECT_EQ(phone.defaults.stringValue(cursorKey), BoardCrypto::formatTimestamp(clock.now()));
    }
}

TEST_F(BoardSyncEngineTest, TransportFailureChangesNothing)
{
    Device phone(clock, mailbox, "phone");
    phone.store.add(QStringLiteral("mine"));
    phone.offline = true;
    auto engine = phone.engine(key);
    EXPECT_EQ(QCoro::waitFor(engine->sync(&phone.store)), BoardSyncOutcome::failed("notes_sync_failed"));
    EXPECT_EQ(phone.failures, (QList<QPair<QString, QString>>{{"notes_sync_failed", "The network connection was lost."}}));
    EXPECT_EQ(phone.dirtyCount(), 1);
    EXPECT_FALSE(phone.defaults.hasStoredValue(cursorKey));

    EXPECT_EQ(QCoro::waitFor(engine->verifyRemoteKey()), BoardKeyVerificationOutcome::failed("notes_sync_key_verification_failed"));
    EXPECT_EQ(phone.failures.last().first, QStringLiteral("notes_sync_key_verification_failed"));
}

TEST_F(BoardSyncEngineTest, OneOperationAtATime)
{
    Device phone(clock, mailbox, "phone");
    auto engine = phone.engine(key);
    phone.gate.close();
    auto running = engine->sync(&phone.store);
    EXPECT_EQ(phone.requestCount, 1);
    EXPECT_EQ(QCoro::waitFor(engine->sync(&phone.store)), BoardSyncOutcome::alreadyRunning());
    EXPECT_EQ(QCoro::waitFor(engine->verifyRemoteKey()), BoardKeyVerificationOutcome::failed("notes_sync_already_running"));
    EXPECT_EQ(phone.requestCount, 1);
    EXPECT_TRUE(phone.failures.isEmpty());
    phone.gate.open();
    EXPECT_EQ(QCoro::waitFor(running), BoardSyncOutcome::succeeded());
    EXPECT_FALSE(engine->isRunning());
}

TEST_F(BoardSyncEngineTest, VerificationReadsOnly)
{
    const QDateTime at = clock.now();
    struct Case {
        const char *name;
        QList<QJsonObject> rows;
        BoardKeyVerificationOutcome expected;
    };
    const Case cases[] = {
        {"empty", {}, BoardKeyVerificationOutcome::emptyMailbox()},
        {"authentic but undecodable",
         {sealedJSON(QJsonArray(), QUuid::createUuid(), at, false, key)},
         BoardKeyVerificationOutcome::compatible()},
        {"readable", {sealedRow(dictation("a", at), at, false, key)}, BoardKeyVerificationOutcome::compatible()},
        {"one foreign among readable",
         {sealedRow(dictation("a", at), at, false, key), sealedRow(dictation("b", at), at, false, fixedKey('o')),
          sealedRow(dictation("c", at), at, false, key)},
         BoardKeyVerificationOutcome::mismatch()},
    };
    for (const Case &c : cases) {
        TestSupport::SyncMailbox box(clock.asNow());
        for (const QJsonObject &row : c.rows)
            box.put(group, row);
        Device phone(clock, box, "phone");
        phone.store.add(QStringLiteral("mine"));
        phone.defaults.setValue(cursorKey, QStringLiteral("2020-01-01T00:00:00.000Z"));
        auto engine = phone.engine(key);
        EXPECT_EQ(QCoro::waitFor(engine->verifyRemoteKey()), c.expected) << c.name;
        EXPECT_FALSE(box.requests().first().contains("since")) << c.name;
        EXPECT_TRUE(box.requests().first().value("upserts").toArray().isEmpty()) << c.name;
        EXPECT_EQ(phone.texts(), QStringList({"mine"})) << c.name;
        EXPECT_EQ(phone.dirtyCount(), 1) << c.name;
        EXPECT_EQ(phone.defaults.stringValue(cursorKey), QStringLiteral("2020-01-01T00:00:00.000Z")) << c.name;
        EXPECT_TRUE(phone.failures.isEmpty()) << c.name;
    }
}

TEST_F(BoardSyncEngineTest, TheMailboxCanNeitherDeleteNorRollBackANote)
{
    Device phone(clock, mailbox, "phone"), laptop(clock, mailbox, "laptop");
    auto phoneEngine = phone.engine(key), laptopEngine = laptop.engine(key);
    const QUuid milk = *phone.store.add(QStringLiteral("buy oat milk"));
    const QUuid fern = *phone.store.add(QStringLiteral("water the fern"));
    ASSERT_EQ(QCoro::waitFor(phoneEngine->sync(&phone.store)), BoardSyncOutcome::succeeded());
    const auto filed = [&](const QUuid &id) {
        for (const QJsonObject &row : mailbox.rows(group)) {
            if (row.value("id").toString() == Json::formatUUIDLower(id))
                return row;
        }
        return QJsonObject();
    };
    const QJsonObject firstMilk = filed(milk);
    clock.advance(1min);
    phone.store.togglePin(milk);
    ASSERT_EQ(QCoro::waitFor(phoneEngine->sync(&phone.store)), BoardSyncOutcome::succeeded());
    ASSERT_EQ(QCoro::waitFor(laptopEngine->sync(&laptop.store)), BoardSyncOutcome::succeeded());
    ASSERT_TRUE(laptop.store.note(milk)->pinned);
    const QJsonObject pinnedMilk = filed(milk);
    const QString later = BoardCrypto::formatTimestamp(clock.now().addSecs(60));

    struct Case {
        const char *name;
        std::function<QJsonObject()> tamper;
    };
    const Case cases[] = {
        {"re-filed as deleted with a later time",
         [&] { QJsonObject row = pinnedMilk; row["deleted"] = true; row["updatedAt"] = later; return row; }},
        {"an older box replayed under a newer time", [&] { QJsonObject row = firstMilk; row["updatedAt"] = later; return row; }},
        {"another note's box filed under this id",
         [&] { QJsonObject row = filed(fern); row["id"] = Json::formatUUIDLower(milk); row["updatedAt"] = later; return row; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mailbox.put(group, c.tamper());
        laptop.failures.clear();
        EXPECT_EQ(QCoro::waitFor(laptopEngine->sync(&laptop.store)), BoardSyncOutcome::failed("notes_sync_key_mismatch"));
        EXPECT_EQ(laptop.failures, (QList<QPair<QString, QString>>{{"notes_sync_key_mismatch", "unreadable_rows=1"}}));
        ASSERT_TRUE(laptop.store.note(milk).has_value());
        EXPECT_TRUE(laptop.store.note(milk)->pinned);
        EXPECT_EQ(laptop.texts(), QStringList({"buy oat milk", "water the fern"}));
        mailbox.put(group, pinnedMilk);
    }
    // Replaying the older box under its own time is authentic, and older.
    mailbox.put(group, firstMilk);
    EXPECT_EQ(QCoro::waitFor(laptop.engine(key)->sync(&laptop.store)), BoardSyncOutcome::succeeded());
    EXPECT_TRUE(laptop.store.note(milk)->pinned);
}

TEST_F(BoardSyncEngineTest, ARowOfANewerShapeIsKeptVerbatimUntilItsTombstone)
{
    const QDateTime at = clock.now();
    const QUuid sketch = QUuid::createUuid();
    // What a newer version might write: a kind and a member this one doesn't know.
    const QJsonObject newer{{"id", Json::formatUUIDLower(sketch)}, {"text", "a sketch"}, {"createdAt", "2026-03-05T08:00:00Z"},
                            {"pinned", false}, {"kind", "sketch"}, {"strokes", QJsonArray{1, 2, 3}}};
    mailbox.put(group, sealedJSON(newer, sketch, at, false, key));
    mailbox.put(group, sealedRow(dictation(QStringLiteral("readable"), at), at, false, key));

    auto phone = std::make_unique<Device>(clock, mailbox, "phone");
    ASSERT_EQ(QCoro::waitFor(phone->engine(key)->sync(&phone->store)), BoardSyncOutcome::succeeded());
    EXPECT_EQ(phone->texts(), QStringList({"readable"}));
    const auto keptNote = [&](Device &device) {
        const QJsonArray rows = QJsonDocument::fromJson(readFile(device.store.filePath())).array();
        for (const QJsonValue &row : rows) {
            if (row["note"]["id"].toString() == Json::formatUUIDLower(sketch))
                return row.toObject();
        }
        return QJsonObject();
    };
    EXPECT_EQ(keptNote(*phone).value("note").toObject(), newer);
    EXPECT_FALSE(keptNote(*phone).value("deleted").toBool());

    // A restart reads it back as a row it keeps, and the next sync leaves it.
    const QString folder = phone->store.filePath();
    {
        NotesStore reopened(folder, Support::Calendar(QStringLiteral("UTC")), {},
                            NotesStore::Environment{clock.asNow(), NotesStore::FileSystem::live()});
        ASSERT_EQ(reopened.keptRows().size(), 1);
        EXPECT_EQ(reopened.loadFault(), std::optional(NotesStore::LoadFault::opaqueRows(1)));
        clock.advance(1min);
        mailbox.put(group, sealedJSON(newer, sketch, clock.now(), true, key));
        ASSERT_EQ(QCoro::waitFor(phone->engine(key)->sync(&reopened)), BoardSyncOutcome::succeeded());
    }
    // Its tombstone applied: the row stays as it was sent, deleted.
    EXPECT_EQ(keptNote(*phone).value("note").toObject(), newer);
    EXPECT_TRUE(keptNote(*phone).value("deleted").toBool());
}
