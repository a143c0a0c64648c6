#pragma once
// Converts microphone audio of any rate and channel count to 16 kHz mono
// signed 16-bit samples, the format the speech service takes. Channels are
// averaged; a windowed-sinc low-pass below 8 kHz keeps higher frequencies
// from folding into the speech band; position and history are kept across
// buffers, so consecutive buffers join without gaps or drift (1024 frames at
// 48 kHz give 341 or 342 samples). Samples that are not finite count as
// silence; results are rounded and clipped.
//
// Made for one input format; used by one thread at a time. Once running,
// `convert` allocates nothing when the output vector has room.

#include "APPKit/Capture/PcmBuffer.h"

#include <cstdint>
#include <vector>

namespace Capture {

class Resampler {
public:
    static constexpr int outputRate = 16000;

    // Nothing useful is made for a rate of 0 or less or no channels: check
    // isValid().
    Resampler(int inputRate, int channels);

    bool isValid() const { return m_inputRate > 0 && m_channels > 0; }
    int inputRate() const { return m_inputRate; }
    int channels() const { return m_channels; }

    // Appends the samples that `buffer` completes to `out` (cleared first).
    // The buffer's own rate and channel count are ignored: the format the
    // resampler was made for is assumed.
    void convert(const PcmBuffer &buffer, std::vector<std::int16_t> &out);

private:
    int m_inputRate = 0;
    int m_channels = 0;
    int m_taps = 0;                // filter length in input samples (even)
    static constexpr int phases = 256;
    std::vector<float> m_table;    // phases + 1 rows of m_taps coefficients
    std::vector<float> m_history;  // mono input not yet fully used
    long long m_position = 0;      // next output's place in m_history × outputRate
};

} // namespace Capture
