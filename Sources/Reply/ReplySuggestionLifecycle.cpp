#include "Sources/Reply/ReplySuggestionLifecycle.h"

namespace Reply {

QString analyticsReason(ReplySuggestionEndReason reason)
{
    switch (reason) {
    case ReplySuggestionEndReason::userComposed: return QStringLiteral("user_composed");
    case ReplySuggestionEndReason::conversationChanged: return QStringLiteral("conversation_changed");
    case ReplySuggestionEndReason::contextChanged: return QStringLiteral("context_changed");
    case ReplySuggestionEndReason::surfaceLeft: return QStringLiteral("surface_left");
    case ReplySuggestionEndReason::surfaceUnavailable: return QStringLiteral("surface_unavailable");
    case ReplySuggestionEndReason::modelUnavailable: return QStringLiteral("model_unavailable");
    case ReplySuggestionEndReason::featureUnavailable: break;
    }
    return QStringLiteral("feature_unavailable");
}

QString disposition(ReplySuggestionEndReason reason)
{
    switch (reason) {
    case ReplySuggestionEndReason::userComposed: return QStringLiteral("dismissed");
    case ReplySuggestionEndReason::conversationChanged:
    case ReplySuggestionEndReason::surfaceLeft: return QStringLiteral("ignored");
    case ReplySuggestionEndReason::contextChanged: return QStringLiteral("superseded");
    case ReplySuggestionEndReason::surfaceUnavailable:
    case ReplySuggestionEndReason::modelUnavailable:
    case ReplySuggestionEndReason::featureUnavailable: break;
    }
    return QStringLiteral("technical");
}

namespace ReplySuggestionLifecycle {

std::optional<ReplySuggestionEndReason> reason(const ReplyContext &previous, const ReplyContext &observed)
{
    if (!(previous.owner == observed.owner))
        return ReplySuggestionEndReason::conversationChanged;
    const bool wasEmpty = previous.composerDraft.value_or(QString()).isEmpty();
    const bool isEmpty = observed.composerDraft.value_or(QString()).isEmpty();
    if (wasEmpty && !isEmpty)
        return ReplySuggestionEndReason::userComposed;
    return std::nullopt;
}

} // namespace ReplySuggestionLifecycle

} // namespace Reply
