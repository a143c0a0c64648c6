#include "Sources/Capture/TranscriptionEngine.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>

namespace Capture {

void TranscriptEventStream::yield(TranscriptEvent event)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_finished)
            return;
        m_events.push_back(std::move(event));
    }
    wake();
}

void TranscriptEventStream::finish()
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_finished)
            return;
        m_finished = true;
    }
    wake();
}

bool TranscriptEventStream::isFinished() const
{
    QMutexLocker lock(&m_mutex);
    return m_finished;
}

void TranscriptEventStream::wake()
{
    std::shared_ptr<QPromise<void>> waiting;
    {
        QMutexLocker lock(&m_mutex);
        waiting = std::move(m_waiting);
        m_waiting.reset();
    }
    if (waiting)
        waiting->finish();
}

QCoro::Task<std::optional<TranscriptEvent>> TranscriptEventStream::next()
{
    for (;;) {
        QFuture<void> woken;
        {
            QMutexLocker lock(&m_mutex);
            if (!m_events.empty()) {
                TranscriptEvent event = std::move(m_events.front());
                m_events.pop_front();
                co_return event;
            }
            if (m_finished)
                co_return std::nullopt;
            m_waiting = std::make_shared<QPromise<void>>();
            m_waiting->start();
            woken = m_waiting->future();
        }
        co_await woken;
    }
}

QCoro::Task<std::optional<QString>> TranscriptionSocket::send(Message message)
{
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    QFuture<std::optional<QString>> future = promise->future();
    promise->start();
    send(std::move(message), [promise](std::optional<QString> error) {
        promise->addResult(std::move(error));
        promise->finish();
    });
    co_return co_await future;
}

} // namespace Capture
