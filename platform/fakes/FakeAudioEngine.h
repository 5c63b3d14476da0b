#pragma once

#include "platform/services/AudioEngine.h"

#include <QHash>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class FakeInputDevices;

// Test double: an engine whose input follows a FakeInputDevices list. The test feeds buffers
// (from a generator or a file) into the installed tap on its own thread, and reads a transcript
// of the calls: "reset", "setInputDevice(7)", "setInputDevice(default)",
// "installTap(2048, 48000 Hz, 1 ch)", "removeTap", "start(7)", "stop".
class FakeAudioEngine final : public AudioEngine {
    Q_OBJECT
public:
    explicit FakeAudioEngine(const FakeInputDevices &devices, QObject *parent = nullptr);

    bool isAvailable() const override { return true; }
    void reset() override;
    Problem setInputDevice(std::optional<std::uint32_t> deviceID) override;
    std::optional<std::uint32_t> inputDevice() const override { return m_selected; }
    AudioFormat inputFormat() const override;
    void installTap(std::uint32_t bufferSize, AudioFormat format, AudioBufferCallback block) override;
    void removeTap() override;
    Problem start() override;
    void stop() override;
    bool isRunning() const override { return m_running; }

    // The format a device delivers; devices without an entry deliver defaultFormat.
    void setFormat(std::uint32_t deviceID, AudioFormat format) { m_formats.insert(deviceID, format); }
    static constexpr AudioFormat defaultFormat{48000, 1};

    void failNextStart(QString message) { m_startFailure = std::move(message); }
    void failNextSetInputDevice(QString message) { m_selectFailure = std::move(message); }

    // The device the running (or last started) input captures from; none when there was none.
    std::optional<std::uint32_t> capturingDevice() const { return m_capturing; }
    bool hasTap() const { return bool(m_tap); }
    AudioFormat tapFormat() const { return m_tapFormat; }

    // Calls the tap with the buffer when the engine runs; false when nobody received it.
    bool deliver(const AudioBuffer &buffer);
    // Cuts interleaved samples in the tap's format into buffers of at most the tap's buffer size
    // and delivers them; returns the number of buffers delivered.
    int feed(std::span<const float> samples);

    // What the sound system does when a device goes or comes: optionally the running input
    // stops, then the configuration-change signal fires.
    void announceConfigurationChange(bool inputStopped);

    QStringList transcript() const { return m_transcript; }
    void clearTranscript() { m_transcript.clear(); }

    // Generators, interleaved, the same value in every channel.
    static std::vector<float> sine(double frequency, float amplitude, std::uint32_t frames, AudioFormat format);
    static std::vector<float> square(float amplitude, std::uint32_t frames, AudioFormat format);
    static std::vector<float> constant(float value, std::uint32_t frames, AudioFormat format);
    // Raw 16-bit little-endian mono PCM (the test recordings) as floats; empty when unreadable.
    static std::vector<float> readRaw16(const QString &path);

private:
    std::optional<std::uint32_t> currentDevice() const;

    const FakeInputDevices &m_devices;
    QHash<std::uint32_t, AudioFormat> m_formats;
    std::optional<std::uint32_t> m_selected;
    std::optional<std::uint32_t> m_capturing;
    std::optional<QString> m_startFailure;
    std::optional<QString> m_selectFailure;
    AudioBufferCallback m_tap;
    AudioFormat m_tapFormat;
    std::uint32_t m_bufferSize = 0;
    bool m_running = false;
    QStringList m_transcript;
};
