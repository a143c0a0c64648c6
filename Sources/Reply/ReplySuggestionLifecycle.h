#pragma once
// Why a shown suggestion stopped being offered, with its two analytics texts,
// and the two reasons that follow from comparing two captures.

#include "APPKit/Reply/ReplyContext.h"

#include <QString>
#include <optional>

namespace Reply {

enum class ReplySuggestionEndReason {
    userComposed,
    conversationChanged,
    contextChanged,
    surfaceLeft,
    surfaceUnavailable,
    modelUnavailable,
    featureUnavailable,
};

// The "reason" property of "reply_suggestion_ended", e.g. "user_composed".
QString analyticsReason(ReplySuggestionEndReason reason);
// Its "disposition" property: "dismissed", "ignored", "superseded" or "technical".
QString disposition(ReplySuggestionEndReason reason);

namespace ReplySuggestionLifecycle {

// `conversationChanged` when the composer identity differs, `userComposed`
// when the draft went from empty (or unknown) to non-empty, else nothing.
std::optional<ReplySuggestionEndReason> reason(const ReplyContext &previous, const ReplyContext &observed);

} // namespace ReplySuggestionLifecycle

} // namespace Reply
