#include "Sources/Reply/ReplyOpaqueID.h"
#include "Sources/Reply/ReplyRejectionSuppression.h"
#include "Sources/Reply/ReplySuggestionLifecycle.h"
#include "Support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Reply;

namespace {

const ReplyOwner owner{"com.apple.MobileSMS", "w", "conversation", "composer"};

ReplyTurn turn(ReplySpeaker speaker, const QString &text)
{
    return {QUuid::createUuid(), speaker, text};
}

ReplyContext context(std::optional<QString> draft, ReplyOwner o = owner)
{
    ReplyContext c;
    c.owner = std::move(o);
    c.composerDraft = std::move(draft);
    return c;
}

} // namespace

TEST(ReplySuggestionEndReason, TextsAndReasonFromTwoCaptures)
{
    const std::pair<const char *, const char *> texts[] = {
        {"user_composed", "dismissed"},       {"conversation_changed", "ignored"},
        {"context_changed", "superseded"},    {"surface_left", "ignored"},
        {"surface_unavailable", "technical"}, {"model_unavailable", "technical"},
        {"feature_unavailable", "technical"},
    };
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(analyticsReason(ReplySuggestionEndReason(i)), texts[i].first);
        EXPECT_EQ(disposition(ReplySuggestionEndReason(i)), texts[i].second);
    }

    using R = std::optional<ReplySuggestionEndReason>;
    ReplyOwner otherWindow = owner;
    otherWindow.windowID = "w2";
    struct Case {
        const char *name;
        ReplyContext previous, observed;
        R expected;
    };
    const Case cases[] = {
        {"absent to text", context(std::nullopt), context("h"), ReplySuggestionEndReason::userComposed},
        {"empty to one space", context(""), context(" "), ReplySuggestionEndReason::userComposed},
        {"text to other text", context("a"), context("b"), std::nullopt},
        {"text to empty", context("a"), context(""), std::nullopt},
        {"another window", context(std::nullopt), context("h", otherWindow), ReplySuggestionEndReason::conversationChanged},
        {"unchanged", context(std::nullopt), context(std::nullopt), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReplySuggestionLifecycle::reason(c.previous, c.observed), c.expected) << c.name;
}

TEST(ReplyRejectionSuppression, HoldsUntilTheOtherPartyWritesAgain)
{
    const QList<ReplyTurn> inserted{turn(ReplySpeaker::user, "hi"), turn(ReplySpeaker::counterpart, "Dinner?"),
                                    turn(ReplySpeaker::user, "sure")};
    const auto fingerprint = ReplyRejectionSuppression::triggerFingerprint(owner, inserted);
    ASSERT_TRUE(fingerprint);
    EXPECT_EQ(*fingerprint, ReplyOpaqueID::make("conversation", QStringLiteral("user:hi\u001Ecounterpart:Dinner?")));

    EXPECT_EQ(ReplyRejectionSuppression::triggerFingerprint(owner, {turn(ReplySpeaker::user, "only me")}),
              std::nullopt);
    EXPECT_EQ(ReplyRejectionSuppression::triggerFingerprint(owner, {}), std::nullopt);

    ReplyRejectionSuppression suppression;
    EXPECT_FALSE(suppression.shouldSuppress(owner, *fingerprint)) << "nothing recorded yet";
    suppression.fingerprintByOwner.insert(owner, *fingerprint);

    // The user writes more; the other party does not: still suppressed.
    QList<ReplyTurn> later = inserted;
    later.append(turn(ReplySpeaker::user, "see you there"));
    EXPECT_TRUE(suppression.shouldSuppress(owner, *ReplyRejectionSuppression::triggerFingerprint(owner, later)));
    ReplyOwner otherComposer = owner;
    otherComposer.composerID = "composer 2";
    EXPECT_FALSE(suppression.shouldSuppress(otherComposer, *fingerprint));

    // A new turn of theirs lifts it and forgets the entry.
    later.append(turn(ReplySpeaker::counterpart, "great"));
    EXPECT_FALSE(suppression.shouldSuppress(owner, *ReplyRejectionSuppression::triggerFingerprint(owner, later)));
    EXPECT_TRUE(suppression.fingerprintByOwner.isEmpty());
    EXPECT_FALSE(suppression.shouldSuppress(owner, *fingerprint)) << "returning to the old text is not suppressed";
}
