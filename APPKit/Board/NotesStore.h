#pragma once
// The one store of the user's board: every row with its sync state, kept in
// one JSON file that every change rewrites at once. Rows are never taken out
// of the file; a removed row stays as a tombstone so that board sync can carry
// the removal to the user's other devices.
//
// Lives on the main thread. Views and the central model read its queries and
// are told through `entriesChanged` when the rows change. Failures go to the
// `onFailure` callback; no operation throws.
//
// What the store guards on disk:
//  - a file that exists but cannot be read is never written over;
//  - a file that is not a board is set aside under a fresh name before the
//    store starts empty (copied when it cannot be moved, kept in place and
//    left alone when neither works);
//  - rows this version cannot read are kept verbatim and written back behind
//    the readable ones (an element of the file that doesn't even parse, such
//    as a number beyond a double, is kept as the text it was); only a file
//    that isn't a JSON array at all is set aside;
//  - a row that can't be encoded keeps its last good encoding in the file (a
//    row that never had one is left out), so the other rows still save;
//  - every write is atomic: a failed write leaves the old file whole and is
//    reported as "notes_store_write_failed".

#include "APPKit/Board/Note.h"
#include "APPKit/Cards/Card.h"
#include "APPKit/Cards/CardEvent.h"
#include "APPKit/Cards/JSONValue.h"
#include "APPKit/Support/Calendar.h"
#include "APPKit/Support/Clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

namespace Board {

class NotesStore : public QObject {
    Q_OBJECT

public:
    // One stored row with its sync state.
    struct Entry {
        Note note;
        QDateTime modifiedAt; // last change, here or on the device it came from
        bool deleted = false; // a tombstone: skipped by every query
        bool dirty = false;   // changed since board sync last pushed it

        QJsonObject toJson() const;
        // Throws Support::Json::DecodeError unless all four members read.
        static Entry fromJson(const QJsonValue &value);
        static Entry fromJson(const Support::Json::TreeValue &value);
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    // What went wrong when the file was read.
    struct LoadFault {
        enum class Kind {
            corrupt,    // not a board file; `path` is where its bytes are kept now
            opaqueRows, // `count` rows could not be read and are kept verbatim
            unreadable, // the file at `path` exists but could not be read; it is left alone
        };
        Kind kind = Kind::corrupt;
        QString path;
        qsizetype count = 0;

        static LoadFault corrupt(const QString &recoveredPath) { return {Kind::corrupt, recoveredPath, 0}; }
        static LoadFault opaqueRows(qsizetype count) { return {Kind::opaqueRows, {}, count}; }
        static LoadFault unreadable(const QString &path) { return {Kind::unreadable, path, 0}; }
        friend bool operator==(const LoadFault &, const LoadFault &) = default;
    };

    // A row pulled by board sync: no dirty mark of its own.
    struct RemoteRow {
        Note note;
        QDateTime modifiedAt;
        bool deleted = false;
        // A live row written by a newer version in a shape this one can't
        // read: its note JSON exactly as it came. `note` then carries only
        // the row's id. The store keeps such a row verbatim beside its other
        // unreadable rows until a readable version or a tombstone replaces it.
        std::optional<QJsonObject> unknownNote = std::nullopt;
    };

    using FailureHandler = std::function<void(const QString &kind, const std::optional<QString> &detail)>;

    // The file operations the store uses; tests replace single ones.
    struct FileSystem {
        std::function<bool(const QString &path)> exists;
        // The whole file, or nullopt with *error set.
        std::function<std::optional<QByteArray>(const QString &path, QString *error)> read;
        // Neither of these replaces an existing target.
        std::function<bool(const QString &from, const QString &to)> move;
        std::function<bool(const QString &from, const QString &to)> copy;
        // Atomic replacement; false with *error set when it fails.
        std::function<bool(const QString &path, const QByteArray &data, QString *error)> write;

        static FileSystem live();
    };

    struct Environment {
        Support::Now now;
        FileSystem files;
        // The user's locale for letter case in search (an ICU or BCP 47
        // name); the system's when absent.
        std::optional<QString> locale = std::nullopt;

        // The system clock and the real files.
        static Environment live();
    };

    // A folder that holds "notes.json".
    struct Directory {
        QString path;
    };

    static QString fileName() { return QStringLiteral("notes.json"); }
    // "notes.json" in the product folder.
    static QString defaultFilePath();

    // Creates the file's folder (a failure is ignored here and shows on the
    // first save) and reads the file. Without a path: the default file.
    NotesStore(const std::optional<QString> &filePath, const Support::Calendar &calendar,
               FailureHandler onFailure = {}, Environment environment = Environment::live(),
               QObject *parent = nullptr);
    NotesStore(const Directory &directory, const Support::Calendar &calendar, FailureHandler onFailure = {},
               Environment environment = Environment::live(), QObject *parent = nullptr);

    const QString &filePath() const { return m_filePath; }
    const Support::Calendar &calendar() const { return m_calendar; }
    // The store's clock: the time it stamps changes with.
    QDateTime now() const { return m_environment.now(); }

    // Every row, tombstones included, in store order.
    const QList<Entry> &entries() const { return m_entries; }
    const std::optional<LoadFault> &loadFault() const { return m_loadFault; }
    const FailureHandler &onFailure() const { return m_onFailure; }
    void setOnFailure(FailureHandler handler);

    // Notes of the live rows (cards included), newest createdAt first; ties
    // keep store order.
    QList<Note> notes() const;
    // Cards of the live card rows: open ones first, then by lastEventAt,
    // newest first; ties keep store order. Rows whose log folds to nothing
    // are left out.
    QList<Cards::Card> cards() const;
    qsizetype openCardCount() const;

    // The first live row with the id.
    std::optional<Note> note(const QUuid &id) const;
    // The card of the first live row with the id, when it is a card row with a log.
    std::optional<Cards::Card> card(const QUuid &id) const;
    // Any row with the id, tombstones included.
    bool hasEntry(const QUuid &id) const;
    // The notes whose text contains the query, ignoring letter case under the
    // user's locale (full case folding: "STRASSE" finds "Straße"); an empty
    // query gives all notes. A query of blanks is searched as it is.
    QList<Note> search(const QString &query) const;

    // A dictation note of the trimmed text; nothing when three characters
    // are not left.
    std::optional<QUuid> add(const QString &text);
    // The same with a given id and creation time; nothing when any row,
    // tombstones included, has the id.
    std::optional<QUuid> add(const QString &text, const QUuid &id, const QDateTime &at);
    // A new card row from its created event (any other kind adds nothing).
    // Appends without looking for an existing row with the id.
    std::optional<Cards::Card> addCard(const QUuid &id, const Cards::CardEvent &created);
    // Adds the event to the first live card row with the id; the row counts
    // as changed even when the log already held the event.
    std::optional<Cards::Card> append(const Cards::CardEvent &event, const QUuid &toCard);
    // A new row of any kind, the text exactly as given.
    void addArtifact(Note::Kind kind, const QString &text, const std::optional<QString> &detail = std::nullopt,
                     const std::optional<QString> &eventID = std::nullopt);
    // Tombstones the first live row with the id, else touches the first
    // tombstone with it again.
    void remove(const QUuid &id);
    void togglePin(const QUuid &id);

    // Board sync.
    // Copies of every dirty row, tombstones included, in store order.
    QList<Entry> dirtySnapshot() const;
    // Merges pulled rows: card logs by the union of their events, other rows
    // by the later change time, tombstones by time. Saves once when anything
    // changed.
    void applyRemote(const QList<RemoteRow> &rows);
    // Every dirty mark has a generation; a snapshot taken now holds every
    // mark up to this one.
    quint64 dirtyGeneration() const { return m_dirtyGeneration; }
    // Clears the mark of each pushed row (as it was in the snapshot that went
    // out) when the row still has the same modifiedAt and was not marked
    // again after `markedUpTo` (the dirtyGeneration() when the snapshot was
    // taken): a row changed or marked while the push was in flight stays
    // dirty. Always saves.
    void clearDirty(const QList<Entry> &pushed, quint64 markedUpTo);
    // Marks every live row dirty. Always saves.
    void markAllDirty();

    // The rows kept verbatim (unreadable rows of the file and rows of an
    // unknown shape pulled by sync), as the JSON text written for each.
    const QList<QByteArray> &keptRows() const { return m_keptRows; }

    // The compact JSON of the note of the row at `index` in entries(), kept
    // until the note changes (the JSON writer's bytes for Note::toJson).
    const QByteArray &encodedNote(qsizetype index) const;

signals:
    void entriesChanged();
    void loadFaultChanged();
    void onFailureChanged();

private:
    // One element of the file: its value when it parses, else its text.
    struct Element {
        std::optional<QJsonValue> value;
        QByteArray text;
    };

    void load();
    // The common case of load(): every element a row that decodes, read
    // straight from the text. False, having added nothing, when the text
    // needs QJsonDocument's reading or any element needs the general path
    // (legacy form, unreadable or unknown rows).
    bool readPlainRows(const QByteArray &bytes);
    void readCurrentForm(const QList<Element> &elements);
    bool readLegacyForm(const QList<Element> &elements);
    void setAside();
    void setLoadFault(const LoadFault &fault);
    void report(const QString &kind, const std::optional<QString> &detail = std::nullopt) const;
    bool persist();
    void upsertLocal(const Note &note);
    // The only ways rows are added, changed or taken out of `m_entries`: each
    // keeps the per-row state in step.
    void appendEntry(Entry entry);
    Entry &mutableEntry(qsizetype index);
    // The same for a change of the row's time or flags only: the note's
    // encoding is kept.
    Entry &mutableRowFlags(qsizetype index);
    QByteArray encodedRow(qsizetype index) const;
    void removeEntry(qsizetype index);
    void markDirty(qsizetype index);
    void touch(qsizetype index);
    qsizetype firstIndex(const QUuid &id, bool includeTombstones) const;
    // The kept row whose note has the id, or -1.
    qsizetype keptIndex(const QUuid &id) const;
    // Settles a pulled row against a kept row of the same id; whether it changed.
    bool applyToKept(qsizetype kept, const RemoteRow &remote);
    bool keepUnknown(const RemoteRow &remote);

    QString m_filePath;
    Support::Calendar m_calendar;
    FailureHandler m_onFailure;
    Environment m_environment;
    QList<Entry> m_entries;
    // Per row, parallel to m_entries.
    struct RowState {
        QByteArray encoded;  // compact JSON as last saved; empty while the row has changed since
        QByteArray note;     // compact JSON of the row's note; empty while the note has changed since
        QByteArray lastGood; // the last encoding that succeeded
        quint64 dirtyGeneration = 0;
        bool encodeFailureReported = false;
    };
    mutable QList<RowState> m_rowStates;
    // The index of the first row with each id, tombstones included, made
    // again when a row is taken out.
    mutable QHash<QUuid, qsizetype> m_firstIndex;
    mutable bool m_firstIndexValid = false;
    // JSON text of each row kept verbatim, in file order.
    QList<QByteArray> m_keptRows;
    quint64 m_dirtyGeneration = 0;
    std::optional<LoadFault> m_loadFault;
    // Set when the file on disk must not be written over; the reason.
    std::optional<QString> m_writeRefused;
};

} // namespace Board
