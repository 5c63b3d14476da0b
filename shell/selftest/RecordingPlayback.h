#pragma once

#include "platform/services/AudioFiles.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class Clock;
class StreamingTranscriber;

// Plays a recording into a recognizer as a live dictation would feed it: buffers of 4096 frames
// at real-time pace, so the engine's timings mean the same as at the microphone.
namespace RecordingPlayback {

inline constexpr std::uint32_t bufferFrames = 4096;

// Decodes the whole file on a worker thread; none when it cannot be read.
QCoro::Task<std::optional<AudioFileContents>> read(const AudioFiles &audioFiles, const QString &path);

// Appends every buffer and waits one buffer's duration after each, the last shorter one too.
QCoro::Task<> feed(StreamingTranscriber &transcriber, const AudioFileContents &recording, Clock &clock);

} // namespace RecordingPlayback
