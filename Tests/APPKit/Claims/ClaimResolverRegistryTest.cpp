#include "APPKit/Claims/ClaimResolverRegistry.h"

#include <gtest/gtest.h>

namespace {

// Answers every claim with a scripted output and counts the questions.
class ScriptedResolver : public ClaimResolver {
public:
    ScriptedResolver(ResolverOutput answer, PhrasingGuard::Substitution permitted)
        : answer(std::move(answer)), permitted(permitted) {}

    PhrasingGuard::Substitution permittedSubstitution() const override { return permitted; }

    QCoro::Task<ResolverOutput> resolve(ClaimEnvelope) override
    {
        ++asked;
        // A copy: the task's promise moves from an lvalue handed to co_return.
        co_return ResolverOutput(answer);
    }

    ResolverOutput answer;
    PhrasingGuard::Substitution permitted;
    int asked = 0;
};

struct TimeResolver : ScriptedResolver {
    using ScriptedResolver::ScriptedResolver;
    static QString claimType() { return QStringLiteral("time"); }
};

struct PlaceResolver : ScriptedResolver {
    using ScriptedResolver::ScriptedResolver;
    static QString claimType() { return QStringLiteral("place"); }
};

ClaimEnvelope claim(const QString &type, const QString &span)
{
    return ClaimEnvelope{type, span, QByteArray("{}"), 0.5};
}

ResolverOutput completed(const QString &text)
{
    return ResolverCorrection{ResolverCorrection::Completed{text}, {}};
}

ResolverOutput ask(const ClaimResolverRegistry &registry, const ClaimEnvelope &envelope)
{
    return QCoro::waitFor(registry.resolve(envelope));
}

bool isAbstain(const ResolverOutput &output)
{
    return std::holds_alternative<ResolverAbstain>(output);
}

} // namespace

TEST(ClaimResolverRegistry, UnknownTypeAbstainsWithoutAskingOthers)
{
    ClaimResolverRegistry registry;
    auto place = std::make_shared<PlaceResolver>(ResolverConfirm{}, PhrasingGuard::Substitution::appendOnly);
    registry.registerResolver(place);
    EXPECT_TRUE(isAbstain(ask(registry, claim("time", "Lunch on Friday"))));
    EXPECT_EQ(place->asked, 0);
    EXPECT_EQ(registry.resolver("time"), nullptr);
}

TEST(ClaimResolverRegistry, SecondRegistrationReplacesTheFirst)
{
    ClaimResolverRegistry registry;
    auto first = std::make_shared<TimeResolver>(ResolverAbstain{}, PhrasingGuard::Substitution::timeTokens);
    auto second = std::make_shared<TimeResolver>(ResolverConfirm{std::any(7)},
                                                 PhrasingGuard::Substitution::timeTokens);
    registry.registerResolver(first);
    registry.registerResolver(second);
    EXPECT_EQ(registry.resolver("time"), second);
    const ResolverOutput out = ask(registry, claim("time", "x"));
    ASSERT_TRUE(std::holds_alternative<ResolverConfirm>(out));
    EXPECT_EQ(std::any_cast<int>(std::get<ResolverConfirm>(out).payload), 7);
    EXPECT_EQ(first->asked, 0);
}

TEST(ClaimResolverRegistry, GuardsCorrectionsAndOffers)
{
    using S = PhrasingGuard::Substitution;
    const QString span = "Lunch on Friday";
    const struct {
        const char *name;
        ResolverOutput answer;
        S permitted;
        QString span;
        bool kept; // false: turned into abstain
    } cases[] = {
        {"time word changed", completed("Lunch on Saturday"), S::timeTokens, span, true},
        {"other word changed", completed("Dinner on Friday"), S::timeTokens, span, false},
        {"rewrite under append", completed("Friday lunch"), S::appendOnly, span, false},
        {"words added after", completed("Lunch on Friday at noon"), S::appendOnly, span, true},
        {"offer after a blank", ResolverOffer{" at noon", {}}, S::timeTokens, span, true},
        {"offer glued to last word", ResolverOffer{"s", {}}, S::timeTokens, span, false},
        {"offer glued to digits", ResolverOffer{":30 sharp", {}}, S::timeTokens, "Meet at 10",
         false},
        {"offer after punctuation", ResolverOffer{", then coffee", {}}, S::appendOnly, span, true},
        {"needs choice, empty span", ResolverCorrection{ResolverCorrection::NeedsUserChoice{}, {}},
         S::appendOnly, "", true},
        {"confirm, empty span", ResolverConfirm{}, S::appendOnly, "", true},
        {"abstain", ResolverAbstain{}, S::appendOnly, span, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ClaimResolverRegistry registry;
        registry.registerResolver(std::make_shared<TimeResolver>(c.answer, c.permitted));
        const ResolverOutput out = ask(registry, claim("time", c.span));
        if (c.kept) {
            EXPECT_EQ(out.index(), c.answer.index());
        } else {
            EXPECT_TRUE(isAbstain(out));
        }
    }
}

TEST(ClaimResolverRegistry, KeptCorrectionIsReturnedUnchanged)
{
    ClaimResolverRegistry registry;
    registry.registerResolver(std::make_shared<TimeResolver>(
        ResolverCorrection{ResolverCorrection::Completed{"Lunch on Saturday"}, std::any(QString("p"))},
        PhrasingGuard::Substitution::timeTokens));
    const ResolverOutput out = ask(registry, claim("time", "Lunch on Friday"));
    ASSERT_TRUE(std::holds_alternative<ResolverCorrection>(out));
    const auto &correction = std::get<ResolverCorrection>(out);
    EXPECT_EQ(std::get<ResolverCorrection::Completed>(correction.kind).text, "Lunch on Saturday");
    EXPECT_EQ(std::any_cast<QString>(correction.payload), "p");
}

TEST(ClaimResolverRegistry, TaskOutlivesTheRegistry)
{
    auto task = [] {
        ClaimResolverRegistry registry;
        registry.registerResolver(std::make_shared<TimeResolver>(
            ResolverOffer{" at noon", {}}, PhrasingGuard::Substitution::timeTokens));
        return registry.resolve(claim("time", "Lunch on Friday"));
    }();
    EXPECT_TRUE(std::holds_alternative<ResolverOffer>(QCoro::waitFor(std::move(task))));
}
