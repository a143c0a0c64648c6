#pragma once
// A prepared reply, made only by the session machine from a generator's
// outcome.

#include "APPKit/Reply/ReplyCoding.h"
#include "APPKit/Reply/ReplyOwner.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace Reply {

// Why a suggestion was generated.
enum class ReplySuggestionKind { initial, revision, intent };

QString rawValue(ReplySuggestionKind kind); // "initial", "revision", "intent"
template <>
std::optional<ReplySuggestionKind> fromRawValue<ReplySuggestionKind>(const QString &raw);

struct ReplySuggestion {
    QUuid id;        // insertion is tracked by it
    QUuid requestID; // the generation request that produced it
    ReplyOwner owner;
    QString text;
    ReplySuggestionKind kind = ReplySuggestionKind::initial;
    int revisionCount = 0; // 0 initial, 1 after an intent, prior + 1 for a revision
    QStringList evidenceIDs;
    QStringList factIDs;
    QDateTime generatedAt;

    friend bool operator==(const ReplySuggestion &a, const ReplySuggestion &b);
};

} // namespace Reply
