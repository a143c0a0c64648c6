#include "BoardSyncEngine.h"

#include "APPKit/Support/Json.h"

namespace {

struct InFlight {
    explicit InFlight(bool &flag) : m_flag(flag) { m_flag = true; }
    ~InFlight() { m_flag = false; }
    bool &m_flag;
};

std::optional<Board::Note> decodeNote(const QJsonValue &value)
{
    return Support::Json::tryDecode<Board::Note>(value);
}

} // namespace

BoardSyncEngine::BoardSyncEngine(BoardSyncTransport transport, BoardKey key, QString groupID, QString defaultsKey,
                                 Environment environment)
    : m_transport(std::move(transport))
    , m_key(std::move(key))
    , m_groupID(std::move(groupID))
    , m_defaultsKey(std::move(defaultsKey))
    , m_environment(std::move(environment))
{
    if (const auto stored = defaults().stringValue(m_defaultsKey))
        m_lastPull = BoardCrypto::parseTimestamp(*stored);
}

Support::UserDefaults &BoardSyncEngine::defaults() const
{
    return m_environment.defaults ? *m_environment.defaults : Support::UserDefaults::standard();
}

QDateTime BoardSyncEngine::currentTime() const
{
    return m_environment.now ? m_environment.now() : QDateTime::currentDateTimeUtc();
}

QCoro::Task<BoardSyncOutcome> BoardSyncEngine::sync(QPointer<Board::NotesStore> store)
{
    if (m_inFlight)
        co_return BoardSyncOutcome::alreadyRunning();
    InFlight guard(m_inFlight);
    co_return co_await runSync(store);
}

QCoro::Task<BoardSyncOutcome> BoardSyncEngine::runSync(QPointer<Board::NotesStore> store)
{
    if (!store)
        co_return fail(BoardSyncFailure::failed, QStringLiteral("the board store is gone"));

    if (!m_lastPull) {
        // First sync: take in what the mailbox holds before pushing anything,
        // so a board sealed under another key is never mixed with ours.
        const ExchangeResult pulled = co_await exchange({}, std::nullopt);
        if (auto refused = refusal(pulled, store.data()))
            co_return *refused;
        const Exchange &first = std::get<Exchange>(pulled);
        store->applyRemote(first.notes);

        const SealedSnapshot snapshot = sealedSnapshot(*store);
        const ExchangeResult second = co_await exchange(snapshot.rows, BoardCrypto::parseTimestamp(first.now));
        co_return finish(second, store.data(), snapshot);
    }

    const SealedSnapshot snapshot = sealedSnapshot(*store);
    const ExchangeResult result = co_await exchange(snapshot.rows, m_lastPull);
    co_return finish(result, store.data(), snapshot);
}

std::optional<BoardSyncOutcome> BoardSyncEngine::refusal(const ExchangeResult &result, Board::NotesStore *store)
{
    if (const auto *failure = std::get_if<ExchangeFailure>(&result))
        return fail(BoardSyncFailure::failed, failure->description);
    const int unreadable = std::get<Exchange>(result).unreadableCount;
    if (unreadable > 0)
        return fail(BoardSyncFailure::keyMismatch, QStringLiteral("unreadable_rows=%1").arg(unreadable));
    if (!store)
        return fail(BoardSyncFailure::failed, QStringLiteral("the board store is gone"));
    return std::nullopt;
}

BoardSyncOutcome BoardSyncEngine::finish(const ExchangeResult &result, Board::NotesStore *store, const SealedSnapshot &pushed)
{
    // On a refusal the pushed rows have reached the backend, but they stay
    // dirty and the cursor stays put until a sync goes through whole.
    if (auto refused = refusal(result, store))
        return *refused;
    const Exchange &exchange = std::get<Exchange>(result);
    store->applyRemote(exchange.notes);
    store->clearDirty(pushed.entries, pushed.generation);
    persistPull(exchange.now);
    return BoardSyncOutcome::succeeded();
}

BoardSyncOutcome BoardSyncEngine::fail(const QString &kind, const QString &detail)
{
    if (onFailure)
        onFailure(kind, detail);
    return BoardSyncOutcome::failed(kind);
}

BoardSyncEngine::SealedSnapshot BoardSyncEngine::sealedSnapshot(const Board::NotesStore &store) const
{
    SealedSnapshot snapshot;
    snapshot.generation = store.dirtyGeneration();
    // Every dirty row in store order (as dirtySnapshot gives them), sealed
    // from the note's encoding that the store keeps for its file.
    const QList<Board::NotesStore::Entry> &entries = store.entries();
    for (qsizetype index = 0; index < entries.size(); ++index) {
        const Board::NotesStore::Entry &entry = entries.at(index);
        if (!entry.dirty)
            continue;
        // A row that can't be sealed stays dirty and is tried again next time.
        const auto sealed = BoardCrypto::sealBytes(
            store.encodedNote(index), m_key,
            BoardCrypto::rowAssociatedData(entry.note.id(), entry.deleted, entry.modifiedAt));
        if (!sealed)
            continue;
        snapshot.rows.append(WireNote{Support::Json::formatUUIDLower(entry.note.id()), *sealed,
                                      BoardCrypto::formatTimestamp(entry.modifiedAt), entry.deleted});
        snapshot.entries.append(entry);
    }
    return snapshot;
}

QCoro::Task<BoardSyncEngine::ExchangeResult> BoardSyncEngine::exchange(QList<WireNote> upserts, std::optional<QDateTime> cursor)
{
    Exchange result;
    // A local copy keeps the transport alive while its call is suspended.
    const BoardSyncTransport transport = m_transport;
    for (int request = 1;; ++request) {
        BoardSyncRequest body{m_groupID, upserts, std::nullopt};
        if (cursor)
            body.since = BoardCrypto::formatTimestamp(*cursor);
        const BoardSyncTransport::Reply reply = co_await transport.sync(body);
        if (const auto *failure = std::get_if<BoardSyncTransport::Failure>(&reply))
            co_return ExchangeFailure{failure->description};
        const BoardSyncAnswer &answer = std::get<BoardSyncAnswer>(reply);

        std::optional<QDateTime> newest;
        for (const WireNote &row : answer.notes)
            openRow(row, result, newest);
        result.now = answer.now;
        if (answer.notes.size() < pageLimit)
            co_return result;

        // A full page: more rows may follow, from the page's newest row time.
        if (!newest || (cursor && *newest == *cursor))
            co_return ExchangeFailure{QStringLiteral("the pull did not advance past a full page")};
        if (request == requestLimit)
            co_return ExchangeFailure{QStringLiteral("the pull reached its limit of %1 pages").arg(requestLimit)};
        cursor = newest;
        upserts.clear();
    }
}

void BoardSyncEngine::openRow(const WireNote &row, Exchange &into, std::optional<QDateTime> &newest) const
{
    const auto updatedAt = BoardCrypto::parseTimestamp(row.updatedAt);
    if (!updatedAt)
        return; // neither counted nor applied
    if (!newest || *updatedAt > *newest)
        newest = updatedAt;

    // The box opens only with the clear fields it was sealed with: a row
    // re-filed under another id, flag or time (or under no id) was not written
    // by a holder of this key for that row, and counts as one the key can't open.
    const auto wireID = Support::Json::parseUUID(row.id);
    if (!wireID) {
        ++into.unreadableCount;
        return;
    }
    const auto plaintext = BoardCrypto::openBytes(row.ciphertext, m_key,
                                                  BoardCrypto::rowAssociatedData(*wireID, row.deleted, *updatedAt));
    if (!plaintext) {
        ++into.unreadableCount;
        return;
    }
    // The sealed note names the row it belongs to as well. The common case,
    // a plain note this version reads, is read straight from the text; any
    // other goes the general way below.
    if (const std::optional<Support::Json::Tree> tree = Support::Json::Tree::parse(*plaintext)) {
        const Support::Json::TreeValue sealedID = tree->root().toObject().value(QStringLiteral("id"));
        if (!sealedID.isUndefined() && Support::Json::parseUUID(sealedID.toString()) != wireID) {
            ++into.unreadableCount;
            return;
        }
        if (row.deleted) {
            ++into.openedCount;
            into.notes.append({Board::Note(*wireID, QString(), currentTime(), false, Board::Note::Kind::dictation),
                               *updatedAt, true});
            return;
        }
        try {
            Board::Note note = Board::Note::fromJson(tree->root());
            ++into.openedCount;
            into.notes.append({std::move(note), *updatedAt, false});
            return;
        } catch (const Support::Json::DecodeError &) {
        } catch (const Support::Json::TreeNotHandled &) {
        }
    }
    const std::optional<QJsonValue> json = BoardCrypto::decodeJSON(*plaintext);
    const QJsonObject object = json && json->isObject() ? json->toObject() : QJsonObject();
    const QJsonValue sealedID = object.value(QStringLiteral("id"));
    if (!sealedID.isUndefined() && Support::Json::parseUUID(sealedID.toString()) != wireID) {
        ++into.unreadableCount;
        return;
    }
    ++into.openedCount;

    const Board::Note idOnly(*wireID, QString(), currentTime(), false, Board::Note::Kind::dictation);
    if (row.deleted) {
        // What a deleted row held is never kept, whatever its shape.
        into.notes.append({idOnly, *updatedAt, true});
        return;
    }
    if (const auto note = json ? decodeNote(*json) : std::nullopt) {
        into.notes.append({*note, *updatedAt, false});
        return;
    }
    // A note of a shape this version can't read, from a newer one: kept
    // verbatim by the store, so that nothing of it is lost.
    if (!sealedID.isUndefined())
        into.notes.append({idOnly, *updatedAt, false, object});
}

void BoardSyncEngine::persistPull(const QString &now)
{
    const QDateTime cursor = BoardCrypto::parseTimestamp(now).value_or(currentTime());
    m_lastPull = cursor;
    defaults().setValue(m_defaultsKey, BoardCrypto::formatTimestamp(cursor));
}

QCoro::Task<BoardKeyVerificationOutcome> BoardSyncEngine::verifyRemoteKey()
{
    if (m_inFlight)
        co_return BoardKeyVerificationOutcome::failed(BoardSyncFailure::alreadyRunning);
    InFlight guard(m_inFlight);

    const ExchangeResult result = co_await exchange({}, std::nullopt);
    if (const auto *failure = std::get_if<ExchangeFailure>(&result)) {
        if (onFailure)
            onFailure(BoardSyncFailure::keyVerificationFailed, failure->description);
        co_return BoardKeyVerificationOutcome::failed(BoardSyncFailure::keyVerificationFailed);
    }
    const Exchange &pulled = std::get<Exchange>(result);
    if (pulled.unreadableCount > 0)
        co_return BoardKeyVerificationOutcome::mismatch();
    if (pulled.openedCount == 0)
        co_return BoardKeyVerificationOutcome::emptyMailbox();
    co_return BoardKeyVerificationOutcome::compatible();
}
