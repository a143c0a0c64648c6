#pragma once
// An audio input for tests: a settable format and start failure, and
// synthetic buffers pushed from a thread of its own, as a device would.

#include "Platform/AudioInput.h"

#include <QMutex>
#include <QThread>

namespace Platform {

class FakeAudioInput : public AudioInput {
public:
    FakeAudioInput();
    ~FakeAudioInput() override;

    std::optional<Format> deviceFormat = Format{48000, 2}; // nothing: no device
    std::optional<QString> startError;

    std::optional<Format> format() override { return deviceFormat; }
    std::optional<QString> start(const Format &format, BufferHandler handler) override;
    void stop() override;

    bool isRunning() const;
    int startCount() const { return m_starts; }
    // Delivers `buffer` on the input's thread; returns once it was handled
    // (or dropped because capture is not running).
    void push(const Capture::PcmBuffer &buffer);

private:
    QThread m_thread;
    QObject *m_context = nullptr;
    mutable QMutex m_mutex;
    BufferHandler m_handler;
    int m_starts = 0;
};

} // namespace Platform
