#include "APPKit/Capture/SpectrumAnalyzer.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Capture {

struct SpectrumAnalyzer::Fft {
    kiss_fftr_cfg config = nullptr;
    std::array<kiss_fft_cpx, fftSize / 2 + 1> spectrum{};
    ~Fft() { kiss_fftr_free(config); }
};

SpectrumAnalyzer::SpectrumAnalyzer(double sampleRate) : m_fft(std::make_unique<Fft>())
{
    m_fft->config = kiss_fftr_alloc(fftSize, 0, nullptr, nullptr);
    if (!m_fft->config) {
        std::fprintf(stderr, "kiss_fftr_alloc failed for n=%d\n", fftSize);
        std::abort();
    }
    // The Hann window normalised for unit mean power: 0.8165 × (1 − cos 2πn/N).
    for (int n = 0; n < fftSize; ++n)
        m_window[n] = 0.8165f * (1.0f - std::cos(2.0f * float(M_PI) * float(n) / float(fftSize)));

    const float binWidth = float(sampleRate) / float(fftSize);
    for (int i = 0; i < bandCount; ++i) {
        const float low = 80.0f * std::pow(100.0f, float(i) / float(bandCount));
        const float high = 80.0f * std::pow(100.0f, float(i + 1) / float(bandCount));
        int lower = int(low / binWidth);
        lower = std::max(std::min(lower, fftSize / 2 - 1), 1);
        int upper = int(high / binWidth);
        upper = std::min(std::max(upper, lower + 1), fftSize / 2);
        m_bandBins[i] = {lower, upper};
    }
}

SpectrumAnalyzer::~SpectrumAnalyzer() = default;

SpectrumAnalyzer::Bands SpectrumAnalyzer::process(const PcmBuffer &buffer)
{
    const long long frames = buffer.frames();
    if (frames == 0)
        return m_smoothed;

    const int channels = buffer.channels;
    const float *samples = buffer.samples.data();
    const long long first = frames >= fftSize ? frames - fftSize : 0;
    const int count = int(std::min<long long>(frames, fftSize));
    for (int n = 0; n < count; ++n) {
        const float sample = samples[(first + n) * channels];
        m_windowed[n] = std::isfinite(sample) ? sample * m_window[n] : 0.0f;
    }
    std::fill(m_windowed.begin() + count, m_windowed.end(), 0.0f);

    kiss_fftr(m_fft->config, m_windowed.data(), m_fft->spectrum.data());

    // kissfft's forward transform is unscaled; against a full-scale sine's
    // peak (N/2 × the window's gain of 2) the level in decibels is
    // 20·log10(|X| / 1024). A floor keeps silence finite.
    constexpr float floorPower = 1e-30f;
    constexpr float reference = float(fftSize) * float(fftSize);
    for (int k = 0; k < fftSize / 2; ++k) {
        const kiss_fft_cpx bin = m_fft->spectrum[k];
        const float power = bin.r * bin.r + bin.i * bin.i;
        m_power[k] = 10.0f * std::log10(std::max(power / reference, floorPower));
    }

    for (int i = 0; i < bandCount; ++i) {
        const auto [lower, upper] = m_bandBins[i];
        float sum = 0;
        for (int k = lower; k < upper; ++k)
            sum += m_power[k];
        const float mean = sum / float(upper - lower);
        float target = (mean + 66.0f) / 62.0f;
        if (!(target > 0.0f)) // also NaN
            target = 0.0f;
        else if (target > 1.0f)
            target = 1.0f;
        target = std::pow(target, 1.18f);
        const float old = m_smoothed[i];
        const float gain = target > old ? 0.55f : 0.14f;
        m_smoothed[i] = std::max(0.0f, old + (target - old) * gain);
    }
    return m_smoothed;
}

} // namespace Capture
