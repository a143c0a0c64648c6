#pragma once
// A fixed set of 21 sample rows (12 of them with a card), dated relative to
// the moment of seeding. Two uses:
//  - the demo board, a store of its own over "demo-notes.json": `seed`
//    replaces its visible rows with the samples under new random ids, with
//    captured source text and calendar holds; `clear` takes them away;
//  - sample cards on the user's own board: `seedAdditive` adds the samples
//    under ids derived from the row number (the same everywhere, so seeding
//    twice adds nothing twice) and `removeSeeded` removes them again.
//
// Main thread only, like the store.

#include "APPKit/Board/NotesStore.h"
#include "APPKit/Support/Calendar.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

namespace Board::DemoBoard {

// Where seeding keeps a card's captured text, without knowing the files.
struct SourceTextSink {
    std::function<void(const QUuid &cardID, const QString &text, const std::optional<QString> &thread,
                       const QDateTime &capturedAt)>
        save;
    std::function<void(const QUuid &cardID)> remove;
};

// The demo board's file, beside the user's board.
inline QString fileName() { return QStringLiteral("demo-notes.json"); }
bool isDemoStore(const NotesStore &store);

// Replaces the visible rows of the demo store with the samples. Does nothing
// on any other store: it would tombstone the user's whole board.
void seed(NotesStore &store, const Support::Calendar &calendar,
          const std::optional<SourceTextSink> &sourceText = std::nullopt);
// Adds the samples under derived ids, skipping every id the store already
// holds (tombstones included). No source text, no holds.
void seedAdditive(NotesStore &store, const Support::Calendar &calendar);
// Removes every visible row of the demo store, and each card's source text
// through the sink. Does nothing on any other store.
void clear(NotesStore &store, const std::optional<SourceTextSink> &sourceText = std::nullopt);
// Removes the visible rows that carry a derived sample id.
void removeSeeded(NotesStore &store);
bool hasSeededData(const NotesStore &store);

// The derived ids, in row order: note 0, card 0, note 1, card 1, note 2, ...
// (a card id only for a row with a card); 33 in all.
const QList<QUuid> &accountSeedIDs();

} // namespace Board::DemoBoard
