#include "Sources/Reply/ReplyEvidenceProvider.h"

#include "APPKit/Board/NotesStore.h"
#include "APPKit/Support/Text.h"
#include "Sources/Reply/ReplyComparisonText.h"
#include "Sources/Services/CardSourceTextStore.h"

#include <optional>

namespace Reply::ReplyEvidenceProvider {

namespace {

constexpr qsizetype minimumCharacters = 18;
constexpr qsizetype minimumWords = 4;

// The user's visible messages long enough to stand as proof, compared form.
QStringList provingTurns(const ReplyContext &context)
{
    QStringList out;
    for (const ReplyTurn &turn : context.turns) {
        if (turn.speaker != ReplySpeaker::user)
            continue;
        const QString text = comparisonText(turn.text);
        if (text.count(QLatin1Char(' ')) + 1 >= minimumWords
            && Support::Text::graphemeCount(text) >= minimumCharacters)
            out.append(text);
    }
    return out;
}

bool receiptMatches(const QUuid &cardID, const QStringList &turns)
{
    if (turns.isEmpty())
        return false;
    const auto receipt = CardSourceTextStore::load(cardID);
    if (!receipt)
        return false;
    QStringList parts;
    if (receipt->snippet())
        parts.append(*receipt->snippet());
    if (receipt->thread())
        parts.append(*receipt->thread());
    const QString text = comparisonText(parts.join(QLatin1Char(' ')));
    if (text.isEmpty())
        return false;
    for (const QString &turn : turns) {
        if (text.contains(turn))
            return true;
    }
    return false;
}

} // namespace

ReplyContext enrich(const ReplyContext &context, const Board::NotesStore &store)
{
    return enrich(context, store.cards());
}

ReplyContext enrich(const ReplyContext &context, const QList<Cards::Card> &cards)
{
    ReplyContext enriched = context;
    std::optional<QStringList> turns; // read once, when a receipt is to be checked
    for (const Cards::Card &card : cards) {
        if (card.status != Cards::Card::Status::open || !card.source || !card.source->bundleID
            || *card.source->bundleID != context.owner.applicationID)
            continue;
        QString label;
        if (card.source->conversationID) {
            if (*card.source->conversationID != context.owner.conversationID)
                continue;
            label = conversationLabelPrefix + context.source.appName;
        } else {
            if (context.owner.applicationID != messagesApplicationID)
                continue;
            if (!turns)
                turns = provingTurns(context);
            if (!receiptMatches(card.id, *turns))
                continue;
            label = receiptLabel;
        }
        enriched.evidence.append(ReplyEvidence{card.id.toString(QUuid::WithoutBraces).toLower(),
                                               ReplyFactKind::commitment, card.promise, context.owner.applicationID,
                                               context.owner.conversationID, label, card.createdAt,
                                               ReplyEvidenceState::open});
    }
    return enriched;
}

} // namespace Reply::ReplyEvidenceProvider
