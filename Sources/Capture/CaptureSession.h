#pragma once
// The application's handle on dictation audio: owns the one transcriber and
// keeps its streaming session open between utterances, so an utterance
// within 300 s of the last one reuses the open microphone and socket.
// Main thread only.

#include "APPKit/Support/Clock.h"
#include "Sources/Capture/LiveTranscriber.h"

#include <QObject>
#include <chrono>

namespace Capture {

class CaptureSession : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds idleExpiry{300};

    explicit CaptureSession(QObject *parent = nullptr);
    explicit CaptureSession(LiveTranscriber::Environment environment, QObject *parent = nullptr);

    LiveTranscriber &transcriber() { return *m_transcriber; }
    bool hasExpiry() const { return m_expiry != 0; }

    QCoro::Task<void> begin();
    QCoro::Task<void> endUtterance();
    void stop();

private:
    void cancelExpiry();
    Support::Scheduler &m_scheduler;
    LiveTranscriber *m_transcriber;
    Support::Scheduler::TaskID m_expiry = 0;
};

} // namespace Capture
