#pragma once
// Cards made from sent messages. A message always maps to the same card id,
// so a message is never imported twice, not even after its card was removed.

#include "APPKit/Support/SecondsText.h"
#include "Sources/Messages/MessagesDatabase.h"

#include <QString>
#include <QUuid>
#include <optional>

namespace Board {
class NotesStore;
}

namespace Messages {

// The derived id ("crayoned.import.v1." namespace) of the message's guid, or,
// without one, of "handle|seconds since 1970|text".
QUuid importedCardID(const MessagesDatabase::Row &row);

// The text form of the seconds in that key: the shortest decimal that reads
// back as the same double, with ".0" when it is whole ("1718000000.0").
using Support::secondsText;

// Adds the card of a sent message to the board: a created event by the
// Messages channel with the promise, its source and detection, the message
// and its sent context as the card's source text, and a next action by the
// system when one is given. Records "card_created". Nothing happens when the
// board has any row with the card's id; the answer says whether a card was made.
bool makeImportedCard(Board::NotesStore &notes, const QString &promise, const std::optional<QString> &nextAction,
                      double confidence, const MessagesDatabase::Row &row);

} // namespace Messages
