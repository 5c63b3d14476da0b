#include "app/SpeechModelDownload.h"

#include "app/AppSettings.h"
#include "base/SettingEnums.h"
#include "platform/services/SpeechModels.h"

#include <QLocale>
#include <QThread>

#include <algorithm>
#include <unistd.h>

namespace {

constexpr qint64 kMiB = 1LL << 20;
// whisper.cpp's own build reached about this per thread on the base encoder here (87.4 GFLOP per
// window in 0.83–1.04 s on 4 threads); a rough figure, good for comparing the three models.
constexpr double kGflopPerThread = 25.0;
constexpr int kMostThreads = 8;

QLocale german()
{
    return QLocale(QLocale::German, QLocale::Germany);
}

} // namespace

QList<SpeechModelDownload::Choice> SpeechModelDownload::builtInChoices()
{
    // SHA-1 from whisper.cpp's models/README.md, each file's exact length as the host serves it (the
    // download is held to it); memory from its README (base, small) and, for the quantised turbo
    // model, its weights plus the buffers of a large encoder.
    return {
        {QStringLiteral("base"), QStringLiteral("ggml-base.bin"), "465707469ff3a37a2b9b8d8f89f2f99de7299dac",
         147'951'465, 388'000'000, 87.4},
        {QStringLiteral("small"), QStringLiteral("ggml-small.bin"), "55356645c2b361a969dfd0ef2c5a50d530afd8d5",
         487'601'967, 852'000'000, 347.0},
        {QStringLiteral("large-v3-turbo (q5_0)"), QStringLiteral("ggml-large-v3-turbo-q5_0.bin"),
         "e050f7970618a659205450ad97eb95a18d69c9ee", 574'041'195, 1'100'000'000, 2270.0},
    };
}

QUrl SpeechModelDownload::builtInOrigin()
{
    return QUrl(QStringLiteral("https://huggingface.co/ggerganov/whisper.cpp/resolve/main/"));
}

SpeechModelDownload::Machine SpeechModelDownload::Machine::thisOne()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return {std::max(1, QThread::idealThreadCount()), pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : 0};
}

SpeechModelDownload::SpeechModelDownload(ModelDownloader &downloader, const SpeechModels &models,
                                         AppSettings &settings, Machine machine, QList<Choice> choices, QUrl origin)
    : m_downloader(downloader), m_models(models), m_settings(settings), m_machine(machine),
      m_choices(std::move(choices)), m_origin(std::move(origin))
{
    m_subscriptions.push_back(m_downloader.progressed.subscribe([this](ModelDownloader::Progress p) { progress(p); }));
    m_subscriptions.push_back(m_downloader.finished.subscribe([this](Problem problem) { finish(problem); }));
}

QString SpeechModelDownload::sizeText(qint64 bytes)
{
    const double mebibytes = double(bytes) / double(kMiB);
    if (mebibytes >= 1000)
        return german().toString(mebibytes / 1024, 'f', 1) + QStringLiteral(" GiB");
    return german().toString(qRound64(mebibytes)) + QStringLiteral(" MiB");
}

QString SpeechModelDownload::label(int index) const
{
    const Choice &choice = m_choices.at(index);
    return choice.name + QStringLiteral(" – ") + sizeText(choice.bytes);
}

bool SpeechModelDownload::fits(int index) const
{
    // Half the memory stays for the desktop and the programs the user dictates into.
    return m_machine.memoryBytes <= 0 || m_choices.at(index).memoryBytes * 2 <= m_machine.memoryBytes;
}

QString SpeechModelDownload::costLine(int index) const
{
    const Choice &choice = m_choices.at(index);
    const QString memory = german().toString(double(choice.memoryBytes) / 1e9, 'f', 1) + QStringLiteral(" GB");
    if (!fits(index)) {
        return QStringLiteral("Zu groß für diesen Rechner: braucht rund %1 Arbeitsspeicher, vorhanden sind %2.")
            .arg(memory, german().toString(double(m_machine.memoryBytes) / 1e9, 'f', 1) + QStringLiteral(" GB"));
    }
    const int threads = std::clamp(m_machine.cores - 1, 1, kMostThreads);
    const double seconds = choice.windowGflop / (kGflopPerThread * threads);
    const QString time = seconds < 1.0 ? QStringLiteral("unter 1 s")
                                       : QStringLiteral("etwa ") + german().toString(seconds, 'f', seconds < 10 ? 1 : 0)
                                             + QStringLiteral(" s");
    return QStringLiteral("Hier %1 Rechenzeit je Diktat bis 30 s (%2 Kerne), rund %3 Arbeitsspeicher.")
        .arg(time)
        .arg(threads)
        .arg(memory);
}

void SpeechModelDownload::offer()
{
    if (phase() == Phase::downloading)
        return;
    phase = Phase::choosing;
}

void SpeechModelDownload::dismiss()
{
    if (phase() == Phase::choosing)
        phase = Phase::idle;
}

void SpeechModelDownload::start()
{
    if (phase() == Phase::downloading)
        return;
    const int index = std::clamp(selected(), 0, int(m_choices.size()) - 1);
    const Choice &choice = m_choices.at(index);
    if (!fits(index)) {
        m_installedWhenSaid = installedModel();
        status = costLine(index);
        phase = Phase::failed;
        return;
    }
    m_running = index;
    percent = 0;
    status = QStringLiteral("Lädt %1 …").arg(choice.fileName);
    phase = Phase::downloading;
    m_downloader.start(ModelDownloader::Request{m_origin.resolved(QUrl(choice.fileName)), m_models.installFolder(),
                                                choice.fileName, choice.sha1, choice.bytes});
}

void SpeechModelDownload::cancel()
{
    if (phase() != Phase::downloading)
        return;
    m_downloader.cancel();
    m_running = -1;
    m_installedWhenSaid = installedModel();
    status = QStringLiteral("Download abgebrochen. Ein neuer Download desselben Modells setzt dort fort.");
    phase = Phase::idle;
}

QString SpeechModelDownload::installedModel() const
{
    const auto found = m_models.modelFor(localeIdentifier(m_settings.language()));
    const auto *model = std::get_if<InstalledSpeechModel>(&found);
    return model ? model->fileName : QString();
}

void SpeechModelDownload::forgetStaleLine()
{
    if ((phase() != Phase::failed && phase() != Phase::idle) || status().isEmpty())
        return;
    // A model that served already when the line was said does not make it stale.
    const QString now = installedModel();
    if (now.isEmpty() || now == m_installedWhenSaid)
        return;
    status = QString();
    phase = Phase::idle;
}

void SpeechModelDownload::progress(const ModelDownloader::Progress &p)
{
    if (phase() != Phase::downloading || m_running < 0)
        return;
    const QString file = m_choices.at(m_running).fileName;
    if (p.total > 0) {
        percent = int(std::clamp<qint64>(p.received * 100 / p.total, 0, 100));
        status = QStringLiteral("Lädt %1 … %2 % (%3 von %4)")
                     .arg(file)
                     .arg(percent())
                     .arg(sizeText(p.received), sizeText(p.total));
    } else {
        percent = -1;
        status = QStringLiteral("Lädt %1 … %2").arg(file, sizeText(p.received));
    }
}

void SpeechModelDownload::finish(const Problem &problem)
{
    if (phase() != Phase::downloading || m_running < 0)
        return;
    const QString file = m_choices.at(m_running).fileName;
    m_running = -1;
    if (problem) {
        m_installedWhenSaid = installedModel();
        status = QStringLiteral("Download fehlgeschlagen: ") + problem.reason();
        phase = Phase::failed;
        return;
    }
    // The user asked for a whisper model; it is what recognises from now on.
    m_settings.engine = TranscriptionEngine::speechAnalyzer;
    percent = 100;
    status = QStringLiteral("%1 ist installiert; Whisper erkennt damit ab dem nächsten Diktat.").arg(file);
    phase = Phase::done;
}
