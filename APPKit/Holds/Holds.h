#pragma once
// A small journal of tentative calendar holds kept outside the calendar: each
// record has a title, a span, a state and the history of what happened to it,
// all in one JSON file (holds/holds.json in the product folder). Beside the
// store, `match` decides whether a claimed time confirms a tentative hold,
// moves it, or concerns no hold at all.
//
// The store keeps nothing in memory: every operation reads the file afresh
// and every change rewrites it whole, atomically. It takes no lock.

#include "APPKit/Domain/DateInterval.h"
#include "APPKit/Support/Calendar.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace Holds {

enum class State { tentative, confirmed, released, expired };
QString toText(State state);
std::optional<State> stateFromText(const QString &text);

struct Transition {
    enum class Kind { created, moved, confirmed, released, expired, nudged };

    Kind kind;
    QDateTime at;
    std::optional<QDateTime> from; // moved: the start before the move
    std::optional<QDateTime> to;   // moved: the new start when one was given

    Transition(Kind kind, QDateTime at, std::optional<QDateTime> from, std::optional<QDateTime> to)
        : kind(kind), at(std::move(at)), from(std::move(from)), to(std::move(to)) {}
    bool operator==(const Transition &) const = default;
};
QString toText(Transition::Kind kind);
std::optional<Transition::Kind> kindFromText(const QString &text);

struct Record {
    QString id;
    QString title;
    QDateTime start;
    QDateTime end;
    State state;
    QDateTime createdAt;
    std::vector<Transition> history;

    // Without a history, the record starts with one `created` entry at createdAt.
    Record(QString id, QString title, QDateTime start, QDateTime end, State state, QDateTime createdAt,
           std::optional<std::vector<Transition>> history = std::nullopt);
    bool operator==(const Record &) const = default;
};

struct Match {
    enum class Kind { confirms, moves, none };
    Kind kind = Kind::none;
    std::optional<Record> hold; // present for confirms and moves

    static Match confirms(Record hold) { return {Kind::confirms, std::move(hold)}; }
    static Match moves(Record hold) { return {Kind::moves, std::move(hold)}; }
    static Match none() { return {Kind::none, std::nullopt}; }
    bool operator==(const Match &) const = default;
};

// Whether a claimed time confirms or moves one of the tentative holds on the
// claimed day (`calendar` decides what a day is). With an exact start, a hold
// within 15 minutes of it (inclusive) is confirmed; without, a hold starting
// inside the claim window (ends included).
Match match(const DateInterval &claimWindow, const std::optional<QDateTime> &exactStart,
            const std::vector<Record> &holds, const Support::Calendar &calendar);

// Why a change could not be written; the file is then unchanged.
struct WriteError {
    QString reason;
};

class Store {
public:
    // The store of a process group. Every process of this product shares the
    // product folder, so all groups keep their records there ("holds" folder).
    // No store when the id is empty or there is no product folder.
    static std::optional<Store> forGroup(const QString &groupID);
    // "holds.json" in `directory`, which is created when missing (a failure to
    // create it shows up at the first write).
    explicit Store(const QString &directory);

    QString fileURL() const { return m_file; }

    // Reads never fail: a missing, unreadable or undecodable file is empty.
    std::vector<Record> all() const;
    // Tentative records by start, earliest first; equal starts keep file order.
    std::vector<Record> pending() const;
    // Pending records that start strictly before `instant`.
    std::vector<Record> lapsed(const QDateTime &instant) const;

    // Stores `record` at the end, replacing any record with the same id.
    std::optional<WriteError> record(const Record &record) const;

    struct Applied {
        std::optional<Record> record;     // the updated record; none when no record has the id
        std::optional<WriteError> error;  // set when the change could not be written
    };
    // Applies one transition to the first record with `id`. The state after
    // it is set by the kind alone; `moved` changes the span by the values given.
    Applied apply(Transition::Kind kind, const QString &id, const QDateTime &at,
                  const std::optional<QDateTime> &newStart = std::nullopt,
                  const std::optional<QDateTime> &newEnd = std::nullopt) const;
    // Gives the first record with `oldID` the new id; nothing is written when
    // there is none.
    std::optional<WriteError> rekey(const QString &oldID, const QString &newID) const;
    // Deletes every record with `id` (the file is rewritten either way).
    std::optional<WriteError> remove(const QString &id) const;
    // Deletes the file (an undecodable one is kept aside first); a failure is ignored.
    void clear() const;

private:
    struct Loaded {
        std::vector<Record> records;
        bool damaged = false; // a file is there but does not decode
    };
    Loaded load() const;
    std::optional<WriteError> write(const std::vector<Record> &records, bool damaged) const;

    QString m_file;
};

} // namespace Holds
