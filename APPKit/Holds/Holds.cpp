#include "APPKit/Holds/Holds.h"

#include "APPKit/Support/Files.h"
#include "APPKit/Support/Json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace Holds {

namespace {

using Support::Json::DecodeError;

// Instants in the file are seconds since 2001-01-01 00:00:00 UTC.
const qint64 kReferenceMsecs = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();

double encodeInstant(const QDateTime &instant)
{
    return (instant.toMSecsSinceEpoch() - kReferenceMsecs) / 1000.0;
}

QDateTime decodeInstant(double seconds)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e12)
        throw DecodeError("instant out of range");
    return QDateTime::fromMSecsSinceEpoch(kReferenceMsecs + std::llround(seconds * 1000.0), Qt::UTC);
}

QJsonObject encode(const Transition &transition)
{
    QJsonObject o;
    o.insert("kind", toText(transition.kind));
    o.insert("at", encodeInstant(transition.at));
    if (transition.from)
        o.insert("from", encodeInstant(*transition.from));
    if (transition.to)
        o.insert("to", encodeInstant(*transition.to));
    return o;
}

QJsonObject encode(const Record &record)
{
    QJsonArray history;
    for (const Transition &transition : record.history)
        history.append(encode(transition));
    QJsonObject o;
    o.insert("id", record.id);
    o.insert("title", record.title);
    o.insert("start", encodeInstant(record.start));
    o.insert("end", encodeInstant(record.end));
    o.insert("state", toText(record.state));
    o.insert("createdAt", encodeInstant(record.createdAt));
    o.insert("history", history);
    return o;
}

Transition decodeTransition(const QJsonValue &value)
{
    using namespace Support::Json;
    const QJsonObject o = asObject(value);
    const auto kind = kindFromText(requireString(o, "kind"));
    if (!kind)
        throw DecodeError("unknown transition kind");
    const auto from = optionalNumber(o, "from");
    const auto to = optionalNumber(o, "to");
    return Transition(*kind, decodeInstant(requireNumber(o, "at")),
                      from ? std::optional(decodeInstant(*from)) : std::nullopt,
                      to ? std::optional(decodeInstant(*to)) : std::nullopt);
}

Record decodeRecord(const QJsonValue &value)
{
    using namespace Support::Json;
    const QJsonObject o = asObject(value);
    const auto state = stateFromText(requireString(o, "state"));
    if (!state)
        throw DecodeError("unknown hold state");
    std::vector<Transition> history;
    for (const QJsonValue &entry : requireArray(o, "history"))
        history.push_back(decodeTransition(entry));
    return Record(requireString(o, "id"), requireString(o, "title"), decodeInstant(requireNumber(o, "start")),
                  decodeInstant(requireNumber(o, "end")), *state, decodeInstant(requireNumber(o, "createdAt")),
                  std::move(history));
}

} // namespace

QString toText(State state)
{
    switch (state) {
    case State::tentative: return QStringLiteral("tentative");
    case State::confirmed: return QStringLiteral("confirmed");
    case State::released: return QStringLiteral("released");
    case State::expired: return QStringLiteral("expired");
    }
    return {};
}

std::optional<State> stateFromText(const QString &text)
{
    for (State state : {State::tentative, State::confirmed, State::released, State::expired}) {
        if (toText(state) == text)
            return state;
    }
    return std::nullopt;
}

QString toText(Transition::Kind kind)
{
    using K = Transition::Kind;
    switch (kind) {
    case K::created: return QStringLiteral("created");
    case K::moved: return QStringLiteral("moved");
    case K::confirmed: return QStringLiteral("confirmed");
    case K::released: return QStringLiteral("released");
    case K::expired: return QStringLiteral("expired");
    case K::nudged: return QStringLiteral("nudged");
    }
    return {};
}

std::optional<Transition::Kind> kindFromText(const QString &text)
{
    using K = Transition::Kind;
    for (K kind : {K::created, K::moved, K::confirmed, K::released, K::expired, K::nudged}) {
        if (toText(kind) == text)
            return kind;
    }
    return std::nullopt;
}

Record::Record(QString id, QString title, QDateTime start, QDateTime end, State state, QDateTime createdAt,
               std::optional<std::vector<Transition>> history)
    : id(std::move(id)), title(std::move(title)), start(std::move(start)), end(std::move(end)), state(state),
      createdAt(std::move(createdAt))
{
    this->history = history ? std::move(*history)
                            : std::vector<Transition>{Transition(Transition::Kind::created, this->createdAt,
                                                                 std::nullopt, std::nullopt)};
}

Match match(const DateInterval &claimWindow, const std::optional<QDateTime> &exactStart,
            const std::vector<Record> &holds, const Support::Calendar &calendar)
{
    const QDateTime dayReference = exactStart.value_or(claimWindow.start);
    const QDateTime timeReference =
        exactStart.value_or(claimWindow.start.addMSecs(claimWindow.start.msecsTo(claimWindow.end) / 2));

    const Record *nearest = nullptr;
    qint64 nearestDistance = 0;
    for (const Record &hold : holds) {
        if (hold.state != State::tentative || !calendar.isSameDay(hold.start, dayReference))
            continue;
        const qint64 distance = std::abs(hold.start.msecsTo(timeReference));
        if (!nearest || distance < nearestDistance) {
            nearest = &hold;
            nearestDistance = distance;
        }
    }
    if (!nearest)
        return Match::none();
    const bool confirms = exactStart ? nearestDistance <= 900 * 1000 : claimWindow.contains(nearest->start);
    return confirms ? Match::confirms(*nearest) : Match::moves(*nearest);
}

std::optional<Store> Store::forGroup(const QString &groupID)
{
    const QString folder = Support::Files::productFolder();
    if (groupID.isEmpty() || folder.isEmpty())
        return std::nullopt;
    return Store(QDir(folder).filePath(QStringLiteral("holds")));
}

Store::Store(const QString &directory)
{
    QDir().mkpath(directory);
    m_file = QDir(directory).filePath(QStringLiteral("holds.json"));
}

Store::Loaded Store::load() const
{
    QFile file(m_file);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {{}, true};
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {{}, true};
    Loaded loaded;
    try {
        for (const QJsonValue &value : document.array())
            loaded.records.push_back(decodeRecord(value));
    } catch (const DecodeError &) {
        return {{}, true};
    }
    return loaded;
}

std::optional<WriteError> Store::write(const std::vector<Record> &records, bool damaged) const
{
    // A file that exists but does not decode is kept aside before the new
    // list replaces it; when that fails, the file is left alone.
    if (damaged && QFileInfo::exists(m_file) && !Support::Files::keepAside(m_file))
        return WriteError{QStringLiteral("the unreadable holds file could not be kept aside")};
    QJsonArray array;
    for (const Record &record : records)
        array.append(encode(record));
    QString reason;
    if (!Support::Files::writeAtomically(m_file, QJsonDocument(array).toJson(QJsonDocument::Compact), &reason))
        return WriteError{reason};
    return std::nullopt;
}

std::vector<Record> Store::all() const
{
    return load().records;
}

std::vector<Record> Store::pending() const
{
    std::vector<Record> records = all();
    std::erase_if(records, [](const Record &r) { return r.state != State::tentative; });
    std::stable_sort(records.begin(), records.end(), [](const Record &a, const Record &b) { return a.start < b.start; });
    return records;
}

std::vector<Record> Store::lapsed(const QDateTime &instant) const
{
    std::vector<Record> records = pending();
    std::erase_if(records, [&](const Record &r) { return !(r.start < instant); });
    return records;
}

std::optional<WriteError> Store::record(const Record &record) const
{
    Loaded loaded = load();
    std::erase_if(loaded.records, [&](const Record &r) { return r.id == record.id; });
    loaded.records.push_back(record);
    return write(loaded.records, loaded.damaged);
}

Store::Applied Store::apply(Transition::Kind kind, const QString &id, const QDateTime &at,
                            const std::optional<QDateTime> &newStart, const std::optional<QDateTime> &newEnd) const
{
    Loaded loaded = load();
    const auto it = std::find_if(loaded.records.begin(), loaded.records.end(), [&](const Record &r) { return r.id == id; });
    if (it == loaded.records.end())
        return {};
    Record &record = *it;
    using K = Transition::Kind;
    switch (kind) {
    case K::moved:
        record.history.emplace_back(K::moved, at, record.start, newStart);
        if (newStart)
            record.start = *newStart;
        if (newEnd)
            record.end = *newEnd;
        break;
    case K::confirmed:
    case K::released:
    case K::expired:
        record.history.emplace_back(kind, at, std::nullopt, std::nullopt);
        record.state = kind == K::confirmed ? State::confirmed : kind == K::released ? State::released : State::expired;
        break;
    case K::created:
    case K::nudged:
        record.history.emplace_back(kind, at, std::nullopt, std::nullopt);
        break;
    }
    if (auto error = write(loaded.records, loaded.damaged))
        return {std::nullopt, error};
    return {record, std::nullopt};
}

std::optional<WriteError> Store::rekey(const QString &oldID, const QString &newID) const
{
    Loaded loaded = load();
    const auto it = std::find_if(loaded.records.begin(), loaded.records.end(), [&](const Record &r) { return r.id == oldID; });
    if (it == loaded.records.end())
        return std::nullopt;
    it->id = newID;
    return write(loaded.records, loaded.damaged);
}

std::optional<WriteError> Store::remove(const QString &id) const
{
    Loaded loaded = load();
    std::erase_if(loaded.records, [&](const Record &r) { return r.id == id; });
    return write(loaded.records, loaded.damaged);
}

void Store::clear() const
{
    // Even here an undecodable file is kept aside rather than lost.
    if (load().damaged && QFileInfo::exists(m_file))
        Support::Files::keepAside(m_file);
    QFile::remove(m_file);
}

} // namespace Holds
