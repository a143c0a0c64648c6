#include "APPKit/Capture/SpectrumAnalyzer.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

using Capture::PcmBuffer;
using Capture::SpectrumAnalyzer;

PcmBuffer sine(double frequency, double rate, int frames, int channels = 1, float amplitude = 0.5f)
{
    PcmBuffer buffer{rate, channels, {}};
    buffer.samples.resize(size_t(frames) * channels);
    for (int n = 0; n < frames; ++n)
        for (int c = 0; c < channels; ++c)
            buffer.samples[size_t(n) * channels + c] = c == 0 ? amplitude * float(std::sin(2 * M_PI * frequency * n / rate)) : 0.0f;
    return buffer;
}

PcmBuffer silence(double rate, int frames) { return PcmBuffer{rate, 1, std::vector<float>(size_t(frames), 0.0f)}; }

float peak(const SpectrumAnalyzer::Bands &bands) { return *std::max_element(bands.begin(), bands.end()); }

int loudestBand(const SpectrumAnalyzer::Bands &bands)
{
    return int(std::max_element(bands.begin(), bands.end()) - bands.begin());
}

TEST(SpectrumAnalyzer, BandTable)
{
    SpectrumAnalyzer at48(48000);
    EXPECT_EQ(at48.bandBins()[0].lower, 1);
    EXPECT_EQ(at48.bandBins()[0].upper, 2);
    EXPECT_EQ(at48.bandBins()[23].upper, 170);
    SpectrumAnalyzer at16(16000);
    EXPECT_EQ(at16.bandBins()[23].upper, 512);
    for (const auto &range : at16.bandBins())
        EXPECT_LT(range.lower, range.upper);
}

TEST(SpectrumAnalyzer, ToneLightsItsBandThenSilenceDecays)
{
    SpectrumAnalyzer analyzer(48000);
    SpectrumAnalyzer::Bands bands{};
    for (int i = 0; i < 10; ++i)
        bands = analyzer.process(sine(1000, 48000, 1024, 2));
    // 1 kHz lies in the band whose range holds bin 1000 / 46.875 ≈ 21.
    const int expected = [&] {
        for (int i = 0; i < 24; ++i)
            if (analyzer.bandBins()[i].lower <= 21 && 21 < analyzer.bandBins()[i].upper)
                return i;
        return -1;
    }();
    EXPECT_EQ(loudestBand(bands), expected);
    EXPECT_GT(bands[expected], 0.5f); // about -18 dB: a half-scale tone between two bins

    for (int step = 0; step < 30; ++step) {
        const auto before = bands;
        bands = analyzer.process(silence(48000, 1024));
        for (int i = 0; i < 24; ++i) {
            EXPECT_NEAR(bands[i], before[i] * 0.86f, 1e-6f) << "band " << i << " step " << step;
            EXPECT_GE(bands[i], 0.0f);
        }
    }
}

TEST(SpectrumAnalyzer, UsesTheLastFramesOfLongBuffersAndPadsShortOnes)
{
    // A long buffer: silence first, the tone in its last 1024 frames.
    PcmBuffer longBuffer = silence(48000, 4096);
    const PcmBuffer tone = sine(1000, 48000, 1024);
    std::copy(tone.samples.begin(), tone.samples.end(), longBuffer.samples.end() - 1024);
    SpectrumAnalyzer a(48000);
    EXPECT_GT(peak(a.process(longBuffer)), 0.25f);

    // The tone first, then silence: the last 1024 frames are silent.
    PcmBuffer toneFirst = silence(48000, 4096);
    std::copy(tone.samples.begin(), tone.samples.end(), toneFirst.samples.begin());
    SpectrumAnalyzer b(48000);
    for (float value : b.process(toneFirst))
        EXPECT_EQ(value, 0.0f);

    // A short buffer is analysed as far as it goes.
    SpectrumAnalyzer c(48000);
    EXPECT_GT(peak(c.process(sine(1000, 48000, 512))), 0.3f);

    // An empty buffer returns the values as they were.
    const auto kept = c.smoothed();
    EXPECT_EQ(c.process(PcmBuffer{48000, 1, {}}), kept);
    EXPECT_EQ(c.process(PcmBuffer{48000, 0, {1.0f, 2.0f}}), kept);
}

TEST(SpectrumAnalyzer, StaysInRangeForExtremeAndBrokenSamples)
{
    SpectrumAnalyzer analyzer(44100);
    PcmBuffer broken = sine(440, 44100, 1024);
    for (size_t i = 0; i < broken.samples.size(); i += 3)
        broken.samples[i] = i % 2 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
    PcmBuffer huge = sine(440, 44100, 1024, 1, 3e38f);
    for (const PcmBuffer &buffer : {broken, huge, silence(44100, 1024)}) {
        for (float value : analyzer.process(buffer)) {
            EXPECT_FALSE(std::isnan(value));
            EXPECT_GE(value, 0.0f);
            EXPECT_LE(value, 1.0f);
        }
    }
    PcmBuffer allNaN = silence(44100, 1024);
    std::fill(allNaN.samples.begin(), allNaN.samples.end(), std::numeric_limits<float>::quiet_NaN());
    SpectrumAnalyzer fresh(44100);
    for (float value : fresh.process(allNaN))
        EXPECT_EQ(value, 0.0f); // silence
}

} // namespace
