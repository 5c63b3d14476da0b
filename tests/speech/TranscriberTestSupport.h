#pragma once

#include "base/DiagnosticsLog.h"
#include "platform/core/AudioBuffer.h"
#include "speech/StreamingTranscriber.h"

#include <QFile>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace TranscriberTest {

// What one awaited finish() gave.
struct FinishOutcome {
    bool done = false;
    QString text;
    std::optional<TranscriptionError> error;
};

inline QCoro::Task<> awaitFinish(std::shared_ptr<StreamingTranscriber> transcriber, std::shared_ptr<FinishOutcome> outcome)
{
    try {
        outcome->text = co_await transcriber->finish();
    } catch (const TranscriptionError &error) {
        outcome->error = error;
    }
    outcome->done = true;
}

// Starts finish() the way the controller does and returns its outcome, filled in once it ends.
inline std::shared_ptr<FinishOutcome> startFinish(std::shared_ptr<StreamingTranscriber> transcriber)
{
    auto outcome = std::make_shared<FinishOutcome>();
    awaitFinish(std::move(transcriber), outcome);
    return outcome;
}

inline QStringList logLines()
{
    DiagnosticsLog::flush();
    QFile file(DiagnosticsLog::filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

inline void clearLog()
{
    DiagnosticsLog::clear();
    DiagnosticsLog::flush();
}

inline QStringList logLinesEndingWith(const QString &ending)
{
    QStringList found;
    for (const QString &line : logLines()) {
        if (line.endsWith(ending))
            found << line;
    }
    return found;
}

// Owned samples of a tone, handed out as AudioBuffer views.
struct ToneBuffer {
    std::vector<float> samples;
    AudioFormat format;
    std::uint32_t frames = 0;

    ToneBuffer(AudioFormat f, std::uint32_t frameCount, float value = 0.25f)
        : samples(std::size_t(frameCount) * f.channelCount, value), format(f), frames(frameCount)
    {
    }
    AudioBuffer view() const { return AudioBuffer(samples.data(), frames, format); }
};

} // namespace TranscriberTest
