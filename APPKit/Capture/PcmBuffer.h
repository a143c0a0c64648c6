#pragma once
// A block of microphone audio: 32-bit float samples, channels interleaved.
// A plain value, so handing it between threads is a copy.

#include <cstddef>
#include <vector>

namespace Capture {

struct PcmBuffer {
    double sampleRate = 0;     // frames per second
    int channels = 0;
    std::vector<float> samples; // frames × channels, interleaved

    long long frames() const { return channels > 0 ? static_cast<long long>(samples.size()) / channels : 0; }
    // The sample of `channel` in `frame`.
    float at(long long frame, int channel = 0) const { return samples[static_cast<std::size_t>(frame * channels + channel)]; }
    bool isEmpty() const { return frames() == 0; }

    bool operator==(const PcmBuffer &) const = default;
};

} // namespace Capture
