#pragma once

#include "platform/core/AudioBuffer.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// Converts float32 audio between formats: channels are mixed first (down to mono by averaging),
// then the rate is changed with a band-limited resampler that keeps its filter state from one
// buffer to the next, so a stream converts without clicks at buffer edges.
class AudioConverter {
public:
    AudioConverter(AudioFormat input, AudioFormat output);
    ~AudioConverter();
    AudioConverter(const AudioConverter &) = delete;
    AudioConverter &operator=(const AudioConverter &) = delete;

    // False when either format is unusable or the resampler could not be made.
    bool isValid() const;
    const AudioFormat &inputFormat() const { return m_input; }
    const AudioFormat &outputFormat() const { return m_output; }

    // Appends the converted samples (interleaved, output format) to `out`. The resampler may hold
    // back a few frames until the next call; endOfInput flushes them. False on a conversion error
    // or a buffer in another format or without float data.
    bool convert(const AudioBuffer &buffer, std::vector<float> &out, bool endOfInput = false);
    // Flushes what the resampler still holds.
    bool flush(std::vector<float> &out);

    // Room for the output of `frames` input frames: the rate ratio times the frames plus 1024
    // frames of slack, the fraction cut off.
    static std::uint32_t outputFrameCapacity(double inputRate, double outputRate, std::uint32_t frames);

    // Float samples in [-1, 1] to signed 16-bit, clipped.
    static void toInt16(std::span<const float> samples, std::vector<std::int16_t> &out);

private:
    bool resample(std::span<const float> mixed, std::vector<float> &out, bool endOfInput);

    struct Resampler;
    AudioFormat m_input;
    AudioFormat m_output;
    std::unique_ptr<Resampler> m_resampler;
    std::vector<float> m_mixed;
    bool m_valid = false;
};
