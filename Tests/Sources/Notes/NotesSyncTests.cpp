#include "Sources/Notes/NotesSync.h"

#include "APPKit/Auth/BoardRecoveryCode.h"
#include "APPKit/Support/Base64Url.h"
#include "APPKit/Support/Json.h"
#include "Sources/Notes/APIClientBoardTransport.h"

#include "Tests/Support/Await.h"
#include "Tests/Support/BackendSession.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManualClock.h"
#include "Tests/Support/QtPrinters.h"
#include "Tests/Support/SyncMailbox.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using Board::Note;
using Board::NotesStore;
using TestSupport::await;
using Answer = TestSupport::StubBackend::Answer;
using namespace std::chrono_literals;
namespace Json = Support::Json;

namespace {

// One computer: its own board, user defaults, keychain and controller; only
// the backend is shared.
struct Device {
    Device(TestSupport::ManualClock &clock, TestSupport::FakeScheduler &scheduler, const QString &name)
        : defaults(dir.filePath(name + ".json"))
        , store(NotesStore::Directory{dir.filePath(name)}, Support::Calendar(QStringLiteral("UTC")), {},
                NotesStore::Environment{clock.asNow(), NotesStore::FileSystem::live()})
        , keychain(std::make_shared<Platform::InMemoryKeychain>())
        , sync(NotesSyncEnvironment{&scheduler, clock.asNow(), &defaults, keychain.get(), {},
                                    [this](QMimeData *mime) { clipboard.reset(mime); },
                                    [this](const QString &kind, const std::optional<QString> &detail) {
                                        failures.append({kind, detail.value_or(QString())});
                                    }})
    {
    }

    void start()
    {
        sync.start(&store);
        settle();
    }
    void settle()
    {
        while (sync.isOperationInProgress())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    void syncNow() { await(sync.syncNow()); }

    QStringList texts() const
    {
        QStringList result;
        for (const Note &n : store.notes())
            result.append(n.text);
        result.sort();
        return result;
    }
    int dirtyCount() const { return int(store.dirtySnapshot().size()); }

    std::optional<QByteArray> item(const QString &account) const { return keychain->value(SyncIdentity::service, account); }
    void setItem(const QString &account, const QByteArray &value) { keychain->set(SyncIdentity::service, account, value); }
    QString group() const { return QString::fromUtf8(item(SyncIdentity::groupAccount).value_or(QByteArray())); }
    BoardKey key() const { return *BoardKey::fromBytes(*item(SyncIdentity::keyAccount)); }
    QString recoveryCode()
    {
        clipboard.reset();
        await(sync.copyRecoveryCode());
        return clipboard ? clipboard->text() : QString();
    }

    QTemporaryDir dir;
    Support::UserDefaults defaults;
    NotesStore store;
    std::shared_ptr<Platform::InMemoryKeychain> keychain;
    std::unique_ptr<QMimeData> clipboard;
    QList<QPair<QString, QString>> failures;
    NotesSync sync;
};

BoardKey fixedKey(char fill)
{
    return *BoardKey::fromBytes(QByteArray(32, fill));
}

class NotesSyncTest : public ::testing::Test {
protected:
    NotesSyncTest() { mailbox.serve(session.backend); }

    QList<TestSupport::StubBackend::Request> syncRequests() const
    {
        return session.backend.requests(APIClientBoardTransport::path);
    }
    // A row sealed under `key`, filed in `group`.
    void fileRow(const QString &group, const BoardKey &key, const QString &text = QStringLiteral("theirs"))
    {
        const Note note(QUuid::createUuid(), text, clock.now(), false, Note::Kind::dictation);
        mailbox.put(group, WireNote{Json::formatUUIDLower(note.id()),
                                    *BoardCrypto::seal(note, key, BoardCrypto::rowAssociatedData(note.id(), false, clock.now())),
                                    BoardCrypto::formatTimestamp(clock.now()), false}
                               .toJson());
    }
    // A row of another board in the device's group.
    void fileForeignRow(const Device &device) { fileRow(device.group(), fixedKey('o')); }

    TestSupport::BackendSession session;
    TestSupport::ManualClock clock{QDateTime(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC)};
    TestSupport::FakeScheduler scheduler{clock};
    TestSupport::SyncMailbox mailbox{clock.asNow()};
};

} // namespace

TEST_F(NotesSyncTest, TwoDevicesShareOneBoardThroughTheMailbox)
{
    Device phone(clock, scheduler, "phone"), laptop(clock, scheduler, "laptop");
    const QUuid milk = *phone.store.add(QStringLiteral("buy oat milk"));
    phone.start();
    laptop.start();
    ASSERT_TRUE(phone.item(SyncIdentity::keyAccount).has_value());
    EXPECT_EQ(phone.item(SyncIdentity::keyAccount)->size(), 32);
    ASSERT_EQ(await(laptop.sync.importRecoveryCode(phone.recoveryCode())), NotesSync::RecoveryImportOutcome::succeeded);
    EXPECT_EQ(laptop.texts(), QStringList({"buy oat milk"}));
    session.backend.clearLog();

    // The phone's push is held back; meanwhile the phone changes the row in
    // flight again and adds another.
    clock.advance(1min);
    const QUuid plumber = *phone.store.add(QStringLiteral("call the plumber"));
    phone.store.remove(milk);
    mailbox.setAnswerDelay(150ms);
    auto held = phone.sync.syncNow();
    clock.advance(1s);
    phone.store.togglePin(plumber);
    phone.store.add(QStringLiteral("water the fern"));
    await(std::move(held));
    mailbox.setAnswerDelay(0ms);
    EXPECT_EQ(phone.dirtyCount(), 2);
    EXPECT_TRUE(phone.sync.lastSyncOK());

    phone.syncNow();
    EXPECT_EQ(phone.dirtyCount(), 0);
    laptop.syncNow();
    EXPECT_EQ(laptop.texts(), QStringList({"call the plumber", "water the fern"}));
    EXPECT_TRUE(laptop.store.note(plumber)->pinned);

    // And back the other way.
    clock.advance(1min);
    laptop.store.togglePin(plumber);
    laptop.syncNow();
    phone.syncNow();
    EXPECT_FALSE(phone.store.note(plumber)->pinned);
    EXPECT_TRUE(phone.failures.isEmpty());
    EXPECT_TRUE(laptop.failures.isEmpty());

    // Every request carried the session bearer and the group, never a key.
    for (const auto &request : syncRequests()) {
        EXPECT_FALSE(request.bearer().isEmpty());
        EXPECT_EQ(request.json.value("groupID").toString(), phone.group());
    }
}

TEST_F(NotesSyncTest, SyncsAtStartThenEveryMinuteOneAtATime)
{
    Device phone(clock, scheduler, "phone");
    EXPECT_EQ(phone.sync.lastSyncAt(), std::nullopt);
    phone.syncNow(); // not started: nothing
    EXPECT_TRUE(syncRequests().isEmpty());

    phone.start();
    EXPECT_EQ(syncRequests().size(), 2); // the first sync: pull, then push
    EXPECT_EQ(phone.sync.lastSyncAt(), std::optional<QDateTime>(clock.now()));

    scheduler.advance(59s);
    phone.settle();
    EXPECT_EQ(syncRequests().size(), 2);
    scheduler.advance(1s);
    phone.settle();
    EXPECT_EQ(syncRequests().size(), 3);

    // A request while one runs is dropped, not queued.
    mailbox.setAnswerDelay(100ms);
    auto running = phone.sync.syncNow();
    phone.syncNow();
    phone.sync.retryKeyContinuity(); // its own sync is dropped too
    await(std::move(running));
    EXPECT_EQ(syncRequests().size(), 4);
}

TEST_F(NotesSyncTest, PublishesTheOutcomeOfEachAttemptAndRecoversWhenTheKeyArrives)
{
    Device phone(clock, scheduler, "phone");
    phone.start();
    ASSERT_TRUE(phone.sync.lastSyncOK());
    int issueSignals = 0;
    QObject::connect(&phone.sync, &NotesSync::issueChanged, [&] { ++issueSignals; });

    struct Step {
        std::function<void()> arrange;
        bool ok;
        std::optional<NotesSync::Issue> issue;
    };
    const Step steps[] = {
        {[&] { session.backend.script(APIClientBoardTransport::path, Answer::error(500, "boom")); }, false, NotesSync::Issue::transport},
        {[&] { fileForeignRow(phone); }, false, NotesSync::Issue::encryptionKeyMismatch},
        // Mismatches are not repaired by themselves.
        {[] {}, false, NotesSync::Issue::encryptionKeyMismatch},
        // The recovery code of the other computer's key is imported.
        {[&] {
             fileRow(BoardCrypto::groupID(fixedKey('o')), fixedKey('o'));
             EXPECT_EQ(await(phone.sync.importRecoveryCode(BoardRecoveryCode::encode(fixedKey('o')))),
                       NotesSync::RecoveryImportOutcome::succeeded);
         },
         true, std::nullopt},
    };
    for (const Step &step : steps) {
        clock.advance(10s);
        step.arrange();
        phone.syncNow();
        EXPECT_EQ(phone.sync.lastSyncAt(), std::optional<QDateTime>(clock.now()));
        EXPECT_EQ(phone.sync.lastSyncOK(), step.ok);
        EXPECT_EQ(phone.sync.issue(), step.issue);
    }
    EXPECT_EQ(issueSignals, 3); // only real changes are announced
    EXPECT_EQ(phone.texts(), QStringList({"theirs"}));
    ASSERT_EQ(phone.failures.size(), 3);
    EXPECT_EQ(phone.failures[0].first, QStringLiteral("notes_sync_failed"));
    EXPECT_EQ(phone.failures[1], (QPair<QString, QString>{"notes_sync_key_mismatch", "unreadable_rows=1"}));
}

TEST_F(NotesSyncTest, AnUnreadableKeychainFailsTheSyncAndIsLeftAlone)
{
    struct Case {
        const char *name;
        bool keyStored;
        std::function<void(Platform::InMemoryKeychain &)> arrange;
    };
    const Case cases[] = {
        {"key unreadable", true, [](auto &k) { k.failReads(SyncIdentity::keyAccount); }},
        {"group unreadable", true, [](auto &k) { k.failReads(SyncIdentity::groupAccount); }},
        {"key of 31 bytes", false, [](auto &k) { k.set(SyncIdentity::service, SyncIdentity::keyAccount, QByteArray(31, 'x')); }},
        {"new key not stored", false, [](auto &k) { k.failWrites(SyncIdentity::keyAccount); }},
    };
    for (const Case &c : cases) {
        Device phone(clock, scheduler, "phone");
        auto &keychain = phone.keychain;
        keychain->set(SyncIdentity::service, SyncIdentity::groupAccount, "group-1");
        if (c.keyStored)
            keychain->set(SyncIdentity::service, SyncIdentity::keyAccount, fixedKey('k').bytes());
        c.arrange(*keychain);
        const auto keyBefore = keychain->value(SyncIdentity::service, SyncIdentity::keyAccount);
        const auto groupBefore = keychain->value(SyncIdentity::service, SyncIdentity::groupAccount);
        session.backend.clearLog();

        phone.start();
        EXPECT_FALSE(phone.sync.lastSyncOK()) << c.name;
        EXPECT_EQ(phone.sync.issue(), std::optional(NotesSync::Issue::transport)) << c.name;
        EXPECT_EQ(phone.failures.value(0).first, QStringLiteral("notes_sync_failed")) << c.name;
        EXPECT_TRUE(syncRequests().isEmpty()) << c.name;
        EXPECT_EQ(keychain->value(SyncIdentity::service, SyncIdentity::keyAccount), keyBefore) << c.name;
        EXPECT_EQ(keychain->value(SyncIdentity::service, SyncIdentity::groupAccount), groupBefore) << c.name;
    }
}

TEST_F(NotesSyncTest, AnAccountChangePushesEveryLiveRowAfterAFullPull)
{
    Device phone(clock, scheduler, "phone");
    phone.sync.accountDidChange(); // before start: nothing to sync
    EXPECT_TRUE(syncRequests().isEmpty());

    phone.store.add(QStringLiteral("one"));
    phone.store.add(QStringLiteral("two"));
    phone.store.remove(*phone.store.add(QStringLiteral("gone")));
    phone.start();
    phone.syncNow();
    ASSERT_EQ(phone.dirtyCount(), 0);
    ASSERT_TRUE(phone.defaults.hasStoredValue(NotesSync::lastPullKey));
    session.backend.clearLog();

    phone.sync.accountDidChange();
    phone.settle();
    const auto requests = syncRequests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_FALSE(requests[0].json.contains("since"));
    EXPECT_TRUE(requests[0].json.value("upserts").toArray().isEmpty());
    EXPECT_EQ(requests[1].json.value("upserts").toArray().size(), 2); // tombstones are not pushed again
    EXPECT_EQ(phone.dirtyCount(), 0);
    EXPECT_TRUE(phone.sync.lastSyncOK());
}

TEST_F(NotesSyncTest, ImportingARecoveryCode)
{
    Device phone(clock, scheduler, "phone");
    phone.store.add(QStringLiteral("mine"));
    phone.start();
    const QByteArray ownKey = *phone.item(SyncIdentity::keyAccount);
    const BoardKey other = fixedKey('o');
    const QString otherCode = BoardRecoveryCode::encode(other);
    session.backend.clearLog();

    // Damaged codes make no request; neither does any import while a sync runs.
    EXPECT_EQ(await(phone.sync.importRecoveryCode(otherCode.chopped(1))), NotesSync::RecoveryImportOutcome::invalid);
    mailbox.setAnswerDelay(50ms);
    auto running = phone.sync.syncNow();
    EXPECT_EQ(await(phone.sync.importRecoveryCode(QStringLiteral("garbage"))), NotesSync::RecoveryImportOutcome::busy);
    await(std::move(running));
    mailbox.setAnswerDelay(0ms);
    EXPECT_EQ(syncRequests().size(), 1);

    // The code's mailbox holds a row its key can't open.
    fileRow(BoardCrypto::groupID(other), fixedKey('z'));
    EXPECT_EQ(await(phone.sync.importRecoveryCode(otherCode)), NotesSync::RecoveryImportOutcome::wrongBoard);
    EXPECT_EQ(phone.item(SyncIdentity::keyAccount), std::optional(ownKey));

    // The check can't be made (the backend is down): nothing changes.
    const auto cursor = phone.defaults.stringValue(NotesSync::lastPullKey);
    session.backend.script(APIClientBoardTransport::path, Answer::error(503, QStringLiteral("down")));
    EXPECT_EQ(await(phone.sync.importRecoveryCode(BoardRecoveryCode::encode(*BoardKey::fromBytes(ownKey)))),
              NotesSync::RecoveryImportOutcome::failed);
    EXPECT_EQ(phone.item(SyncIdentity::keyAccount), std::optional(ownKey));
    EXPECT_EQ(phone.defaults.stringValue(NotesSync::lastPullKey), cursor);
    EXPECT_TRUE(phone.sync.lastSyncOK()); // the check is not a sync
}

TEST_F(NotesSyncTest, ImportIntoAnEmptyMailboxAdoptsTheKeyAndPushesEverything)
{
    Device laptop(clock, scheduler, "laptop");
    laptop.store.add(QStringLiteral("first"));
    laptop.store.add(QStringLiteral("second"));
    laptop.start();
    const BoardKey other = fixedKey('o');
    session.backend.clearLog();

    EXPECT_EQ(await(laptop.sync.importRecoveryCode(QStringLiteral("\n  ") + BoardRecoveryCode::encode(other) + QStringLiteral("\n"))),
              NotesSync::RecoveryImportOutcome::succeeded);
    EXPECT_EQ(laptop.item(SyncIdentity::keyAccount), std::optional(other.bytes()));
    EXPECT_EQ(laptop.group(), BoardCrypto::groupID(other));
    const auto rows = mailbox.rows(BoardCrypto::groupID(other));
    ASSERT_EQ(rows.size(), 2);
    for (const QJsonObject &stored : rows) {
        const WireNote row = WireNote::fromJson(stored);
        EXPECT_TRUE(BoardCrypto::open<Note>(row.ciphertext, other,
                                            BoardCrypto::rowAssociatedData(*Json::parseUUID(row.id), row.deleted,
                                                                           *BoardCrypto::parseTimestamp(row.updatedAt)))
                        .has_value());
    }
    EXPECT_TRUE(laptop.failures.isEmpty());
}

TEST_F(NotesSyncTest, ImportWhoseFollowingSyncFailsKeepsTheKeyForTheNextFullPull)
{
    Device phone(clock, scheduler, "phone");
    phone.start();
    const BoardKey other = fixedKey('o');
    int calls = 0;
    session.backend.on(QByteArrayLiteral("POST"), APIClientBoardTransport::path, [&](const TestSupport::StubBackend::Request &request) {
        if (++calls > 1)
            return Answer::error(503, QStringLiteral("down"));
        return Answer::json(200, mailbox.handle(request.json));
    });
    EXPECT_EQ(await(phone.sync.importRecoveryCode(BoardRecoveryCode::encode(other))), NotesSync::RecoveryImportOutcome::savedOffline);
    EXPECT_EQ(phone.item(SyncIdentity::keyAccount), std::optional(other.bytes()));
    EXPECT_FALSE(phone.defaults.hasStoredValue(NotesSync::lastPullKey));
    EXPECT_FALSE(phone.sync.lastSyncOK());
    EXPECT_EQ(phone.sync.issue(), std::optional(NotesSync::Issue::transport));
}

TEST_F(NotesSyncTest, CopyingTheRecoveryCodeNeverMakesAKey)
{
    Device phone(clock, scheduler, "phone");
    EXPECT_EQ(await(phone.sync.copyRecoveryCode()), NotesSync::RecoveryCopyOutcome::noKey);
    EXPECT_EQ(phone.clipboard, nullptr);
    EXPECT_FALSE(phone.item(SyncIdentity::keyAccount).has_value());

    phone.setItem(SyncIdentity::keyAccount, QByteArray(31, 'x'));
    EXPECT_EQ(await(phone.sync.copyRecoveryCode()), NotesSync::RecoveryCopyOutcome::noKey);
    EXPECT_EQ(phone.clipboard, nullptr);

    phone.keychain->failReads(SyncIdentity::keyAccount);
    EXPECT_EQ(await(phone.sync.copyRecoveryCode()), NotesSync::RecoveryCopyOutcome::keychainUnavailable);
    EXPECT_EQ(phone.clipboard, nullptr);
    phone.keychain->failReads(SyncIdentity::keyAccount, false);

    const BoardKey key = fixedKey('k');
    phone.setItem(SyncIdentity::keyAccount, key.bytes());
    EXPECT_EQ(await(phone.sync.copyRecoveryCode()), NotesSync::RecoveryCopyOutcome::copied);
    ASSERT_NE(phone.clipboard, nullptr);
    EXPECT_EQ(phone.clipboard->text(), BoardRecoveryCode::encode(key));
    EXPECT_EQ(phone.clipboard->data(NotesSync::passwordManagerHint), QByteArrayLiteral("secret"));
}

TEST_F(NotesSyncTest, TheKeyAndItsCodeStayOutOfLogsSettingsAndRequests)
{
    TestSupport::LogCapture log(QStringLiteral("com.larkspur.vellum.mac.*"));
    Device phone(clock, scheduler, "phone");
    phone.store.add(QStringLiteral("mine"));
    phone.start();
    const BoardKey key = phone.key();
    await(phone.sync.copyRecoveryCode());
    fileForeignRow(phone);
    phone.syncNow(); // a failure, logged as such
    await(phone.sync.importRecoveryCode(BoardRecoveryCode::encode(fixedKey('z'))));
    await(phone.sync.importRecoveryCode(BoardRecoveryCode::encode(key)));

    QStringList secrets{BoardRecoveryCode::encode(key), Support::Base64::encode(key.bytes()),
                        Support::Base64::encodeUrlUnpadded(key.bytes()), QString::fromLatin1(key.bytes().toHex())};
    secrets << BoardRecoveryCode::encode(fixedKey('z')) << Support::Base64::encodeUrlUnpadded(fixedKey('z').bytes());
    QFile settings(phone.defaults.filePath());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QString settingsText = QString::fromUtf8(settings.readAll());
    QString requestsText;
    for (const auto &request : session.backend.requests())
        requestsText += QString::fromUtf8(request.body);
    for (const QString &secret : secrets) {
        EXPECT_FALSE(log.text().contains(secret)) << secret.toStdString();
        EXPECT_FALSE(settingsText.contains(secret)) << secret.toStdString();
        EXPECT_FALSE(requestsText.contains(secret)) << secret.toStdString();
    }
    EXPECT_FALSE(requestsText.isEmpty());
}

TEST_F(NotesSyncTest, WithoutABackendNothingIsSent)
{
    session.info.set(QJsonObject{});
    Device phone(clock, scheduler, "phone");
    phone.store.add(QStringLiteral("mine"));
    phone.start();
    EXPECT_FALSE(phone.sync.lastSyncOK());
    EXPECT_EQ(phone.sync.issue(), std::optional(NotesSync::Issue::transport));
    EXPECT_EQ(phone.failures, (QList<QPair<QString, QString>>{{"notes_sync_failed", "no backend session"}}));
    EXPECT_TRUE(session.backend.requests().isEmpty());
    EXPECT_EQ(phone.dirtyCount(), 1);
}

TEST_F(NotesSyncTest, TwoComputersWithTheirOwnKeychainsJoinOneBoardByRecoveryCode)
{
    Device a(clock, scheduler, "a"), b(clock, scheduler, "b");
    a.store.add(QStringLiteral("from A"));
    b.store.add(QStringLiteral("from B"));
    a.start();
    b.start(); // its own board so far, in its own group
    ASSERT_NE(a.group(), b.group());
    EXPECT_EQ(a.group(), BoardCrypto::groupID(a.key()));

    // B already holds a note; the right code still joins, and merges.
    EXPECT_EQ(await(b.sync.importRecoveryCode(a.recoveryCode())), NotesSync::RecoveryImportOutcome::succeeded);
    EXPECT_EQ(b.key(), a.key());
    EXPECT_EQ(b.group(), a.group());
    EXPECT_EQ(b.texts(), QStringList({"from A", "from B"}));

    a.syncNow();
    b.syncNow();
    for (Device *device : {&a, &b}) {
        EXPECT_EQ(device->texts(), QStringList({"from A", "from B"}));
        EXPECT_TRUE(device->sync.lastSyncOK());
        EXPECT_EQ(device->sync.issue(), std::nullopt);
        EXPECT_TRUE(device->failures.isEmpty());
    }
}

TEST_F(NotesSyncTest, AGroupThatIsNotTheKeysMovesToItWithAFullPush)
{
    // Groups an earlier version stored: a random id, and bytes that aren't text.
    for (const QByteArray &stored : {QByteArray("4b1d0c6e-2f0a-4c39-9d59-7f6f3b0f8a21"), QByteArray("\xff\xfe", 2)}) {
        Device phone(clock, scheduler, "phone");
        phone.setItem(SyncIdentity::keyAccount, fixedKey('k').bytes());
        phone.setItem(SyncIdentity::groupAccount, stored);
        phone.store.add(QStringLiteral("one"));
        phone.store.add(QStringLiteral("two"));
        // Pushed to the old group long ago: clean, with a cursor.
        phone.store.clearDirty(phone.store.dirtySnapshot(), phone.store.dirtyGeneration());
        phone.defaults.setValue(NotesSync::lastPullKey, QStringLiteral("2026-03-01T00:00:00.000Z"));
        session.backend.clearLog();
        const QString group = BoardCrypto::groupID(fixedKey('k'));
        const qsizetype filed = mailbox.rows(group).size();

        phone.start();
        EXPECT_EQ(phone.group(), group);
        EXPECT_EQ(mailbox.rows(group).size(), filed + 2);
        ASSERT_FALSE(syncRequests().isEmpty());
        EXPECT_FALSE(syncRequests().first().json.contains("since")) << "a full pull in the new group";
        EXPECT_TRUE(phone.sync.lastSyncOK());
        EXPECT_EQ(phone.dirtyCount(), 0);
    }
}

TEST_F(NotesSyncTest, AnAccountChangeDuringARunningPushStillPushesEveryRowToTheNewAccount)
{
    Device phone(clock, scheduler, "phone");
    phone.store.add(QStringLiteral("one"));
    phone.start();
    phone.store.add(QStringLiteral("two"));

    // The push of "two" is held back while the user signs in elsewhere.
    mailbox.setAnswerDelay(100ms);
    auto held = phone.sync.syncNow();
    while (syncRequests().size() < 3)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    phone.sync.accountDidChange();
    TestSupport::SyncMailbox newAccount(clock.asNow());
    newAccount.serve(session.backend);
    await(std::move(held));
    ASSERT_EQ(phone.dirtyCount(), 2) << "the old push must not clear the new marks";

    phone.syncNow();
    EXPECT_EQ(newAccount.rows(phone.group()).size(), 2);
    EXPECT_EQ(phone.dirtyCount(), 0);
    EXPECT_TRUE(phone.sync.lastSyncOK());
}
