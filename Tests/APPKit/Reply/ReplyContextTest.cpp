#include "APPKit/Reply/ReplyContext.h"
#include "APPKit/Reply/ReplyGenerating.h"
#include "APPKit/Support/JsonDecode.h"
#include "Support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <unordered_set>

using namespace Reply;

namespace {

ReplyOwner owner(const QString &window = QStringLiteral("w1"))
{
    return {QStringLiteral("com.google.Chrome"), window, QStringLiteral("conv"), QStringLiteral("composer")};
}

ReplyTurn turn(const QString &text, ReplySpeaker speaker = ReplySpeaker::counterpart)
{
    return {QUuid::createUuid(), speaker, text};
}

ReplyContext contextWith(QList<ReplyTurn> turns, std::optional<QString> draft = std::nullopt)
{
    return ReplyContext(owner(), {QStringLiteral("Chrome"), QStringLiteral("com.google.Chrome"),
                                  QStringLiteral("gmail-chrome-v1"), std::nullopt, std::nullopt},
                        std::move(turns), std::move(draft), {}, {},
                        QDateTime::fromString(QStringLiteral("2026-12-12T09:30:00Z"), Qt::ISODate));
}

QStringList texts(const ReplyContext &context)
{
    QStringList out;
    for (const ReplyTurn &t : context.turns)
        out.append(t.text);
    return out;
}

ReplyEvidence evidence(const QString &id, const QString &conversation, ReplyEvidenceState state)
{
    return {id, ReplyFactKind::commitment, QStringLiteral("summary"), QStringLiteral("com.google.Chrome"),
            conversation, QStringLiteral("label"), QDateTime::currentDateTimeUtc(), state};
}

ReplyFact fact(const QString &id, bool verified)
{
    return {id, ReplyFactKind::availability, QStringLiteral("free at 3"), QStringLiteral("Calendar"),
            QDateTime::currentDateTimeUtc(), verified, std::nullopt};
}

} // namespace

TEST(ReplyContextBounded, CutsToBudgetFromTheNewestTurn)
{
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    struct Case {
        const char *name;
        QStringList turns;
        int maxCharacters;
        int maxTurns;
        QStringList expected;
    };
    QStringList thirty;
    QStringList lastTwentyFour;
    for (int i = 0; i < 30; ++i) {
        thirty.append(QStringLiteral("  turn %1 ").arg(i));
        if (i >= 6)
            lastTwentyFour.append(QStringLiteral("turn %1").arg(i));
    }
    const Case cases[] = {
        {"newest turn over budget", {"older", "  abcdefghij  "}, 4, 24, {"ghij"}},
        {"budget used exactly drops older turns", {"", "older", "abcd"}, 4, 24, {"abcd"}},
        {"blank turn is skipped but fills a window place", {"old", " \n ", "  new  "}, 100, 2, {"new"}},
        {"thirty turns keep the last 24", thirty, 6000, 24, lastTwentyFour},
        {"a cut turn keeps a leading space", {"fifteen chars!!", "1234567"}, 15, 24, {" chars!!", "1234567"}},
        {"no characters, no turns", {"a", "b"}, 0, 24, {}},
        {"negative limits act as zero", {"a", "b"}, -5, -1, {}},
        {"a family emoji is one character", {family + QStringLiteral("ab")}, 2, 24, {QStringLiteral("ab")}},
        {"a family emoji fits a budget of one", {QStringLiteral("x") + family}, 1, 24, {family}},
    };
    for (const Case &c : cases) {
        QList<ReplyTurn> turns;
        for (const QString &t : c.turns)
            turns.append(turn(t));
        const ReplyContext context = contextWith(turns);
        const ReplyContext cut = context.bounded(c.maxCharacters, c.maxTurns);
        EXPECT_EQ(texts(cut), c.expected) << c.name;
        EXPECT_EQ(texts(context), c.turns) << c.name << ": the receiver is unchanged";
    }
}

TEST(ReplyContextBounded, KeepsTurnIdentityAndCutsTheDraft)
{
    const ReplyTurn mine = turn(QStringLiteral("  sure  "), ReplySpeaker::user);
    const QString draft = QStringLiteral(" ") + QString(999, QLatin1Char('x')) + QStringLiteral(" ");
    const ReplyContext cut = contextWith({mine}, draft).bounded(6000, 24);
    ASSERT_EQ(cut.turns.size(), 1);
    EXPECT_EQ(cut.turns[0].id, mine.id);
    EXPECT_EQ(cut.turns[0].speaker, ReplySpeaker::user);
    EXPECT_EQ(cut.composerDraft, draft.mid(1)) << "1001 characters keep the last 1000, untrimmed";

    EXPECT_EQ(contextWith({mine}).bounded(6000, 24).composerDraft, std::nullopt);
    EXPECT_EQ(contextWith({mine}, draft).bounded(0, 24).composerDraft->size(), 1000);
}

TEST(ReplyContextInitialiser, KeepsVerifiedFactsAndEligibleEvidence)
{
    ReplyContext context(owner(QStringLiteral("other window")), {}, {}, std::nullopt,
                         {fact("f1", true), fact("f2", false), fact("f3", true)},
                         {evidence("open", "conv", ReplyEvidenceState::open),
                          evidence("current", "conv", ReplyEvidenceState::current),
                          evidence("done", "conv", ReplyEvidenceState::completed),
                          evidence("unsure", "conv", ReplyEvidenceState::uncertain),
                          evidence("superseded", "conv", ReplyEvidenceState::superseded),
                          evidence("elsewhere", "another", ReplyEvidenceState::open)},
                         QDateTime::currentDateTimeUtc());
    QStringList facts, items;
    for (const auto &f : context.facts)
        facts.append(f.id);
    for (const auto &e : context.evidence)
        items.append(e.id);
    EXPECT_EQ(facts, (QStringList{"f1", "f3"}));
    EXPECT_EQ(items, (QStringList{"open", "current"}));

    context.facts = {fact("late", false)};
    EXPECT_EQ(context.facts.size(), 1) << "assignment after construction is not filtered";

    ReplyOwner elsewhere = owner();
    elsewhere.applicationID = QStringLiteral("com.apple.Safari");
    EXPECT_FALSE(evidence("e", "conv", ReplyEvidenceState::open).isEligible(elsewhere));
}

TEST(ReplyOwner, CanonicallyEqualOwnersAreEqualAndHashAlike)
{
    ReplyOwner composed = owner();
    composed.conversationID = QStringLiteral("caf\u00e9");
    ReplyOwner decomposed = owner();
    decomposed.conversationID = QStringLiteral("cafe\u0301");
    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(qHash(composed), qHash(decomposed));
    std::unordered_set<ReplyOwner> set{composed};
    EXPECT_TRUE(set.contains(decomposed));

    ReplyOwner otherComposer = owner();
    otherComposer.composerID = QStringLiteral("composer 2");
    EXPECT_NE(owner(), otherComposer);
    EXPECT_NE(owner(), owner(QStringLiteral("w2")));
}

TEST(ReplyCoding, RoundTripsAndFailsWholeValuesNamingTheKey)
{
    ReplyFact withWindow = fact("f1", true);
    withWindow.observedAt = QDateTime::fromString(QStringLiteral("2026-12-12T09:30:00Z"), Qt::ISODate);
    withWindow.availabilityWindow = ReplyAvailabilityWindow{withWindow.observedAt, withWindow.observedAt.addSecs(1800),
                                                            QStringLiteral("Europe/Paris")};
    EXPECT_EQ(ReplyFact::fromJson(withWindow.toJson()), withWindow);
    EXPECT_EQ(withWindow.toJson().value("observedAt").toString(), QStringLiteral("2026-12-12T09:30:00Z"));

    const ReplySource source{QStringLiteral("Chrome"), QStringLiteral("com.google.Chrome"),
                             QStringLiteral("gmail-chrome-v1"), std::nullopt,
                             QUrl(QStringLiteral("https://mail.example/mail/u/0/#inbox"))};
    const QJsonObject coded = source.toJson();
    EXPECT_FALSE(coded.contains("iconName")) << "absent optionals are left out";
    const auto decoded = Support::Json::tryDecode<ReplySource>(coded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, source);
    EXPECT_EQ(decoded->iconName, std::nullopt);

    const ReplyTurn t = turn(QStringLiteral("hello"));
    EXPECT_EQ(ReplyTurn::fromJson(t.toJson()), t);
    QJsonObject extra = t.toJson();
    extra.insert("future", 1);
    EXPECT_TRUE(Support::Json::tryDecode<ReplyTurn>(extra)) << "unknown keys are ignored";

    QJsonObject badSpeaker = t.toJson();
    badSpeaker.insert("speaker", "narrator");
    QJsonObject missingText = t.toJson();
    missingText.remove("text");
    QJsonObject numericText = t.toJson();
    numericText.insert("text", 3);
    QJsonObject badState = evidence("e", "conv", ReplyEvidenceState::open).toJson();
    badState.insert("state", "Open");
    QJsonObject badWindow = withWindow.toJson();
    QJsonObject window = badWindow.value("availabilityWindow").toObject();
    window.remove("end");
    badWindow.insert("availabilityWindow", window);
    QString error;
    EXPECT_FALSE(Support::Json::tryDecode<ReplyTurn>(badSpeaker, &error));
    EXPECT_TRUE(error.contains("speaker")) << error.toStdString();
    EXPECT_FALSE(Support::Json::tryDecode<ReplyTurn>(numericText, &error));
    EXPECT_TRUE(error.contains("text")) << error.toStdString();
    EXPECT_FALSE(Support::Json::tryDecode<ReplyEvidence>(badState, &error));
    EXPECT_TRUE(error.contains("state")) << error.toStdString();
    EXPECT_FALSE(Support::Json::tryDecode<ReplyFact>(badWindow, &error));
    EXPECT_TRUE(error.contains("end")) << error.toStdString();
}

TEST(ReplyGeneratorReadiness, ComparesReasons)
{
    EXPECT_EQ(ReplyGeneratorReadiness::ready(), ReplyGeneratorReadiness::ready());
    EXPECT_NE(ReplyGeneratorReadiness::unavailable("a"), ReplyGeneratorReadiness::unavailable("b"));
    EXPECT_NE(ReplyGeneratorReadiness::unavailable(""), ReplyGeneratorReadiness::ready());
    EXPECT_EQ(ReplyGenerationOutcome::suggestion("hi", {"e1"}), ReplyGenerationOutcome::suggestion("hi", {"e1"}));
    EXPECT_NE(ReplyGenerationOutcome::suggestion("hi", {"e1", "e2"}),
              ReplyGenerationOutcome::suggestion("hi", {"e2", "e1"}));
    EXPECT_NE(ReplyGenerationOutcome::abstain(ReplyAbstention::unsafe),
              ReplyGenerationOutcome::abstain(ReplyAbstention::noReplyNeeded));
}
