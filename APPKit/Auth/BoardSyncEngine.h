#pragma once
// End-to-end encrypted sync of the board with the backend's mailbox of rows.
//
// One `sync` pushes every dirty row sealed under the board key and pulls every
// row changed since the last pull, opens it and hands it to the store, which
// merges it. The pull cursor is the backend's "now" of the last successful
// sync, kept in the user defaults under `defaultsKey`; without one the sync is
// a first sync: a full pull applied before anything is pushed.
//
// Pulls come in pages of at most 500 rows; a full page asks for the next one
// from the page's newest row time, at most 20 requests an exchange.
//
// Each box binds its row's clear fields (note id, deletion flag, row time) as
// associated data. A row that does not open under the key together with its
// own clear fields, or whose sealed note id differs from its wire id, makes
// the whole exchange a key mismatch: nothing of it is applied. A live row
// that opens but holds a note in a shape this version can't read goes to the
// store verbatim, which keeps it until a readable version replaces it; a
// tombstone applies whatever the shape of the note it seals.
//
// The engine runs on the main thread, one operation at a time; a second call
// while one runs answers at once. Keep the engine alive (a shared pointer held
// by the caller) until an operation it started has finished.

#include "APPKit/Auth/BoardCrypto.h"
#include "APPKit/Auth/BoardKey.h"
#include "APPKit/Auth/BoardSyncTransport.h"
#include "APPKit/Board/NotesStore.h"
#include "APPKit/Support/Clock.h"
#include "APPKit/Support/UserDefaults.h"

#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

struct BoardSyncOutcome {
    enum class Case { failed, succeeded, alreadyRunning };
    Case value = Case::succeeded;
    QString kind; // of a failure

    static BoardSyncOutcome failed(const QString &kind) { return {Case::failed, kind}; }
    static BoardSyncOutcome succeeded() { return {Case::succeeded, {}}; }
    static BoardSyncOutcome alreadyRunning() { return {Case::alreadyRunning, {}}; }
    friend bool operator==(const BoardSyncOutcome &, const BoardSyncOutcome &) = default;
};

struct BoardKeyVerificationOutcome {
    enum class Case { failed, compatible, emptyMailbox, mismatch };
    Case value = Case::compatible;
    QString kind; // of a failure

    static BoardKeyVerificationOutcome failed(const QString &kind) { return {Case::failed, kind}; }
    static BoardKeyVerificationOutcome compatible() { return {Case::compatible, {}}; }
    static BoardKeyVerificationOutcome emptyMailbox() { return {Case::emptyMailbox, {}}; }
    static BoardKeyVerificationOutcome mismatch() { return {Case::mismatch, {}}; }
    friend bool operator==(const BoardKeyVerificationOutcome &, const BoardKeyVerificationOutcome &) = default;
};

namespace BoardSyncFailure {
inline const QString keyMismatch = QStringLiteral("notes_sync_key_mismatch");
inline const QString failed = QStringLiteral("notes_sync_failed");
inline const QString alreadyRunning = QStringLiteral("notes_sync_already_running");
inline const QString keyVerificationFailed = QStringLiteral("notes_sync_key_verification_failed");
} // namespace BoardSyncFailure

// Where the engine keeps its cursor and reads the time.
struct BoardSyncEnvironment {
    Support::UserDefaults *defaults = nullptr; // the standard store when null
    Support::Now now;                          // the system clock when empty
};

class BoardSyncEngine {
public:
    static constexpr int pageLimit = 500;
    static constexpr int requestLimit = 20;

    using FailureHandler = std::function<void(const QString &kind, const std::optional<QString> &detail)>;

    using Environment = BoardSyncEnvironment;

    // Reads the pull cursor stored under `defaultsKey`.
    BoardSyncEngine(BoardSyncTransport transport, BoardKey key, QString groupID, QString defaultsKey,
                    Environment environment = {});
    BoardSyncEngine(const BoardSyncEngine &) = delete;
    BoardSyncEngine &operator=(const BoardSyncEngine &) = delete;

    // Told of every failure except the "already running" answers.
    FailureHandler onFailure = [](const QString &, const std::optional<QString> &) {};

    QCoro::Task<BoardSyncOutcome> sync(QPointer<Board::NotesStore> store);
    // Whether the key opens what the mailbox holds; reads only.
    QCoro::Task<BoardKeyVerificationOutcome> verifyRemoteKey();

    const std::optional<QDateTime> &lastPull() const { return m_lastPull; }
    bool isRunning() const { return m_inFlight; }
    const QString &groupID() const { return m_groupID; }

private:
    struct Exchange {
        QList<Board::NotesStore::RemoteRow> notes;
        int unreadableCount = 0;
        int openedCount = 0;
        QString now;
    };
    struct ExchangeFailure {
        QString description;
    };
    using ExchangeResult = std::variant<Exchange, ExchangeFailure>;

    struct SealedSnapshot {
        QList<WireNote> rows;
        QList<Board::NotesStore::Entry> entries; // as they went out, for clearDirty
        quint64 generation = 0;                  // the store's dirty generation when taken
    };

    QCoro::Task<ExchangeResult> exchange(QList<WireNote> upserts, std::optional<QDateTime> cursor);
    SealedSnapshot sealedSnapshot(const Board::NotesStore &store) const;
    QCoro::Task<BoardSyncOutcome> runSync(QPointer<Board::NotesStore> store);
    // The failed outcome (reported) of an exchange that failed, met rows the
    // key can't open, or whose store is gone; nothing when it can be applied.
    std::optional<BoardSyncOutcome> refusal(const ExchangeResult &result, Board::NotesStore *store);
    BoardSyncOutcome finish(const ExchangeResult &result, Board::NotesStore *store, const SealedSnapshot &pushed);
    BoardSyncOutcome fail(const QString &kind, const QString &detail);
    void openRow(const WireNote &row, Exchange &into, std::optional<QDateTime> &newest) const;
    void persistPull(const QString &now);
    Support::UserDefaults &defaults() const;
    QDateTime currentTime() const;

    BoardSyncTransport m_transport;
    BoardKey m_key;
    QString m_groupID;
    QString m_defaultsKey;
    Environment m_environment;
    std::optional<QDateTime> m_lastPull;
    bool m_inFlight = false;
};
