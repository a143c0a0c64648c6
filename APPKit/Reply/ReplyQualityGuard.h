#pragma once
// Whether a generated reply is worth showing (no echo of the other party, no
// repeat of the user, no bare acknowledgement of a question), whether the
// latest incoming messages are an invitation only the user can answer, and
// which part of a conversation waits for an answer. Pure functions.

#include "APPKit/Reply/ReplyContext.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Reply::ReplyQualityGuard {

bool accepts(const QString &reply, const ReplyContext &context);
bool requiresUserIntent(const ReplyContext &context);
// The other party's turns after the user's last turn, oldest first; empty
// unless the conversation ends with the other party.
QList<ReplyTurn> latestIncomingBlock(const ReplyContext &context);
// Every turn up to and including the user's last one; empty without one.
QList<ReplyTurn> priorConversation(const ReplyContext &context);

// The guard's comparison units: the lower-cased text split at every grapheme
// cluster whose first code point is neither alphabetic nor numeric, empty
// pieces dropped (so apostrophes split: "I'll" gives i, ll).
QStringList tokens(const QString &text);
// Splits the same way without lower-casing.
QStringList words(const QString &text);
// Length of the longest run of adjacent tokens found in both lists.
int longestCommonRun(const QStringList &a, const QStringList &b);

} // namespace Reply::ReplyQualityGuard
