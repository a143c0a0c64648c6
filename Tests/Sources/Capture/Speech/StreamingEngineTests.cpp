// The streaming engine against the stub speech service over real WebSockets
// on loopback; the engine's waits run on a fake scheduler.
#include "Sources/Capture/AssemblyAIStreamingEngine.h"
#include "Sources/Capture/WebSocketTranscriptionSocket.h"

#include "Tests/Support/Await.h"
#include "Tests/Support/ManualClock.h"
#include "Tests/Support/StubSpeechServer.h"

#include <QFile>
#include <QSslKey>
#include <gtest/gtest.h>
#include <cmath>

namespace {

using namespace Capture;
using namespace std::chrono_literals;
using TestSupport::StubSpeechServer;

PcmBuffer stereoTone(long long firstFrame, int frames = 1024, double rate = 48000)
{
    PcmBuffer buffer{rate, 2, {}};
    for (long long n = firstFrame; n < firstFrame + frames; ++n) {
        const float s = 0.4f * float(std::sin(2 * M_PI * 1000 * double(n) / rate));
        buffer.samples.push_back(s);
        buffer.samples.push_back(s);
    }
    return buffer;
}

struct Session {
    explicit Session(StubSpeechServer &server, std::optional<QString> model = std::nullopt, QStringList keyterms = {},
                     AssemblyAIStreamingEngine::SocketFactory factory = {})
        : scheduler(clock)
    {
        engine = AssemblyAIStreamingEngine::make({server.url(), QStringLiteral("tok/en+1"), model, keyterms, 900ms,
                                                  std::move(factory), &scheduler});
        auto started = TestSupport::await(engine->start());
        stream = std::get<std::shared_ptr<TranscriptEventStream>>(started);
        reader = read();
    }

    // The reader must end before its frame goes: a pending wake-up would
    // otherwise resume a destroyed coroutine.
    ~Session()
    {
        stream->finish();
        StubSpeechServer::waitUntil([this] { return ended; }, std::chrono::seconds(5));
    }

    QCoro::Task<void> read()
    {
        while (auto event = co_await stream->next())
            events.push_back(*event);
        ended = true;
    }

    TestSupport::ManualClock clock;
    TestSupport::FakeScheduler scheduler;
    std::shared_ptr<AssemblyAIStreamingEngine> engine;
    std::shared_ptr<TranscriptEventStream> stream;
    std::vector<TranscriptEvent> events;
    bool ended = false;
    QCoro::Task<void> reader;
};

TEST(StreamingEngine, SessionAddressCarriesTheQueryInOrder)
{
    StubSpeechServer server;
    {
        Session session(server);
        ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return server.connectionCount() == 1; }));
    }
    EXPECT_EQ(server.requestPaths.first(), "/v3/ws");
    const auto items = server.queries.first().queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0], qMakePair(QStringLiteral("token"), QStringLiteral("tok/en+1")));
    EXPECT_EQ(items[1], qMakePair(QStringLiteral("sample_rate"), QStringLiteral("16000")));
    EXPECT_EQ(items[2], qMakePair(QStringLiteral("encoding"), QStringLiteral("pcm_s16le")));
    EXPECT_EQ(items[3], qMakePair(QStringLiteral("format_turns"), QStringLiteral("true")));

    {
        Session session(server, QStringLiteral("m"), {"a", "b"});
        ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return server.connectionCount() == 2; }));
    }
    const auto more = server.queries.last().queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(more.size(), 6);
    EXPECT_EQ(more[4], qMakePair(QStringLiteral("speech_model"), QStringLiteral("m")));
    EXPECT_EQ(more[5], qMakePair(QStringLiteral("keyterms_prompt"), QStringLiteral(R"(["a","b"])")));
}

TEST(StreamingEngine, AudioSentBeforeTheHandshakeArrivesWholeAndInOrder)
{
    StubSpeechServer server;
    Session session(server);
    // Three seconds of 48 kHz stereo, handed over before the socket is open.
    for (long long frame = 0; frame < 3 * 48000; frame += 1024)
        session.engine->accept(stereoTone(frame, int(std::min<long long>(1024, 3 * 48000 - frame))));
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return server.frameSampleCount() >= 47998; }));
    EXPECT_NEAR(double(server.frameSampleCount()), 48000, 2);
    // The frames join into one continuous 1 kHz tone: every frame after the
    // first continues the phase of the one before.
    QByteArray joined;
    for (const QByteArray &frame : server.frames)
        joined += frame;
    const auto *samples = reinterpret_cast<const qint16 *>(joined.constData());
    int crossings = 0;
    for (qsizetype i = 1001; i < 16000 + 1000; ++i)
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    EXPECT_NEAR(crossings, 2000, 4); // one second of 1 kHz
}

TEST(StreamingEngine, TurnsBecomeEventsAndConfirmAFlush)
{
    StubSpeechServer server;
    server.onForceEndpoint = {StubSpeechServer::turn(0, "Hello.", true, true)};
    Session session(server);
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return server.connectionCount() == 1; }));
    server.sendText(StubSpeechServer::turn(0, "hello"));
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return session.events.size() == 1; }));
    EXPECT_EQ(session.events[0], TranscriptEvent::partial("hello"));

    const EndpointFlush flush = TestSupport::await(session.engine->forceEndpoint());
    EXPECT_EQ(flush, (EndpointFlush{"Hello.", true}));
    EXPECT_EQ(server.texts.first(), R"({"type":"ForceEndpoint"})");
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return session.events.size() == 3; }));
    EXPECT_EQ(session.events[1], TranscriptEvent::turnFinal("Hello."));
    EXPECT_EQ(session.events[2], TranscriptEvent::final("Hello."));

    // Audio after the flush is dropped until the next utterance.
    const qsizetype framesBefore = server.frames.size();
    session.engine->accept(stereoTone(0));
    session.engine->resetTurns();
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return session.events.size() == 4; }));
    EXPECT_EQ(session.events[3], TranscriptEvent::final(""));
    server.sendText(StubSpeechServer::turn(0, "late", true)); // a turn of the last utterance: stale
    server.sendText(StubSpeechServer::turn(1, "next"));
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return session.events.size() == 5; }));
    EXPECT_EQ(session.events[4], TranscriptEvent::partial("next"));
    EXPECT_EQ(server.frames.size(), framesBefore);
}

TEST(StreamingEngine, SilentServiceLeavesTheFlushUnconfirmedAfterTheTimeout)
{
    StubSpeechServer server;
    Session session(server);
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return server.connectionCount() == 1; }));
    server.sendText(StubSpeechServer::turn(0, "so far"));
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return session.events.size() == 1; }));
    std::optional<EndpointFlush> first, second;
    // Named lambdas: a coroutine lambda's captures live in the lambda object.
    auto flushA = [&]() -> QCoro::Task<void> { first = co_await session.engine->forceEndpoint(); };
    auto flushB = [&]() -> QCoro::Task<void> { second = co_await session.engine->forceEndpoint(); };
    auto a = flushA();
    auto b = flushB();
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return server.texts.size() == 2; }));
    session.scheduler.advance(899ms);
    StubSpeechServer::waitUntil([] { return false; }, 50ms);
    EXPECT_FALSE(first);
    session.scheduler.advance(1ms);
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return first && second; }));
    EXPECT_EQ(*first, (EndpointFlush{"so far", false}));
    EXPECT_EQ(*second, (EndpointFlush{"so far", false}));
}

TEST(StreamingEngine, FinishTerminatesThenClosesAfterTheGrace)
{
    StubSpeechServer server;
    server.answerTerminate = false;
    Session session(server);
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return server.connectionCount() == 1; }));
    bool finished = false;
    auto finish = [&]() -> QCoro::Task<void> {
        co_await session.engine->finish();
        finished = true;
    };
    auto finishing = finish();
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return server.texts.size() == 1; }));
    EXPECT_EQ(server.texts.first(), R"({"type":"Terminate"})");
    server.sendText(StubSpeechServer::turn(0, "last words", true)); // still handled during the grace
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return session.events.size() == 1; }));
    EXPECT_FALSE(server.closeCode);
    session.scheduler.advance(600ms);
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return finished && server.closeCode && session.ended; }));
    EXPECT_EQ(*server.closeCode, 1000);
    TestSupport::await(session.engine->finish()); // a second finish does nothing
    EXPECT_EQ(server.texts.size(), 1);
}

TEST(StreamingEngine, DroppedConnectionDegradesAndClosesTheSocket)
{
    StubSpeechServer server;
    Session session(server);
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return server.connectionCount() == 1; }));
    server.dropConnection();
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return session.ended; }));
    EXPECT_EQ(session.events, std::vector<TranscriptEvent>{TranscriptEvent::degraded("stream receive failed")});
    TestSupport::await(session.engine->finish()); // after a degradation: nothing
    EXPECT_TRUE(server.texts.isEmpty());
    const EndpointFlush flush = TestSupport::await(session.engine->forceEndpoint()); // a failed send ends the wait
    EXPECT_FALSE(flush.confirmed);
}

TEST(StreamingEngine, IgnoresMessagesThatDontFitAndClosesOnOversizedText)
{
    StubSpeechServer server;
    Session session(server);
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return server.connectionCount() == 1; }));
    const QStringList ignored = {
        "not json", R"(["Turn"])", R"({"transcript":"x","turn_order":0})", R"({"type":5})",
        R"({"type":"Turn","transcript":"x"})", R"({"type":"Turn","turn_order":0})",
        R"({"type":"Turn","transcript":7,"turn_order":0})", R"({"type":"Turn","transcript":"x","turn_order":"0"})",
        R"({"type":"Turn","transcript":"x","turn_order":-1})", R"({"type":"Turn","transcript":"x","turn_order":2147483648})",
        R"({"type":"Turn","transcript":"x","turn_order":1.5})", R"({"type":"Turn","transcript":"x","turn_order":0,"end_of_turn":"yes"})",
        R"({"type":"Begin","id":"s"})",
    };
    for (const QString &text : ignored)
        server.sendText(text);
    server.sendBinary("\x01\x02");
    server.sendText(StubSpeechServer::turn(2147483647, "top")); // the largest order still counts
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return session.events.size() == 1; }));
    EXPECT_EQ(session.events[0], TranscriptEvent::partial("top"));

    server.sendText(QString(AssemblyAIStreamingEngine::maximumMessageBytes + 1, QLatin1Char('x')));
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return session.ended; }));
    EXPECT_EQ(session.events.back(), TranscriptEvent::degraded("stream receive failed"));
}

TEST(StreamingEngine, TerminationEndsTheStreamWhileTheSocketStaysOpen)
{
    StubSpeechServer server;
    Session session(server);
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return server.connectionCount() == 1; }));
    server.sendText(R"({"type":"Termination"})");
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return session.ended; }));
    EXPECT_TRUE(session.events.empty());
    EXPECT_FALSE(server.closeCode);
}

TEST(StreamingEngine, ForceEndpointBeforeStartAnswersAtOnce)
{
    auto engine = AssemblyAIStreamingEngine::make({QUrl("ws://127.0.0.1:1/v3/ws"), "t", std::nullopt, {}, 900ms, {}, nullptr});
    EXPECT_EQ(TestSupport::await(engine->forceEndpoint()), (EndpointFlush{"", false}));
}

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(CRAYONED_TEST_DATA "/fixtures/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(StreamingEngine, SpeaksTlsToAServiceWhoseAuthorityItTrusts)
{
    QSslConfiguration serverTls = QSslConfiguration::defaultConfiguration();
    serverTls.setLocalCertificate(QSslCertificate(fixture("server.pem")));
    serverTls.setPrivateKey(QSslKey(fixture("server.key"), QSsl::Rsa));
    serverTls.setPeerVerifyMode(QSslSocket::VerifyNone);
    StubSpeechServer server(serverTls);
    server.onForceEndpoint = {StubSpeechServer::turn(0, "Secure.", true, true)};

    QSslConfiguration clientTls = QSslConfiguration::defaultConfiguration();
    clientTls.setCaCertificates({QSslCertificate(fixture("ca.pem"))});
    Session session(server, std::nullopt, {}, [clientTls](const QUrl &url) {
        return WebSocketTranscriptionSocket::make(url, clientTls);
    });
    session.engine->accept(stereoTone(0));
    const EndpointFlush flush = TestSupport::await(session.engine->forceEndpoint());
    EXPECT_EQ(flush, (EndpointFlush{"Secure.", true}));
    EXPECT_EQ(server.frames.size(), 1);
}

} // namespace
