#pragma once

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <vector>

// Generated whisper models and generated speech-like audio for the whisper tests.
namespace WhisperTest {

constexpr int kSampleRate = 16000;

// Writes a model with random weights (tests/make-whisper-model); false when the tool failed. Its
// every decode is one word and the end token, sure of both, so that no test waits for a random
// model to decode to its token limit, which takes long on a busy machine.
inline bool makeModel(const QString &path, const QStringList &options = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QProcess tool;
    tool.start(QStringLiteral(QUILLMAR_MAKE_WHISPER_MODEL), QStringList{path, QStringLiteral("--ends-early")} + options);
    return tool.waitForFinished(120000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// A loud, voice-like stretch: three partials under a syllable-rate envelope.
inline std::vector<float> voiced(double seconds)
{
    const auto frames = std::size_t(seconds * kSampleRate);
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = double(i) / kSampleRate;
        const double envelope = 0.6 + 0.4 * std::sin(2 * M_PI * 4 * t);
        out[i] = float(envelope * (0.15 * std::sin(2 * M_PI * 180 * t) + 0.08 * std::sin(2 * M_PI * 450 * t)
                                   + 0.04 * std::sin(2 * M_PI * 1100 * t)));
    }
    return out;
}

// A quiet room: a faint deterministic hiss far below any speech level.
inline std::vector<float> pause(double seconds)
{
    const auto frames = std::size_t(seconds * kSampleRate);
    std::vector<float> out(frames);
    std::uint32_t state = 12345;
    for (float &sample : out) {
        state = state * 1664525u + 1013904223u;
        sample = (float(state >> 8) / float(1u << 24) - 0.5f) * 0.001f;
    }
    return out;
}

inline void append(std::vector<float> &to, const std::vector<float> &more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// Utterances of the given lengths, each followed by a pause long enough to close it.
inline std::vector<float> utterances(const std::vector<double> &lengths, double gap = 1.0)
{
    std::vector<float> out = pause(0.3);
    for (double length : lengths) {
        append(out, voiced(length));
        append(out, pause(gap));
    }
    return out;
}

} // namespace WhisperTest
