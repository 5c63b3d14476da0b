#include "platform/fakes/FakeAudioFiles.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

class FakeAudioFileWriter final : public AudioFileWriter {
public:
    FakeAudioFileWriter(FakeAudioFiles &files, QString path, std::shared_ptr<FakeAudioFiles::Entry> entry)
        : m_files(files), m_path(std::move(path)), m_entry(std::move(entry))
    {
    }
    ~FakeAudioFileWriter() override
    {
        std::lock_guard lock(m_files.m_mutex);
        m_entry->open = false;
        m_files.m_transcript.append(QStringLiteral("close(%1, %2)")
                                        .arg(QFileInfo(m_path).fileName())
                                        .arg(m_entry->contents.frames()));
    }

    bool write(const AudioBuffer &buffer) override
    {
        std::lock_guard lock(m_files.m_mutex);
        if (m_files.m_writesFail || !buffer.hasFloatData() || buffer.format() != m_entry->contents.format)
            return false;
        const auto samples = buffer.interleaved();
        m_entry->contents.samples.insert(m_entry->contents.samples.end(), samples.begin(), samples.end());
        return true;
    }

private:
    FakeAudioFiles &m_files;
    QString m_path;
    std::shared_ptr<FakeAudioFiles::Entry> m_entry;
};

std::unique_ptr<AudioFileWriter> FakeAudioFiles::openForWriting(const QString &path, const AudioFormat &format)
{
    QFile placeholder(path);
    {
        std::lock_guard lock(m_mutex);
        if (m_openFailure)
            throw AudioFileError(*std::exchange(m_openFailure, std::nullopt));
    }
    if (!placeholder.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw AudioFileError(placeholder.errorString());
    return registerOpen(path, format);
}

std::unique_ptr<AudioFileWriter> FakeAudioFiles::openForWriting(int fd, const QString &path, const AudioFormat &format)
{
    ::close(fd);
    {
        std::lock_guard lock(m_mutex);
        if (m_openFailure)
            throw AudioFileError(*std::exchange(m_openFailure, std::nullopt));
    }
    return registerOpen(path, format);
}

std::unique_ptr<AudioFileWriter> FakeAudioFiles::registerOpen(const QString &path, const AudioFormat &format)
{
    std::lock_guard lock(m_mutex);
    auto entry = std::make_shared<Entry>();
    entry->contents.format = format;
    m_files.insert(path, entry);
    m_transcript.append(QStringLiteral("open(%1, %2)").arg(QFileInfo(path).fileName(), format.description()));
    return std::make_unique<FakeAudioFileWriter>(*this, path, entry);
}

std::optional<AudioFileContents> FakeAudioFiles::read(const QString &path) const
{
    std::lock_guard lock(m_mutex);
    if (!QFile::exists(path))
        return std::nullopt;
    const auto entry = m_files.value(path);
    if (!entry)
        return std::nullopt;
    return entry->contents;
}

QStringList FakeAudioFiles::transcript() const
{
    std::lock_guard lock(m_mutex);
    return m_transcript;
}

std::size_t FakeAudioFiles::framesWritten(const QString &path) const
{
    std::lock_guard lock(m_mutex);
    const auto entry = m_files.value(path);
    return entry ? entry->contents.frames() : 0;
}

bool FakeAudioFiles::isOpen(const QString &path) const
{
    std::lock_guard lock(m_mutex);
    const auto entry = m_files.value(path);
    return entry && entry->open;
}
