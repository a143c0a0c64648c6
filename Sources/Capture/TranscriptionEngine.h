#pragma once
// The speech pipeline's contracts: the engine that turns microphone buffers
// into transcript events, the socket it talks through, and the event stream
// a main-thread coroutine reads.

#include "APPKit/Capture/PcmBuffer.h"
#include "APPKit/Capture/TranscriptEvent.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QCoroTask>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace Capture {

// An unbounded, thread-safe stream of transcript events: any thread yields,
// one coroutine on the main thread reads. Yields after the end are ignored.
class TranscriptEventStream {
public:
    void yield(TranscriptEvent event);
    void finish();
    bool isFinished() const;
    // The next event, or nothing once the stream has ended and is drained.
    QCoro::Task<std::optional<TranscriptEvent>> next();

private:
    void wake();
    mutable QMutex m_mutex;
    std::deque<TranscriptEvent> m_events;
    bool m_finished = false;
    std::shared_ptr<QPromise<void>> m_waiting; // the reader's wake-up, while it waits
};

struct EndpointFlush {
    QString text;
    bool confirmed = false;
    bool operator==(const EndpointFlush &) const = default;
};

class TranscriptionEngine {
public:
    virtual ~TranscriptionEngine() = default;
    // Opens the session; a failure is its description.
    virtual QCoro::Task<std::variant<std::shared_ptr<TranscriptEventStream>, QString>> start() = 0;
    // Any thread (the audio thread): converts and sends one buffer.
    virtual void accept(const PcmBuffer &buffer) = 0;
    virtual QCoro::Task<EndpointFlush> forceEndpoint() = 0;
    virtual QCoro::Task<void> finish() = 0;
};

// The socket of a streaming session. Every operation may be called from any
// thread; completion handlers run on the socket's own thread.
class TranscriptionSocket {
public:
    struct Message {
        bool binary = false;
        QString text;
        QByteArray data;
        static Message ofText(QString text) { return {false, std::move(text), {}}; }
        static Message ofData(QByteArray data) { return {true, {}, std::move(data)}; }
    };
    using SendHandler = std::function<void(std::optional<QString> error)>;
    using ReceiveHandler = std::function<void(std::variant<Message, QString> messageOrError)>;

    virtual ~TranscriptionSocket() = default;
    virtual void resume() = 0;
    virtual void send(Message message, SendHandler completion) = 0;
    // The same send, awaited on the calling (main) thread; the error, if any.
    QCoro::Task<std::optional<QString>> send(Message message);
    // Exactly one message, or an error once the socket is closed or failed.
    virtual void receive(ReceiveHandler handler) = 0;
    virtual void cancel(int closeCode, std::optional<QByteArray> reason = std::nullopt) = 0;
};

} // namespace Capture
