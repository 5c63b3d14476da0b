#pragma once

#include "platform/services/AudioFiles.h"

#include <QHash>
#include <QStringList>

#include <memory>
#include <mutex>

// Test double: files are kept in memory, but an empty file is also put on disk at the path, so
// that tests see recordings appear, stay and go as they would. Opening or writing can be made to
// fail. The transcript lists "open(<file name>, <format>)" and "close(<file name>, <frames>)".
class FakeAudioFiles final : public AudioFiles {
public:
    std::unique_ptr<AudioFileWriter> openForWriting(const QString &path, const AudioFormat &format) override;
    // The file stays as the caller made it; the descriptor is closed.
    std::unique_ptr<AudioFileWriter> openForWriting(int fd, const QString &path, const AudioFormat &format) override;
    std::optional<AudioFileContents> read(const QString &path) const override;

    void failNextOpen(QString detail) { m_openFailure = std::move(detail); }
    void setWritesFail(bool fail) { m_writesFail = fail; }

    QStringList transcript() const;
    // Frames written so far to the file at that path (also while it is open).
    std::size_t framesWritten(const QString &path) const;
    bool isOpen(const QString &path) const;

private:
    friend class FakeAudioFileWriter;
    std::unique_ptr<AudioFileWriter> registerOpen(const QString &path, const AudioFormat &format);
    struct Entry {
        AudioFileContents contents;
        bool open = true;
    };
    mutable std::mutex m_mutex;
    QHash<QString, std::shared_ptr<Entry>> m_files;
    QStringList m_transcript;
    std::optional<QString> m_openFailure;
    bool m_writesFail = false;
};
