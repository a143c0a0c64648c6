#pragma once
// The user's open promises that belong to the conversation on screen, as
// evidence for the reply generator. A card belongs when its source names
// the same application and conversation, or, for a Messages card captured
// without a conversation, when its stored source text (the local receipt of
// what the user sent) holds one of the user's visible messages: at least 18
// characters and 4 words, compared without case, punctuation or spacing.
//
// Main thread (it reads the board); reads one receipt file per candidate
// card and keeps nothing between calls.

#include "APPKit/Cards/Card.h"
#include "APPKit/Reply/ReplyContext.h"

#include <QList>

namespace Board {
class NotesStore;
}

namespace Reply::ReplyEvidenceProvider {

// The context with the card evidence appended after its own, in the board's
// order (open cards first, then the most recent event first).
ReplyContext enrich(const ReplyContext &context, const Board::NotesStore &store);
// The same over cards already read from the board, in that order.
ReplyContext enrich(const ReplyContext &context, const QList<Cards::Card> &cards);

inline const QString messagesApplicationID = QStringLiteral("com.apple.MobileSMS");
inline const QString conversationLabelPrefix = QStringLiteral("Confirmed sent message in ");
inline const QString receiptLabel = QStringLiteral("Local sent-message receipt matched to the visible thread");

} // namespace Reply::ReplyEvidenceProvider
