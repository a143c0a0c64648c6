#pragma once
// The microphone: the default audio input, captured on a thread of its own
// (the audio thread) as 32-bit float samples at the device's preferred rate
// and channel count, regrouped into buffers of 1024 frames.
//
// Linux has no per-application microphone permission: where a device is
// present, capture is allowed.

#include "APPKit/Capture/PcmBuffer.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace Platform {

class AudioInput {
public:
    struct Format {
        double sampleRate = 0;
        int channels = 0;
    };
    using BufferHandler = std::function<void(const Capture::PcmBuffer &buffer)>;
    static constexpr int framesPerBuffer = 1024;

    virtual ~AudioInput() = default;
    // The default input's preferred format; nothing when there is no input.
    virtual std::optional<Format> format() = 0;
    // Starts capturing in `format`; every buffer reaches `handler` on the
    // audio thread. A failure is its description.
    virtual std::optional<QString> start(const Format &format, BufferHandler handler) = 0;
    // Stops capturing; once it returns, the handler is not called again.
    virtual void stop() = 0;

    // The system's default input (Qt Multimedia on PulseAudio or PipeWire).
    static std::unique_ptr<AudioInput> makeDefault();
};

} // namespace Platform
