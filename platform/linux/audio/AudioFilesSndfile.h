#pragma once

#include "platform/services/AudioFiles.h"

// Recordings through libsndfile.
class AudioFilesSndfile final : public AudioFiles {
public:
    std::unique_ptr<AudioFileWriter> openForWriting(const QString &path, const AudioFormat &format) override;
    std::unique_ptr<AudioFileWriter> openForWriting(int fd, const QString &path, const AudioFormat &format) override;
    std::optional<AudioFileContents> read(const QString &path) const override;
};
