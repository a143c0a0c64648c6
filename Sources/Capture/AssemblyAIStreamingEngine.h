#pragma once
// One streaming session with the speech service over a WebSocket: microphone
// buffers go out as 16 kHz mono 16-bit frames, the service's numbered turns
// come back as transcript events, an utterance is ended with a bounded wait
// for the service's confirmation, further utterances reuse the open socket,
// and the session is closed with a termination request.
//
// `start`, `forceEndpoint`, `resetTurns` and `finish` run on the main thread;
// `accept` on the audio thread; socket handlers on the socket's thread. The
// token and the address are never logged.

#include "APPKit/Capture/Resampler.h"
#include "APPKit/Capture/StreamingTurns.h"
#include "APPKit/Support/Clock.h"
#include "Sources/Capture/TranscriptionEngine.h"

#include <QMutex>
#include <QPromise>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <map>

namespace Capture {

class AssemblyAIStreamingEngine : public TranscriptionEngine,
                                  public std::enable_shared_from_this<AssemblyAIStreamingEngine> {
public:
    using SocketFactory = std::function<std::shared_ptr<TranscriptionSocket>(const QUrl &url)>;

    struct Options {
        QUrl serviceURL; // "wss://<host>/v3/ws" from the configuration
        QString token;
        std::optional<QString> speechModel;
        QStringList keyterms;
        std::chrono::milliseconds endpointTimeout{900};
        SocketFactory makeSocket;                     // default: a QWebSocket on its own thread
        Support::Scheduler *scheduler = nullptr;      // default: the system scheduler
    };

    static std::shared_ptr<AssemblyAIStreamingEngine> make(Options options);

    // The session's address: the service URL with token, sample_rate,
    // encoding, format_turns and, when given, speech_model and
    // keyterms_prompt (a compact JSON array), in that order.
    static QUrl sessionURL(const Options &options);

    QCoro::Task<std::variant<std::shared_ptr<TranscriptEventStream>, QString>> start() override;
    void accept(const PcmBuffer &buffer) override;
    QCoro::Task<EndpointFlush> forceEndpoint() override;
    // A new utterance on the open session: earlier turns become stale, audio
    // is accepted again and an empty `final` is yielded.
    void resetTurns();
    QCoro::Task<void> finish() override;

    static constexpr std::chrono::milliseconds terminateGrace{600};
    static constexpr qsizetype maximumMessageBytes = 1 << 20;

private:
    explicit AssemblyAIStreamingEngine(Options options);
    void receiveNext();
    void handleText(const QString &text);
    void degrade(const QString &reason);
    void resumeWaiter(const QUuid &id, bool confirmed);
    QCoro::Task<void> sleep(std::chrono::milliseconds duration);

    Options m_options;
    Support::Scheduler &m_scheduler;
    std::shared_ptr<TranscriptionSocket> m_socket;
    std::shared_ptr<TranscriptEventStream> m_stream;

    QMutex m_converterLock;
    std::unique_ptr<Resampler> m_converter;
    std::vector<std::int16_t> m_converted;

    QMutex m_lock; // guards m_turns, m_waiters, m_finished
    StreamingTurns m_turns;
    std::map<QUuid, std::shared_ptr<QPromise<bool>>> m_waiters;
    bool m_finished = false;
    std::atomic<bool> m_acceptingAudio{true};
};

} // namespace Capture
