#include "Sources/Reply/ReplyCoordinator.h"
#include "Platform/Fake/RecordingAnalyticsClient.h"
#include "ScriptedReplyGenerator.h"
#include "Sources/Services/Analytics.h"
#include "Support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using namespace Reply;
using Phase = ReplySessionMachine::Phase;
using Event = Platform::RecordingAnalyticsClient::Event;

namespace {

const char *const phaseNames[] = {"observing", "preparing", "ready", "revising", "inserting",
                                  "insertionUnverified", "inserted", "abstained", "failed", "idle"};

class CoordinatorTest : public ::testing::Test {
protected:
    std::shared_ptr<Platform::RecordingAnalyticsClient> client;
    std::shared_ptr<TestSupport::ScriptedReplyGenerator> generator =
        std::make_shared<TestSupport::ScriptedReplyGenerator>();
    qint64 monotonic = 1000;
    QDateTime now = QDateTime(QDate(2026, 12, 12), QTime(15, 0), Qt::UTC);
    std::unique_ptr<ReplyCoordinator> coordinator;
    QStringList reports;

    void SetUp() override
    {
        Support::UserDefaults::standard().reset();
        client = Platform::RecordingAnalyticsClient::install();
        Analytics::setCollectionEnabled(true);
        ReplyCoordinator::Environment env;
        env.now = [this] { return now; };
        env.monotonicMS = [this] { return monotonic; };
        env.calendar = [] { return Support::Calendar(QStringLiteral("Europe/Paris")); };
        coordinator = std::make_unique<ReplyCoordinator>(generator, env);
        coordinator->onPhaseChange = [this](const Phase &phase) { reports.append(phaseNames[phase.index()]); };
    }
    void TearDown() override
    {
        coordinator.reset();
        Platform::AnalyticsClient::setShared(nullptr);
        Support::UserDefaults::standard().reset();
    }

    static void settle()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    void ready()
    {
        coordinator->start();
        settle();
        ASSERT_TRUE(coordinator->readiness().isReady());
    }

    static ReplyContext context(const QString &composer = QStringLiteral("composer"))
    {
        ReplyContext c;
        c.owner = {"com.google.Chrome", "window", "conversation", composer};
        c.source = {"Chrome", "com.google.Chrome", "gmail-chrome-v1", std::nullopt, std::nullopt};
        c.turns = {{QUuid::createUuid(), ReplySpeaker::counterpart, "Can you send the deck?"}};
        c.evidence = {{"e-today", ReplyFactKind::commitment, "deck", "com.google.Chrome", "conversation", "Card",
                       QDateTime(QDate(2026, 12, 12), QTime(9, 0), Qt::UTC), ReplyEvidenceState::open},
                      {"e-old", ReplyFactKind::commitment, "scope", "com.google.Chrome", "conversation", "Card",
                       QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC), ReplyEvidenceState::open}};
        return c;
    }

    std::vector<Event> events(const QString &name) const
    {
        std::vector<Event> out;
        for (const Event &e : client->sent())
            if (e.name == name)
                out.push_back(e);
        return out;
    }

    QString stage() const
    {
        return Support::UserDefaults::standard().stringValue(ReplyCoordinator::stageKey).value_or(QString());
    }
};

Platform::AnalyticsValue text(const char *value)
{
    return QString::fromUtf8(value);
}

} // namespace

TEST_F(CoordinatorTest, RecordsEachOutcomeOfAFirstPreparation)
{
    struct Case {
        const char *name;
        ReplyGenerationResult result;
        const char *phase;
        const char *outcome;
        const char *stage;
        const char *failure;
    };
    const Case cases[] = {
        {"suggested", ReplyGenerationOutcome::suggestion("I'll send it tonight", {"e-today", "e-old"}), "ready",
         "suggested", "outcome:suggested", nullptr},
        {"no reply needed", ReplyGenerationOutcome::abstain(ReplyAbstention::noReplyNeeded), "abstained",
         "abstained_noReplyNeeded", "outcome:abstained-noReplyNeeded", nullptr},
        {"failed", ReplyGenerationError{"APIError", "status 500"}, "failed", "failed",
         "generation-failed:gmail-chrome-v1", "reply_generation_failed"},
    };
    ready();
    for (const Case &c : cases) {
        client = Platform::RecordingAnalyticsClient::install();
        reports.clear();
        generator->calls.clear();
        coordinator->prepare(context());
        EXPECT_EQ(stage(), "generation-start:gmail-chrome-v1") << c.name;
        ASSERT_EQ(generator->calls.size(), 1u);
        EXPECT_FALSE(generator->calls[0].revising || generator->calls[0].instruction);
        monotonic += 1234;
        generator->answer(0, c.result);
        settle();
        EXPECT_EQ(reports, (QStringList{"preparing", c.phase})) << c.name;
        EXPECT_EQ(stage(), c.stage) << c.name;
        const auto prepared = events("reply_prepared");
        ASSERT_EQ(prepared.size(), 1u) << c.name;
        EXPECT_EQ(prepared[0].properties.at("outcome"), text(c.outcome)) << c.name;
        EXPECT_EQ(prepared[0].properties.at("ms"), Platform::AnalyticsValue(qint64(1234))) << c.name;
        EXPECT_EQ(prepared[0].properties.at("generation_mode"), text("local"));
        const auto failures = events("failure");
        EXPECT_EQ(failures.size(), c.failure ? 1u : 0u) << c.name;
        if (c.failure) {
            EXPECT_EQ(failures[0].properties.at("kind"), text(c.failure));
        }
        if (QString(c.name) == "suggested") {
            EXPECT_EQ(prepared[0].properties.at("evidence_used"), Platform::AnalyticsValue(qint64(2)));
            const auto used = events("reply_evidence_used");
            ASSERT_EQ(used.size(), 1u);
            EXPECT_EQ(used[0].properties.at("count"), Platform::AnalyticsValue(qint64(2)));
            EXPECT_EQ(used[0].properties.at("prior_date_count"), Platform::AnalyticsValue(qint64(1)));
        }
        for (const Event &e : client->sent())
            for (const auto &[key, value] : e.properties)
                EXPECT_NE(value, text("I'll send it tonight")) << "no reply text in " << e.name.toStdString();
    }
}

TEST_F(CoordinatorTest, RevisionsAndIntents)
{
    ready();
    const ReplyContext c = context();
    coordinator->prepare(c);
    generator->answer(0, ReplyGenerationOutcome::suggestion("Sure, tonight"));
    settle();

    coordinator->revise(c, " \n ");
    EXPECT_EQ(generator->calls.size(), 1u) << "a blank instruction is ignored";
    coordinator->revise(c, "  make it warmer \n");
    ASSERT_EQ(generator->calls.size(), 2u);
    EXPECT_EQ(generator->calls[1].revising, "Sure, tonight");
    EXPECT_EQ(generator->calls[1].instruction, "make it warmer");
    generator->answer(1, ReplyGenerationOutcome::suggestion("Of course, tonight!"));
    settle();
    EXPECT_EQ(coordinator->machine().suggestion()->revisionCount, 1);
    EXPECT_EQ(events("reply_prepared").back().properties.at("outcome"), text("revised"));
    EXPECT_EQ(stage(), "outcome:revised");

    // An invitation: the generator asks for intent, then the intent is supplied.
    coordinator->prepare(c);
    generator->answer(2, ReplyGenerationOutcome::abstain(ReplyAbstention::userIntentRequired));
    settle();
    coordinator->supplyIntent(c, "say yes");
    ASSERT_EQ(generator->calls.size(), 4u);
    EXPECT_FALSE(generator->calls[3].revising);
    EXPECT_EQ(generator->calls[3].instruction, "say yes");
    generator->answer(3, ReplyGenerationError{"DecodingError", "missing key"});
    settle();
    EXPECT_EQ(reports.mid(reports.size() - 2), (QStringList{"preparing", "failed"}));
    EXPECT_EQ(events("reply_prepared").back().properties.at("outcome"), text("intent_failed"));
    EXPECT_EQ(events("failure").back().properties.at("kind"), text("reply_intent_failed"));
    EXPECT_EQ(stage(), "outcome:abstained-userIntentRequired") << "steering writes only outcome stages";
}

TEST_F(CoordinatorTest, PrepareBeforeTheProbeAnswersAbstains)
{
    coordinator->prepare(context());
    EXPECT_TRUE(generator->calls.empty());
    EXPECT_EQ(reports, (QStringList{"preparing", "abstained"}));
    EXPECT_EQ(coordinator->machine().phase(),
              Phase(ReplySessionMachine::Abstained{context().owner, ReplyAbstention::modelUnavailable}));
    const auto prepared = events("reply_prepared");
    ASSERT_EQ(prepared.size(), 1u);
    EXPECT_EQ(prepared[0].properties.at("outcome"), text("model_unavailable"));
    EXPECT_EQ(prepared[0].properties.at("ms"), Platform::AnalyticsValue(qint64(0)));
    EXPECT_EQ(stage(), QString()) << "no stage";
}

TEST_F(CoordinatorTest, SupersededGenerationsNeverReachTheSession)
{
    ready();
    coordinator->prepare(context());
    coordinator->prepare(context());
    ASSERT_EQ(generator->calls.size(), 2u);
    EXPECT_TRUE(generator->calls[0].cancel.isCancelled());
    generator->answer(0, ReplyGenerationOutcome::suggestion("old"));
    settle();
    EXPECT_EQ(reports, (QStringList{"preparing", "preparing"}));
    generator->answer(1, ReplyGenerationOutcome::suggestion("new"));
    settle();
    EXPECT_EQ(coordinator->machine().suggestion()->text, "new");

    // Observing the same composer leaves a running generation alone.
    coordinator->prepare(context());
    const size_t observedBefore = events("reply_context_observed").size();
    coordinator->observe(context());
    EXPECT_FALSE(generator->calls[2].cancel.isCancelled());
    EXPECT_EQ(events("reply_context_observed").size(), observedBefore);

    // After an invalidation nothing of the generation is reported or recorded.
    reports.clear();
    const size_t before = client->sent().size();
    coordinator->invalidate(std::nullopt);
    EXPECT_TRUE(generator->calls[2].cancel.isCancelled());
    generator->answer(2, ReplyGenerationOutcome::suggestion("late"));
    settle();
    EXPECT_EQ(reports, QStringList{"idle"});
    EXPECT_EQ(client->sent().size(), before);
}

TEST_F(CoordinatorTest, InsertionEvents)
{
    Support::UserDefaults::standard().setValue(Analytics::firstLaunchKey,
                                               double(now.toSecsSinceEpoch() - 90));
    ready();
    const ReplyContext c = context();
    coordinator->prepare(c);
    generator->answer(0, ReplyGenerationOutcome::suggestion("On my way", {"e-today"}));
    settle();

    ReplySuggestion stranger = *coordinator->machine().suggestion();
    stranger.id = QUuid::createUuid();
    auto suggestion = coordinator->beginInsertion(c.owner);
    ASSERT_TRUE(suggestion);
    coordinator->markInserted(stranger, "gmail-chrome-v1");
    EXPECT_TRUE(events("reply_inserted").empty()) << "not the suggestion being inserted";

    coordinator->markInsertionFailed(*suggestion, "gmail-chrome-v1", false);
    ASSERT_EQ(events("reply_insertion_failed").size(), 1u);
    coordinator->markInsertionFailed(*suggestion, "gmail-chrome-v1", true);
    EXPECT_EQ(events("reply_insertion_failed").size(), 1u) << "recorded only when the session took it";

    for (bool first : {true, false}) {
        suggestion = coordinator->beginInsertion(c.owner);
        if (!first) {
            coordinator->prepare(c);
            generator->answer(generator->calls.size() - 1, ReplyGenerationOutcome::suggestion("Again"));
            settle();
            suggestion = coordinator->beginInsertion(c.owner);
        }
        ASSERT_TRUE(suggestion);
        coordinator->markInserted(*suggestion, "gmail-chrome-v1");
        const Event inserted = events("reply_inserted").back();
        EXPECT_EQ(inserted.properties.at("first_contextual_insert"), Platform::AnalyticsValue(first));
        EXPECT_EQ(inserted.properties.count("time_to_first_use_ms"), first ? 1u : 0u);
        if (first) {
            EXPECT_EQ(inserted.properties.at("time_to_first_use_ms"), Platform::AnalyticsValue(qint64(90000)));
            EXPECT_EQ(inserted.properties.at("character_count"), Platform::AnalyticsValue(qint64(9)));
            EXPECT_EQ(inserted.properties.at("guidance_kind"), text("initial"));
            EXPECT_EQ(inserted.properties.at("evidence_used"), Platform::AnalyticsValue(qint64(1)));
        }
    }
}
