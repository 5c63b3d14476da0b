#include "platform/linux/speech/SpeechRecognizersLinux.h"

#include "platform/linux/whisper/SpeechAnalyzerWhisper.h"

SpeechRecognizersLinux::SpeechRecognizersLinux(SpeechRecognizerService &classic, const SpeechAnalyzerWhisper &whisper)
    : m_classic(classic), m_whisper(whisper)
{
}

SpeechAuthorizationStatus SpeechRecognizersLinux::authorizationStatus() const
{
    return m_classic.authorizationStatus();
}

std::unique_ptr<SpeechRecognizer> SpeechRecognizersLinux::makeRecognizer(const QString &localeIdentifier)
{
    return m_classic.makeRecognizer(localeIdentifier);
}

bool SpeechRecognizersLinux::hasRecognizer(const QString &localeIdentifier) const
{
    return m_classic.hasRecognizer(localeIdentifier) || m_whisper.isAvailable(localeIdentifier);
}

bool SpeechRecognizersLinux::hasAnyRecognizer() const
{
    return m_classic.hasAnyRecognizer() || m_whisper.isAvailable();
}

QString SpeechRecognizersLinux::installAdvice(const QString &localeIdentifier) const
{
    QString advice;
    const QString language = SpeechAnalyzerWhisper::languageCode(localeIdentifier);
    if (m_whisper.isAvailable(localeIdentifier)) {
        advice = QStringLiteral("Ein Whisper-Modell dafür ist installiert: In Einstellungen → Transkription „Whisper“ wählen.");
    } else if (m_whisper.catalog().preferredModel(language) || m_whisper.catalog().folders().isEmpty()) {
        // A model is there but cannot serve, or there is nowhere to put one (a build without
        // whisper): the reason helps more than where a model goes.
        advice = m_whisper.unavailableReason(localeIdentifier).reason();
    } else {
        advice = QStringLiteral("Ein Whisper-Modell dafür lädt „Modell herunterladen…“ in Einstellungen → "
                                "Transkription; von Hand gehört eine Datei wie ggml-small.bin in den Ordner %1, dann "
                                "dort „Whisper“ wählen.")
                     .arg(m_whisper.catalog().userFolderForDisplay());
    }
    const QString classic = m_classic.installAdvice(localeIdentifier);
    return classic.isEmpty() ? advice : advice + QLatin1Char(' ') + classic;
}
