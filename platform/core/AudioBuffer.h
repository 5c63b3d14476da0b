#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

// The format of captured audio: always 32-bit float samples, interleaved frame by frame.
struct AudioFormat {
    double sampleRate = 0;
    std::uint32_t channelCount = 0;

    // An input that reports no rate or no channel has no usable device behind it.
    bool isUsable() const { return sampleRate > 0 && channelCount > 0; }
    bool operator==(const AudioFormat &) const = default;

    // "48000 Hz, 1 Kanal" style text for log lines and test transcripts.
    QString description() const
    {
        return QStringLiteral("%1 Hz, %2 ch").arg(sampleRate).arg(channelCount);
    }
};

// One block of captured PCM as the audio engine delivers it to its tap on the capture thread.
//
// A view, not an owner: the samples belong to the engine and stay valid only while the callback
// that received the buffer runs. A consumer that keeps audio beyond that (a recognizer queueing
// it for another thread) copies sampleCount() floats. Consumers on the capture thread must not
// block and must not allocate without bound.
//
// Samples are interleaved: frame 0 channel 0, frame 0 channel 1, …, frame 1 channel 0, …
// A buffer may carry no float data (samples() null) — the engine could not convert what the
// device delivered; it still has a frame length and a format.
class AudioBuffer {
public:
    AudioBuffer() = default;
    AudioBuffer(const float *samples, std::uint32_t frameLength, AudioFormat format)
        : m_samples(samples), m_frameLength(frameLength), m_format(format)
    {
    }

    const float *samples() const { return m_samples; }
    bool hasFloatData() const { return m_samples != nullptr; }
    std::uint32_t frameLength() const { return m_frameLength; }
    const AudioFormat &format() const { return m_format; }
    double sampleRate() const { return m_format.sampleRate; }
    std::uint32_t channelCount() const { return m_format.channelCount; }

    // Number of floats behind samples(): frames × channels (0 without float data).
    std::size_t sampleCount() const
    {
        return m_samples ? std::size_t(m_frameLength) * m_format.channelCount : 0;
    }
    std::span<const float> interleaved() const { return {m_samples, sampleCount()}; }

    float sample(std::uint32_t frame, std::uint32_t channel) const
    {
        return m_samples[std::size_t(frame) * m_format.channelCount + channel];
    }

    // Seconds of audio in this buffer.
    double duration() const { return m_format.sampleRate > 0 ? m_frameLength / m_format.sampleRate : 0; }

private:
    const float *m_samples = nullptr;
    std::uint32_t m_frameLength = 0;
    AudioFormat m_format;
};

// How captured buffers leave the recorder: AudioRecorder::onBuffer is one of these, called on the
// capture thread for every buffer. The dictation controller points it at the active
// StreamingTranscriber's append(const AudioBuffer &), which must therefore be safe to call on that
// thread, return without waiting for another thread, and copy what it keeps.
using AudioBufferCallback = std::function<void(const AudioBuffer &)>;
