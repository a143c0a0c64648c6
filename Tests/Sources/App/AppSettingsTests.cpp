#include "Sources/App/AppSettings.h"

#include "APPKit/Support/UserDefaults.h"
#include "Platform/Fake/RecordingAnalyticsClient.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

struct Switch {
    const char *key;
    bool (AppSettings::*get)() const;
    void (AppSettings::*set)(bool);
    void (AppSettings::*changed)(bool);
    bool fallback;
};

const Switch keyedSwitches[] = {
    {"contextualRepliesEnabled", &AppSettings::contextualRepliesEnabled, &AppSettings::setContextualRepliesEnabled, &AppSettings::contextualRepliesEnabledChanged, true},
    {"replyMessagesEnabled", &AppSettings::replyMessagesEnabled, &AppSettings::setReplyMessagesEnabled, &AppSettings::replyMessagesEnabledChanged, true},
    {"replyGmailEnabled", &AppSettings::replyGmailEnabled, &AppSettings::setReplyGmailEnabled, &AppSettings::replyGmailEnabledChanged, true},
    {"gmailHistoryEnabled", &AppSettings::gmailHistoryEnabled, &AppSettings::setGmailHistoryEnabled, &AppSettings::gmailHistoryEnabledChanged, true},
    {"replyLinkedInEnabled", &AppSettings::replyLinkedInEnabled, &AppSettings::setReplyLinkedInEnabled, &AppSettings::replyLinkedInEnabledChanged, true},
    {"cloudRepliesEnabled", &AppSettings::cloudRepliesEnabled, &AppSettings::setCloudRepliesEnabled, &AppSettings::cloudRepliesEnabledChanged, false},
    {"detectCommitments", &AppSettings::detectCommitments, &AppSettings::setDetectCommitments, &AppSettings::detectCommitmentsChanged, true},
    {"captureSourceContext", &AppSettings::captureSourceContext, &AppSettings::setCaptureSourceContext, &AppSettings::captureSourceContextChanged, true},
    {"demoMode", &AppSettings::demoMode, &AppSettings::setDemoMode, &AppSettings::demoModeChanged, false},
    {"importMessages", &AppSettings::importMessages, &AppSettings::setImportMessages, &AppSettings::importMessagesChanged, false},
};

const QString consentKey = QStringLiteral("analytics.collectionEnabled.v1");

class AppSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store().reset();
        client = Platform::RecordingAnalyticsClient::install();
    }
    void TearDown() override { Platform::AnalyticsClient::setShared(nullptr); }
    static Support::UserDefaults &store() { return Support::UserDefaults::standard(); }
    std::shared_ptr<Platform::RecordingAnalyticsClient> client;
};

TEST_F(AppSettingsTest, FirstLaunchReadsRegisteredDefaultsAndWritesNothing)
{
    AppSettings settings;
    for (const Switch &s : keyedSwitches) {
        EXPECT_EQ((settings.*s.get)(), s.fallback) << s.key;
        EXPECT_FALSE(store().hasStoredValue(s.key)) << s.key;
    }
    EXPECT_TRUE(settings.productAnalyticsEnabled());
    EXPECT_FALSE(store().hasStoredValue(consentKey));
}

TEST_F(AppSettingsTest, EveryAssignmentWritesAndOnlyChangesNotify)
{
    AppSettings settings;
    for (const Switch &s : keyedSwitches) {
        QSignalSpy spy(&settings, s.changed);
        (settings.*s.set)(s.fallback); // unchanged: written, not notified
        EXPECT_TRUE(store().hasStoredValue(s.key)) << s.key;
        EXPECT_EQ(spy.count(), 0) << s.key;
        (settings.*s.set)(!s.fallback);
        (settings.*s.set)(!s.fallback);
        EXPECT_EQ(spy.count(), 1) << s.key;
        EXPECT_EQ((settings.*s.get)(), !s.fallback) << s.key;
        EXPECT_EQ(store().object(s.key), QVariant(!s.fallback)) << s.key;
    }
}

TEST_F(AppSettingsTest, TheDemoForOneRunShowsTheDemoBoardButLeavesTheStoredChoice)
{
    {
        AppSettings settings;
        settings.setDemoMode(false);
        QSignalSpy spy(&settings, &AppSettings::demoModeChanged);
        settings.showDemoForThisRun();
        settings.showDemoForThisRun();
        EXPECT_TRUE(settings.demoMode());
        EXPECT_EQ(spy.count(), 1);
        EXPECT_EQ(store().object("demoMode"), QVariant(false));
    }
    EXPECT_FALSE(AppSettings().demoMode());
}

TEST_F(AppSettingsTest, ValuesAreReadOnceAndSurviveARestart)
{
    {
        AppSettings settings;
        settings.setCloudRepliesEnabled(true);
        settings.setDetectCommitments(false);
        store().remove(QStringLiteral("detectCommitments")); // seen only at the next launch
        EXPECT_FALSE(settings.detectCommitments());
    }
    AppSettings relaunched;
    EXPECT_TRUE(relaunched.cloudRepliesEnabled());
    EXPECT_TRUE(relaunched.detectCommitments()); // the registered default applies again
}

TEST_F(AppSettingsTest, AnalyticsSwitchStoresConsentAndOptsOutEveryTime)
{
    AppSettings settings;
    QSignalSpy spy(&settings, &AppSettings::productAnalyticsEnabledChanged);
    settings.setProductAnalyticsEnabled(false);
    settings.setProductAnalyticsEnabled(false);
    EXPECT_EQ(store().object(consentKey), QVariant(false));
    EXPECT_EQ(client->optOutCount(), 2);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(AppSettings().productAnalyticsEnabled());

    settings.setProductAnalyticsEnabled(true);
    EXPECT_EQ(client->optInCount(), 1);
    EXPECT_EQ(store().object(consentKey), QVariant(true));
}

} // namespace
