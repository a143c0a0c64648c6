#include "APPKit/Board/NotesStore.h"

#include "APPKit/Cards/CardPayload.h"
#include "APPKit/Support/Files.h"
#include "APPKit/Support/Json.h"
#include "APPKit/Support/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>

namespace Board {

namespace {

const QString kNote = QStringLiteral("note");
const QString kModifiedAt = QStringLiteral("modifiedAt");
const QString kDeleted = QStringLiteral("deleted");
const QString kDirty = QStringLiteral("dirty");

// Everything the JSON writer would put out wrongly instead of failing: an
// instant that is not valid (written as 1970) or a number that is not finite
// (written as null).
bool encodable(const NotesStore::Entry &entry)
{
    if (!entry.modifiedAt.isValid() || !entry.note.createdAt().isValid())
        return false;
    if (!entry.note.card)
        return true;
    for (const Cards::CardEvent &event : entry.note.card->events()) {
        if (!event.at.isValid())
            return false;
        if (const auto *created = event.payload.as<Cards::CardEvent::Created>()) {
            if (created->detection && !std::isfinite(created->detection->confidence))
                return false;
            if (created->source && !created->source->capturedAt.isValid())
                return false;
        }
    }
    return true;
}

// Compact JSON text of any value, scalars included.
QByteArray compactValue(const QJsonValue &value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

bool bothCardRowsWithLogs(const Note &local, const Note &remote)
{
    return local.kind == Note::Kind::card && local.card && remote.kind == Note::Kind::card && remote.card;
}

} // namespace

// Entry

QJsonObject NotesStore::Entry::toJson() const
{
    QJsonObject o;
    o.insert(kNote, note.toJson());
    o.insert(kModifiedAt, Support::Json::formatDate(modifiedAt));
    o.insert(kDeleted, deleted);
    o.insert(kDirty, dirty);
    return o;
}

NotesStore::Entry NotesStore::Entry::fromJson(const QJsonValue &value)
{
    using namespace Support::Json;
    const QJsonObject o = asObject(value);
    return Entry{Note::fromJson(requireObject(o, kNote)), requireDate(o, kModifiedAt), requireBool(o, kDeleted),
                 requireBool(o, kDirty)};
}

// File system

NotesStore::FileSystem NotesStore::FileSystem::live()
{
    FileSystem files;
    files.exists = [](const QString &path) { return QFileInfo::exists(path); };
    files.read = [](const QString &path, QString *error) -> std::optional<QByteArray> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = file.errorString();
            return std::nullopt;
        }
        QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            *error = file.errorString();
            return std::nullopt;
        }
        return bytes;
    };
    files.move = [](const QString &from, const QString &to) { return !QFileInfo::exists(to) && QFile::rename(from, to); };
    files.copy = [](const QString &from, const QString &to) { return !QFileInfo::exists(to) && QFile::copy(from, to); };
    files.write = [](const QString &path, const QByteArray &data, QString *error) {
        return Support::Files::writeAtomically(path, data, error);
    };
    return files;
}

NotesStore::Environment NotesStore::Environment::live()
{
    return Environment{Support::systemNow(), FileSystem::live()};
}

// Construction and loading

QString NotesStore::defaultFilePath()
{
    return Support::Files::productFolder() + u'/' + fileName();
}

NotesStore::NotesStore(const std::optional<QString> &filePath, const Support::Calendar &calendar,
                       FailureHandler onFailure, Environment environment, QObject *parent)
    : QObject(parent)
    , m_filePath(filePath ? *filePath : defaultFilePath())
    , m_calendar(calendar)
    , m_onFailure(onFailure ? std::move(onFailure) : FailureHandler([](const QString &, const std::optional<QString> &) {}))
    , m_environment(std::move(environment))
{
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    load();
}

NotesStore::NotesStore(const Directory &directory, const Support::Calendar &calendar, FailureHandler onFailure,
                       Environment environment, QObject *parent)
    : NotesStore(std::optional<QString>(QDir(directory.path).filePath(fileName())), calendar, std::move(onFailure),
                 std::move(environment), parent)
{
}

void NotesStore::setOnFailure(FailureHandler handler)
{
    m_onFailure = handler ? std::move(handler) : FailureHandler([](const QString &, const std::optional<QString> &) {});
    emit onFailureChanged();
}

void NotesStore::report(const QString &kind, const std::optional<QString> &detail) const
{
    m_onFailure(kind, detail);
}

void NotesStore::setLoadFault(const LoadFault &fault)
{
    if (m_loadFault == fault)
        return;
    m_loadFault = fault;
    emit loadFaultChanged();
}

void NotesStore::load()
{
    const FileSystem &files = m_environment.files;
    // Only a board that was never written starts empty on its own.
    if (!files.exists(m_filePath))
        return;
    QString error;
    const std::optional<QByteArray> bytes = files.read(m_filePath, &error);
    if (!bytes) {
        m_writeRefused = QStringLiteral("the board file could not be read and is left as it is");
        setLoadFault(LoadFault::unreadable(m_filePath));
        report(QStringLiteral("notes_store_unreadable"), error);
        return;
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &parseError);
    if (parseError.error == QJsonParseError::NoError && document.isArray()) {
        const QJsonArray elements = document.array();
        // The legacy form is a list of plain notes: no element is a row
        // object with a "note" member.
        const bool legacy = !elements.isEmpty()
            && std::none_of(elements.begin(), elements.end(),
                            [](const QJsonValue &v) { return v.isObject() && v.toObject().contains(kNote); });
        if (!legacy) {
            readCurrentForm(elements);
            return;
        }
        if (readLegacyForm(elements))
            return;
    }
    setAside();
}

void NotesStore::readCurrentForm(const QJsonArray &elements)
{
    for (const QJsonValue &element : elements) {
        try {
            appendEntry(Entry::fromJson(element));
            continue;
        } catch (const Support::Json::DecodeError &) {
        }
        try {
            m_opaqueEntries.append(Cards::JSONValue::fromJson(element));
        } catch (const Support::Json::DecodeError &) {
        }
    }
    if (!m_opaqueEntries.isEmpty()) {
        setLoadFault(LoadFault::opaqueRows(m_opaqueEntries.size()));
        report(QStringLiteral("notes_store_opaque_entries"), QString::number(m_opaqueEntries.size()));
    }
}

bool NotesStore::readLegacyForm(const QJsonArray &elements)
{
    QList<Entry> rows;
    rows.reserve(elements.size());
    try {
        for (const QJsonValue &element : elements) {
            Note note = Note::fromJson(element);
            const QDateTime created = note.createdAt();
            rows.append(Entry{std::move(note), created, false, true});
        }
    } catch (const Support::Json::DecodeError &) {
        return false;
    }
    m_entries = std::move(rows);
    m_encodedRows = QList<QByteArray>(m_entries.size());
    persist();
    return true;
}

void NotesStore::setAside()
{
    const FileSystem &files = m_environment.files;
    const QFileInfo info(m_filePath);
    const QString stem = info.dir().filePath(info.completeBaseName() + QStringLiteral(".corrupt-")
                                             + QString::number(m_environment.now().toSecsSinceEpoch()));
    QString recovery = stem + QStringLiteral(".json");
    for (int counter = 1; files.exists(recovery); ++counter)
        recovery = stem + u'-' + QString::number(counter) + QStringLiteral(".json");

    if (files.move(m_filePath, recovery) || files.copy(m_filePath, recovery)) {
        setLoadFault(LoadFault::corrupt(recovery));
        report(QStringLiteral("notes_store_corrupt"));
        return;
    }
    // Nowhere else holds the bytes: the original stays where it is, untouched.
    m_writeRefused = QStringLiteral("the unreadable board file could not be set aside and is left as it is");
    setLoadFault(LoadFault::corrupt(m_filePath));
    report(QStringLiteral("notes_store_corrupt"));
    report(QStringLiteral("notes_store_set_aside_failed"), recovery);
}

// Saving

bool NotesStore::persist()
{
    if (m_writeRefused) {
        report(QStringLiteral("notes_store_write_failed"), *m_writeRefused);
        return false;
    }
    // Only rows changed since the last save are encoded again.
    m_encodedRows.resize(m_entries.size());
    qsizetype total = 2;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        QByteArray &encoded = m_encodedRows[i];
        if (encoded.isEmpty()) {
            if (!encodable(m_entries.at(i))) {
                report(QStringLiteral("notes_store_encode_failed"));
                return false;
            }
            encoded = QJsonDocument(m_entries.at(i).toJson()).toJson(QJsonDocument::Compact);
        }
        total += encoded.size() + 1;
    }
    if (m_encodedOpaque.size() != m_opaqueEntries.size()) {
        m_encodedOpaque.clear();
        for (const Cards::JSONValue &opaque : std::as_const(m_opaqueEntries))
            m_encodedOpaque.append(compactValue(opaque.toJson()));
    }
    for (const QByteArray &encoded : std::as_const(m_encodedOpaque))
        total += encoded.size() + 1;

    // The readable rows in store order, then the rows kept verbatim.
    QByteArray file;
    file.reserve(total);
    file.append('[');
    for (const QList<QByteArray> *part : {&m_encodedRows, &m_encodedOpaque}) {
        for (const QByteArray &encoded : *part) {
            if (file.size() > 1)
                file.append(',');
            file.append(encoded);
        }
    }
    file.append(']');

    QString error;
    if (!m_environment.files.write(m_filePath, file, &error)) {
        report(QStringLiteral("notes_store_write_failed"), error);
        return false;
    }
    return true;
}

void NotesStore::appendEntry(Entry entry)
{
    m_entries.append(std::move(entry));
    m_encodedRows.append(QByteArray());
}

NotesStore::Entry &NotesStore::mutableEntry(qsizetype index)
{
    m_encodedRows[index].clear();
    return m_entries[index];
}

void NotesStore::upsertLocal(const Note &note)
{
    appendEntry(Entry{note, m_environment.now(), false, true});
    emit entriesChanged();
    persist();
}

void NotesStore::touch(qsizetype index)
{
    Entry &entry = mutableEntry(index);
    entry.modifiedAt = m_environment.now();
    entry.dirty = true;
    emit entriesChanged();
    persist();
}

qsizetype NotesStore::firstIndex(const QUuid &id, bool includeTombstones) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const Entry &entry = m_entries.at(i);
        if (entry.note.id() == id && (includeTombstones || !entry.deleted))
            return i;
    }
    return -1;
}

// Queries

QList<Note> NotesStore::notes() const
{
    QList<Note> result;
    for (const Entry &entry : m_entries) {
        if (!entry.deleted)
            result.append(entry.note);
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const Note &a, const Note &b) { return a.createdAt() > b.createdAt(); });
    return result;
}

QList<Cards::Card> NotesStore::cards() const
{
    QList<Cards::Card> result;
    for (const Entry &entry : m_entries) {
        if (entry.deleted)
            continue;
        if (std::optional<Cards::Card> card = entry.note.projectedCard())
            result.append(std::move(*card));
    }
    std::stable_sort(result.begin(), result.end(), [](const Cards::Card &a, const Cards::Card &b) {
        if (a.isOpen() != b.isOpen())
            return a.isOpen();
        return a.lastEventAt > b.lastEventAt;
    });
    return result;
}

qsizetype NotesStore::openCardCount() const
{
    qsizetype count = 0;
    for (const Entry &entry : m_entries) {
        if (entry.deleted)
            continue;
        if (const std::optional<Cards::Card> card = entry.note.projectedCard(); card && card->isOpen())
            ++count;
    }
    return count;
}

std::optional<Note> NotesStore::note(const QUuid &id) const
{
    const qsizetype index = firstIndex(id, false);
    if (index < 0)
        return std::nullopt;
    return m_entries.at(index).note;
}

std::optional<Cards::Card> NotesStore::card(const QUuid &id) const
{
    const qsizetype index = firstIndex(id, false);
    if (index < 0)
        return std::nullopt;
    return m_entries.at(index).note.projectedCard();
}

bool NotesStore::hasEntry(const QUuid &id) const
{
    return firstIndex(id, true) >= 0;
}

QList<Note> NotesStore::search(const QString &query) const
{
    QList<Note> all = notes();
    if (query.isEmpty())
        return all;
    const QString needle = Support::Text::nfc(Support::Text::lowercased(query));
    all.removeIf([&](const Note &note) {
        return !Support::Text::nfc(Support::Text::lowercased(note.text)).contains(needle);
    });
    return all;
}

// Local changes

std::optional<QUuid> NotesStore::add(const QString &text)
{
    const QString trimmed = Support::Text::trimmedWhitespaceAndNewlines(text);
    if (Support::Text::graphemeCount(trimmed) <= 2)
        return std::nullopt;
    const Note note(QUuid::createUuid(), trimmed, m_environment.now(), false, Note::Kind::dictation);
    upsertLocal(note);
    return note.id();
}

std::optional<QUuid> NotesStore::add(const QString &text, const QUuid &id, const QDateTime &at)
{
    if (hasEntry(id))
        return std::nullopt;
    const QString trimmed = Support::Text::trimmedWhitespaceAndNewlines(text);
    if (Support::Text::graphemeCount(trimmed) <= 2)
        return std::nullopt;
    upsertLocal(Note(id, trimmed, at, false, Note::Kind::dictation));
    return id;
}

std::optional<Cards::Card> NotesStore::addCard(const QUuid &id, const Cards::CardEvent &created)
{
    if (!created.payload.as<Cards::CardEvent::Created>())
        return std::nullopt;
    Note note = Note::fromCard(id, Cards::CardPayload::created(created), created.at);
    note.refreshDerivedFields(m_calendar);
    upsertLocal(note);
    return m_entries.constLast().note.projectedCard();
}

std::optional<Cards::Card> NotesStore::append(const Cards::CardEvent &event, const QUuid &toCard)
{
    const qsizetype index = firstIndex(toCard, false);
    if (index < 0)
        return std::nullopt;
    if (m_entries.at(index).note.kind != Note::Kind::card || !m_entries.at(index).note.card)
        return std::nullopt;
    Note &note = mutableEntry(index).note;
    note.card->append(event);
    note.refreshDerivedFields(m_calendar);
    touch(index);
    return m_entries.at(index).note.projectedCard();
}

void NotesStore::addArtifact(Note::Kind kind, const QString &text, const std::optional<QString> &detail,
                             const std::optional<QString> &eventID)
{
    upsertLocal(Note(QUuid::createUuid(), text, m_environment.now(), false, kind, detail, eventID));
}

void NotesStore::remove(const QUuid &id)
{
    qsizetype index = firstIndex(id, false);
    if (index < 0)
        index = firstIndex(id, true);
    if (index < 0)
        return;
    mutableEntry(index).deleted = true;
    touch(index);
}

void NotesStore::togglePin(const QUuid &id)
{
    const qsizetype index = firstIndex(id, false);
    if (index < 0)
        return;
    Note &note = mutableEntry(index).note;
    note.pinned = !note.pinned;
    touch(index);
}

// Board sync

QList<NotesStore::Entry> NotesStore::dirtySnapshot() const
{
    QList<Entry> result;
    for (const Entry &entry : m_entries) {
        if (entry.dirty)
            result.append(entry);
    }
    return result;
}

void NotesStore::applyRemote(const QList<RemoteRow> &rows)
{
    bool changed = false;
    for (const RemoteRow &remote : rows) {
        const qsizetype index = firstIndex(remote.note.id(), true);
        if (index < 0) {
            // A tombstone of a row this board never had is not kept.
            if (!remote.deleted) {
                appendEntry(Entry{remote.note, remote.modifiedAt, false, false});
                changed = true;
                emit entriesChanged();
            }
            continue;
        }

        const Entry before = m_entries.at(index);
        Entry after = before;
        const bool newer = remote.modifiedAt > before.modifiedAt;
        if (remote.deleted) {
            if (newer) {
                after.modifiedAt = remote.modifiedAt;
                after.deleted = true;
                after.dirty = false;
            }
        } else if (bothCardRowsWithLogs(before.note, remote.note)) {
            const Cards::CardPayload &local = *before.note.card;
            const Cards::CardPayload &pulled = *remote.note.card;
            const bool remoteHasAllLocal = pulled.contains(local);
            if (remoteHasAllLocal && local.contains(pulled)) {
                // The same events: only the pin travels, and only onto a
                // clean row from a newer copy.
                if (newer && !before.dirty) {
                    after.note.pinned = remote.note.pinned;
                    after.modifiedAt = remote.modifiedAt;
                }
            } else {
                after.note.card = local.merged(pulled);
                if (newer)
                    after.note.pinned = remote.note.pinned;
                after.note.refreshDerivedFields(m_calendar);
                after.deleted = false;
                if (remoteHasAllLocal) {
                    after.modifiedAt = remote.modifiedAt;
                } else {
                    // This machine holds events the other copy lacks: the
                    // union goes out with the next push.
                    after.modifiedAt = m_environment.now();
                    after.dirty = true;
                }
            }
        } else if (newer) {
            after = Entry{remote.note, remote.modifiedAt, false, false};
        }

        if (after == before)
            continue;
        mutableEntry(index) = std::move(after);
        changed = true;
        emit entriesChanged();
    }
    if (changed)
        persist();
}

void NotesStore::clearDirty(const QList<Entry> &pushed)
{
    bool changed = false;
    for (const Entry &sent : pushed) {
        const qsizetype index = firstIndex(sent.note.id(), true);
        if (index < 0)
            continue;
        const Entry &entry = m_entries.at(index);
        // A row changed while the push was in flight keeps its mark.
        if (entry.dirty && entry.modifiedAt == sent.modifiedAt) {
            mutableEntry(index).dirty = false;
            changed = true;
        }
    }
    if (changed)
        emit entriesChanged();
    persist();
}

void NotesStore::markAllDirty()
{
    bool changed = false;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (!m_entries.at(i).deleted && !m_entries.at(i).dirty) {
            mutableEntry(i).dirty = true;
            changed = true;
        }
    }
    if (changed)
        emit entriesChanged();
    persist();
}

} // namespace Board
