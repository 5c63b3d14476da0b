#include "shell/selftest/RecordingPlayback.h"

#include "platform/core/Clock.h"
#include "speech/StreamingTranscriber.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace RecordingPlayback {

QCoro::Task<std::optional<AudioFileContents>> read(const AudioFiles &audioFiles, const QString &path)
{
    // The future in a named local: GCC 12 destroys a lambda temporary inside co_await twice.
    const QFuture<std::optional<AudioFileContents>> reading =
        QtConcurrent::run([&audioFiles, path] { return audioFiles.read(path); });
    std::optional<AudioFileContents> contents = co_await reading;
    if (contents && !contents->format.isUsable())
        contents.reset();
    co_return contents;
}

QCoro::Task<> feed(StreamingTranscriber &transcriber, const AudioFileContents &recording, Clock &clock)
{
    const AudioFormat format = recording.format;
    const auto pause = std::chrono::milliseconds(std::llround(bufferFrames * 1000.0 / format.sampleRate));
    const std::size_t frames = recording.frames();
    for (std::size_t offset = 0; offset < frames; offset += bufferFrames) {
        const auto length = std::uint32_t(std::min<std::size_t>(bufferFrames, frames - offset));
        transcriber.append(AudioBuffer(recording.samples.data() + offset * format.channelCount, length, format));
        co_await clock.sleep(pause);
    }
}

} // namespace RecordingPlayback
