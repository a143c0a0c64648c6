#include "NotesSync.h"

#include "APPKit/Auth/BoardRecoveryCode.h"
#include "Sources/Notes/APIClientBoardTransport.h"
#include "Sources/Services/Analytics.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

NotesSync::NotesSync(Environment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment)), m_identity(m_environment.keychain)
{
}

NotesSync::~NotesSync() = default;

QString NotesSync::issueText(Issue issue)
{
    switch (issue) {
    case Issue::transport:
        return QStringLiteral("Couldn't reach the sync service; it will try again by itself.");
    case Issue::encryptionKeyMismatch:
        // Keys don't travel between computers through the keychain here: the
        // recovery code is the way.
        return QStringLiteral("Your board is encrypted with another computer's key: import the recovery code from that computer.");
    }
    return {};
}

Support::UserDefaults &NotesSync::defaults() const
{
    return m_environment.defaults ? *m_environment.defaults : Support::UserDefaults::standard();
}

QDateTime NotesSync::currentTime() const
{
    return m_environment.now ? m_environment.now() : QDateTime::currentDateTimeUtc();
}

BoardSyncTransport NotesSync::transport() const
{
    if (m_environment.transport)
        return m_environment.transport();
    return APIClientBoardTransport::make(APIClient::configured());
}

void NotesSync::start(Board::NotesStore *store)
{
    m_store = store;
    m_started = true;
    Support::Scheduler &scheduler = m_environment.scheduler ? *m_environment.scheduler : Support::Scheduler::system();
    m_timer = std::make_unique<Support::RepeatingTimer>(scheduler, interval, [this] { launchSync(); });
    m_timer->start();
    launchSync();
}

void NotesSync::launchSync()
{
    // The task runs on by itself; the controller's pointer check keeps it safe.
    syncNow();
}

void NotesSync::resetEngine()
{
    // A running operation keeps its own engine to the end.
    m_engine.reset();
    m_cursorCleared = true;
}

QCoro::Task<void> NotesSync::syncNow()
{
    if (!m_started || m_operationInProgress || !m_store)
        co_return;
    QPointer<NotesSync> self(this);
    m_operationInProgress = true;
    const BoardSyncOutcome outcome = co_await runSync();
    if (!self)
        co_return;
    apply(outcome);
    m_operationInProgress = false;
}

QCoro::Task<std::shared_ptr<BoardSyncEngine>> NotesSync::currentEngine()
{
    // A copy: QCoro moves from an lvalue handed to co_return.
    if (m_engine)
        co_return std::shared_ptr<BoardSyncEngine>(m_engine);
    QPointer<NotesSync> self(this);
    const auto identity = co_await m_identity.identity();
    if (!self)
        co_return std::shared_ptr<BoardSyncEngine>();
    const BoardSyncEngine::FailureHandler record = m_environment.recordFailure
        ? m_environment.recordFailure
        : BoardSyncEngine::FailureHandler([](const QString &kind, const std::optional<QString> &detail) { Analytics::failure(kind, detail); });
    if (!identity) {
        // Nothing is made in place of a secret that can't be read.
        record(BoardSyncFailure::failed, identity.failure);
        co_return std::shared_ptr<BoardSyncEngine>();
    }
    if (identity.value->groupMoved) {
        // The board moves to its key's own group: a full pull there, and
        // every live row pushed to it.
        m_cursorCleared = true;
        if (m_store)
            m_store->markAllDirty();
    }
    // The cursor goes again here: a sync that was running when it was
    // cleared may have stored it since.
    if (m_cursorCleared)
        defaults().remove(lastPullKey);
    m_cursorCleared = false;
    auto engine = std::make_shared<BoardSyncEngine>(transport(), identity.value->key, identity.value->groupID, lastPullKey,
                                                    BoardSyncEnvironment{m_environment.defaults, m_environment.now});
    engine->onFailure = record;
    m_engine = engine;
    co_return engine;
}

QCoro::Task<BoardSyncOutcome> NotesSync::runSync()
{
    QPointer<NotesSync> self(this);
    const std::shared_ptr<BoardSyncEngine> engine = co_await currentEngine();
    if (!self || !engine)
        co_return BoardSyncOutcome::failed(BoardSyncFailure::failed);
    co_return co_await engine->sync(m_store);
}

void NotesSync::apply(const BoardSyncOutcome &outcome)
{
    if (outcome.value == BoardSyncOutcome::Case::alreadyRunning)
        return;
    const QDateTime now = currentTime();
    if (m_lastSyncAt != now) {
        m_lastSyncAt = now;
        emit lastSyncAtChanged();
    }
    const bool ok = outcome.value == BoardSyncOutcome::Case::succeeded;
    std::optional<Issue> issue;
    if (!ok)
        issue = outcome.kind == BoardSyncFailure::keyMismatch ? Issue::encryptionKeyMismatch : Issue::transport;
    if (m_lastSyncOK != ok) {
        m_lastSyncOK = ok;
        emit lastSyncOKChanged();
    }
    if (m_issue != issue) {
        m_issue = issue;
        emit issueChanged();
    }
}

void NotesSync::accountDidChange()
{
    defaults().remove(lastPullKey);
    if (!m_store)
        return;
    resetEngine();
    m_store->markAllDirty();
    launchSync();
}

void NotesSync::retryKeyContinuity()
{
    defaults().remove(lastPullKey);
    if (!m_store)
        return;
    resetEngine();
    launchSync();
}

QCoro::Task<NotesSync::RecoveryImportOutcome> NotesSync::importRecoveryCode(QString code)
{
    if (m_operationInProgress)
        co_return RecoveryImportOutcome::busy;
    const auto key = BoardRecoveryCode::decode(code);
    if (!key || !m_store)
        co_return RecoveryImportOutcome::invalid;

    QPointer<NotesSync> self(this);
    m_operationInProgress = true;
    const auto finish = [&](RecoveryImportOutcome outcome) {
        if (self)
            m_operationInProgress = false;
        return outcome;
    };

    // Check the key against its board's mailbox before adopting it. This
    // check records no analytics failure.
    auto checker = std::make_shared<BoardSyncEngine>(transport(), *key, BoardCrypto::groupID(*key), preflightKey,
                                                     BoardSyncEnvironment{m_environment.defaults, m_environment.now});
    const BoardKeyVerificationOutcome verdict = co_await checker->verifyRemoteKey();
    if (!self)
        co_return finish(RecoveryImportOutcome::failed);
    switch (verdict.value) {
    case BoardKeyVerificationOutcome::Case::mismatch:
        co_return finish(RecoveryImportOutcome::wrongBoard);
    case BoardKeyVerificationOutcome::Case::failed:
        co_return finish(RecoveryImportOutcome::failed);
    case BoardKeyVerificationOutcome::Case::compatible:
    case BoardKeyVerificationOutcome::Case::emptyMailbox:
        break;
    }

    const bool stored = co_await m_identity.replaceKey(*key);
    if (!self || !stored)
        co_return finish(RecoveryImportOutcome::failed);

    defaults().remove(lastPullKey);
    resetEngine();
    if (!m_store)
        co_return finish(RecoveryImportOutcome::savedOffline);
    // The first sync on the new key merges what its board holds into this
    // one and pushes every local row there.
    m_store->markAllDirty();
    const BoardSyncOutcome outcome = co_await runSync();
    if (!self)
        co_return finish(RecoveryImportOutcome::savedOffline);
    apply(outcome);
    co_return finish(outcome.value == BoardSyncOutcome::Case::succeeded ? RecoveryImportOutcome::succeeded
                                                                          : RecoveryImportOutcome::savedOffline);
}

QCoro::Task<NotesSync::RecoveryCopyOutcome> NotesSync::copyRecoveryCode()
{
    QPointer<NotesSync> self(this);
    const SyncIdentity::StoredKey stored = co_await m_identity.storedKey();
    if (!self)
        co_return RecoveryCopyOutcome::keychainUnavailable;
    switch (stored.status) {
    case SyncIdentity::StoredKeyStatus::missing:
    case SyncIdentity::StoredKeyStatus::invalid:
        co_return RecoveryCopyOutcome::noKey;
    case SyncIdentity::StoredKeyStatus::unreadable:
        co_return RecoveryCopyOutcome::keychainUnavailable;
    case SyncIdentity::StoredKeyStatus::found:
        break;
    }
    auto *mime = new QMimeData;
    mime->setText(BoardRecoveryCode::encode(*stored.key));
    mime->setData(passwordManagerHint, QByteArrayLiteral("secret"));
    if (m_environment.setClipboard) {
        m_environment.setClipboard(mime);
    } else if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QGuiApplication::clipboard()->setMimeData(mime);
    } else {
        delete mime;
    }
    co_return RecoveryCopyOutcome::copied;
}
