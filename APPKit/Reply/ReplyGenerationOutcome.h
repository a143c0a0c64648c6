#pragma once
// What a reply generator answers: a suggestion text with the evidence and
// fact ids it used, or an abstention with its reason.

#include "APPKit/Reply/ReplyCoding.h"

#include <QString>
#include <QStringList>
#include <variant>

namespace Reply {

// Why a generator declined to suggest a reply.
enum class ReplyAbstention {
    unsupportedSurface,
    incompleteContext,
    userIntentRequired,
    noReplyNeeded,
    calendarUnavailable,
    modelUnavailable,
    unsafe,
};

QString rawValue(ReplyAbstention reason); // the case name
template <>
std::optional<ReplyAbstention> fromRawValue<ReplyAbstention>(const QString &raw);

struct ReplyGenerationOutcome {
    struct Suggestion {
        QString text;
        QStringList usedEvidenceIDs;
        QStringList usedFactIDs;
        friend bool operator==(const Suggestion &a, const Suggestion &b);
    };
    struct Abstain {
        ReplyAbstention reason = ReplyAbstention::incompleteContext;
        bool operator==(const Abstain &) const = default;
    };

    std::variant<Suggestion, Abstain> value;

    static ReplyGenerationOutcome suggestion(QString text, QStringList usedEvidenceIDs = {},
                                             QStringList usedFactIDs = {});
    static ReplyGenerationOutcome abstain(ReplyAbstention reason);

    // The payload of the case, or null for the other case.
    const Suggestion *asSuggestion() const { return std::get_if<Suggestion>(&value); }
    std::optional<ReplyAbstention> abstention() const;

    friend bool operator==(const ReplyGenerationOutcome &a, const ReplyGenerationOutcome &b)
    {
        return a.value == b.value;
    }
};

} // namespace Reply
