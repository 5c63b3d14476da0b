#pragma once

#include "platform/core/AudioBuffer.h"
#include "platform/core/Error.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Opening a recording file failed.
class AudioFileError final : public QuillmarError {
public:
    explicit AudioFileError(QString detail) : m_detail(std::move(detail)) {}
    QString errorDescription() const override
    {
        return QStringLiteral("Aufnahmedatei konnte nicht angelegt werden: ") + m_detail;
    }
    const QString &detail() const { return m_detail; }

private:
    QString m_detail;
};

// An open recording file. Destroying it closes the file (the header is completed then).
class AudioFileWriter {
public:
    virtual ~AudioFileWriter() = default;
    // Appends the buffer's frames unchanged. False when the write failed (nothing to do about it
    // on the capture thread; the caller goes on). Called on the capture thread: no allocation.
    virtual bool write(const AudioBuffer &buffer) = 0;
};

// A whole audio file read back: its format and all frames, interleaved.
struct AudioFileContents {
    AudioFormat format;
    std::vector<float> samples;

    std::size_t frames() const { return format.channelCount ? samples.size() / format.channelCount : 0; }
    double duration() const { return format.sampleRate > 0 ? frames() / format.sampleRate : 0; }
};

// Core Audio Format recordings on disk.
class AudioFiles {
public:
    virtual ~AudioFiles() = default;

    // Creates (or truncates) a CAF file of 32-bit float linear PCM in the given format.
    // Throws AudioFileError.
    virtual std::unique_ptr<AudioFileWriter> openForWriting(const QString &path, const AudioFormat &format) = 0;
    // The same into a file the caller has just created and opened for writing (`fd`, which the
    // writer now owns and closes, also when this throws); `path` only names it.
    virtual std::unique_ptr<AudioFileWriter> openForWriting(int fd, const QString &path, const AudioFormat &format) = 0;
    // Reads any file the backend understands (CAF, WAV, …); none when it cannot be read.
    virtual std::optional<AudioFileContents> read(const QString &path) const = 0;
};
