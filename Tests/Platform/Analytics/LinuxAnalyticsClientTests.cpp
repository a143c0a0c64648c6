#include "Platform/Linux/LinuxAnalyticsClient.h"

#include "Tests/Support/StubBackend.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

using TestSupport::StubBackend;

// Runs the event loop until `done` holds or ten seconds pass.
bool spinUntil(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

Platform::AnalyticsConfiguration configuration(const std::optional<QUrl> &host)
{
    Platform::AnalyticsConfiguration c;
    c.projectToken = QStringLiteral("project");
    c.host = host;
    return c;
}

TEST(LinuxAnalyticsClient, WithoutHostItIsInactive)
{
    Platform::LinuxAnalyticsClient client;
    client.setup(configuration(std::nullopt));
    client.capture("app_launch", {{"platform", QString("linux")}});
    bool completed = false;
    client.reloadFeatureFlags([&] { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_FALSE(client.featureFlag("reply-layer").isValid());
}

TEST(LinuxAnalyticsClient, SendsEventsCapturedWhileOptedInAndLoadsFlags)
{
    StubBackend backend;
    backend.on("v1/flags", [](const StubBackend::Request &) {
        return StubBackend::Answer::json(200, QJsonObject{{"flags", QJsonObject{{"reply-layer", true}}}});
    });
    backend.on("v1/events", [](const StubBackend::Request &) { return StubBackend::Answer::json(200, QJsonObject{}); });
    Platform::LinuxAnalyticsClient client;
    client.capture("before_setup", {});
    client.setup(configuration(backend.baseURL()));
    client.optOut();
    client.capture("while_out", {});
    client.optIn();
    client.capture("card_opened", {{"via", QString("toast")}, {"age_s", qint64(5)}, {"has_source", true}});

    ASSERT_TRUE(spinUntil([&] { return !backend.requests("v1/events").isEmpty(); }));
    const auto request = backend.requests("v1/events").first();
    EXPECT_EQ(request.json.value("token").toString(), "project");
    const QJsonArray events = request.json.value("events").toArray();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].toObject().value("event").toString(), "card_opened");
    EXPECT_EQ(events[0].toObject().value("properties").toObject(),
              (QJsonObject{{"via", "toast"}, {"age_s", 5}, {"has_source", true}}));

    int completions = 0;
    client.reloadFeatureFlags([&] { ++completions; });
    ASSERT_TRUE(spinUntil([&] { return completions > 0; }));
    EXPECT_EQ(client.featureFlag("reply-layer"), QVariant(true));
    EXPECT_FALSE(client.featureFlag("unknown").isValid());
    EXPECT_EQ(completions, 1);
}

} // namespace
