#pragma once
// Turns microphone buffers into 24 smoothed loudness bands, spaced
// logarithmically from 80 Hz to 8 kHz, each between 0 and 1: a Hann-windowed
// 1024-point FFT of the first channel, the mean decibel level of each band
// mapped from -66..-4 dB onto 0..1, rising fast and falling slowly.
//
// Used by one thread at a time (the audio thread); `process` allocates
// nothing.

#include "APPKit/Capture/PcmBuffer.h"

#include <array>
#include <memory>

namespace Capture {

class SpectrumAnalyzer {
public:
    static constexpr int fftSize = 1024;
    static constexpr int bandCount = 24;
    using Bands = std::array<float, bandCount>;
    struct BinRange { int lower; int upper; }; // lower inclusive, upper exclusive

    explicit SpectrumAnalyzer(double sampleRate);
    ~SpectrumAnalyzer();
    SpectrumAnalyzer(const SpectrumAnalyzer &) = delete;
    SpectrumAnalyzer &operator=(const SpectrumAnalyzer &) = delete;

    // Analyses the buffer's first channel (its last 1024 frames, or all of a
    // shorter one padded with zeros) and returns the updated bands. An empty
    // buffer returns them unchanged. Samples that are not finite count as
    // silence.
    Bands process(const PcmBuffer &buffer);

    const std::array<BinRange, bandCount> &bandBins() const { return m_bandBins; }
    const Bands &smoothed() const { return m_smoothed; }

private:
    struct Fft;
    std::unique_ptr<Fft> m_fft;
    std::array<float, fftSize> m_window{};
    std::array<float, fftSize> m_windowed{};
    std::array<float, fftSize / 2> m_power{};
    std::array<BinRange, bandCount> m_bandBins{};
    Bands m_smoothed{};
};

} // namespace Capture
