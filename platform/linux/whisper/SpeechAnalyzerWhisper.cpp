#include "platform/linux/whisper/SpeechAnalyzerWhisper.h"

#include "platform/linux/whisper/WhisperDecode.h"
#include "platform/linux/whisper/WhisperModelCache.h"
#include "platform/linux/whisper/WhisperSession.h"
#include "platform/linux/whisper/WhisperSpeechModels.h"
#include "platform/linux/whisper/WhisperWorker.h"

#include "whisper.h"

#include <algorithm>
#include <cmath>

namespace {

void dropWhisperLog(ggml_log_level, const char *, void *) {}

} // namespace

class WhisperAnalyzer final : public SpeechAnalyzer {
public:
    WhisperAnalyzer(SpeechAnalyzerWhisper &service, std::shared_ptr<WhisperTranscriberModule> module)
        : m_service(service), m_module(std::move(module)), m_session(std::make_shared<WhisperSession>())
    {
        m_session->module = m_module;
        m_session->modelPath = m_module->modelPath();
        m_session->language = SpeechAnalyzerWhisper::languageCode(m_module->localeIdentifier());
    }

    // A dropped analyzer abandons its decode too.
    ~WhisperAnalyzer() override { stopWorker(); }

    QCoro::Task<> setContext(AnalysisContext context) override
    {
        QStringList hints;
        for (auto it = context.contextualStrings.cbegin(); it != context.contextualStrings.cend(); ++it)
            hints << it.value();
        m_session->hints = hints;
        co_return;
    }

    QCoro::Task<> start(std::shared_ptr<AnalyzerInputStream> input) override
    {
        if (m_started)
            throw SpeechAnalyzerFailure(QStringLiteral("Die Whisper-Erkennung läuft schon."));
        m_started = true;
        m_session->input = std::move(input);
        m_service.startWorker(m_session);
        co_return;
    }

    QCoro::Task<> finalizeAndFinishThroughEndOfInput() override
    {
        auto module = m_module;
        if (!m_started) {
            module->end();
            co_return;
        }
        m_session->finalizeRequested = true;
        m_session->notify();
        co_await module->untilEnded();
    }

    QCoro::Task<> cancelAndFinishNow() override
    {
        stopWorker();
        m_module->end();
        co_return;
    }

private:
    void stopWorker()
    {
        m_session->cancelled = true;
        m_session->notify();
    }

    SpeechAnalyzerWhisper &m_service;
    std::shared_ptr<WhisperTranscriberModule> m_module;
    std::shared_ptr<WhisperSession> m_session;
    bool m_started = false;
};

SpeechAnalyzerWhisper::SpeechAnalyzerWhisper(Settings settings, NoteSink note)
    : m_settings(std::move(settings)), m_note(std::move(note)), m_catalog(m_settings.modelFolders, m_note),
      m_models(std::make_shared<WhisperModelCache>(m_note, m_catalog))
{
    // whisper.cpp writes its progress to standard error; the program keeps its console quiet.
    whisper_log_set(dropWhisperLog, nullptr);
}

SpeechAnalyzerWhisper::~SpeechAnalyzerWhisper()
{
    if (m_preload.valid())
        m_preload.wait();
    std::lock_guard guard(m_workersLock);
    for (auto &[session, worker] : m_workers) {
        session->cancelled = true;
        session->notify();
    }
    // Each ends at whisper.cpp's next abort check: at the latest after the encoder pass under way.
    for (auto &[session, worker] : m_workers)
        worker.join();
}

QString SpeechAnalyzerWhisper::languageCode(const QString &localeIdentifier)
{
    return localeIdentifier.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
}

bool SpeechAnalyzerWhisper::isAvailable() const
{
    return !m_catalog.modelPaths().isEmpty();
}

std::variant<WhisperModelFile, QString> SpeechAnalyzerWhisper::modelFor(const QString &languageCode,
                                                                       WhisperModelCatalog::Reading reading) const
{
    const std::shared_ptr<WhisperModelCache> models = m_models;
    return m_catalog.modelFor(languageCode, [models](const QString &path) { return models->refusal(path); }, reading);
}

Problem SpeechAnalyzerWhisper::unavailableReason(const QString &localeIdentifier) const
{
    const auto model = modelFor(languageCode(localeIdentifier), WhisperModelCatalog::Reading::here);
    if (const QString *reason = std::get_if<QString>(&model))
        return Problem::because(*reason);
    return Problem::none();
}

Problem SpeechAnalyzerWhisper::knownUnavailableReason(const QString &localeIdentifier) const
{
    const auto model = modelFor(languageCode(localeIdentifier), WhisperModelCatalog::Reading::elsewhere);
    if (const QString *reason = std::get_if<QString>(&model))
        return Problem::because(*reason);
    return Problem::none();
}

void SpeechAnalyzerWhisper::preload(const QString &localeIdentifier)
{
    const std::shared_ptr<WhisperModelCache> models = m_models;
    // The previous scan is waited for on the new one's thread, not here: a slow disk must not hold
    // the main thread, and the scans still run one after the other.
    m_preload = std::async(std::launch::async, [previous = std::move(m_preload), catalog = m_catalog, models,
                                                language = languageCode(localeIdentifier)]() mutable {
        if (previous.valid())
            previous.wait();
        const auto refused = [models](const QString &path) { return models->refusal(path); };
        // Every candidate ahead of the one that serves is checked, and the log names its refusal.
        const auto model = catalog.modelFor(language, refused, WhisperModelCatalog::Reading::here);
        if (const auto *file = std::get_if<WhisperModelFile>(&model))
            models->load(file->path);
    });
}

std::shared_ptr<SpeechTranscriberModule> SpeechAnalyzerWhisper::makeTranscriber(const QString &localeIdentifier, int)
{
    const auto model = modelFor(languageCode(localeIdentifier), WhisperModelCatalog::Reading::elsewhere);
    const auto *file = std::get_if<WhisperModelFile>(&model);
    if (!file)
        return nullptr;
    // Loading starts now, while the set-up runs; the worker waits for it, the caller does not.
    m_models->load(file->path);
    m_finalCost = finalCostFor(file->checked ? WhisperSpeechModels::sizeClass(file->audioState, file->audioLayers, file->textLayers)
                                             : QString());
    return std::make_shared<WhisperTranscriberModule>(localeIdentifier, file->path);
}

SpeechAnalyzerWhisper::FinalCost SpeechAnalyzerWhisper::finalCostFor(const QString &sizeClass)
{
    using std::chrono::milliseconds;
    // WhisperFinishBench on 15 cores at load 22–32, with the threads the rule took, and twice that
    // (README, "German dictation with Whisper"): the fixed part is the encoder's pass over the last
    // window, the part per second the tokens at the decoder's limit and another window every 25 s.
    // A model of no known size, or larger than large-v3-turbo's encoder, is taken as the largest.
    if (sizeClass == QStringLiteral("tiny") || sizeClass == QStringLiteral("base"))
        return {milliseconds(12000), milliseconds(500)};
    if (sizeClass == QStringLiteral("small"))
        return {milliseconds(20000), milliseconds(2000)};
    return {milliseconds(30000), milliseconds(2000)};
}

std::chrono::milliseconds SpeechAnalyzerWhisper::finishBound(std::chrono::milliseconds undecodedAudio) const
{
    const double seconds = std::max(0.0, double(undecodedAudio.count()) / 1000.0);
    const auto bound = m_finalCost.fixed + std::chrono::milliseconds(qint64(std::ceil(seconds * double(m_finalCost.perSecond.count()))));
    // Never below the bound the other engine keeps.
    return std::max(bound, kDefaultFinishBound);
}

QCoro::Task<std::optional<AudioFormat>> SpeechAnalyzerWhisper::bestAvailableAudioFormat(std::shared_ptr<SpeechTranscriberModule>)
{
    co_return AudioFormat{double(WhisperDecode::sampleRate), 1};
}

std::shared_ptr<SpeechAnalyzer> SpeechAnalyzerWhisper::makeAnalyzer(std::shared_ptr<SpeechTranscriberModule> module)
{
    auto whisperModule = std::dynamic_pointer_cast<WhisperTranscriberModule>(module);
    if (!whisperModule)
        return nullptr;
    return std::make_shared<WhisperAnalyzer>(*this, std::move(whisperModule));
}

void SpeechAnalyzerWhisper::startWorker(std::shared_ptr<WhisperSession> session)
{
    std::lock_guard guard(m_workersLock);
    // Workers of earlier dictations that have ended are joined here, never on their own thread.
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (it->first->done) {
            it->second.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
    m_models->load(session->modelPath);
    WhisperWorker::Settings settings;
    // Threads 0: the worker chooses them from the load while the user speaks.
    settings.decode = {std::max(m_settings.threads, 0), m_settings.fallbackCandidates, m_settings.maxTokensPerSecond,
                       m_settings.temperatureFallback};
    settings.volatileInterval = m_settings.volatileInterval;
    settings.cutting = m_settings.cutting;
    const QString language = session->language;
    WhisperWorker::NextModel next = [this, language]() -> std::optional<QString> {
        const auto model = modelFor(language, WhisperModelCatalog::Reading::here);
        if (const auto *file = std::get_if<WhisperModelFile>(&model))
            return file->path;
        return std::nullopt;
    };
    auto worker = std::make_shared<WhisperWorker>(session, m_models, std::move(settings), std::move(next), m_note);
    m_workers.emplace_back(session, std::thread([worker] { worker->run(); }));
}
