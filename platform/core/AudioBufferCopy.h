#pragma once

#include "platform/core/AudioBuffer.h"

#include <vector>

// An owned copy of captured audio, for audio kept beyond the capture callback (queued for a
// recognizer's thread, held back until a recognizer is ready).
class AudioBufferCopy {
public:
    AudioBufferCopy() = default;
    explicit AudioBufferCopy(const AudioBuffer &buffer)
        : m_samples(buffer.interleaved().begin(), buffer.interleaved().end()),
          m_frameLength(buffer.hasFloatData() ? buffer.frameLength() : 0), m_format(buffer.format())
    {
    }
    AudioBufferCopy(std::vector<float> samples, AudioFormat format)
        : m_samples(std::move(samples)),
          m_frameLength(format.channelCount ? std::uint32_t(m_samples.size() / format.channelCount) : 0),
          m_format(format)
    {
    }

    AudioBuffer view() const { return AudioBuffer(m_samples.data(), m_frameLength, m_format); }
    const AudioFormat &format() const { return m_format; }
    std::uint32_t frameLength() const { return m_frameLength; }
    const std::vector<float> &samples() const { return m_samples; }

private:
    std::vector<float> m_samples;
    std::uint32_t m_frameLength = 0;
    AudioFormat m_format;
};
