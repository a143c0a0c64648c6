#pragma once
// The microphone side of dictation: captures the default input, feeds every
// buffer to the level meter and, through a small relay, to the streaming
// engine; fetches a speech token from the backend, starts the engine and
// publishes its events as an observable transcript. One lives for the whole
// process inside the capture session, which keeps it listening between
// utterances.
//
// Main thread only, apart from the audio handler (the relay, the analyzer
// and the engine's accept). Observable values notify only on change.

#include "APPKit/Capture/PcmBuffer.h"
#include "APPKit/Capture/SpectrumAnalyzer.h"
#include "APPKit/Support/Clock.h"
#include "Platform/AudioInput.h"
#include "Sources/Capture/TranscriptionEngine.h"

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QUuid>

#include <deque>
#include <functional>
#include <memory>

namespace Capture {

class AssemblyAIStreamingEngine;

// Hands microphone buffers to the engine: queued (at most 400, oldest
// dropped) until an engine is attached, then passed straight on, in capture
// order across the switch.
class AudioFrameRelay {
public:
    static constexpr int maximumPendingBuffers = 400;
    void accept(const PcmBuffer &buffer); // audio thread
    void attach(std::shared_ptr<TranscriptionEngine> engine); // main thread
    void reset();

private:
    QMutex m_lock;
    std::shared_ptr<TranscriptionEngine> m_destination;
    std::deque<PcmBuffer> m_pending;
    bool m_attaching = false;
};

class LiveTranscriber : public QObject {
    Q_OBJECT
public:
    struct State {
        enum class Kind { offline, idle, listening, denied };
        Kind kind = Kind::idle;
        QString reason; // offline: one sentence for the user
        static State offline(QString reason) { return {Kind::offline, std::move(reason)}; }
        static State idle() { return {}; }
        static State listening() { return {Kind::listening, {}}; }
        bool operator==(const State &other) const
        {
            return kind == other.kind && (kind != Kind::offline || reason == other.reason);
        }
    };

    struct Environment {
        std::function<std::unique_ptr<Platform::AudioInput>()> makeAudioInput; // default: the system's input
        // Makes the engine of a session; default: the streaming engine on the
        // configured service address, with the scheduler below.
        std::function<std::shared_ptr<TranscriptionEngine>(const QString &token, const std::optional<QString> &model)>
            makeEngine;
        Support::Scheduler *scheduler = nullptr; // default: the system scheduler
        Support::Now now;                        // default: the system clock
    };

    static const QString unreachableReason; // "Can't reach transcription right now"
    static const QString noMicrophoneReason;

    explicit LiveTranscriber(QObject *parent = nullptr);
    explicit LiveTranscriber(Environment environment, QObject *parent = nullptr);
    ~LiveTranscriber() override;

    const State &state() const { return m_state; }
    const QString &transcript() const { return m_transcript; }
    bool needsTranscriptReview() const { return m_needsTranscriptReview; }
    double level() const { return m_level; }
    const SpectrumAnalyzer::Bands &bands() const { return m_bands; }
    std::function<void(const QString &)> onFinalTurn;

    QCoro::Task<void> start();
    void beginUtterance();
    QCoro::Task<void> finishUtterance();
    void stop();

    // The root mean square of the first channel, capped at 1; non-finite
    // samples count as silence.
    static double rms(const PcmBuffer &buffer);

signals:
    void stateChanged();
    void transcriptChanged();
    void needsTranscriptReviewChanged();
    void levelChanged();
    void bandsChanged();

private:
    void setState(State state);
    void setTranscript(const QString &text);
    void setNeedsTranscriptReview(bool value);
    void setMeter(double level, const SpectrumAnalyzer::Bands &bands);
    std::optional<QString> startAudioMeter(const QUuid &generation);
    void teardownAudio();
    QCoro::Task<void> readEvents(std::shared_ptr<TranscriptEventStream> stream, quint64 task);
    QCoro::Task<void> sleep(std::chrono::milliseconds duration);
    bool isCurrent(const QUuid &generation) const { return generation == m_startGeneration; }

    Environment m_environment;
    Support::Scheduler &m_scheduler;
    State m_state;
    QString m_transcript;
    bool m_needsTranscriptReview = false;
    double m_level = 0;
    SpectrumAnalyzer::Bands m_bands{};

    std::unique_ptr<Platform::AudioInput> m_audioInput;
    std::shared_ptr<TranscriptionEngine> m_engine;
    quint64 m_eventTask = 0;     // the current event reader; a new value retires the old one
    quint64 m_tapGeneration = 0; // meter updates of an older tap are dropped
    std::optional<QDateTime> m_sessionStart;
    QUuid m_startGeneration = QUuid::createUuid();
    bool m_hasAudioTap = false;
    bool m_isStarting = false;
    std::shared_ptr<AudioFrameRelay> m_relay = std::make_shared<AudioFrameRelay>();
};

} // namespace Capture
