// The transcriber and the capture session over a fake microphone, the stub
// backend for the speech token and the stub speech service, with the waits
// on a fake scheduler.
#include "Sources/Capture/CaptureSession.h"

#include "Platform/Fake/FakeAudioInput.h"
#include "Platform/Fake/RecordingAnalyticsClient.h"
#include "Tests/Support/Await.h"
#include "Tests/Support/BackendSession.h"
#include "Tests/Support/InfoOverride.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManualClock.h"
#include "Tests/Support/StubBackend.h"
#include "Tests/Support/StubSpeechServer.h"

#include <gtest/gtest.h>

namespace {

using namespace Capture;
using namespace std::chrono_literals;
using Platform::RecordingAnalyticsClient;
using TestSupport::StubBackend;
using TestSupport::StubSpeechServer;
using Kind = LiveTranscriber::State::Kind;

PcmBuffer constantBuffer(float value, int frames = 1024)
{
    return PcmBuffer{48000, 2, std::vector<float>(size_t(frames) * 2, value)};
}

class TranscriberTest : public testing::Test {
protected:
    TranscriberTest() : scheduler(clock)
    {
        info.set({{"APPAPIBaseURL", backend.baseURL().toString()}, {"APPSpeechStreamingURL", server.url().toString()}});
        analytics = RecordingAnalyticsClient::install();
        input = new Platform::FakeAudioInput;
        environment.makeAudioInput = [this] {
            return std::unique_ptr<Platform::AudioInput>(std::exchange(input, nullptr));
        };
        environment.scheduler = &scheduler;
        environment.now = clock.asNow();
    }
    ~TranscriberTest() override
    {
        Platform::AnalyticsClient::setShared(nullptr);
        delete input;
    }

    void scriptToken(const QString &token = QStringLiteral("secret-token-1"))
    {
        backend.script("api/stt-token", StubBackend::Answer::json(200, QJsonObject{{"token", token}, {"expires_in", 60}}));
    }

    std::vector<QString> failures() const
    {
        std::vector<QString> kinds;
        for (const auto &event : analytics->sent())
            if (event.name == "failure")
                kinds.push_back(std::get<QString>(event.properties.at("kind")));
        return kinds;
    }
    int sessionsRecorded() const
    {
        int count = 0;
        for (const auto &event : analytics->sent())
            count += event.name == "dictation_session";
        return count;
    }

    TestSupport::BackendSession backendSession; // the backend with an anonymous session
    StubBackend &backend = backendSession.backend;
    TestSupport::InfoOverride &info = backendSession.info;
    StubSpeechServer server;
    TestSupport::ManualClock clock;
    TestSupport::FakeScheduler scheduler;
    std::shared_ptr<RecordingAnalyticsClient> analytics;
    Platform::FakeAudioInput *input; // owned by the transcriber once made
    LiveTranscriber::Environment environment;
};

TEST_F(TranscriberTest, ListensPublishesTurnsAndConfirmsTheEnd)
{
    TestSupport::LogCapture log(QStringLiteral("com.larkspur.vellum.mac.*"));
    scriptToken();
    server.onForceEndpoint = {StubSpeechServer::turn(0, "Hello.", true, true)};
    LiveTranscriber transcriber(environment);
    Platform::FakeAudioInput *microphone = input;
    QStringList finalTurns;
    transcriber.onFinalTurn = [&](const QString &text) { finalTurns.append(text); };
    TestSupport::await(transcriber.start());
    ASSERT_EQ(transcriber.state(), LiveTranscriber::State::listening());
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return server.connectionCount() == 1; }));
    EXPECT_EQ(server.queries.first().queryItemValue("token"), "secret-token-1");

    microphone->push(constantBuffer(0.5f));
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return transcriber.level() > 0.49; }));
    EXPECT_NEAR(transcriber.level(), 0.5, 1e-6);

    server.sendText(StubSpeechServer::turn(0, "hello"));
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return transcriber.transcript() == "hello"; }));
    TestSupport::await(transcriber.finishUtterance());
    EXPECT_EQ(transcriber.transcript(), "Hello.");
    EXPECT_FALSE(transcriber.needsTranscriptReview());
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return !finalTurns.isEmpty(); }));
    EXPECT_EQ(finalTurns, QStringList{"Hello."});

    clock.advance(5s);
    transcriber.stop();
    EXPECT_EQ(transcriber.state(), LiveTranscriber::State::idle());
    EXPECT_EQ(sessionsRecorded(), 1);
    const auto session = analytics->sent().back();
    EXPECT_EQ(std::get<qint64>(session.properties.at("seconds")), 5);
    EXPECT_EQ(std::get<qint64>(session.properties.at("chars")), 6);
    EXPECT_FALSE(log.contains("secret-token-1"));
    EXPECT_FALSE(log.contains(QString::number(server.url().port())));
}

TEST_F(TranscriberTest, SilentServiceLeavesTheTextForReviewAndStops)
{
    scriptToken();
    LiveTranscriber transcriber(environment);
    TestSupport::await(transcriber.start());
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return server.connectionCount() == 1; }));
    server.sendText(StubSpeechServer::turn(0, "half a thought"));
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return transcriber.transcript() == "half a thought"; }));
    bool done = false;
    auto finish = [&]() -> QCoro::Task<void> {
        co_await transcriber.finishUtterance();
        done = true;
    };
    auto finishing = finish();
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return server.texts.size() == 1; }));
    scheduler.advance(900ms);
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return done; }));
    EXPECT_EQ(transcriber.transcript(), "half a thought");
    EXPECT_TRUE(transcriber.needsTranscriptReview());
    EXPECT_EQ(transcriber.state(), LiveTranscriber::State::idle());
}

TEST_F(TranscriberTest, DroppedConnectionGoesOfflineAndStopsTheMeter)
{
    scriptToken();
    LiveTranscriber transcriber(environment);
    Platform::FakeAudioInput *microphone = input;
    TestSupport::await(transcriber.start());
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return server.connectionCount() == 1; }));
    for (int i = 0; i < 3; ++i)
        microphone->push(constantBuffer(0.3f));
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return transcriber.level() > 0; }));
    server.dropConnection();
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return transcriber.state().kind == Kind::offline; }));
    EXPECT_EQ(transcriber.state().reason, "stream receive failed");
    EXPECT_EQ(transcriber.level(), 0);
    EXPECT_EQ(transcriber.bands(), SpectrumAnalyzer::Bands{});
    EXPECT_FALSE(microphone->isRunning());
}

TEST_F(TranscriberTest, EarlyAudioIsHeldUntilTheEngineAttaches)
{
    scriptToken();
    LiveTranscriber transcriber(environment);
    Platform::FakeAudioInput *microphone = input;
    auto starting = transcriber.start(); // now waiting for the token
    ASSERT_TRUE(microphone->isRunning());
    for (int i = 0; i < 500; ++i)
        microphone->push(constantBuffer(float(i + 1) / 1000.0f));
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return transcriber.state().kind == Kind::listening; }));
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return server.frames.size() == 400; }));
    // Each frame is mostly its buffer's level: buffers 101...500, in order.
    for (int i = 0; i < 400; i += 57) {
        const auto *samples = reinterpret_cast<const qint16 *>(server.frames[i].constData());
        const qsizetype middle = server.frames[i].size() / 4;
        EXPECT_NEAR(samples[middle], (i + 101) / 1000.0 * 32767, 40) << i;
    }
}

TEST_F(TranscriberTest, StopDuringTheTokenRequestLetsTheNextStartGoAhead)
{
    backend.script("api/stt-token", StubBackend::Answer::json(200, QJsonObject{{"token", "late"}}).after(3000ms));
    scriptToken(QStringLiteral("second"));
    LiveTranscriber transcriber(environment);
    auto first = transcriber.start();
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return backend.requests("api/stt-token").size() == 1; }));
    transcriber.stop();
    auto second = transcriber.start();
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return transcriber.state().kind == Kind::listening; }, 2000ms));
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return server.connectionCount() == 1; }));
    EXPECT_EQ(server.queries.first().queryItemValue("token"), "second");
    EXPECT_EQ(sessionsRecorded(), 0); // the first start never listened
}

TEST_F(TranscriberTest, TokenAndConfigurationFailures)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        std::vector<QString> failures;
        bool tokenRequested;
    };
    const std::vector<Case> cases = {
        {"no token", [&] { backend.script("api/stt-token", StubBackend::Answer::json(200, QJsonObject{})); }, {}, true},
        {"empty token", [&] { scriptToken(QString()); }, {}, true},
        {"server error", [&] { backend.script("api/stt-token", StubBackend::Answer::error(500, "boom")); },
         {"stt_token_unavailable"}, true},
        {"not json", [&] { backend.script("api/stt-token", StubBackend::Answer::raw(200, "<html>")); },
         {"stt_token_unavailable"}, true},
        {"no backend", [&] { info.set({{"APPSpeechStreamingURL", server.url().toString()}}); }, {"stt_token_unavailable"}, false},
        {"plain ws elsewhere", [&] {
             info.set({{"APPAPIBaseURL", backend.baseURL().toString()}, {"APPSpeechStreamingURL", "ws://speech.example.com/v3/ws"}});
         }, {}, false},
        {"no address", [&] { info.set({{"APPAPIBaseURL", backend.baseURL().toString()}, {"APPSpeechStreamingURL", ""}}); }, {}, false},
    };
    for (const Case &c : cases) {
        info.set({{"APPAPIBaseURL", backend.baseURL().toString()}, {"APPSpeechStreamingURL", server.url().toString()}});
        backend.clearLog();
        analytics = RecordingAnalyticsClient::install();
        input = new Platform::FakeAudioInput;
        Platform::FakeAudioInput *microphone = input;
        c.arrange();
        LiveTranscriber transcriber(environment);
        TestSupport::await(transcriber.start());
        EXPECT_EQ(transcriber.state(), LiveTranscriber::State::offline("Can't reach transcription right now")) << c.name;
        EXPECT_EQ(failures(), c.failures) << c.name;
        EXPECT_EQ(!backend.requests("api/stt-token").isEmpty(), c.tokenRequested) << c.name;
        EXPECT_FALSE(microphone->isRunning()) << c.name;
        TestSupport::await(transcriber.finishUtterance()); // no engine: nothing changes
        EXPECT_EQ(transcriber.transcript(), "") << c.name;
    }
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(TranscriberTest, MissingMicrophone)
{
    input->deviceFormat = std::nullopt;
    LiveTranscriber transcriber(environment);
    TestSupport::await(transcriber.start());
    EXPECT_EQ(transcriber.state(), LiveTranscriber::State::offline("No microphone is available. Check your input device."));
    EXPECT_TRUE(backend.requests("api/stt-token").isEmpty());
}

TEST(LiveTranscriber, RmsOfTheFirstChannel)
{
    EXPECT_DOUBLE_EQ(LiveTranscriber::rms(PcmBuffer{48000, 2, {0.5f, 9.0f, -0.5f, 9.0f}}), 0.5);
    EXPECT_DOUBLE_EQ(LiveTranscriber::rms(PcmBuffer{48000, 1, {3.0f, 3.0f}}), 1.0);
    EXPECT_DOUBLE_EQ(LiveTranscriber::rms(PcmBuffer{48000, 1, {std::nanf(""), 0.0f}}), 0.0);
    EXPECT_DOUBLE_EQ(LiveTranscriber::rms(PcmBuffer{48000, 1, {}}), 0.0);
}

TEST_F(TranscriberTest, WarmSessionIsReusedThenExpires)
{
    scriptToken();
    server.onForceEndpoint = {StubSpeechServer::turn(0, "One.", true, true)};
    CaptureSession capture(environment);
    CaptureSession &session = capture;
    TestSupport::await(session.begin());
    ASSERT_EQ(session.transcriber().state(), LiveTranscriber::State::listening());
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return server.connectionCount() == 1; }));
    TestSupport::await(session.endUtterance());
    EXPECT_EQ(session.transcriber().transcript(), "One.");
    EXPECT_TRUE(session.hasExpiry());

    scheduler.advance(10s);
    TestSupport::await(session.begin());
    EXPECT_FALSE(session.hasExpiry());
    EXPECT_EQ(session.transcriber().transcript(), "");
    EXPECT_EQ(backend.requests("api/stt-token").size(), 1); // no second token
    server.onForceEndpoint = {StubSpeechServer::turn(1, "Two.", true, true)};
    TestSupport::await(session.endUtterance());
    EXPECT_EQ(session.transcriber().transcript(), "Two.");
    TestSupport::await(session.endUtterance()); // a second end re-arms the one expiry
    EXPECT_EQ(sessionsRecorded(), 0);

    scheduler.advance(299s);
    EXPECT_EQ(session.transcriber().state(), LiveTranscriber::State::listening());
    scheduler.advance(1s);
    EXPECT_EQ(session.transcriber().state(), LiveTranscriber::State::idle());
    EXPECT_EQ(sessionsRecorded(), 1);
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return server.texts.contains(R"({"type":"Terminate"})"); }));
    scheduler.advance(600ms);
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return server.closeCode.has_value(); }));
    EXPECT_EQ(*server.closeCode, 1000);
}

} // namespace
