#include "Sources/Reply/ReplyConversationIdentityStore.h"

#include "APPKit/Support/Files.h"
#include "APPKit/Support/Hashing.h"
#include "APPKit/Support/Json.h"
#include "Sources/Reply/ReplyOpaqueID.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <algorithm>

namespace Reply {

namespace {

// The reference instant of the file's dates.
const QDateTime referenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

double secondsSinceReference(const QDateTime &instant)
{
    return double(referenceDate.msecsTo(instant)) / 1000.0;
}

QDateTime fromReference(double seconds)
{
    return referenceDate.addMSecs(qint64(std::llround(seconds * 1000.0)));
}

quint64 keyOf(const QString &hash)
{
    return hash.left(16).toULongLong(nullptr, 16);
}

// Longest contiguous run shared by a record and a capture, over the first 64
// bits of their hashes. Most record hashes occur nowhere in the short
// capture: they are passed over after one search of its sorted keys.
int longestCommonRun(const std::vector<quint64> &record, const std::vector<quint64> &capture)
{
    if (record.empty() || capture.empty())
        return 0;
    std::vector<quint64> sorted = capture;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = capture.size();
    std::vector<int> previous(n + 1, 0), row(n + 1, 0);
    bool previousZero = true;
    int best = 0;
    for (const quint64 key : record) {
        if (!std::binary_search(sorted.begin(), sorted.end(), key)) {
            if (!previousZero) {
                std::fill(previous.begin(), previous.end(), 0);
                previousZero = true;
            }
            continue;
        }
        for (size_t j = 0; j < n; ++j) {
            row[j + 1] = key == capture[j] ? previous[j] + 1 : 0;
            best = std::max(best, row[j + 1]);
        }
        std::swap(previous, row);
        previousZero = false;
    }
    return best;
}

bool containsRun(const QStringList &record, const QStringList &capture)
{
    if (capture.isEmpty() || capture.size() > record.size())
        return false;
    for (qsizetype start = 0; start + capture.size() <= record.size(); ++start)
        if (std::equal(capture.begin(), capture.end(), record.begin() + start))
            return true;
    return false;
}

} // namespace

void ReplyConversationIdentityStore::Record::rekey()
{
    keys.clear();
    keys.reserve(size_t(turnHashes.size()));
    for (const QString &h : turnHashes)
        keys.push_back(keyOf(h));
}

ReplyConversationIdentityStore::ReplyConversationIdentityStore(QString filePath, Support::Now now, MakeID makeID)
    : m_filePath(std::move(filePath))
    , m_now(now ? std::move(now) : Support::systemNow())
    , m_makeID(makeID ? std::move(makeID) : MakeID([] { return Support::Json::formatUUIDLower(QUuid::createUuid()); }))
{
    load();
}

QString ReplyConversationIdentityStore::defaultPath()
{
    return Support::Files::productFolder() + QStringLiteral("/reply-conversation-identities.json");
}

void ReplyConversationIdentityStore::load()
{
    m_salt = m_makeID();
    m_records.clear();
    QFile file(m_filePath);
    if (!file.exists())
        return;
    m_damaged = true;
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return;
    try {
        using namespace Support::Json;
        const QJsonObject root = document.object();
        const QString salt = requireString(root, QStringLiteral("salt"));
        std::vector<Record> records;
        for (const QJsonValue &value : requireArray(root, QStringLiteral("records"))) {
            const QJsonObject o = asObject(value);
            Record record;
            record.id = requireString(o, QStringLiteral("id"));
            record.surfaceKey = requireString(o, QStringLiteral("surfaceKey"));
            for (const QJsonValue &h : requireArray(o, QStringLiteral("turnHashes"))) {
                if (!h.isString())
                    throw DecodeError("\"turnHashes\": expected texts");
                record.turnHashes.append(h.toString());
            }
            record.updatedAt = fromReference(requireNumber(o, QStringLiteral("updatedAt")));
            record.rekey();
            records.push_back(std::move(record));
        }
        m_salt = salt;
        m_records = std::move(records);
        m_damaged = false;
    } catch (const Support::Json::DecodeError &) {
        // A fresh document; the file is kept aside before it is replaced.
    }
}

QString ReplyConversationIdentityStore::hash(const QStringList &parts) const
{
    return QString::fromLatin1(Support::sha256(parts.join(QChar(0x1F)).toUtf8()).toHex());
}

ReplyContext ReplyConversationIdentityStore::resolve(const ReplyContext &context)
{
    if (context.turns.isEmpty())
        return context;

    QStringList hashes;
    hashes.reserve(context.turns.size());
    for (const ReplyTurn &turn : context.turns)
        hashes.append(hash({m_salt, rawValue(turn.speaker), turn.text}));
    std::vector<quint64> keys;
    keys.reserve(size_t(hashes.size()));
    for (const QString &h : hashes)
        keys.push_back(keyOf(h));
    const QString surfaceKey = context.owner.conversationID;
    const QString lookupKey = hash(QStringList{m_salt, surfaceKey} + hashes);

    bool appended = false;
    QString identity = m_sessionCache.value(lookupKey);
    if (identity.isEmpty()) {
        int best = 0;
        std::vector<const Record *> leaders;
        for (const Record &record : m_records) {
            if (record.surfaceKey != surfaceKey)
                continue;
            const int run = longestCommonRun(record.keys, keys);
            if (run < 2 || run < best)
                continue;
            if (run > best) {
                best = run;
                leaders.clear();
            }
            leaders.push_back(&record);
        }
        if (leaders.size() == 1) {
            identity = leaders.front()->id;
        } else {
            identity = m_makeID();
            m_records.push_back({identity, surfaceKey, hashes, m_now(), {}});
            m_records.back().rekey();
            appended = true;
        }
        m_sessionCache.insert(lookupKey, identity);
    }

    const bool changed = update(identity, surfaceKey, hashes);
    const bool pruned = prune();
    if (pruned || appended || changed)
        persist();

    ReplyContext resolved = context;
    resolved.owner.conversationID = identity;
    resolved.owner.composerID = ReplyOpaqueID::make(identity, context.owner.composerID);
    return resolved;
}

bool ReplyConversationIdentityStore::update(const QString &identity, const QString &surfaceKey,
                                            const QStringList &hashes)
{
    const auto found = std::find_if(m_records.begin(), m_records.end(),
                                    [&](const Record &r) { return r.id == identity; });
    if (found == m_records.end()) {
        m_records.push_back({identity, surfaceKey, hashes, m_now(), {}});
        m_records.back().rekey();
        return true;
    }
    Record &record = *found;
    if (containsRun(record.turnHashes, hashes))
        return false;
    qsizetype overlap = 0;
    for (qsizetype k = std::min(record.turnHashes.size(), hashes.size()); k >= 1; --k) {
        if (std::equal(hashes.begin(), hashes.begin() + k, record.turnHashes.end() - k)) {
            overlap = k;
            break;
        }
    }
    record.turnHashes += hashes.mid(overlap);
    if (record.turnHashes.size() > maxTurnHashes)
        record.turnHashes = record.turnHashes.mid(record.turnHashes.size() - maxTurnHashes);
    record.rekey();
    record.updatedAt = m_now();
    return true;
}

bool ReplyConversationIdentityStore::prune()
{
    if (m_records.size() <= size_t(maxRecords))
        return false;
    std::stable_sort(m_records.begin(), m_records.end(),
                     [](const Record &a, const Record &b) { return a.updatedAt > b.updatedAt; });
    m_records.resize(size_t(maxRecords));
    return true;
}

QByteArray ReplyConversationIdentityStore::encode() const
{
    QJsonArray records;
    for (const Record &record : m_records) {
        QJsonObject o;
        o.insert(QStringLiteral("id"), record.id);
        o.insert(QStringLiteral("surfaceKey"), record.surfaceKey);
        o.insert(QStringLiteral("turnHashes"), QJsonArray::fromStringList(record.turnHashes));
        o.insert(QStringLiteral("updatedAt"), secondsSinceReference(record.updatedAt));
        records.append(o);
    }
    QJsonObject root;
    root.insert(QStringLiteral("records"), records);
    root.insert(QStringLiteral("salt"), m_salt);
    return Support::Json::compact(root);
}

void ReplyConversationIdentityStore::persist()
{
    if (m_damaged) {
        if (QFileInfo::exists(m_filePath) && !Support::Files::keepAside(m_filePath))
            return; // the unreadable file stays as it is
        m_damaged = false;
    }
    Support::Files::writeAtomically(m_filePath, encode());
}

void ReplyConversationIdentityStore::reset()
{
    m_sessionCache.clear();
    m_salt = m_makeID();
    m_records.clear();
    if (m_damaged && QFileInfo::exists(m_filePath)) {
        if (!Support::Files::keepAside(m_filePath))
            return;
        m_damaged = false;
    }
    QFile::remove(m_filePath);
    if (QFileInfo::exists(m_filePath))
        persist();
}

} // namespace Reply
