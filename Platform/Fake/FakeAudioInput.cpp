#include "Platform/Fake/FakeAudioInput.h"

namespace Platform {

FakeAudioInput::FakeAudioInput()
{
    m_thread.setObjectName(QStringLiteral("fake-audio"));
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
}

FakeAudioInput::~FakeAudioInput()
{
    stop();
    m_thread.quit();
    m_thread.wait();
}

std::optional<QString> FakeAudioInput::start(const Format &, BufferHandler handler)
{
    if (startError)
        return startError;
    QMutexLocker lock(&m_mutex);
    m_handler = std::move(handler);
    ++m_starts;
    return std::nullopt;
}

void FakeAudioInput::stop()
{
    // Waits for a buffer being handled, like a device's stop.
    QMetaObject::invokeMethod(m_context, [] {}, Qt::BlockingQueuedConnection);
    QMutexLocker lock(&m_mutex);
    m_handler = nullptr;
}

bool FakeAudioInput::isRunning() const
{
    QMutexLocker lock(&m_mutex);
    return bool(m_handler);
}

void FakeAudioInput::push(const Capture::PcmBuffer &buffer)
{
    QMetaObject::invokeMethod(
        m_context,
        [this, buffer] {
            BufferHandler handler;
            {
                QMutexLocker lock(&m_mutex);
                handler = m_handler;
            }
            if (handler)
                handler(buffer);
        },
        Qt::BlockingQueuedConnection);
}

} // namespace Platform
