#include "Sources/Services/Analytics.h"

#include "APPKit/Support/UserDefaults.h"
#include "Tests/Support/InfoOverride.h"
#include "Tests/Support/LogCapture.h"
#include "Platform/Fake/RecordingAnalyticsClient.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using Platform::AnalyticsProperties;
using Platform::RecordingAnalyticsClient;
using Event = RecordingAnalyticsClient::Event;

namespace {

const QString consentKey = QStringLiteral("analytics.collectionEnabled.v1");

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Support::UserDefaults::standard().reset();
        client = RecordingAnalyticsClient::install();
    }
    void TearDown() override { Platform::AnalyticsClient::setShared(nullptr); }

    Support::UserDefaults &store() { return Support::UserDefaults::standard(); }
    std::shared_ptr<RecordingAnalyticsClient> client;
};

TEST_F(AnalyticsTest, StartWithConsentOffConfiguresOptedOutAndSendsNothing)
{
    store().setValue(consentKey, false);
    TestSupport::LogCapture log(QStringLiteral("com.larkspur.vellum.mac.analytics"));

    Analytics::start();

    ASSERT_TRUE(client->configuration());
    EXPECT_TRUE(client->configuration()->optOut);
    EXPECT_FALSE(client->configuration()->captureApplicationLifecycleEvents);
    EXPECT_FALSE(client->configuration()->captureScreenViews);
    EXPECT_TRUE(client->captured().empty());
    EXPECT_TRUE(log.contains(QStringLiteral("app_launch")));
    EXPECT_TRUE(store().doubleValue(Analytics::firstLaunchKey).has_value());
}

TEST_F(AnalyticsTest, StartSendsLaunchAndKeepsTheFirstLaunchTime)
{
    TestSupport::InfoOverride info(QJsonObject{{"APPVersion", "2.3.1"}, {"APPBuild", "77"}});
    store().setValue(Analytics::onboardingCompletedKey, true);
    store().setValue(Analytics::firstLaunchKey, 1000.5);

    Analytics::start();

    EXPECT_FALSE(client->configuration()->optOut);
    EXPECT_FALSE(client->configuration()->host.has_value());
    ASSERT_EQ(client->sent().size(), 1u);
    EXPECT_EQ(client->sent()[0], (Event{"app_launch",
                                        {{"version", QString("2.3.1")},
                                         {"build", QString("77")},
                                         {"platform", QString("linux")},
                                         {"onboarding_completed", true}}}));
    EXPECT_EQ(store().doubleValue(Analytics::firstLaunchKey), 1000.5);
}

TEST_F(AnalyticsTest, LaunchVersionFallsBackOnlyWhenNotText)
{
    struct Case {
        QJsonObject info;
        QString version;
        QString build;
    };
    const Case cases[] = {
        {QJsonObject{}, "unknown", "unknown"},
        {QJsonObject{{"APPVersion", ""}, {"APPBuild", 12}}, "", "unknown"},
        {QJsonObject{{"APPVersion", true}, {"APPBuild", "12"}}, "unknown", "12"},
    };
    for (const Case &c : cases) {
        client = RecordingAnalyticsClient::install();
        TestSupport::InfoOverride info(c.info);
        Analytics::start();
        const std::vector<Event> sent = client->sent();
        ASSERT_EQ(sent.size(), 1u);
        const AnalyticsProperties &p = sent[0].properties;
        EXPECT_EQ(std::get<QString>(p.at("version")), c.version);
        EXPECT_EQ(std::get<QString>(p.at("build")), c.build);
    }
}

TEST_F(AnalyticsTest, ConsentIsReadAtEveryCapture)
{
    TestSupport::LogCapture log;
    Analytics::capture("a", {});
    Analytics::setCollectionEnabled(false);
    EXPECT_TRUE(log.text().split('\n').contains(QStringLiteral("analytics_collection enabled=false")));
    EXPECT_EQ(store().object(consentKey), QVariant(false));
    Analytics::capture("b", {});
    store().remove(consentKey); // an absent key counts as on: handed over, but the client is still opted out
    Analytics::capture("c", {});
    Analytics::setCollectionEnabled(false);
    Analytics::capture("d", {});
    Analytics::setCollectionEnabled(true);
    Analytics::capture("e", {});

    EXPECT_EQ(client->sentNames(), (QStringList{"a", "e"}));
    ASSERT_EQ(client->captured().size(), 3u); // b and d never reached the client
    EXPECT_EQ(client->captured()[1].name, "c");
    EXPECT_EQ(client->optOutCount(), 2);
    EXPECT_EQ(client->optInCount(), 1);
}

TEST_F(AnalyticsTest, FailureSendsOnlyTheKindAndKeepsTheDetailOutOfTheLog)
{
    {
        TestSupport::LogCapture log;
        Analytics::failure("hold_save_failed", QStringLiteral("Calendar /home/ann/private.ics denied"));
        Analytics::failure("tap_disabled");
        EXPECT_FALSE(log.contains(QStringLiteral("private.ics")));
        EXPECT_TRUE(log.contains(QStringLiteral("failure hold_save_failed <private>")));
        EXPECT_TRUE(log.contains(QStringLiteral("failure tap_disabled <private>")));
    }
    EXPECT_EQ(client->sent(), (std::vector<Event>{{"failure", {{"kind", QString("hold_save_failed")}}},
                                                  {"failure", {{"kind", QString("tap_disabled")}}}}));
    {
        TestSupport::LogCapture log(QStringLiteral("com.larkspur.vellum.mac.analytics"));
        Analytics::failure("hold_save_failed", QStringLiteral("detail-at-debug"));
        Analytics::failure("tap_disabled");
        EXPECT_TRUE(log.contains(QStringLiteral("failure hold_save_failed detail-at-debug")));
        // An absent detail is logged as the empty text.
        EXPECT_TRUE(log.text().split('\n').contains(QStringLiteral("failure tap_disabled ")));
    }
}

TEST_F(AnalyticsTest, FailureWhileConsentIsOffIsStillLogged)
{
    Analytics::setCollectionEnabled(false);
    TestSupport::LogCapture log;
    Analytics::failure("notes_sync_failed", QStringLiteral("x"));
    EXPECT_TRUE(log.contains(QStringLiteral("failure notes_sync_failed")));
    EXPECT_TRUE(client->sent().empty());
}

TEST(AnalyticsValues, ConfidenceBuckets)
{
    const std::pair<double, QString> cases[] = {
        {0.0, "<0.85"}, {0.8499, "<0.85"}, {0.85, "0.85-0.9"}, {0.8999, "0.85-0.9"},
        {0.9, "0.9-0.95"}, {0.9499, "0.9-0.95"}, {0.95, "0.95+"}, {1.0, "0.95+"},
    };
    for (const auto &[confidence, bucket] : cases)
        EXPECT_EQ(Analytics::confidenceBucket(confidence), bucket) << confidence;
}

TEST(AnalyticsValues, WholeSecondsTruncateTowardZero)
{
    const std::pair<double, qint64> cases[] = {{0.0, 0}, {59.99, 59}, {60.0, 60}, {-1.5, -1}, {std::nan(""), 0}};
    for (const auto &[seconds, whole] : cases)
        EXPECT_EQ(Analytics::wholeSeconds(seconds), whole) << seconds;
}

TEST_F(AnalyticsTest, TypedWrappersBuildTheirEvents)
{
    store().setValue(QStringLiteral("cloudRepliesEnabled"), true);
    Analytics::dictationSession(12.9, 140);
    Analytics::insertion("inserted", 35);
    Analytics::replyModelReadiness(true);
    store().setValue(QStringLiteral("cloudRepliesEnabled"), false);
    Analytics::replyModelReadiness(false);
    Analytics::replyCalendarGrounding("gmail-chrome-v1", "verified", 2);
    Analytics::replyEvidenceUsed("messages-native-v1", 3, 1);
    Analytics::replyEvidencePromoted("gmail-safari-v1", "commitment", 0.9);
    Analytics::cardOpened("toast", true, 3600.7);
    Analytics::cardClosed(86400.2, false, "board");
    Analytics::cardHandoff("web-assistant", "webPrefill", true);
    Analytics::cardSourceVisited("detail", QStringLiteral("com.google.Chrome"));
    Analytics::cardSourceVisited("detail", std::nullopt);

    const std::vector<Event> expected = {
        {"dictation_session", {{"seconds", qint64(12)}, {"chars", qint64(140)}}},
        {"insertion", {{"outcome", QString("inserted")}, {"settle_ms", qint64(35)}}},
        {"reply_model_readiness", {{"ready", true}, {"generation_mode", QString("cloud")}}},
        {"reply_model_readiness", {{"ready", false}, {"generation_mode", QString("local")}}},
        {"reply_calendar_grounding", {{"adapter", QString("gmail-chrome-v1")}, {"outcome", QString("verified")}, {"fact_count", qint64(2)}}},
        {"reply_evidence_used", {{"adapter", QString("messages-native-v1")}, {"count", qint64(3)}, {"prior_date_count", qint64(1)}}},
        {"reply_evidence_promoted", {{"adapter", QString("gmail-safari-v1")}, {"kind", QString("commitment")}, {"confidence_bucket", QString("0.9-0.95")}}},
        {"card_opened", {{"via", QString("toast")}, {"has_source", true}, {"age_s", qint64(3600)}}},
        {"card_closed", {{"age_s", qint64(86400)}, {"had_handoff", false}, {"via", QString("board")}}},
        {"card_handoff", {{"target", QString("web-assistant")}, {"kind", QString("webPrefill")}, {"ok", true}}},
        {"card_source_visited", {{"via", QString("detail")}, {"source_app", QString("com.google.Chrome")}}},
        {"card_source_visited", {{"via", QString("detail")}, {"source_app", QString("none")}}},
    };
    EXPECT_EQ(client->sent(), expected);
}

} // namespace
