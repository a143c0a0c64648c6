#include "APPKit/Reply/ReplyContext.h"

#include "APPKit/Support/OptionalText.h"
#include "APPKit/Support/Text.h"

#include <algorithm>

namespace Reply {

ReplyContext::ReplyContext(ReplyOwner owner_, ReplySource source_, QList<ReplyTurn> turns_,
                           std::optional<QString> composerDraft_, QList<ReplyFact> facts_,
                           QList<ReplyEvidence> evidence_, QDateTime capturedAt_)
    : owner(std::move(owner_))
    , source(std::move(source_))
    , turns(std::move(turns_))
    , composerDraft(std::move(composerDraft_))
    , capturedAt(std::move(capturedAt_))
{
    for (ReplyFact &fact : facts_)
        if (fact.verified)
            facts.append(std::move(fact));
    for (ReplyEvidence &item : evidence_)
        if (item.isEligible(owner))
            evidence.append(std::move(item));
}

ReplyContext ReplyContext::bounded(int maxCharacters, int maxTurns) const
{
    using namespace Support::Text;
    const qsizetype budget = std::max(0, maxCharacters);
    const qsizetype windowSize = std::min<qsizetype>(std::max(0, maxTurns), turns.size());
    const qsizetype windowStart = turns.size() - windowSize;

    QList<ReplyTurn> kept;
    qsizetype total = 0;
    for (qsizetype i = turns.size() - 1; i >= windowStart; --i) {
        const qsizetype remaining = budget - total;
        if (remaining < 1)
            break;
        const QString trimmed = trimmedWhitespaceAndNewlines(turns[i].text);
        if (trimmed.isEmpty())
            continue;
        const qsizetype count = graphemeCount(trimmed);
        ReplyTurn turn{turns[i].id, turns[i].speaker, trimmed};
        if (count > remaining) {
            turn.text = graphemeSuffix(trimmed, remaining);
            total += remaining;
        } else {
            total += count;
        }
        kept.append(std::move(turn));
    }
    std::reverse(kept.begin(), kept.end());

    ReplyContext result = *this;
    result.turns = std::move(kept);
    if (composerDraft)
        result.composerDraft = graphemeSuffix(*composerDraft, maxDraftCharacters);
    return result;
}

bool operator==(const ReplyContext &a, const ReplyContext &b)
{
    return a.owner == b.owner && a.source == b.source && a.turns == b.turns
        && Support::Text::canonicallyEqual(a.composerDraft, b.composerDraft) && a.facts == b.facts
        && a.evidence == b.evidence && a.capturedAt == b.capturedAt;
}

} // namespace Reply
