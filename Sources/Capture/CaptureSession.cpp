#include "Sources/Capture/CaptureSession.h"

#include <QPointer>

namespace Capture {

CaptureSession::CaptureSession(QObject *parent) : CaptureSession(LiveTranscriber::Environment{}, parent) {}

CaptureSession::CaptureSession(LiveTranscriber::Environment environment, QObject *parent)
    : QObject(parent)
    , m_scheduler(environment.scheduler ? *environment.scheduler : Support::Scheduler::system())
    , m_transcriber(new LiveTranscriber(std::move(environment), this))
{
}

void CaptureSession::cancelExpiry()
{
    if (m_expiry)
        m_scheduler.cancel(m_expiry);
    m_expiry = 0;
}

QCoro::Task<void> CaptureSession::begin()
{
    cancelExpiry();
    if (m_transcriber->state().kind == LiveTranscriber::State::Kind::listening) {
        m_transcriber->beginUtterance();
        co_return;
    }
    co_await m_transcriber->start();
}

QCoro::Task<void> CaptureSession::endUtterance()
{
    QPointer<CaptureSession> self(this);
    co_await m_transcriber->finishUtterance();
    if (!self)
        co_return;
    cancelExpiry();
    m_expiry = m_scheduler.schedule(idleExpiry, [self] {
        if (!self)
            return;
        self->m_expiry = 0;
        self->stop();
    });
}

void CaptureSession::stop()
{
    cancelExpiry();
    m_transcriber->stop();
}

} // namespace Capture
