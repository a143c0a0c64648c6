#include "Sources/Capture/LiveTranscriber.h"

#include "Sources/App/AppConfig.h"
#include "Sources/Capture/AssemblyAIStreamingEngine.h"
#include "Sources/Services/APIClient.h"
#include "Sources/Services/Analytics.h"

#include "APPKit/Support/Text.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPointer>
#include <QPromise>

#include <cmath>

namespace Capture {

using namespace std::chrono_literals;

const QString LiveTranscriber::unreachableReason = QStringLiteral("Can't reach transcription right now");
const QString LiveTranscriber::noMicrophoneReason = QStringLiteral("No microphone is available. Check your input device.");

// ---- relay

void AudioFrameRelay::accept(const PcmBuffer &buffer)
{
    std::shared_ptr<TranscriptionEngine> destination;
    {
        QMutexLocker lock(&m_lock);
        if (!m_destination || m_attaching) {
            if (qsizetype(m_pending.size()) >= maximumPendingBuffers)
                m_pending.pop_front();
            m_pending.push_back(buffer);
            return;
        }
        destination = m_destination;
    }
    destination->accept(buffer);
}

void AudioFrameRelay::attach(std::shared_ptr<TranscriptionEngine> engine)
{
    {
        QMutexLocker lock(&m_lock);
        m_attaching = true;
    }
    for (;;) {
        m_lock.lock();
        if (m_pending.empty())
            break; // still holding the lock
        std::deque<PcmBuffer> moved = std::move(m_pending);
        m_pending.clear();
        m_lock.unlock();
        for (const PcmBuffer &buffer : moved)
            engine->accept(buffer);
    }
    m_destination = std::move(engine);
    m_attaching = false;
    m_lock.unlock();
}

void AudioFrameRelay::reset()
{
    QMutexLocker lock(&m_lock);
    m_destination.reset();
    m_pending.clear();
    m_attaching = false;
}

// ---- transcriber

LiveTranscriber::LiveTranscriber(QObject *parent) : LiveTranscriber(Environment{}, parent) {}

LiveTranscriber::LiveTranscriber(Environment environment, QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
    , m_scheduler(m_environment.scheduler ? *m_environment.scheduler : Support::Scheduler::system())
{
    if (!m_environment.makeAudioInput)
        m_environment.makeAudioInput = [] { return Platform::AudioInput::makeDefault(); };
    if (!m_environment.now)
        m_environment.now = Support::systemNow();
    if (!m_environment.makeEngine) {
        Support::Scheduler *scheduler = &m_scheduler;
        m_environment.makeEngine = [scheduler](const QString &token, const std::optional<QString> &model) {
            AssemblyAIStreamingEngine::Options options;
            options.serviceURL = AppConfig::speechStreamingURL().value_or(QUrl());
            options.token = token;
            options.speechModel = model;
            options.endpointTimeout = 900ms;
            options.scheduler = scheduler;
            return std::shared_ptr<TranscriptionEngine>(AssemblyAIStreamingEngine::make(std::move(options)));
        };
    }
}

LiveTranscriber::~LiveTranscriber()
{
    if (m_audioInput)
        m_audioInput->stop();
}

void LiveTranscriber::setState(State state)
{
    if (state == m_state)
        return;
    m_state = std::move(state);
    emit stateChanged();
}

void LiveTranscriber::setTranscript(const QString &text)
{
    if (text == m_transcript && text.size() == m_transcript.size())
        return;
    m_transcript = text;
    emit transcriptChanged();
}

void LiveTranscriber::setNeedsTranscriptReview(bool value)
{
    if (value == m_needsTranscriptReview)
        return;
    m_needsTranscriptReview = value;
    emit needsTranscriptReviewChanged();
}

void LiveTranscriber::setMeter(double level, const SpectrumAnalyzer::Bands &bands)
{
    if (level != m_level) {
        m_level = level;
        emit levelChanged();
    }
    if (bands != m_bands) {
        m_bands = bands;
        emit bandsChanged();
    }
}

double LiveTranscriber::rms(const PcmBuffer &buffer)
{
    const long long frames = buffer.frames();
    if (frames == 0)
        return 0;
    float sum = 0;
    for (long long n = 0; n < frames; ++n) {
        const float s = buffer.at(n, 0);
        if (std::isfinite(s))
            sum += s * s;
    }
    const float value = std::sqrt(sum / float(frames));
    return std::isfinite(value) ? double(std::min(value, 1.0f)) : 1.0;
}

QCoro::Task<void> LiveTranscriber::sleep(std::chrono::milliseconds duration)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    m_scheduler.schedule(duration, [promise] { promise->finish(); });
    co_await future;
}

QCoro::Task<void> LiveTranscriber::start()
{
    if (m_state.kind == State::Kind::listening || m_isStarting)
        co_return;
    QPointer<LiveTranscriber> self(this);
    m_isStarting = true;
    const QUuid generation = QUuid::createUuid();
    m_startGeneration = generation;
    setTranscript(QString());
    setNeedsTranscriptReview(false);

    // Linux has no per-application microphone permission: access is always
    // given where an input exists, so `denied` never comes from here.

    if (const auto error = startAudioMeter(generation)) {
        if (isCurrent(generation)) {
            teardownAudio();
            setState(State::offline(*error));
            m_isStarting = false;
        }
        co_return;
    }

    const APIClient api = APIClient::configured();
    if (!api.baseURL) {
        if (isCurrent(generation)) {
            Analytics::failure(QStringLiteral("stt_token_unavailable"));
            teardownAudio();
            setState(State::offline(unreachableReason));
            m_isStarting = false;
        }
        co_return;
    }
    if (!AppConfig::speechStreamingURL()) {
        // No service address: nothing to ask a token for.
        if (isCurrent(generation)) {
            teardownAudio();
            setState(State::offline(unreachableReason));
            m_isStarting = false;
        }
        co_return;
    }

    const auto answer = co_await api.sttToken();
    if (!self || !isCurrent(generation))
        co_return;
    if (!answer) {
        Analytics::failure(QStringLiteral("stt_token_unavailable"));
        teardownAudio();
        setState(State::offline(unreachableReason));
        m_isStarting = false;
        co_return;
    }
    const std::optional<QString> token = answer->token;
    if (!token || token->isEmpty()) {
        teardownAudio();
        setState(State::offline(unreachableReason));
        m_isStarting = false;
        co_return;
    }

    std::shared_ptr<TranscriptionEngine> engine = m_environment.makeEngine(*token, answer->speechModel);
    m_engine = engine;
    auto started = co_await engine->start();
    if (!self)
        co_return;
    if (std::holds_alternative<QString>(started)) {
        if (isCurrent(generation)) {
            teardownAudio();
            m_engine.reset();
            engine->finish(); // runs on by itself
            setState(State::offline(std::get<QString>(started)));
            m_isStarting = false;
        }
        co_return;
    }
    if (!isCurrent(generation)) {
        if (m_engine == engine)
            m_engine.reset();
        co_await engine->finish();
        co_return;
    }

    m_relay->attach(engine);
    m_sessionStart = m_environment.now();
    setState(State::listening());
    readEvents(std::get<std::shared_ptr<TranscriptEventStream>>(started), ++m_eventTask);
    m_isStarting = false;
}

QCoro::Task<void> LiveTranscriber::readEvents(std::shared_ptr<TranscriptEventStream> stream, quint64 task)
{
    QPointer<LiveTranscriber> self(this);
    while (auto event = co_await stream->next()) {
        if (!self || self->m_eventTask != task)
            co_return;
        switch (event->kind) {
        case TranscriptEvent::Kind::partial:
        case TranscriptEvent::Kind::final:
            setTranscript(event->text);
            break;
        case TranscriptEvent::Kind::turnFinal:
            if (onFinalTurn)
                onFinalTurn(event->text);
            break;
        case TranscriptEvent::Kind::degraded:
            teardownAudio();
            setState(State::offline(event->text));
            break;
        }
    }
}

void LiveTranscriber::beginUtterance()
{
    if (auto *streaming = dynamic_cast<AssemblyAIStreamingEngine *>(m_engine.get()))
        streaming->resetTurns();
    setTranscript(QString());
    setNeedsTranscriptReview(false);
}

QCoro::Task<void> LiveTranscriber::finishUtterance()
{
    QPointer<LiveTranscriber> self(this);
    for (int step = 0; step < 80 && m_isStarting && !m_engine; ++step) {
        co_await sleep(100ms);
        if (!self)
            co_return;
    }
    std::shared_ptr<TranscriptionEngine> engine = m_engine;
    if (!engine)
        co_return;
    const EndpointFlush flush = co_await engine->forceEndpoint();
    if (!self)
        co_return;
    setTranscript(flush.text);
    setNeedsTranscriptReview(!flush.confirmed);
    if (!flush.confirmed)
        stop();
}

void LiveTranscriber::stop()
{
    m_startGeneration = QUuid::createUuid();
    // A start still under way belongs to the old generation: it returns
    // without touching anything, so a new start may begin at once.
    m_isStarting = false;
    if (m_sessionStart) {
        const double seconds = double(m_sessionStart->msecsTo(m_environment.now())) / 1000.0;
        Analytics::dictationSession(seconds, Support::Text::graphemeCount(m_transcript));
        m_sessionStart.reset();
    }
    ++m_eventTask;
    teardownAudio();
    if (std::shared_ptr<TranscriptionEngine> engine = std::move(m_engine)) {
        m_engine.reset();
        engine->finish(); // not awaited; it keeps itself alive until closed
    }
    setState(State::idle());
}

std::optional<QString> LiveTranscriber::startAudioMeter(const QUuid &generation)
{
    if (!isCurrent(generation))
        return std::nullopt;
    if (!m_audioInput)
        m_audioInput = m_environment.makeAudioInput();
    const auto format = m_audioInput->format();
    if (!format || !(format->sampleRate > 0) || format->channels <= 0)
        return noMicrophoneReason;

    auto analyzer = std::make_shared<SpectrumAnalyzer>(format->sampleRate);
    const quint64 tap = ++m_tapGeneration;
    std::shared_ptr<AudioFrameRelay> relay = m_relay;
    QPointer<LiveTranscriber> self(this);
    auto error = m_audioInput->start(*format, [relay, analyzer, self, tap](const PcmBuffer &buffer) {
        relay->accept(buffer);
        const double level = rms(buffer);
        const SpectrumAnalyzer::Bands bands = analyzer->process(buffer);
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, tap, level, bands] {
                if (self && self->m_tapGeneration == tap && self->m_hasAudioTap)
                    self->setMeter(level, bands);
            },
            Qt::QueuedConnection);
    });
    m_hasAudioTap = true;
    return error;
}

void LiveTranscriber::teardownAudio()
{
    if (m_audioInput)
        m_audioInput->stop();
    m_hasAudioTap = false;
    ++m_tapGeneration;
    m_relay->reset();
    setMeter(0, SpectrumAnalyzer::Bands{});
}

} // namespace Capture
