#include "platform/linux/whisper/SpeechAnalyzerWhisper.h"

#include "platform/core/MainThread.h"
#include "platform/services/SpeechTranscriberResults.h"

#include "whisper.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <future>
#include <map>

namespace {

constexpr int kSampleRate = 16000;
// How long the worker waits for new audio before it looks again: the input stream does not wake it.
constexpr auto kInputPoll = std::chrono::milliseconds(20);
// whisper.cpp gives nothing for less than a second of audio; shorter utterances are padded.
constexpr std::size_t kMinimumDecodeSamples = kSampleRate + kSampleRate / 10;
// Audio taken at once beyond which the worker counts as behind the microphone.
constexpr std::size_t kCatchUpSamples = kSampleRate / 2;
// Tokens a decode may always use, beyond the per-second allowance.
constexpr int kBaseTokens = 8;
// Tokens of the prompt left free for the decoder's own text context.
constexpr int kPromptReserve = 8;

void dropWhisperLog(ggml_log_level, const char *, void *) {}

struct ContextDeleter {
    void operator()(whisper_context *context) const { whisper_free(context); }
};

QString seconds(double value)
{
    return QString::number(value, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

// A model loaded once; decodes on it take turns (a whisper context holds one decoding state).
struct LoadedWhisperModel {
    std::unique_ptr<whisper_context, ContextDeleter> context;
    QString error;
    QString name;
    std::mutex decodeLock;
};

struct SpeechAnalyzerWhisper::Models {
    std::mutex lock;
    std::map<QString, std::shared_future<std::shared_ptr<LoadedWhisperModel>>> loads;
    NoteSink note;

    std::shared_future<std::shared_ptr<LoadedWhisperModel>> load(const QString &path)
    {
        std::lock_guard guard(lock);
        auto found = loads.find(path);
        if (found != loads.end()) {
            // A failed load is tried again: the user may have replaced the file since.
            const bool failed = found->second.wait_for(std::chrono::seconds(0)) == std::future_status::ready
                                && !found->second.get()->context;
            if (!failed)
                return found->second;
        }
        auto future = std::async(std::launch::async, [path, note = note] { return loadNow(path, note); }).share();
        loads[path] = future;
        return future;
    }

    static std::shared_ptr<LoadedWhisperModel> loadNow(const QString &path, const NoteSink &note)
    {
        auto model = std::make_shared<LoadedWhisperModel>();
        model->name = QFileInfo(path).fileName();
        const auto inspected = WhisperModelFile::inspect(path);
        if (const QString *error = std::get_if<QString>(&inspected)) {
            model->error = *error;
            return model;
        }
        QElapsedTimer timer;
        timer.start();
        whisper_context_params params = whisper_context_default_params();
        params.use_gpu = false;
        model->context.reset(whisper_init_from_file_with_params(QFile::encodeName(path).constData(), params));
        if (!model->context) {
            model->error = QStringLiteral("Das Whisper-Modell „%1“ ließ sich nicht laden (falsches Format oder falsche Größe).")
                               .arg(model->name);
            return model;
        }
        if (note)
            note(QStringLiteral("Whisper-Modell %1 geladen (%2 s).").arg(model->name, seconds(timer.elapsed() / 1000.0)));
        return model;
    }
};

namespace {

// The module's side of the results; the worker's results arrive here on the main thread.
class WhisperTranscriberModule final : public SpeechTranscriberModule {
public:
    WhisperTranscriberModule(QString localeIdentifier, QString modelPath)
        : m_localeIdentifier(std::move(localeIdentifier)), m_modelPath(std::move(modelPath))
    {
    }

    QString localeIdentifier() const override { return m_localeIdentifier; }
    const QString &modelPath() const { return m_modelPath; }
    QCoro::Task<std::optional<SpeechTranscriberResult>> nextResult() override { return m_results.next(); }
    void stopResults() override { m_results.stop(); }

    // A result still on its way when the analyzer was cancelled is dropped.
    void deliver(SpeechTranscriberResult result)
    {
        if (!m_results.hasEnded())
            m_results.deliver(std::move(result));
    }
    void fail(QString description) { m_results.fail(std::move(description)); }
    void end() { m_results.end(); }
    SpeechTranscriberResults::Awaiter untilEnded() { return m_results.untilEnded(); }

private:
    QString m_localeIdentifier;
    QString m_modelPath;
    SpeechTranscriberResults m_results;
};

} // namespace

// What an analyzer and its worker share. The worker never touches the module directly: it posts
// to the main thread, where the module lives.
struct SpeechAnalyzerWhisper::Session {
    std::weak_ptr<WhisperTranscriberModule> module;
    QString modelPath;
    QString language;
    QStringList hints;
    std::shared_ptr<AnalyzerInputStream> input;

    std::mutex lock;
    std::condition_variable wake;
    std::atomic<bool> finalizeRequested{false};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> done{false};

    void post(std::function<void(WhisperTranscriberModule &)> work)
    {
        MainThread::post([weak = module, work = std::move(work)] {
            if (auto module = weak.lock())
                work(*module);
        });
    }
};

class WhisperAnalyzer final : public SpeechAnalyzer {
public:
    WhisperAnalyzer(SpeechAnalyzerWhisper &service, std::shared_ptr<WhisperTranscriberModule> module)
        : m_service(service), m_module(std::move(module)), m_session(std::make_shared<SpeechAnalyzerWhisper::Session>())
    {
        m_session->module = m_module;
        m_session->modelPath = m_module->modelPath();
        m_session->language = SpeechAnalyzerWhisper::languageCode(m_module->localeIdentifier());
    }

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
        {
            // Taken so the worker cannot miss the wake-up between its check and its wait.
            std::lock_guard guard(m_session->lock);
        }
        m_session->wake.notify_all();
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
        m_session->wake.notify_all();
    }

    SpeechAnalyzerWhisper &m_service;
    std::shared_ptr<WhisperTranscriberModule> m_module;
    std::shared_ptr<SpeechAnalyzerWhisper::Session> m_session;
    bool m_started = false;
};

namespace {

struct DecodeSettings {
    int threads;
    double maxTokensPerSecond;
    bool temperatureFallback;
};

// When a decode gives up: a cancelled one at once; a volatile one also when the key is released,
// since then only the final text counts.
struct AbortWhen {
    const std::atomic<bool> *cancelled;
    const std::atomic<bool> *finalizing;
    bool isVolatile;

    bool now() const { return *cancelled || (isVolatile && *finalizing); }
};

bool abortDecode(void *data)
{
    return static_cast<const AbortWhen *>(data)->now();
}

// The text of one stretch of audio; empty when whisper gave none or the decode was abandoned.
QString decode(LoadedWhisperModel &model, std::vector<float> samples, const QString &language, const QByteArray &prompt,
               const DecodeSettings &settings, AbortWhen abort)
{
    const double duration = double(samples.size()) / kSampleRate;
    if (samples.size() < kMinimumDecodeSamples)
        samples.resize(kMinimumDecodeSamples, 0.0f);
    const QByteArray languageName = language.toLatin1();
    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    params.n_threads = settings.threads;
    params.language = languageName.constData();
    params.detect_language = false;
    params.translate = false;
    params.no_context = true;
    params.single_segment = true;
    params.no_timestamps = true;
    params.print_progress = false;
    params.print_realtime = false;
    params.print_special = false;
    params.print_timestamps = false;
    params.suppress_blank = true;
    params.max_tokens = kBaseTokens + int(std::ceil(duration * settings.maxTokensPerSecond));
    if (!settings.temperatureFallback)
        params.temperature_inc = 0.0f;
    params.initial_prompt = prompt.isEmpty() ? nullptr : prompt.constData();
    params.abort_callback = abortDecode;
    params.abort_callback_user_data = &abort;

    std::lock_guard turn(model.decodeLock);
    if (abort.now())
        return {};
    try {
        if (whisper_full(model.context.get(), params, samples.data(), int(samples.size())) != 0 || abort.now())
            return {};
    } catch (const std::exception &) {
        // whisper.cpp looks tokens up by text and throws when a vocabulary lacks one: such a
        // model recognizes nothing, and the dictation ends with what it has.
        return {};
    }
    QString text;
    const int segments = whisper_full_n_segments(model.context.get());
    for (int i = 0; i < segments; ++i)
        text += QString::fromUtf8(whisper_full_get_segment_text(model.context.get(), i));
    return text;
}

// The hints joined into whisper's initial prompt, cut at a whole hint to what the prompt takes.
QByteArray promptFrom(LoadedWhisperModel &model, const QStringList &hints, int *used)
{
    const int limit = whisper_n_text_ctx(model.context.get()) / 2 - kPromptReserve;
    std::vector<whisper_token> tokens(std::size_t(std::max(limit, 1)) + 1);
    QByteArray prompt;
    *used = 0;
    for (const QString &hint : hints) {
        const QByteArray candidate = prompt.isEmpty() ? hint.toUtf8() : prompt + ", " + hint.toUtf8();
        const int count = whisper_tokenize(model.context.get(), candidate.constData(), tokens.data(), int(tokens.size()));
        if (count < 0 || count > limit)
            break;
        prompt = candidate;
        ++*used;
    }
    return prompt;
}

} // namespace

SpeechAnalyzerWhisper::SpeechAnalyzerWhisper(Settings settings, NoteSink note)
    : m_settings(std::move(settings)), m_note(std::move(note)), m_catalog(m_settings.modelFolders),
      m_models(std::make_shared<Models>())
{
    // whisper.cpp writes its progress to standard error; the program keeps its console quiet.
    whisper_log_set(dropWhisperLog, nullptr);
    m_models->note = m_note;
}

SpeechAnalyzerWhisper::~SpeechAnalyzerWhisper()
{
    std::lock_guard guard(m_workersLock);
    for (auto &[session, worker] : m_workers) {
        session->cancelled = true;
        session->wake.notify_all();
    }
    for (auto &[session, worker] : m_workers)
        worker.join();
}

int SpeechAnalyzerWhisper::defaultThreads()
{
    const int cores = int(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 1, 8);
}

QString SpeechAnalyzerWhisper::languageCode(const QString &localeIdentifier)
{
    return localeIdentifier.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
}

bool SpeechAnalyzerWhisper::isAvailable() const
{
    return !m_catalog.modelPaths().isEmpty();
}

std::optional<QString> SpeechAnalyzerWhisper::unavailableReason(const QString &localeIdentifier) const
{
    const auto model = m_catalog.modelFor(languageCode(localeIdentifier));
    if (const QString *reason = std::get_if<QString>(&model))
        return *reason;
    return std::nullopt;
}

void SpeechAnalyzerWhisper::preload(const QString &localeIdentifier)
{
    if (const auto path = m_catalog.preferredModel(languageCode(localeIdentifier)))
        m_models->load(*path);
}

std::shared_ptr<SpeechTranscriberModule> SpeechAnalyzerWhisper::makeTranscriber(const QString &localeIdentifier, int)
{
    const auto model = m_catalog.modelFor(languageCode(localeIdentifier));
    const auto *file = std::get_if<WhisperModelFile>(&model);
    if (!file)
        return nullptr;
    // Loading starts now, while the set-up runs; the worker waits for it, the caller does not.
    m_models->load(file->path);
    return std::make_shared<WhisperTranscriberModule>(localeIdentifier, file->path);
}

QCoro::Task<std::optional<AudioFormat>> SpeechAnalyzerWhisper::bestAvailableAudioFormat(std::shared_ptr<SpeechTranscriberModule>)
{
    co_return AudioFormat{double(kSampleRate), 1};
}

std::shared_ptr<SpeechAnalyzer> SpeechAnalyzerWhisper::makeAnalyzer(std::shared_ptr<SpeechTranscriberModule> module)
{
    auto whisperModule = std::dynamic_pointer_cast<WhisperTranscriberModule>(module);
    if (!whisperModule)
        return nullptr;
    return std::make_shared<WhisperAnalyzer>(*this, std::move(whisperModule));
}

void SpeechAnalyzerWhisper::startWorker(std::shared_ptr<Session> session)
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
    const auto future = m_models->load(session->modelPath);
    const DecodeSettings decodeSettings{m_settings.threads, m_settings.maxTokensPerSecond, m_settings.temperatureFallback};
    const auto interval = m_settings.volatileInterval;
    const UtteranceCutter::Settings cutting = m_settings.cutting;
    const NoteSink note = m_note;
    m_workers.emplace_back(session, std::thread([session, future, decodeSettings, interval, cutting, note] {
        const auto finishWith = [&](std::function<void(WhisperTranscriberModule &)> last) {
            if (!session->cancelled)
                session->post(std::move(last));
            session->done = true;
        };
        const std::shared_ptr<LoadedWhisperModel> model = future.get();
        if (!model->context) {
            const QString error = model->error;
            finishWith([error](WhisperTranscriberModule &module) { module.fail(error); });
            return;
        }
        int hintsUsed = 0;
        const QByteArray prompt = promptFrom(*model, session->hints, &hintsUsed);
        if (note && !session->hints.isEmpty())
            note(QStringLiteral("Whisper: %1 von %2 Fachbegriffen als Vorgabe übergeben.").arg(hintsUsed).arg(session->hints.size()));

        UtteranceCutter cutter(cutting);
        int utterances = 0;
        const auto decodeFinal = [&](std::vector<float> audio) {
            const double length = double(audio.size()) / kSampleRate;
            QElapsedTimer timer;
            timer.start();
            QString text = decode(*model, std::move(audio), session->language, prompt, decodeSettings,
                                  {&session->cancelled, &session->finalizeRequested, false});
            if (session->cancelled)
                return;
            text = text.trimmed();
            // The results are joined as they come: each but the first begins with a blank.
            if (!text.isEmpty() && utterances > 0)
                text.prepend(QLatin1Char(' '));
            ++utterances;
            if (note)
                note(QStringLiteral("Whisper: Äußerung %1 (%2 s) in %3 s erkannt.")
                         .arg(utterances)
                         .arg(seconds(length), seconds(timer.elapsed() / 1000.0)));
            session->post([text](WhisperTranscriberModule &module) { module.deliver({text, true}); });
        };

        std::size_t heard = 0;
        auto nextVolatile = std::chrono::steady_clock::now() + interval;
        std::size_t decodedOpenLength = 0;
        for (;;) {
            if (session->cancelled)
                break;
            std::vector<AudioBufferCopy> buffers = session->input->takeAll();
            const bool inputEnded = session->input->isFinished();
            std::size_t taken = 0;
            for (const AudioBufferCopy &buffer : buffers) {
                const AudioBuffer view = buffer.view();
                if (!view.hasFloatData())
                    continue;
                taken += view.sampleCount();
                heard += view.sampleCount();
                for (std::vector<float> &closed : cutter.push(view.interleaved())) {
                    decodedOpenLength = 0;
                    decodeFinal(std::move(closed));
                    if (session->cancelled)
                        break;
                }
            }
            if (session->cancelled)
                break;
            if (inputEnded && session->finalizeRequested) {
                std::vector<float> last = cutter.finish();
                if (!last.empty())
                    decodeFinal(std::move(last));
                if (note)
                    note(QStringLiteral("Whisper: %1 s Audio, %2 Äußerungen.").arg(seconds(double(heard) / kSampleRate)).arg(utterances));
                finishWith([](WhisperTranscriberModule &module) { module.end(); });
                return;
            }
            const auto now = std::chrono::steady_clock::now();
            const bool grown = cutter.isOpen() && cutter.openUtterance().size() > decodedOpenLength;
            // Behind the microphone (after a long decode) the next closed utterance comes first.
            const bool caughtUp = taken < kCatchUpSamples;
            if (!inputEnded && grown && caughtUp && now >= nextVolatile) {
                decodedOpenLength = cutter.openUtterance().size();
                const QString text = decode(*model, cutter.openUtterance(), session->language, prompt, decodeSettings,
                                            {&session->cancelled, &session->finalizeRequested, true})
                                         .trimmed();
                // The preview takes at most half the worker's time, so the finals keep up with the
                // microphone however slow a decode is on this machine.
                const auto finished = std::chrono::steady_clock::now();
                nextVolatile = finished + std::max<std::chrono::steady_clock::duration>(interval, finished - now);
                if (!session->cancelled && !session->finalizeRequested && !text.isEmpty()) {
                    const QString shownText = utterances > 0 ? QLatin1Char(' ') + text : text;
                    session->post([shownText](WhisperTranscriberModule &module) { module.deliver({shownText, false}); });
                }
                continue;
            }
            if (buffers.empty()) {
                std::unique_lock guard(session->lock);
                session->wake.wait_for(guard, kInputPoll);
            }
        }
        session->done = true;
    }));
}
