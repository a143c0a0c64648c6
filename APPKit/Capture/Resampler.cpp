#include "APPKit/Capture/Resampler.h"

#include <algorithm>
#include <cmath>

namespace Capture {

namespace {

double besselI0(double x)
{
    double sum = 1, term = 1;
    for (int k = 1; k < 30; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

constexpr double kaiserBeta = 8.0;  // about 80 dB of stop-band attenuation
constexpr double cutoffHz = 7000.0; // the pass band ends here, short of 8 kHz

} // namespace

Resampler::Resampler(int inputRate, int channels) : m_inputRate(inputRate), m_channels(channels)
{
    if (!isValid())
        return;
    // The filter spans 24 output samples (never fewer than 16 input samples),
    // and cuts below the lower of 7 kHz and 45 % of the input rate.
    const double step = double(inputRate) / outputRate;
    m_taps = std::max(16, int(std::ceil(step * 24 / 2)) * 2);
    const double cutoff = std::min(cutoffHz, 0.45 * inputRate) / inputRate; // cycles per input sample
    const int half = m_taps / 2;
    m_table.assign(size_t(phases + 1) * m_taps, 0.0f);
    const double i0Beta = besselI0(kaiserBeta);
    for (int p = 0; p <= phases; ++p) {
        const double frac = double(p) / phases;
        double sum = 0;
        std::vector<double> row(m_taps);
        for (int k = 0; k < m_taps; ++k) {
            // Tap k weighs input sample (i - half + 1 + k) for an output at i + frac.
            const double x = double(k - half + 1) - frac;
            const double arg = 2 * cutoff * x;
            const double sinc = std::abs(arg) < 1e-12 ? 1.0 : std::sin(M_PI * arg) / (M_PI * arg);
            const double r = x / half;
            const double window = std::abs(r) >= 1 ? 0.0 : besselI0(kaiserBeta * std::sqrt(1 - r * r)) / i0Beta;
            row[k] = sinc * window;
            sum += row[k];
        }
        for (int k = 0; k < m_taps; ++k)
            m_table[size_t(p) * m_taps + k] = float(row[k] / sum); // unity gain at 0 Hz
    }
    // Silence before the first sample: outputs lag the input by half the
    // filter, so each buffer yields its full share of samples at once.
    m_history.assign(size_t(m_taps - 1), 0.0f);
    m_history.reserve(size_t(m_taps) + 8192);
    m_position = static_cast<long long>(half - 1) * outputRate;
}

void Resampler::convert(const PcmBuffer &buffer, std::vector<std::int16_t> &out)
{
    out.clear();
    if (!isValid())
        return;
    const long long frames = m_channels > 0 ? static_cast<long long>(buffer.samples.size()) / m_channels : 0;
    const float *samples = buffer.samples.data();
    const float scale = 1.0f / float(m_channels);
    for (long long n = 0; n < frames; ++n) {
        float sum = 0;
        for (int c = 0; c < m_channels; ++c) {
            const float s = samples[n * m_channels + c];
            if (std::isfinite(s))
                sum += s;
        }
        m_history.push_back(std::isfinite(sum) ? sum * scale : 0.0f);
    }

    // m_position is the next output's place in m_history, in 1/outputRate of
    // an input sample; the output at place t needs history floor(t) - half + 1
    // ... floor(t) + half.
    const int half = m_taps / 2;
    const long long available = static_cast<long long>(m_history.size());
    for (;;) {
        const long long index = m_position / outputRate;
        if (index + half >= available)
            break;
        const long long remainder = m_position % outputRate;
        const int phase = int((remainder * phases + outputRate / 2) / outputRate);
        const float *coefficients = &m_table[size_t(phase) * m_taps];
        const float *input = &m_history[size_t(index - half + 1)];
        float acc = 0;
        for (int k = 0; k < m_taps; ++k)
            acc += coefficients[k] * input[k];
        const float scaled = std::round(acc * 32767.0f);
        out.push_back(std::int16_t(std::clamp(scaled, -32768.0f, 32767.0f)));
        m_position += m_inputRate;
    }

    // Keep only what later outputs still need.
    const long long firstNeeded = m_position / outputRate - half + 1;
    if (firstNeeded > 0) {
        const long long drop = std::min(firstNeeded, available);
        m_history.erase(m_history.begin(), m_history.begin() + drop);
        m_position -= drop * outputRate;
    }
}

} // namespace Capture
