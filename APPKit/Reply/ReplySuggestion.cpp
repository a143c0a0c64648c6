#include "APPKit/Reply/ReplySuggestion.h"

namespace Reply {

QString rawValue(ReplySuggestionKind kind)
{
    switch (kind) {
    case ReplySuggestionKind::initial: return QStringLiteral("initial");
    case ReplySuggestionKind::revision: return QStringLiteral("revision");
    case ReplySuggestionKind::intent: break;
    }
    return QStringLiteral("intent");
}

template <>
std::optional<ReplySuggestionKind> fromRawValue<ReplySuggestionKind>(const QString &raw)
{
    for (ReplySuggestionKind kind :
         {ReplySuggestionKind::initial, ReplySuggestionKind::revision, ReplySuggestionKind::intent})
        if (rawValue(kind) == raw)
            return kind;
    return std::nullopt;
}

bool operator==(const ReplySuggestion &a, const ReplySuggestion &b)
{
    return a.id == b.id && a.requestID == b.requestID && a.owner == b.owner
        && Support::Text::canonicallyEqual(a.text, b.text) && a.kind == b.kind
        && a.revisionCount == b.revisionCount && canonicallyEqual(a.evidenceIDs, b.evidenceIDs)
        && canonicallyEqual(a.factIDs, b.factIDs) && a.generatedAt == b.generatedAt;
}

} // namespace Reply
