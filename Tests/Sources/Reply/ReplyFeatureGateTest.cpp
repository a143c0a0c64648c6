#include "Sources/Reply/ReplyFeatureGate.h"
#include "Platform/Fake/RecordingAnalyticsClient.h"
#include "Support/InfoOverride.h"
#include "Support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

using namespace Reply;
using Gate = ReplyFeatureGate::Gate;

namespace {

class FeatureGateTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Support::UserDefaults defaults{dir.filePath("defaults.json")};
    std::shared_ptr<Platform::RecordingAnalyticsClient> client = Platform::RecordingAnalyticsClient::install();

    void TearDown() override { Platform::AnalyticsClient::setShared(nullptr); }

    static void settle() { QCoreApplication::processEvents(); }
};

} // namespace

TEST_F(FeatureGateTest, StartsFromCacheElseBundleDefault)
{
    EXPECT_EQ(ReplyFeatureGate::rawValue(Gate::gmailChrome), "reply-gmail-chrome-v1");
    EXPECT_EQ(ReplyFeatureGate::cacheKey(Gate::replyLayer), "reply.flag.cached.reply-layer-v1");
    EXPECT_EQ(ReplyFeatureGate::gateFromRawValue("reply-slack-v1"), Gate::slack);
    EXPECT_EQ(ReplyFeatureGate::gateFromRawValue("reply-layer"), std::nullopt);

    {
        TestSupport::InfoOverride info(QJsonObject{});
        ReplyFeatureGate gate(defaults);
        EXPECT_EQ(gate.values().size(), 7u);
        for (Gate g : ReplyFeatureGate::allGates)
            EXPECT_FALSE(gate.isOn(g)) << "no cache and no bundle default: off";
        EXPECT_FALSE(gate.hasLoadedRemote());
    }
    {
        TestSupport::InfoOverride info(QJsonObject{{"APPReplyLayerDefaultEnabled", false}});
        defaults.setValue(ReplyFeatureGate::cacheKey(Gate::messages), true);
        defaults.setValue(ReplyFeatureGate::cacheKey(Gate::gmailSafari), 1); // not a Bool
        ReplyFeatureGate gate(defaults);
        EXPECT_TRUE(gate.isOn(Gate::messages));
        EXPECT_FALSE(gate.isOn(Gate::replyLayer));
        EXPECT_FALSE(gate.isOn(Gate::gmailSafari));
    }
    {
        TestSupport::InfoOverride info(QJsonObject{{"APPReplyLayerDefaultEnabled", true}});
        ReplyFeatureGate gate(defaults);
        EXPECT_TRUE(gate.isOn(Gate::replyLayer));
        EXPECT_TRUE(gate.isOn(Gate::gmailSafari)) << "a cached number leaves the bundle default";
    }
}

TEST_F(FeatureGateTest, AppliesOnlyBooleanRemoteFlagsAndCachesThem)
{
    TestSupport::InfoOverride info(QJsonObject{{"APPReplyLayerDefaultEnabled", true}});
    ReplyFeatureGate gate(defaults);
    int changes = 0;
    QObject::connect(&gate, &ReplyFeatureGate::valuesChanged, [&] { ++changes; });

    client->setFlag("reply-layer-v1", false);
    client->setFlag("reply-messages-v1", QStringLiteral("variant-b"));
    client->setFlag("reply-gmail-chrome-v1", 1);
    client->setFlag("reply-linkedin-chrome-v1", true);
    gate.refresh();
    EXPECT_EQ(client->pendingReloads(), 1);
    client->completeReloads();
    EXPECT_FALSE(gate.hasLoadedRemote()) << "applying is posted, never run inside the completion";
    settle();

    EXPECT_TRUE(gate.hasLoadedRemote());
    EXPECT_FALSE(gate.isOn(Gate::replyLayer));
    EXPECT_TRUE(gate.isOn(Gate::messages)) << "a string variant leaves the gate";
    EXPECT_TRUE(gate.isOn(Gate::gmailChrome)) << "a numeric flag leaves the gate";
    EXPECT_TRUE(gate.isOn(Gate::linkedinChrome));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(defaults.object(ReplyFeatureGate::cacheKey(Gate::replyLayer)), QVariant(false));
    EXPECT_FALSE(defaults.hasStoredValue(ReplyFeatureGate::cacheKey(Gate::messages)));
    EXPECT_FALSE(defaults.hasStoredValue(ReplyFeatureGate::cacheKey(Gate::gmailChrome)));

    // A later answer without a flag keeps that gate's last value.
    Platform::AnalyticsClient::setShared(nullptr);
    client = Platform::RecordingAnalyticsClient::install();
    client->setFlag("reply-messages-v1", false);
    gate.refresh();
    client->completeReloads();
    settle();
    EXPECT_FALSE(gate.isOn(Gate::replyLayer));
    EXPECT_FALSE(gate.isOn(Gate::messages));

    // The next launch starts from the cache.
    TestSupport::InfoOverride noDefault(QJsonObject{});
    ReplyFeatureGate next(defaults);
    EXPECT_TRUE(next.isOn(Gate::linkedinChrome));
    EXPECT_FALSE(next.isOn(Gate::gmailChrome));
}

TEST_F(FeatureGateTest, CompletionFromAnotherThreadAppliesOnTheMainThread)
{
    TestSupport::InfoOverride info(QJsonObject{});
    auto gate = std::make_unique<ReplyFeatureGate>(defaults);
    QThread *appliedOn = nullptr;
    QObject::connect(gate.get(), &ReplyFeatureGate::hasLoadedRemoteChanged,
                     [&] { appliedOn = QThread::currentThread(); });
    client->setFlag("reply-layer-v1", true);
    gate->refresh();
    std::unique_ptr<QThread> worker(QThread::create([this] { client->completeReloads(); }));
    worker->start();
    worker->wait();
    settle();
    EXPECT_EQ(appliedOn, QCoreApplication::instance()->thread());
    EXPECT_TRUE(gate->isOn(Gate::replyLayer));

    // A gate destroyed before the answer is skipped.
    gate->refresh();
    gate.reset();
    client->completeReloads();
    settle();
}
