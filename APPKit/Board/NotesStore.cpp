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
#include <QLocale>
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

// The elements of a JSON array text, each as its own text, found by the
// array's structure alone (strings, nesting, commas), so that an element Qt's
// reader refuses does not take the others with it. Nothing when the text is
// not one array.
std::optional<QList<QByteArray>> splitArray(const QByteArray &text)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (text.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < n && isSpace(text[i]))
        ++i;
    if (i == n || text[i] != '[')
        return std::nullopt;
    ++i;
    QList<QByteArray> elements;
    QByteArray open; // brackets open inside the current element
    qsizetype start = i;
    bool inString = false;
    bool closed = false;
    for (; i < n; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            open.append(c);
        } else if (c == ']' || c == '}') {
            if (open.isEmpty()) {
                if (c == '}')
                    return std::nullopt;
                const QByteArray element = text.mid(start, i - start).trimmed();
                if (element.isEmpty() && !elements.isEmpty())
                    return std::nullopt; // a comma before the closing bracket
                if (!element.isEmpty())
                    elements.append(element);
                closed = true;
                ++i;
                break;
            }
            if ((c == ']') != (open.back() == '['))
                return std::nullopt;
            open.chop(1);
        } else if (c == ',' && open.isEmpty()) {
            const QByteArray element = text.mid(start, i - start).trimmed();
            if (element.isEmpty())
                return std::nullopt;
            elements.append(element);
            start = i + 1;
        }
    }
    if (!closed)
        return std::nullopt;
    for (; i < n; ++i) {
        if (!isSpace(text[i]))
            return std::nullopt;
    }
    return elements;
}

std::optional<QJsonValue> parseElement(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + text + ']', &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

// The id of the note of a row object, when it reads.
std::optional<QUuid> keptRowID(const QJsonObject &row)
{
    return Support::Json::parseUUID(row.value(kNote).toObject().value(QStringLiteral("id")).toString());
}

std::optional<QJsonObject> parseObject(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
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

namespace {
template <typename Value>
NotesStore::Entry readEntry(const Value &value)
{
    using namespace Support::Json;
    const auto o = asObject(value);
    return NotesStore::Entry{Note::fromJson(requireObject(o, kNote)), requireDate(o, kModifiedAt),
                             requireBool(o, kDeleted), requireBool(o, kDirty)};
}
} // namespace

NotesStore::Entry NotesStore::Entry::fromJson(const QJsonValue &value)
{
    return readEntry(value);
}

NotesStore::Entry NotesStore::Entry::fromJson(const Support::Json::TreeValue &value)
{
    return readEntry(value);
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

    if (readPlainRows(*bytes))
        return;

    QList<Element> elements;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &parseError);
    if (parseError.error == QJsonParseError::NoError && document.isArray()) {
        const QJsonArray array = document.array();
        elements.reserve(array.size());
        for (const QJsonValue &value : array)
            elements.append(Element{value, {}});
    } else if (const auto texts = splitArray(*bytes)) {
        // An array Qt's reader refuses as a whole: read it element by element.
        elements.reserve(texts->size());
        for (const QByteArray &text : *texts)
            elements.append(Element{parseElement(text), text});
    } else {
        setAside();
        return;
    }

    // The legacy form is a list of plain notes: every element parses and
    // none is a row object with a "note" member.
    const bool legacy = !elements.isEmpty() && std::all_of(elements.begin(), elements.end(), [](const Element &e) {
        return e.value && !(e.value->isObject() && e.value->toObject().contains(kNote));
    });
    if (!legacy) {
        readCurrentForm(elements);
        return;
    }
    if (!readLegacyForm(elements))
        setAside();
}

bool NotesStore::readPlainRows(const QByteArray &bytes)
{
    using namespace Support::Json;
    const std::optional<Tree> tree = Tree::parse(bytes);
    if (!tree || !tree->root().isArray())
        return false;
    const TreeArray rows = tree->root().toArray();
    QList<Entry> entries;
    entries.reserve(rows.size());
    try {
        for (const TreeValue row : rows) {
            if (!row.isObject() || !row.toObject().contains(kNote))
                return false;
            entries.append(Entry::fromJson(row));
        }
    } catch (const DecodeError &) {
        return false;
    } catch (const TreeNotHandled &) {
        return false;
    }
    if (entries.isEmpty())
        return false;
    for (Entry &entry : entries)
        appendEntry(std::move(entry));
    return true;
}

void NotesStore::readCurrentForm(const QList<Element> &elements)
{
    for (const Element &element : elements) {
        if (element.value) {
            try {
                appendEntry(Entry::fromJson(*element.value));
                continue;
            } catch (const Support::Json::DecodeError &) {
            }
            m_keptRows.append(compactValue(*element.value));
        } else {
            m_keptRows.append(element.text);
        }
    }
    if (!m_keptRows.isEmpty()) {
        setLoadFault(LoadFault::opaqueRows(m_keptRows.size()));
        report(QStringLiteral("notes_store_opaque_entries"), QString::number(m_keptRows.size()));
    }
}

bool NotesStore::readLegacyForm(const QList<Element> &elements)
{
    QList<Entry> rows;
    rows.reserve(elements.size());
    try {
        for (const Element &element : elements) {
            Note note = Note::fromJson(*element.value);
            const QDateTime created = note.createdAt();
            rows.append(Entry{std::move(note), created, false, true});
        }
    } catch (const Support::Json::DecodeError &) {
        return false;
    }
    for (Entry &row : rows)
        appendEntry(std::move(row));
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
    // Only rows changed since the last save are encoded again. A row that
    // can't be encoded goes out as it last could (or not at all when it never
    // could), reported once, so it never holds back the other rows.
    qsizetype total = 2;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        RowState &state = m_rowStates[i];
        if (state.encoded.isEmpty()) {
            if (encodable(m_entries.at(i))) {
                state.encoded = encodedRow(i);
                state.lastGood = state.encoded;
                state.encodeFailureReported = false;
            } else if (!state.encodeFailureReported) {
                state.encodeFailureReported = true;
                report(QStringLiteral("notes_store_encode_failed"));
            }
        }
        total += (state.encoded.isEmpty() ? state.lastGood : state.encoded).size() + 1;
    }
    for (const QByteArray &kept : std::as_const(m_keptRows))
        total += kept.size() + 1;

    // The readable rows in store order, then the rows kept verbatim.
    QByteArray file;
    file.reserve(total);
    file.append('[');
    const auto add = [&file](const QByteArray &row) {
        if (row.isEmpty())
            return;
        if (file.size() > 1)
            file.append(',');
        file.append(row);
    };
    for (const RowState &state : std::as_const(m_rowStates))
        add(state.encoded.isEmpty() ? state.lastGood : state.encoded);
    for (const QByteArray &kept : std::as_const(m_keptRows))
        add(kept);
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
    RowState state;
    if (entry.dirty)
        state.dirtyGeneration = ++m_dirtyGeneration;
    if (m_firstIndexValid && !m_firstIndex.contains(entry.note.id()))
        m_firstIndex.insert(entry.note.id(), m_entries.size());
    m_entries.append(std::move(entry));
    m_rowStates.append(state);
}

NotesStore::Entry &NotesStore::mutableEntry(qsizetype index)
{
    m_rowStates[index].encoded.clear();
    m_rowStates[index].note.clear();
    return m_entries[index];
}

NotesStore::Entry &NotesStore::mutableRowFlags(qsizetype index)
{
    m_rowStates[index].encoded.clear();
    return m_entries[index];
}

const QByteArray &NotesStore::encodedNote(qsizetype index) const
{
    RowState &state = m_rowStates[index];
    if (state.note.isEmpty())
        state.note = m_entries.at(index).note.toCompactJson();
    return state.note;
}

QByteArray NotesStore::encodedRow(qsizetype index) const
{
    // The bytes the JSON writer gives for Entry::toJson (keys in order,
    // compact), with the note's own encoding reused while only the row's
    // time and flags change.
    const Entry &entry = m_entries.at(index);
    const QByteArray &note = encodedNote(index);
    const QByteArray modifiedAt = Support::Json::formatDate(entry.modifiedAt).toLatin1();
    QByteArray row;
    row.reserve(note.size() + modifiedAt.size() + 64);
    row.append("{\"deleted\":").append(entry.deleted ? "true" : "false");
    row.append(",\"dirty\":").append(entry.dirty ? "true" : "false");
    row.append(",\"modifiedAt\":\"").append(modifiedAt);
    row.append("\",\"note\":").append(note).append('}');
    return row;
}

void NotesStore::removeEntry(qsizetype index)
{
    m_entries.removeAt(index);
    m_rowStates.removeAt(index);
    m_firstIndexValid = false;
}

void NotesStore::markDirty(qsizetype index)
{
    // A row already marked keeps its encoding; only its generation moves on.
    if (!m_entries.at(index).dirty)
        mutableRowFlags(index).dirty = true;
    m_rowStates[index].dirtyGeneration = ++m_dirtyGeneration;
}

void NotesStore::upsertLocal(const Note &note)
{
    appendEntry(Entry{note, m_environment.now(), false, true});
    emit entriesChanged();
    persist();
}

void NotesStore::touch(qsizetype index)
{
    mutableRowFlags(index).modifiedAt = m_environment.now();
    markDirty(index);
    emit entriesChanged();
    persist();
}

qsizetype NotesStore::firstIndex(const QUuid &id, bool includeTombstones) const
{
    if (!m_firstIndexValid) {
        m_firstIndex.clear();
        m_firstIndex.reserve(m_entries.size());
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            if (!m_firstIndex.contains(m_entries.at(i).note.id()))
                m_firstIndex.insert(m_entries.at(i).note.id(), i);
        }
        m_firstIndexValid = true;
    }
    const auto first = m_firstIndex.constFind(id);
    if (first == m_firstIndex.constEnd())
        return -1;
    for (qsizetype i = *first; i < m_entries.size(); ++i) {
        const Entry &entry = m_entries.at(i);
        if (entry.note.id() == id && (includeTombstones || !entry.deleted))
            return i;
    }
    return -1;
}

qsizetype NotesStore::keptIndex(const QUuid &id) const
{
    for (qsizetype i = 0; i < m_keptRows.size(); ++i) {
        const auto row = parseObject(m_keptRows.at(i));
        if (row && keptRowID(*row) == id)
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
    const QString locale = m_environment.locale ? *m_environment.locale : QLocale().bcp47Name();
    const QString needle = Support::Text::caseless(query, locale);
    all.removeIf([&](const Note &note) { return !Support::Text::caseless(note.text, locale).contains(needle); });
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
    const Cards::CardPayload log = Cards::CardPayload::created(created);
    // Created at the event's time as the log holds it (whole seconds).
    Note note = Note::fromCard(id, log, log.events().constFirst().at);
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
    mutableRowFlags(index).deleted = true;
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
        if (remote.unknownNote) {
            if (keepUnknown(remote)) {
                changed = true;
                emit entriesChanged();
            }
            continue;
        }
        const qsizetype index = firstIndex(remote.note.id(), true);
        if (index < 0) {
            // A later version of a row kept verbatim.
            if (const qsizetype kept = keptIndex(remote.note.id()); kept >= 0) {
                if (applyToKept(kept, remote)) {
                    changed = true;
                    emit entriesChanged();
                }
                continue;
            }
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
        bool marked = false;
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
                    marked = true;
                }
            }
        } else if (newer) {
            after = Entry{remote.note, remote.modifiedAt, false, false};
        }

        if (after == before)
            continue;
        mutableEntry(index) = std::move(after);
        if (marked)
            markDirty(index);
        changed = true;
        emit entriesChanged();
    }
    if (changed)
        persist();
}

bool NotesStore::applyToKept(qsizetype kept, const RemoteRow &remote)
{
    QJsonObject row = parseObject(m_keptRows.at(kept)).value_or(QJsonObject());
    const auto keptAt = Support::Json::parseDate(row.value(kModifiedAt).toString());
    if (keptAt && remote.modifiedAt <= *keptAt)
        return false;
    if (remote.deleted) {
        // The tombstone of a row this version can't read: the row stays as it
        // was sent, marked deleted from the tombstone's time.
        row.insert(kModifiedAt, Support::Json::formatDate(remote.modifiedAt));
        row.insert(kDeleted, true);
        row.insert(kDirty, false);
        const QByteArray text = QJsonDocument(row).toJson(QJsonDocument::Compact);
        if (text == m_keptRows.at(kept))
            return false;
        m_keptRows[kept] = text;
        return true;
    }
    m_keptRows.removeAt(kept);
    appendEntry(Entry{remote.note, remote.modifiedAt, false, false});
    return true;
}

bool NotesStore::keepUnknown(const RemoteRow &remote)
{
    const QJsonObject row{{kNote, *remote.unknownNote},
                          {kModifiedAt, Support::Json::formatDate(remote.modifiedAt)},
                          {kDeleted, false},
                          {kDirty, false}};
    const QByteArray text = QJsonDocument(row).toJson(QJsonDocument::Compact);
    const QUuid id = remote.note.id();
    if (const qsizetype kept = keptIndex(id); kept >= 0) {
        const auto keptAt = Support::Json::parseDate(parseObject(m_keptRows.at(kept))->value(kModifiedAt).toString());
        if ((keptAt && remote.modifiedAt <= *keptAt) || m_keptRows.at(kept) == text)
            return false;
        m_keptRows[kept] = text;
        return true;
    }
    if (const qsizetype index = firstIndex(id, true); index >= 0) {
        // A newer version of a readable row, in a shape this version can't
        // read: it takes the row's place, as any newer copy of a row that
        // can't be merged does.
        if (remote.modifiedAt <= m_entries.at(index).modifiedAt)
            return false;
        removeEntry(index);
    }
    m_keptRows.append(text);
    return true;
}

void NotesStore::clearDirty(const QList<Entry> &pushed, quint64 markedUpTo)
{
    bool changed = false;
    for (const Entry &sent : pushed) {
        const qsizetype index = firstIndex(sent.note.id(), true);
        if (index < 0)
            continue;
        const Entry &entry = m_entries.at(index);
        // A row changed or marked again while the push was in flight keeps
        // its mark.
        if (entry.dirty && entry.modifiedAt == sent.modifiedAt && m_rowStates.at(index).dirtyGeneration <= markedUpTo) {
            mutableRowFlags(index).dirty = false;
            changed = true;
        }
    }
    if (changed)
        emit entriesChanged();
    persist();
}

void NotesStore::markAllDirty()
{
    // Rows already dirty are marked again too: a push in flight must not
    // clear this mark.
    bool changed = false;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).deleted)
            continue;
        changed = changed || !m_entries.at(i).dirty;
        markDirty(i);
    }
    if (changed)
        emit entriesChanged();
    persist();
}

} // namespace Board
