#include "platform/core/AudioConverter.h"

#include <samplerate.h>

#include <algorithm>

struct AudioConverter::Resampler {
    SRC_STATE *state = nullptr;
    ~Resampler()
    {
        if (state)
            src_delete(state);
    }
};

AudioConverter::AudioConverter(AudioFormat input, AudioFormat output) : m_input(input), m_output(output)
{
    if (!input.isUsable() || !output.isUsable())
        return;
    if (input.sampleRate != output.sampleRate) {
        m_resampler = std::make_unique<Resampler>();
        int error = 0;
        // Speech needs no audiophile filter; the fastest sinc keeps recognition ahead of real time.
        m_resampler->state = src_new(SRC_SINC_FASTEST, int(output.channelCount), &error);
        if (!m_resampler->state)
            return;
    }
    m_valid = true;
}

AudioConverter::~AudioConverter() = default;

bool AudioConverter::isValid() const
{
    return m_valid;
}

std::uint32_t AudioConverter::outputFrameCapacity(double inputRate, double outputRate, std::uint32_t frames)
{
    if (inputRate <= 0)
        return 0;
    return std::uint32_t(outputRate / inputRate * double(frames) + 1024.0);
}

bool AudioConverter::convert(const AudioBuffer &buffer, std::vector<float> &out, bool endOfInput)
{
    if (!m_valid || !buffer.hasFloatData() || buffer.format() != m_input)
        return false;
    const std::uint32_t frames = buffer.frameLength();
    const std::uint32_t inChannels = m_input.channelCount;
    const std::uint32_t outChannels = m_output.channelCount;
    std::span<const float> mixed = buffer.interleaved();
    if (inChannels != outChannels) {
        m_mixed.resize(std::size_t(frames) * outChannels);
        for (std::uint32_t f = 0; f < frames; ++f) {
            const float *frame = buffer.samples() + std::size_t(f) * inChannels;
            float *target = m_mixed.data() + std::size_t(f) * outChannels;
            if (outChannels == 1) {
                float sum = 0;
                for (std::uint32_t c = 0; c < inChannels; ++c)
                    sum += frame[c];
                target[0] = sum / float(inChannels);
            } else {
                for (std::uint32_t c = 0; c < outChannels; ++c)
                    target[c] = frame[std::min(c, inChannels - 1)];
            }
        }
        mixed = m_mixed;
    }
    if (!m_resampler) {
        out.insert(out.end(), mixed.begin(), mixed.end());
        return true;
    }
    return resample(mixed, out, endOfInput);
}

bool AudioConverter::flush(std::vector<float> &out)
{
    if (!m_valid)
        return false;
    if (!m_resampler)
        return true;
    return resample({}, out, true);
}

bool AudioConverter::resample(std::span<const float> mixed, std::vector<float> &out, bool endOfInput)
{
    const long channels = long(m_output.channelCount);
    const double ratio = m_output.sampleRate / m_input.sampleRate;
    long inputFrames = long(mixed.size()) / channels;
    // A null input pointer makes the flush at the end of input silently produce nothing.
    static const float kNoInput = 0;
    const float *input = mixed.empty() ? &kNoInput : mixed.data();
    for (;;) {
        const std::uint32_t capacity = outputFrameCapacity(m_input.sampleRate, m_output.sampleRate, std::uint32_t(inputFrames));
        const std::size_t start = out.size();
        out.resize(start + std::size_t(capacity) * std::size_t(channels));
        SRC_DATA data{};
        data.data_in = input;
        data.input_frames = inputFrames;
        data.data_out = out.data() + start;
        data.output_frames = long(capacity);
        data.src_ratio = ratio;
        data.end_of_input = endOfInput ? 1 : 0;
        const int error = src_process(m_resampler->state, &data);
        if (error != 0) {
            out.resize(start);
            return false;
        }
        out.resize(start + std::size_t(data.output_frames_gen) * std::size_t(channels));
        input += data.input_frames_used * channels;
        inputFrames -= data.input_frames_used;
        // Done when all input is taken and, at the end of input, nothing more comes out.
        if (inputFrames <= 0 && (!endOfInput || data.output_frames_gen == 0))
            break;
        if (data.input_frames_used == 0 && data.output_frames_gen == 0)
            break;
    }
    if (endOfInput)
        src_reset(m_resampler->state);
    return true;
}

void AudioConverter::toInt16(std::span<const float> samples, std::vector<std::int16_t> &out)
{
    const std::size_t start = out.size();
    out.resize(start + samples.size());
    src_float_to_short_array(samples.data(), out.data() + start, int(samples.size()));
}
