#include "platform/linux/audio/AudioFilesSndfile.h"

#include <QFile>

#include <sndfile.h>

#include <cmath>

#include <unistd.h>

namespace {

struct SndfileCloser {
    void operator()(SNDFILE *file) const { sf_close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

class SndfileWriter final : public AudioFileWriter {
public:
    SndfileWriter(SndfileHandle file, std::uint32_t channels) : m_file(std::move(file)), m_channels(channels) {}

    bool write(const AudioBuffer &buffer) override
    {
        // A buffer in another layout would scramble the file; the recorder never sends one.
        if (!buffer.hasFloatData() || buffer.channelCount() != m_channels)
            return false;
        const sf_count_t frames = buffer.frameLength();
        return sf_writef_float(m_file.get(), buffer.samples(), frames) == frames;
    }

private:
    SndfileHandle m_file;
    std::uint32_t m_channels;
};

} // namespace

namespace {

SF_INFO cafInfo(const AudioFormat &format)
{
    if (!format.isUsable())
        throw AudioFileError(QStringLiteral("ungültiges Format (%1)").arg(format.description()));
    SF_INFO info{};
    info.samplerate = int(std::lround(format.sampleRate));
    info.channels = int(format.channelCount);
    info.format = SF_FORMAT_CAF | SF_FORMAT_FLOAT;
    return info;
}

} // namespace

std::unique_ptr<AudioFileWriter> AudioFilesSndfile::openForWriting(const QString &path, const AudioFormat &format)
{
    SF_INFO info = cafInfo(format);
    SndfileHandle file(sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info));
    if (!file)
        throw AudioFileError(QString::fromUtf8(sf_strerror(nullptr)));
    return std::make_unique<SndfileWriter>(std::move(file), format.channelCount);
}

std::unique_ptr<AudioFileWriter> AudioFilesSndfile::openForWriting(int fd, const QString &, const AudioFormat &format)
{
    SF_INFO info{};
    try {
        info = cafInfo(format);
    } catch (...) {
        ::close(fd);
        throw;
    }
    // libsndfile closes the descriptor with the file, and on failure too.
    SndfileHandle file(sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE));
    if (!file)
        throw AudioFileError(QString::fromUtf8(sf_strerror(nullptr)));
    return std::make_unique<SndfileWriter>(std::move(file), format.channelCount);
}

std::optional<AudioFileContents> AudioFilesSndfile::read(const QString &path) const
{
    SF_INFO info{};
    SndfileHandle file(sf_open(QFile::encodeName(path).constData(), SFM_READ, &info));
    if (!file || info.channels <= 0 || info.frames < 0)
        return std::nullopt;
    AudioFileContents contents;
    contents.format = {double(info.samplerate), std::uint32_t(info.channels)};
    contents.samples.resize(std::size_t(info.frames) * std::size_t(info.channels));
    const sf_count_t read = sf_readf_float(file.get(), contents.samples.data(), info.frames);
    contents.samples.resize(std::size_t(std::max<sf_count_t>(read, 0)) * std::size_t(info.channels));
    return contents;
}
