#pragma once
// How speech reaches the rest of the system: the events of a streaming
// transcription, the final text of an utterance, and the strategy interface
// of a capture.

#include <QString>
#include <QCoroTask>

namespace Capture {

struct TranscriptEvent {
    enum class Kind {
        partial,   // the utterance so far, while the current turn is open
        final,     // the utterance when a turn ended; empty when a new utterance starts on an open stream
        turnFinal, // the formatted text of the one turn that just ended
        degraded,  // the stream failed; `text` is the short reason; nothing follows
    };
    Kind kind;
    QString text;

    static TranscriptEvent partial(QString text) { return {Kind::partial, std::move(text)}; }
    static TranscriptEvent final(QString text) { return {Kind::final, std::move(text)}; }
    static TranscriptEvent turnFinal(QString text) { return {Kind::turnFinal, std::move(text)}; }
    static TranscriptEvent degraded(QString reason) { return {Kind::degraded, std::move(reason)}; }

    // Same case and exactly the same text (no normalisation).
    bool operator==(const TranscriptEvent &other) const
    {
        return kind == other.kind && text.size() == other.text.size() && text == other.text;
    }
};

struct FinalTranscript {
    QString text;
    bool wasDegraded = false;
    bool operator==(const FinalTranscript &other) const
    {
        return wasDegraded == other.wasDegraded && text == other.text;
    }
};

// A way of capturing one utterance. Nothing adopts it yet.
class CaptureStrategy {
public:
    virtual ~CaptureStrategy() = default;
    virtual QCoro::Task<void> begin() = 0;
    virtual QCoro::Task<FinalTranscript> finish() = 0;
};

} // namespace Capture
