#include "platform/core/AudioConverter.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

std::vector<float> sine(double rate, std::uint32_t channels, std::uint32_t frames, double frequency, float amplitude)
{
    std::vector<float> samples(std::size_t(frames) * channels);
    for (std::uint32_t f = 0; f < frames; ++f) {
        const float value = amplitude * float(std::sin(2 * std::numbers::pi * frequency * f / rate));
        for (std::uint32_t c = 0; c < channels; ++c)
            samples[std::size_t(f) * channels + c] = value;
    }
    return samples;
}

double rms(const std::vector<float> &samples, std::size_t skip)
{
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = skip; i + skip < samples.size(); ++i, ++n)
        sum += double(samples[i]) * samples[i];
    return n ? std::sqrt(sum / double(n)) : 0;
}

} // namespace

TEST(AudioConverter, StreamsBuffersIntoTheTargetRateAndChannels)
{
    struct Case {
        const char *name;
        AudioFormat input;
        AudioFormat output;
    };
    const Case cases[] = {
        {"48 kHz mono to 16 kHz mono", {48000, 1}, {16000, 1}},
        {"44.1 kHz stereo to 16 kHz mono", {44100, 2}, {16000, 1}},
        {"16 kHz mono unchanged", {16000, 1}, {16000, 1}},
        {"16 kHz mono up to 48 kHz stereo", {16000, 1}, {48000, 2}},
    };
    constexpr double kTone = 440;
    constexpr float kAmplitude = 0.5f;
    constexpr std::uint32_t kBufferFrames = 1024;
    constexpr int kBuffers = 20;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AudioConverter converter(c.input, c.output);
        ASSERT_TRUE(converter.isValid());
        const std::vector<float> source = sine(c.input.sampleRate, c.input.channelCount, kBufferFrames * kBuffers, kTone, kAmplitude);
        std::vector<float> out;
        for (int b = 0; b < kBuffers; ++b) {
            const AudioBuffer buffer(source.data() + std::size_t(b) * kBufferFrames * c.input.channelCount, kBufferFrames, c.input);
            ASSERT_TRUE(converter.convert(buffer, out));
        }
        ASSERT_TRUE(converter.flush(out));
        ASSERT_EQ(out.size() % c.output.channelCount, 0u);
        const double expectedFrames = double(kBufferFrames * kBuffers) * c.output.sampleRate / c.input.sampleRate;
        const double frames = double(out.size() / c.output.channelCount);
        EXPECT_NEAR(frames, expectedFrames, 2.0);
        // The tone keeps its level: nothing lost at buffer edges, no gain from the channel mix.
        EXPECT_NEAR(rms(out, 256 * c.output.channelCount), kAmplitude / std::sqrt(2.0), 0.01);
    }
}

TEST(AudioConverter, MixesChannelsDownByAveraging)
{
    const AudioFormat stereo{16000, 2};
    AudioConverter converter(stereo, {16000, 1});
    const std::vector<float> samples{1.0f, 0.0f, 0.5f, -0.5f, -1.0f, -0.5f};
    std::vector<float> out;
    ASSERT_TRUE(converter.convert(AudioBuffer(samples.data(), 3, stereo), out));
    EXPECT_EQ(out, (std::vector<float>{0.5f, 0.0f, -0.75f}));
}

TEST(AudioConverter, RefusesUnusableFormatsAndForeignBuffers)
{
    EXPECT_FALSE(AudioConverter({0, 1}, {16000, 1}).isValid());
    EXPECT_FALSE(AudioConverter({48000, 0}, {16000, 1}).isValid());
    EXPECT_FALSE(AudioConverter({48000, 1}, {0, 1}).isValid());

    AudioConverter converter({48000, 1}, {16000, 1});
    const std::vector<float> samples(480, 0.1f);
    std::vector<float> out;
    EXPECT_FALSE(converter.convert(AudioBuffer(samples.data(), 240, {44100, 2}), out));
    EXPECT_FALSE(converter.convert(AudioBuffer(nullptr, 480, {48000, 1}), out));
    EXPECT_TRUE(out.empty());
}

TEST(AudioConverter, OutputCapacityIsTheRateRatioTimesTheFramesPlusSlack)
{
    struct Case {
        double inputRate;
        double outputRate;
        std::uint32_t frames;
        std::uint32_t capacity;
    };
    const Case cases[] = {
        {48000, 16000, 4800, 2624}, // a third of the input plus 1024
        {16000, 16000, 1600, 2624},
        {44100, 16000, 1000, 1386}, // 362.8… cut off
        {16000, 48000, 100, 1324},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AudioConverter::outputFrameCapacity(c.inputRate, c.outputRate, c.frames), c.capacity) << c.inputRate;
}

TEST(AudioConverter, Int16ConversionClipsAtFullScale)
{
    std::vector<std::int16_t> out;
    AudioConverter::toInt16(std::vector<float>{0.0f, 0.5f, -0.5f, 2.0f, -2.0f}, out);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0], 0);
    EXPECT_NEAR(out[1], 16384, 1);
    EXPECT_NEAR(out[2], -16384, 1);
    EXPECT_EQ(out[3], 32767);
    EXPECT_EQ(out[4], -32768);
}
