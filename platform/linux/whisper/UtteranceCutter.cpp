#include "platform/linux/whisper/UtteranceCutter.h"

#include <algorithm>
#include <cmath>

namespace {

// The floor falls at once to a quieter frame and rises slowly, so speech does not lift it.
constexpr float kFloorRise = 1.01f;

float rootMeanSquare(std::span<const float> samples)
{
    double sum = 0;
    for (float s : samples)
        sum += double(s) * s;
    return samples.empty() ? 0.0f : float(std::sqrt(sum / double(samples.size())));
}

} // namespace

UtteranceCutter::UtteranceCutter(Settings settings)
    : m_settings(settings),
      m_frameLength(std::max<std::size_t>(1, std::size_t(settings.sampleRate * settings.frameSeconds))),
      m_closingFrames(std::max<std::size_t>(1, std::size_t(settings.closingPauseSeconds / settings.frameSeconds))),
      m_shortPauseFrames(std::max<std::size_t>(1, std::size_t(settings.shortPauseSeconds / settings.frameSeconds))),
      m_longLength(std::size_t(settings.sampleRate * settings.longUtteranceSeconds)),
      m_preRollLength(std::size_t(settings.sampleRate * settings.preRollSeconds)),
      m_maxLength(std::size_t(settings.sampleRate * settings.maxUtteranceSeconds)),
      m_noiseFloor(settings.minimumSpeechLevel / settings.aboveNoiseFloor)
{
}

std::vector<std::vector<float>> UtteranceCutter::push(std::span<const float> samples)
{
    std::vector<std::vector<float>> closed;
    std::size_t offset = 0;
    if (!m_partialFrame.empty()) {
        const std::size_t needed = std::min(m_frameLength - m_partialFrame.size(), samples.size());
        m_partialFrame.insert(m_partialFrame.end(), samples.begin(), samples.begin() + std::ptrdiff_t(needed));
        offset = needed;
        if (m_partialFrame.size() < m_frameLength)
            return closed;
        const std::vector<float> whole = std::exchange(m_partialFrame, {});
        frame(whole, closed);
    }
    while (samples.size() - offset >= m_frameLength) {
        frame(samples.subspan(offset, m_frameLength), closed);
        offset += m_frameLength;
    }
    m_partialFrame.assign(samples.begin() + std::ptrdiff_t(offset), samples.end());
    return closed;
}

void UtteranceCutter::frame(std::span<const float> samples, std::vector<std::vector<float>> &closed)
{
    const float level = rootMeanSquare(samples);
    const float speechLevel = std::max(m_settings.minimumSpeechLevel, m_noiseFloor * m_settings.aboveNoiseFloor);
    // The lower threshold of the hysteresis: between the two, speech goes on but does not begin.
    const float pauseLevel = speechLevel / 2;
    m_noiseFloor = std::min(level, m_noiseFloor * kFloorRise);
    m_noiseFloor = std::max(m_noiseFloor, 1e-5f);

    if (!m_open) {
        m_preRoll.insert(m_preRoll.end(), samples.begin(), samples.end());
        while (m_preRoll.size() > m_preRollLength + m_frameLength * std::size_t(m_settings.openingFrames))
            m_preRoll.pop_front();
        m_loudRun = level >= speechLevel ? m_loudRun + 1 : 0;
        if (m_loudRun >= m_settings.openingFrames) {
            m_open = true;
            m_quietRun = 0;
            m_utterance.assign(m_preRoll.begin(), m_preRoll.end());
            m_preRoll.clear();
        }
        return;
    }
    m_utterance.insert(m_utterance.end(), samples.begin(), samples.end());
    m_quietRun = level < pauseLevel ? m_quietRun + 1 : 0;
    const bool paused = m_quietRun >= m_closingFrames || (m_utterance.size() >= m_longLength && m_quietRun >= m_shortPauseFrames);
    if (paused || m_utterance.size() >= m_maxLength)
        closeInto(closed);
}

void UtteranceCutter::closeInto(std::vector<std::vector<float>> &closed)
{
    closed.push_back(std::exchange(m_utterance, {}));
    m_open = false;
    m_loudRun = 0;
    m_quietRun = 0;
}

std::vector<float> UtteranceCutter::finish()
{
    if (m_open)
        m_utterance.insert(m_utterance.end(), m_partialFrame.begin(), m_partialFrame.end());
    m_partialFrame.clear();
    m_preRoll.clear();
    std::vector<float> last = m_open ? std::exchange(m_utterance, {}) : std::vector<float>{};
    m_open = false;
    m_loudRun = 0;
    m_quietRun = 0;
    return last;
}
