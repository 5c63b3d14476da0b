#include "audio/AudioLevel.h"

#include "platform/core/AudioBuffer.h"
#include "platform/fakes/FakeAudioEngine.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
constexpr AudioFormat mono{48000, 1};
constexpr std::uint32_t frames = 2048;
constexpr float tolerance = 1e-4f;
}

TEST(AudioLevelTest, MapsRmsOfChannelZeroToTheMeterScale)
{
    struct Case {
        const char *what;
        std::vector<float> samples;
        float level;
    };
    // A constant signal has rms equal to its value.
    const float minus25dB = std::pow(10.0f, -25.0f / 20.0f);
    const float minus60dB = std::pow(10.0f, -60.0f / 20.0f);
    const Case cases[] = {
        {"silence", FakeAudioEngine::constant(0, frames, mono), 0},
        {"full-scale square", FakeAudioEngine::square(1, frames, mono), 1},
        {"-25 dBFS rms", FakeAudioEngine::constant(minus25dB, frames, mono), 0.5f},
        {"-60 dBFS is below the floor", FakeAudioEngine::constant(minus60dB, frames, mono), 0},
        {"clipped above full scale", FakeAudioEngine::constant(2, frames, mono), 1},
        {"full-scale sine is -3 dBFS", FakeAudioEngine::sine(1000, 1, 48000, mono), (50 - 3.0103f) / 50},
    };
    for (const Case &c : cases) {
        const AudioBuffer buffer(c.samples.data(), std::uint32_t(c.samples.size()), mono);
        const auto level = AudioLevel::of(buffer);
        ASSERT_TRUE(level) << c.what;
        EXPECT_NEAR(*level, c.level, tolerance) << c.what;
    }
}

TEST(AudioLevelTest, ReadsOnlyChannelZeroOfInterleavedAudio)
{
    constexpr AudioFormat stereo{48000, 2};
    std::vector<float> samples;
    for (std::uint32_t i = 0; i < frames; ++i) {
        samples.push_back(0);    // channel 0 silent
        samples.push_back(1.0f); // channel 1 loud
    }
    const auto level = AudioLevel::of(AudioBuffer(samples.data(), frames, stereo));
    ASSERT_TRUE(level);
    EXPECT_EQ(*level, 0);
}

TEST(AudioLevelTest, NoLevelWithoutFloatDataOrFrames)
{
    const float sample = 1;
    EXPECT_FALSE(AudioLevel::of(AudioBuffer(nullptr, frames, mono)));
    EXPECT_FALSE(AudioLevel::of(AudioBuffer(&sample, 0, mono)));
}

TEST(AudioLevelTest, RisesAtOnceAndFallsByTheDecayFactor)
{
    EXPECT_EQ(AudioLevel::smoothed(0.2f, 0.9f), 0.9f);
    float level = 1;
    for (int step = 1; step <= 5; ++step) {
        level = AudioLevel::smoothed(level, 0);
        EXPECT_NEAR(level, std::pow(0.82f, float(step)), tolerance) << step;
    }
    EXPECT_NEAR(AudioLevel::smoothed(0.5f, 0.4f), 0.18f * 0.4f + 0.82f * 0.5f, tolerance);
}
