#pragma once

#include <optional>

class AudioBuffer;

// The input meter's arithmetic, shared by the recorder and the level monitor.
namespace AudioLevel {

// The level of channel 0: rms in dBFS mapped so that −50 dBFS and below give 0 and 0 dBFS gives 1.
// None for a buffer without float data or without frames.
std::optional<float> of(const AudioBuffer &buffer);

// Instant rise, slow fall: the meter follows a louder level at once and decays towards a quieter
// one by the factor 0.82 per buffer.
inline float smoothed(float previous, float level)
{
    return previous < level ? level : 0.18f * level + 0.82f * previous;
}

} // namespace AudioLevel
