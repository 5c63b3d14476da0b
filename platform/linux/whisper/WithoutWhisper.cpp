// A build without whisper.cpp (-DQUILLMAR_WHISPER=OFF) compiles this file in place of the whisper
// backend's sources: the analyzer is there and says why it cannot serve, no model is looked for,
// and PocketSphinx dictates.

#include "platform/linux/whisper/SpeechAnalyzerWhisper.h"

namespace {

QString notBuilt()
{
    return QStringLiteral("Diese Ausgabe von Quillmar wurde ohne Whisper gebaut; es erkennt PocketSphinx.");
}

} // namespace

std::variant<WhisperModelFile, QString> WhisperModelFile::inspect(const QString &, std::optional<qint64>)
{
    return notBuilt();
}

bool WhisperModelFile::serves(const QString &) const
{
    return false;
}

WhisperModelCatalog::WhisperModelCatalog(QStringList folders, NoteSink note)
    : m_folders(std::move(folders)), m_note(std::move(note))
{
}

QStringList WhisperModelCatalog::defaultFolders()
{
    return {};
}

QStringList WhisperModelCatalog::modelPaths() const
{
    return {};
}

std::optional<QString> WhisperModelCatalog::preferredModel(const QString &) const
{
    return std::nullopt;
}

std::variant<WhisperModelFile, QString> WhisperModelCatalog::modelFor(const QString &, const Refusal &, Reading) const
{
    return notBuilt();
}

QString WhisperModelCatalog::userFolderForDisplay() const
{
    return {};
}

SpeechAnalyzerWhisper::SpeechAnalyzerWhisper(Settings settings, NoteSink note)
    : m_settings(std::move(settings)), m_note(std::move(note)), m_catalog(m_settings.modelFolders)
{
}

SpeechAnalyzerWhisper::~SpeechAnalyzerWhisper() = default;

QString SpeechAnalyzerWhisper::languageCode(const QString &localeIdentifier)
{
    return localeIdentifier.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
}

bool SpeechAnalyzerWhisper::isAvailable() const
{
    return false;
}

Problem SpeechAnalyzerWhisper::unavailableReason(const QString &) const
{
    return Problem::because(notBuilt());
}

Problem SpeechAnalyzerWhisper::knownUnavailableReason(const QString &) const
{
    return Problem::because(notBuilt());
}

void SpeechAnalyzerWhisper::preload(const QString &) {}

std::shared_ptr<SpeechTranscriberModule> SpeechAnalyzerWhisper::makeTranscriber(const QString &, int)
{
    return nullptr;
}

QCoro::Task<std::optional<AudioFormat>> SpeechAnalyzerWhisper::bestAvailableAudioFormat(std::shared_ptr<SpeechTranscriberModule>)
{
    co_return std::nullopt;
}

std::shared_ptr<SpeechAnalyzer> SpeechAnalyzerWhisper::makeAnalyzer(std::shared_ptr<SpeechTranscriberModule>)
{
    return nullptr;
}

SpeechAnalyzerWhisper::FinalCost SpeechAnalyzerWhisper::finalCostFor(const QString &)
{
    return {kDefaultFinishBound, std::chrono::milliseconds(0)};
}

std::chrono::milliseconds SpeechAnalyzerWhisper::finishBound(std::chrono::milliseconds) const
{
    return kDefaultFinishBound;
}
