#include "APPKit/Capture/Resampler.h"

#include <gtest/gtest.h>
#include <cmath>
#include <complex>
#include <limits>

namespace {

using Capture::PcmBuffer;
using Capture::Resampler;

// Feeds `seconds` of a stereo sine (left and right equal) in 1024-frame
// buffers and collects the output.
std::vector<std::int16_t> resampleSine(double frequency, int rate, int channels, double seconds, std::vector<size_t> *sizes = nullptr)
{
    Resampler resampler(rate, channels);
    std::vector<std::int16_t> all, out;
    const long long total = (long long)(seconds * rate);
    for (long long start = 0; start < total; start += 1024) {
        PcmBuffer buffer{double(rate), channels, {}};
        for (long long n = start; n < std::min(total, start + 1024); ++n)
            for (int c = 0; c < channels; ++c)
                buffer.samples.push_back(0.5f * float(std::sin(2 * M_PI * frequency * n / rate)));
        resampler.convert(buffer, out);
        if (sizes)
            sizes->push_back(out.size());
        all.insert(all.end(), out.begin(), out.end());
    }
    return all;
}

// Amplitude of `frequency` in the signal (a single-bin DFT over whole cycles).
double amplitudeAt(const std::vector<std::int16_t> &signal, double frequency, size_t skip = 200)
{
    std::complex<double> sum = 0;
    const size_t n = signal.size() - skip;
    for (size_t i = 0; i < n; ++i)
        sum += double(signal[skip + i]) * std::polar(1.0, -2 * M_PI * frequency * double(i) / 16000);
    return 2 * std::abs(sum) / double(n) / 32767.0;
}

TEST(Resampler, KeepsTimeAcrossBuffers)
{
    std::vector<size_t> sizes;
    const auto samples = resampleSine(1000, 48000, 2, 3.0, &sizes);
    EXPECT_NEAR(double(samples.size()), 48000, 2);
    for (size_t i = 0; i + 1 < sizes.size(); ++i) // the last buffer is partial
        EXPECT_TRUE(sizes[i] == 341 || sizes[i] == 342) << i << ": " << sizes[i];

    for (int rate : {44100, 22050, 8000, 96000}) {
        const auto other = resampleSine(440, rate, 1, 2.0);
        EXPECT_NEAR(double(other.size()), 32000, 16) << rate;
    }
}

TEST(Resampler, PassesSpeechAndStopsAliases)
{
    const auto tone = resampleSine(1000, 48000, 2, 1.0);
    EXPECT_NEAR(amplitudeAt(tone, 1000), 0.5, 0.02);
    EXPECT_LT(amplitudeAt(tone, 1100), 0.005);

    // 12 kHz would fold onto 4 kHz; it must be at least 40 dB below a passed tone.
    const auto high = resampleSine(12000, 48000, 2, 1.0);
    EXPECT_LT(amplitudeAt(high, 4000), 0.5 * 0.01);
    const auto low = resampleSine(1000, 8000, 1, 1.0); // upsampling keeps the tone too
    EXPECT_NEAR(amplitudeAt(low, 1000), 0.5, 0.02);
}

TEST(Resampler, AveragesChannelsClipsAndSilencesBrokenSamples)
{
    Resampler resampler(16000, 2);
    std::vector<std::int16_t> out;
    PcmBuffer buffer{16000, 2, {}};
    for (int n = 0; n < 400; ++n) {
        buffer.samples.push_back(n < 200 ? 0.5f : std::numeric_limits<float>::quiet_NaN());
        buffer.samples.push_back(n < 200 ? -0.1f : std::numeric_limits<float>::infinity());
    }
    resampler.convert(buffer, out);
    ASSERT_GT(out.size(), 150u);
    EXPECT_NEAR(out[100], 0.2 * 32767, 40); // (0.5 - 0.1) / 2
    EXPECT_EQ(out.back(), 0);              // non-finite samples are silence

    Resampler loud(16000, 1);
    loud.convert(PcmBuffer{16000, 1, std::vector<float>(400, 4.0f)}, out);
    EXPECT_EQ(out[100], 32767);
    loud.convert(PcmBuffer{16000, 1, std::vector<float>(400, -4.0f)}, out);
    EXPECT_EQ(out[300], -32768);

    EXPECT_FALSE(Resampler(0, 2).isValid());
    EXPECT_FALSE(Resampler(48000, 0).isValid());
}

} // namespace
