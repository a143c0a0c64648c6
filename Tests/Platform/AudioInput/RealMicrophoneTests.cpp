// The real microphone path: a private PulseAudio daemon whose default source
// is a 1 kHz sine at 48 kHz, Qt's audio input reading it, the transcriber
// streaming it to the stub speech service. The parent test starts the daemon
// and runs a child of this binary pointed at it through PULSE_SERVER; the
// child case is disabled so that it runs only there.
#include "Platform/AudioInput.h"
#include "Platform/Fake/RecordingAnalyticsClient.h"
#include "Sources/Capture/LiveTranscriber.h"
#include "Tests/Support/Await.h"
#include "Tests/Support/BackendSession.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/StubSpeechServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <complex>
#include <gtest/gtest.h>

namespace {

using TestSupport::StubBackend;
using TestSupport::StubSpeechServer;

TEST(RealMicrophone, StreamsTheDefaultSourceAt16kHz)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (daemon.isEmpty())
        GTEST_SKIP() << "pulseaudio is not installed, so no private sound server can run";
    QTemporaryDir dir;
    const QString socket = dir.filePath(QStringLiteral("native"));
    QFile script(dir.filePath(QStringLiteral("default.pa")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("load-module module-native-protocol-unix socket=%1 auth-anonymous=1\n"
                                "load-module module-null-sink sink_name=quiet\n"
                                "load-module module-sine-source source_name=tone rate=48000 frequency=1000\n"
                                "set-default-source tone\n")
                     .arg(socket)
                     .toUtf8());
    script.close();

    QProcess server;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    server.setProcessEnvironment(environment);
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(daemon, {QStringLiteral("-n"), QStringLiteral("-F"), script.fileName(), QStringLiteral("--daemonize=no"),
                          QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disable-shm=yes"),
                          QStringLiteral("--log-target=stderr")});
    const bool ready = server.waitForStarted(5000)
        && StubSpeechServer::waitUntil([&] { return QFileInfo::exists(socket) || server.state() == QProcess::NotRunning; },
                                       std::chrono::seconds(10))
        && QFileInfo::exists(socket);
    if (!ready) {
        server.kill();
        server.waitForFinished(2000);
        GTEST_SKIP() << "the private pulseaudio daemon did not start: " << QString::fromUtf8(server.readAll()).trimmed().toStdString();
    }

    QProcess child;
    QProcessEnvironment childEnvironment = QProcessEnvironment::systemEnvironment();
    childEnvironment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socket);
    child.setProcessEnvironment(childEnvironment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=DISABLED_PrivateSoundServer.*")});
    const bool finished = child.waitForFinished(45000);
    const QString output = QString::fromUtf8(child.readAll());
    server.terminate();
    if (!server.waitForFinished(3000))
        server.kill();
    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test"))) << output.toStdString();
}

// Amplitude of `frequency` in 16 kHz samples (one DFT bin over whole cycles).
double amplitudeAt(const std::vector<qint16> &samples, double frequency)
{
    std::complex<double> sum = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        sum += double(samples[i]) * std::polar(1.0, -2 * M_PI * frequency * double(i) / 16000);
    return 2 * std::abs(sum) / double(samples.size());
}

TEST(DISABLED_PrivateSoundServer, StreamsTheSine)
{
    TestSupport::LogCapture log(QStringLiteral("com.larkspur.vellum.mac.*"));
    TestSupport::BackendSession backend;
    StubSpeechServer speech;
    backend.info.set({{"APPAPIBaseURL", backend.backend.baseURL().toString()}, {"APPSpeechStreamingURL", speech.url().toString()}});
    backend.backend.script("api/stt-token", StubBackend::Answer::json(200, QJsonObject{{"token", "private-token-42"}}));
    auto analytics = Platform::RecordingAnalyticsClient::install();

    const auto format = Platform::AudioInput::makeDefault()->format();
    ASSERT_TRUE(format) << "no default input on the private server";
    EXPECT_EQ(format->sampleRate, 48000);

    Capture::LiveTranscriber transcriber;
    TestSupport::await(transcriber.start());
    ASSERT_EQ(transcriber.state().kind, Capture::LiveTranscriber::State::Kind::listening) << transcriber.state().reason.toStdString();
    ASSERT_TRUE(StubSpeechServer::waitUntil([&] { return speech.frameSampleCount() >= 24000; }, std::chrono::seconds(20)));
    EXPECT_GT(transcriber.level(), 0.05);
    transcriber.stop();

    QByteArray joined;
    for (const QByteArray &frame : speech.frames)
        joined += frame;
    const auto *data = reinterpret_cast<const qint16 *>(joined.constData());
    std::vector<qint16> samples(data + 4000, data + 4000 + 16000); // one second, past the start
    const double tone = amplitudeAt(samples, 1000);
    double strongestOther = 0;
    for (double f = 100; f < 7900; f += 50)
        if (std::abs(f - 1000) > 100)
            strongestOther = std::max(strongestOther, amplitudeAt(samples, f));
    EXPECT_GT(tone, 1000);
    EXPECT_GT(tone, 10 * strongestOther);

    const QString logged = log.text();
    EXPECT_FALSE(logged.contains(QLatin1String("private-token-42")));
    EXPECT_FALSE(logged.contains(speech.url().toString()));
    EXPECT_FALSE(logged.contains(QString::number(speech.url().port())));
    Platform::AnalyticsClient::setShared(nullptr);
}

} // namespace
