#include "audio/AudioLevel.h"

#include "platform/core/AudioBuffer.h"

#include <algorithm>
#include <cmath>

namespace AudioLevel {

std::optional<float> of(const AudioBuffer &buffer)
{
    if (!buffer.hasFloatData() || buffer.frameLength() == 0 || buffer.channelCount() == 0)
        return std::nullopt;
    const float *samples = buffer.samples();
    const std::uint32_t stride = buffer.channelCount();
    const std::uint32_t frames = buffer.frameLength();
    float sum = 0;
    if (stride == 1) {
        // Kept as a plain loop so the compiler vectorises the common mono case.
        for (std::uint32_t i = 0; i < frames; ++i)
            sum += samples[i] * samples[i];
    } else {
        for (std::uint32_t i = 0; i < frames; ++i) {
            const float s = samples[std::size_t(i) * stride];
            sum += s * s;
        }
    }
    const float rms = std::sqrt(sum / float(frames));
    const float dB = 20.0f * std::log10(std::max(rms, 0.000001f));
    return std::max(std::min((dB + 50.0f) / 50.0f, 1.0f), 0.0f);
}

} // namespace AudioLevel
