#include "Sources/App/AppModelHelpers.h"
#include "Sources/App/AppSettings.h"
#include "Sources/App/DemoSourceContext.h"
#include "Sources/Onboarding/OnboardingModel.h"

#include "Platform/Fake/RecordingAnalyticsClient.h"
#include "Sources/Services/CardSourceTextStore.h"
#include "Tests/APPKit/Board/BoardFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace BoardFixtures;

Reply::ReplyFact fact(const QString &id, const QString &label)
{
    Reply::ReplyFact f;
    f.id = id;
    f.sourceLabel = label;
    return f;
}

Reply::ReplyEvidence evidence(const QString &id, const QString &label)
{
    Reply::ReplyEvidence e;
    e.id = id;
    e.sourceLabel = label;
    return e;
}

TEST(AppModelHelpers, GroundingLabels)
{
    Reply::ReplyContext context;
    context.facts = {fact("f1", "Calendar"), fact("f2", "Visible thread"), fact("f3", "Notes"), fact("f1", "Calendar two")};
    context.evidence = {evidence("e1", "Mail"), evidence("e2", "Calendar"), evidence("e3", "Slack")};

    Reply::ReplySuggestion none;
    EXPECT_EQ(AppModelHelpers::replyGroundingLabels(none, context), QStringList{"Visible thread"});

    Reply::ReplySuggestion used;
    used.factIDs = {"f3", "f2", "f1", "missing"}; // context order wins over this order
    used.evidenceIDs = {"e3", "e2"};
    EXPECT_EQ(AppModelHelpers::replyGroundingLabels(used, context),
              (QStringList{"Visible thread", "Calendar", "Notes", "Calendar two", "Slack"}));

    // Repeats are found by canonical equivalence; the first form is kept.
    context.facts = {fact("f1", QString::fromUtf8("Caf\xC3\xA9"))};
    context.evidence = {evidence("e1", QStringLiteral("Cafe\u0301"))};
    used.factIDs = {"f1"};
    used.evidenceIDs = {"e1"};
    EXPECT_EQ(AppModelHelpers::replyGroundingLabels(used, context),
              (QStringList{"Visible thread", QString::fromUtf8("Caf\xC3\xA9")}));
}

TEST(AppModelHelpers, HoldDetailAcrossMidnight)
{
    const Support::Calendar berlin(QStringLiteral("Europe/Berlin"));
    // Tuesday 2026-03-10 23:30 to Wednesday 00:30 in Berlin.
    const QDateTime start = utc(2026, 3, 10, 22, 30);
    const QDateTime end = utc(2026, 3, 10, 23, 30);
    EXPECT_EQ(AppModelHelpers::holdDetail(start, end, berlin, "en_US"), QStringLiteral("Tue 11:30\u201312:30"));
    EXPECT_EQ(AppModelHelpers::holdDetail(start, end, berlin, "en_GB"), QStringLiteral("Tue 23:30\u201300:30"));
}

TEST(AppModelHelpers, BoardChoiceAndFailureCallback)
{
    StoreFixture liveFixture, demoFixture;
    Board::NotesStore &notes = liveFixture.open();
    Board::NotesStore &demo = demoFixture.open();
    AppSettings settings;
    OnboardingModel onboarding;
    settings.setDemoMode(false);
    EXPECT_EQ(&AppModelHelpers::board(settings, onboarding, notes, demo), &notes);
    onboarding.setShowingDemo(true);
    EXPECT_EQ(&AppModelHelpers::board(settings, onboarding, notes, demo), &demo);
    onboarding.setShowingDemo(false);
    settings.setDemoMode(true);
    EXPECT_EQ(&AppModelHelpers::board(settings, onboarding, notes, demo), &demo);
    settings.setDemoMode(false);

    auto analytics = Platform::RecordingAnalyticsClient::install();
    AppModelHelpers::storeFailureHandler()(QStringLiteral("notes_store_write_failed"), QStringLiteral("/home/someone/notes.json"));
    EXPECT_EQ(analytics->sent(), (std::vector<Platform::RecordingAnalyticsClient::Event>{
                                     {QStringLiteral("failure"), {{QStringLiteral("kind"), QStringLiteral("notes_store_write_failed")}}}}));
    Platform::AnalyticsClient::setShared(nullptr);
}

Cards::Card demoCard(std::optional<QString> hint, std::optional<QString> dictation = QStringLiteral("spoken words"))
{
    Cards::Card card = CardFixtures::card(std::nullopt);
    card.id = uuid("abc");
    card.promise = QStringLiteral("Send the deck");
    card.dictation = dictation;
    if (hint) {
        Cards::CardSource source;
        source.threadHint = hint;
        source.capturedAt = utc(2026, 1, 12, 9, 30);
        card.source = source;
    }
    return card;
}

TEST(DemoSourceContext, MatchesHintsExactly)
{
    const auto text = DemoSourceContext::text(demoCard(QStringLiteral("Zofia Vartan")));
    ASSERT_TRUE(text);
    const QStringList lines = text->thread()->split('\n');
    EXPECT_EQ(lines.size(), 10);
    EXPECT_EQ(lines.first(), QStringLiteral("DEMO \u00B7 Fictional Messages conversation \u00B7 Zofia Vartan / Fairlow"));
    EXPECT_EQ(lines[1], "");
    EXPECT_TRUE(lines[7].startsWith(QStringLiteral("Wednesday 08:35 \u2014 Zofia: Hey \u2014 are we")));
    EXPECT_TRUE(lines.last().endsWith("not an imported full message archive."));
    EXPECT_EQ(text->snippet(), "spoken words");
    EXPECT_EQ(text->capturedAt(), utc(2026, 1, 12, 9, 30));
    EXPECT_EQ(text->cardID(), uuid("abc"));

    EXPECT_EQ(DemoSourceContext::text(demoCard(QStringLiteral("Greta Polanski"), std::nullopt))->snippet(), "Send the deck");
    for (const char *hint : {"#eng-platform", "Noor Halvorsen"})
        EXPECT_TRUE(DemoSourceContext::text(demoCard(QString::fromUtf8(hint)))) << hint;
    for (const char *hint : {"zofia vartan", "Zofia Vartan ", "#eng-platform\n"})
        EXPECT_FALSE(DemoSourceContext::text(demoCard(QString::fromUtf8(hint)))) << hint;
    EXPECT_FALSE(DemoSourceContext::text(demoCard(std::nullopt)));
    Cards::Card noHint = demoCard(QStringLiteral("x"));
    noHint.source->threadHint.reset();
    EXPECT_FALSE(DemoSourceContext::text(noHint));
}

TEST(DemoSourceContext, LocalSinkStoresAndRemovesCardFiles)
{
    const auto sink = DemoSourceContext::localSink();
    sink.save(uuid("d1"), QStringLiteral("snippet"), QStringLiteral("thread"), utc(2026, 1, 2));
    const auto stored = CardSourceTextStore::load(uuid("d1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->thread(), "thread");
    sink.remove(uuid("d1"));
    EXPECT_FALSE(QFile::exists(CardSourceTextStore::filePath(uuid("d1"))));
}

} // namespace
