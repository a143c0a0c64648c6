// The default input through QAudioSource, living on its own thread: bytes
// arrive as 32-bit floats and leave as 1024-frame buffers.
#include "Platform/AudioInput.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <QPointer>
#include <QThread>

namespace Platform {

namespace {

class Capture : public QObject {
public:
    Capture(QAudioDevice device, QAudioFormat format, AudioInput::BufferHandler handler)
        : m_device(std::move(device)), m_format(format), m_handler(std::move(handler))
    {
    }

    // On the audio thread.
    std::optional<QString> start()
    {
        m_source = new QAudioSource(m_device, m_format, this);
        m_source->setBufferSize(int(AudioInput::framesPerBuffer * m_format.bytesPerFrame() * 4));
        m_io = m_source->start();
        if (!m_io || m_source->error() != QAudio::NoError)
            return QStringLiteral("The microphone could not be started.");
        connect(m_io, &QIODevice::readyRead, this, &Capture::read);
        return std::nullopt;
    }

    void stop()
    {
        if (m_source) {
            m_source->stop();
            delete m_source;
            m_source = nullptr;
        }
        m_io = nullptr;
        m_handler = nullptr;
    }

private:
    void read()
    {
        if (!m_io || !m_handler)
            return;
        const QByteArray bytes = m_io->readAll();
        const int channels = m_format.channelCount();
        const auto *samples = reinterpret_cast<const float *>(bytes.constData());
        const qsizetype count = bytes.size() / qsizetype(sizeof(float));
        const size_t perBuffer = size_t(AudioInput::framesPerBuffer) * size_t(channels);
        for (qsizetype i = 0; i < count; ++i) {
            m_pending.samples.push_back(samples[i]);
            if (m_pending.samples.size() == perBuffer) {
                m_pending.sampleRate = m_format.sampleRate();
                m_pending.channels = channels;
                m_handler(m_pending);
                m_pending.samples.clear();
            }
        }
    }

    QAudioDevice m_device;
    QAudioFormat m_format;
    AudioInput::BufferHandler m_handler;
    QAudioSource *m_source = nullptr;
    QIODevice *m_io = nullptr;
    ::Capture::PcmBuffer m_pending;
};

class QtAudioInput : public AudioInput {
public:
    ~QtAudioInput() override { stop(); }

    std::optional<Format> format() override
    {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull())
            return std::nullopt;
        const QAudioFormat preferred = device.preferredFormat();
        return Format{double(preferred.sampleRate()), preferred.channelCount()};
    }

    std::optional<QString> start(const Format &format, BufferHandler handler) override
    {
        stop();
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull())
            return QStringLiteral("No microphone is available. Check your input device.");
        QAudioFormat audioFormat;
        audioFormat.setSampleRate(int(format.sampleRate));
        audioFormat.setChannelCount(format.channels);
        audioFormat.setSampleFormat(QAudioFormat::Float);
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("audio-input"));
        m_capture = new Capture(device, audioFormat, std::move(handler));
        m_capture->moveToThread(m_thread);
        QObject::connect(m_thread, &QThread::finished, m_capture, &QObject::deleteLater);
        m_thread->start();
        std::optional<QString> error;
        Capture *capture = m_capture;
        QMetaObject::invokeMethod(capture, [capture, &error] { error = capture->start(); }, Qt::BlockingQueuedConnection);
        if (error)
            stop();
        return error;
    }

    void stop() override
    {
        if (!m_thread)
            return;
        Capture *capture = m_capture;
        QMetaObject::invokeMethod(capture, [capture] { capture->stop(); }, Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
        m_capture = nullptr;
    }

private:
    QThread *m_thread = nullptr;
    Capture *m_capture = nullptr;
};

} // namespace

std::unique_ptr<AudioInput> AudioInput::makeDefault()
{
    return std::make_unique<QtAudioInput>();
}

} // namespace Platform
