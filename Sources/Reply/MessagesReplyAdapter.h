#pragma once
// A Messages window's projected tree as a reply context: the conversation's
// label, its visible turns with their speakers (told from each row's
// description), the composer's draft and identity; and the test that a reply
// inserted earlier has really been sent. Pure; English row descriptions only.

#include "APPKit/Reply/ReplyContext.h"
#include "Sources/Reply/ReplySurfaceSnapshot.h"

#include <QList>
#include <optional>

namespace Reply::MessagesReplyAdapter {

inline const QString adapterID = QStringLiteral("messages-native-v1");

// Nothing unless `preferredLanguage` is an English one and the tree is a
// readable conversation with at least one of the user's messages.
std::optional<ReplyContext> observe(const ReplySurfaceSnapshot &snapshot, const std::optional<QString> &preferredLanguage);
// The observed context when it may get a reply (no draft, the newest turn
// from the other person).
std::optional<ReplyContext> parse(const ReplySurfaceSnapshot &snapshot, const std::optional<QString> &preferredLanguage);

// The text of a message the user sent after `baseline`: the newest observed
// turn is the user's and the turns before it begin with the tail of the
// baseline. Used for every surface.
std::optional<QString> confirmedOutgoing(const QList<ReplyTurn> &baseline, const QList<ReplyTurn> &observed);

// Whether a re-observed conversation is still the one a lease was taken on:
// the same speakers and texts in order, the same application and
// conversation (window and composer identities are not compared).
bool leaseMatches(const ReplyContext &expected, const ReplyContext &observed);

// The message text of a row description after its speaker prefix, without
// its trailing time stamp (", 10:42 AM"); nothing without a time stamp.
std::optional<QString> textFromOwnedRowDescription(const QString &description, const QString &prefix);

} // namespace Reply::MessagesReplyAdapter
