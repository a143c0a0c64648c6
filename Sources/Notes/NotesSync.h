#pragma once
// The board sync controller: syncs the board at start, every 60 seconds and
// whenever another part of the application asks, one operation at a time (a
// request that finds one running is dropped, not queued). It rebuilds its
// engine when the account or the key changes, imports a recovery code after
// checking its key against the backend, copies the current one, and publishes
// what the account panel and the settings show: when the last sync attempt
// ended, whether it succeeded, and what needs the user's attention.
//
// The engine is made on demand from the keychain (SyncIdentity). When the
// keychain can't give the board key or the group, the sync fails as a
// transport problem and nothing is made or stored in their place. The group
// follows from the key, so importing another computer's recovery code joins
// its board: what that board holds merges into this one, and every local row
// is pushed to it.
//
// Main thread only.

#include "APPKit/Auth/BoardSyncEngine.h"
#include "APPKit/Board/NotesStore.h"
#include "APPKit/Support/Clock.h"
#include "APPKit/Support/UserDefaults.h"
#include "Sources/Notes/SyncIdentity.h"

#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QMimeData;

namespace Platform {
class Keychain;
}

// What the controller reaches outside itself; every member has a live default.
struct NotesSyncEnvironment {
    Support::Scheduler *scheduler = nullptr;   // the system scheduler when null
    Support::Now now;                          // the system clock when empty
    Support::UserDefaults *defaults = nullptr; // the standard store when null
    Platform::Keychain *keychain = nullptr;    // the shared keychain when null
    // The exchange with the backend; a transport over the configured
    // backend client when empty.
    std::function<BoardSyncTransport()> transport;
    // Takes ownership; the system clipboard when empty.
    std::function<void(QMimeData *)> setClipboard;
    // Failures of the controller's engines; analytics failures when empty.
    BoardSyncEngine::FailureHandler recordFailure;
};

class NotesSync : public QObject {
    Q_OBJECT
public:
    enum class Issue {
        transport,             // the backend could not be reached or answered with an error
        encryptionKeyMismatch, // the mailbox holds rows this device's key can't open
    };
    // The one sentence that tells the user about an issue.
    static QString issueText(Issue issue);

    enum class RecoveryImportOutcome {
        succeeded,   // key checked and stored, and the following sync succeeded
        savedOffline, // key checked and stored; the following sync did not succeed
        invalid,     // not a recovery code, or the board is gone
        wrongBoard,  // the mailbox holds rows the code's key can't open
        busy,        // a sync or another import was running; nothing was done
        failed,      // the key could not be checked or stored
    };

    enum class RecoveryCopyOutcome {
        copied,              // the code of the stored key is on the clipboard
        noKey,               // no key is stored yet; the clipboard is untouched
        keychainUnavailable, // the keychain could not be read; the clipboard is untouched
    };

    static inline const QString lastPullKey = QStringLiteral("board.sync.lastPull");
    static inline const QString preflightKey = QStringLiteral("board.sync.recovery.preflight");
    static constexpr std::chrono::seconds interval{60};
    // Marks clipboard contents as a secret for clipboard managers.
    static inline const QString passwordManagerHint = QStringLiteral("x-kde-passwordManagerHint");

    using Environment = NotesSyncEnvironment;

    explicit NotesSync(Environment environment = {}, QObject *parent = nullptr);
    ~NotesSync() override;

    // Keeps the store weakly, starts the 60-second timer and the first sync.
    void start(Board::NotesStore *store);
    // One sync, unless one is running or the controller has not started.
    QCoro::Task<void> syncNow();
    // After a sign-in or sign-out: the next sync is a full pull that pushes
    // every live row again.
    void accountDidChange();
    // The next sync is a full pull with the key read again from the keychain.
    void retryKeyContinuity();
    QCoro::Task<RecoveryImportOutcome> importRecoveryCode(QString code);
    // Puts the code of the stored key on the clipboard; never makes a key.
    QCoro::Task<RecoveryCopyOutcome> copyRecoveryCode();

    const std::optional<QDateTime> &lastSyncAt() const { return m_lastSyncAt; }
    bool lastSyncOK() const { return m_lastSyncOK; }
    const std::optional<Issue> &issue() const { return m_issue; }
    bool isOperationInProgress() const { return m_operationInProgress; }

signals:
    void lastSyncAtChanged();
    void lastSyncOKChanged();
    void issueChanged();

private:
    struct Operation;

    QCoro::Task<std::shared_ptr<BoardSyncEngine>> currentEngine();
    QCoro::Task<BoardSyncOutcome> runSync();
    void resetEngine();
    void launchSync();
    void apply(const BoardSyncOutcome &outcome);
    BoardSyncTransport transport() const;
    Support::UserDefaults &defaults() const;
    QDateTime currentTime() const;

    Environment m_environment;
    SyncIdentity m_identity;
    std::shared_ptr<BoardSyncEngine> m_engine;
    std::unique_ptr<Support::RepeatingTimer> m_timer;
    QPointer<Board::NotesStore> m_store;
    bool m_started = false;
    bool m_operationInProgress = false;
    // Set when the next engine must start with a full pull.
    bool m_cursorCleared = false;
    std::optional<QDateTime> m_lastSyncAt;
    bool m_lastSyncOK = true;
    std::optional<Issue> m_issue;
};
