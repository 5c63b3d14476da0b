#include "platform/linux/SpeechRecognizerPocketSphinx.h"

#include "platform/core/AudioConverter.h"
#include "platform/core/Folders.h"
#include "platform/core/MainThread.h"

#include <pocketsphinx.h>
#include <ckd_alloc.h>

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr AudioFormat kDecoderFormat{16000, 1};
// How long the worker sleeps at most before it looks at cancellation again.
constexpr auto kQueuePoll = 100ms;

struct ModelFiles {
    QString acousticModel;
    QString languageModel;
    QString dictionary;

    bool isComplete() const { return !acousticModel.isEmpty() && !languageModel.isEmpty() && !dictionary.isEmpty(); }
    QString key() const { return acousticModel + QLatin1Char('|') + languageModel + QLatin1Char('|') + dictionary; }
};

ModelFiles discoverModel(const QString &folder)
{
    ModelFiles files;
    const QDir dir(folder);
    if (!dir.exists())
        return files;
    if (QFileInfo::exists(dir.filePath(QStringLiteral("mdef"))))
        files.acousticModel = dir.absolutePath();
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (files.acousticModel.isEmpty() && QFileInfo::exists(QDir(entry.filePath()).filePath(QStringLiteral("mdef"))))
            files.acousticModel = entry.absoluteFilePath();
    }
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Files, QDir::Name)) {
        const QString name = entry.fileName().toLower();
        // A phonetic language model recognizes phones, not words.
        const bool languageModel = (name.endsWith(QLatin1String(".lm.bin")) || name.endsWith(QLatin1String(".lm"))
                                    || name.endsWith(QLatin1String(".dmp")))
                                   && !name.contains(QLatin1String("phone"));
        if (files.languageModel.isEmpty() && languageModel)
            files.languageModel = entry.absoluteFilePath();
        if (files.dictionary.isEmpty() && (name.endsWith(QLatin1String(".dict")) || name.endsWith(QLatin1String(".dic"))))
            files.dictionary = entry.absoluteFilePath();
    }
    return files;
}

struct DecoderDeleter {
    void operator()(ps_decoder_t *decoder) const { ps_free(decoder); }
};
using Decoder = std::unique_ptr<ps_decoder_t, DecoderDeleter>;

Decoder makeDecoder(const ModelFiles &model)
{
    const QByteArray hmm = QFile::encodeName(model.acousticModel);
    const QByteArray lm = QFile::encodeName(model.languageModel);
    const QByteArray dict = QFile::encodeName(model.dictionary);
    cmd_ln_t *config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict",
                                   dict.constData(), "-logfn", "/dev/null", nullptr);
    if (!config)
        return {};
    Decoder decoder(ps_init(config));
    // The decoder keeps its own reference to the configuration.
    cmd_ln_free_r(config);
    return decoder;
}

} // namespace

// Decoders take a while to load (the English language model is 26 MB); a finished task returns
// its decoder here for the next dictation.
struct SpeechRecognizerPocketSphinx::DecoderPool {
    std::mutex mutex;
    std::multimap<QString, Decoder> idle;

    Decoder take(const ModelFiles &model)
    {
        {
            std::lock_guard lock(mutex);
            auto it = idle.find(model.key());
            if (it != idle.end()) {
                Decoder decoder = std::move(it->second);
                idle.erase(it);
                return decoder;
            }
        }
        return makeDecoder(model);
    }

    void give(const ModelFiles &model, Decoder decoder)
    {
        std::lock_guard lock(mutex);
        idle.emplace(model.key(), std::move(decoder));
    }
};

namespace {

using Pool = SpeechRecognizerPocketSphinx::DecoderPool;

// Shared between the task object (main thread), its worker and the deliveries it posts.
struct TaskState {
    std::shared_ptr<SpeechAudioBufferRecognitionRequest> request;
    SpeechRecognitionHandler handler;
    ModelFiles model;
    QString localeIdentifier;
    std::shared_ptr<Pool> pool;
    SpeechRecognizerPocketSphinx::NoteSink note;
    std::atomic<bool> cancelled = false;

    void deliver(std::optional<SpeechRecognitionResult> result, std::optional<SpeechRecognitionFailure> failure,
                 const std::shared_ptr<TaskState> &self)
    {
        MainThread::post([self, result = std::move(result), failure = std::move(failure)] {
            if (!self->cancelled.load() && self->handler)
                self->handler(result, failure);
        });
    }
};

int missingDictionaryEntries(ps_decoder_t *decoder, const QStringList &strings)
{
    int missing = 0;
    for (const QString &string : strings) {
        const QStringList words = string.simplified().toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool known = !words.isEmpty();
        for (const QString &word : words) {
            char *pronunciation = ps_lookup_word(decoder, word.toUtf8().constData());
            if (!pronunciation) {
                known = false;
                break;
            }
            ckd_free(pronunciation);
        }
        if (!known)
            ++missing;
    }
    return missing;
}

void runTask(const std::shared_ptr<TaskState> &state)
{
    SpeechAudioBufferRecognitionRequest &request = *state->request;
    Decoder decoder = state->pool->take(state->model);
    if (!decoder) {
        state->deliver(std::nullopt,
                       SpeechRecognitionFailure{QStringLiteral("Das Sprachmodell für %1 ließ sich nicht laden.")
                                                    .arg(state->localeIdentifier)},
                       state);
        return;
    }
    if (!request.contextualStrings.isEmpty()) {
        // The model's vocabulary is fixed; hints it does not know cannot be used.
        const int missing = missingDictionaryEntries(decoder.get(), request.contextualStrings);
        if (missing && state->note)
            state->note(QStringLiteral("%1 von %2 Fachbegriffen fehlen im Wörterbuch des Modells und bleiben unberücksichtigt.")
                                                .arg(missing)
                                                .arg(request.contextualStrings.size()));
    }
    ps_start_utt(decoder.get());
    std::unique_ptr<AudioConverter> converter;
    std::deque<AudioBufferCopy> queue;
    std::vector<float> converted;
    std::vector<std::int16_t> pcm;
    QByteArray lastHypothesis;
    const auto process = [&](bool flush) {
        if (!pcm.empty())
            ps_process_raw(decoder.get(), pcm.data(), pcm.size(), FALSE, FALSE);
        pcm.clear();
        if (flush || !request.shouldReportPartialResults)
            return;
        const char *hypothesis = ps_get_hyp(decoder.get(), nullptr);
        const QByteArray text = hypothesis ? QByteArray(hypothesis) : QByteArray();
        if (!text.isEmpty() && text != lastHypothesis) {
            lastHypothesis = text;
            state->deliver(SpeechRecognitionResult{QString::fromUtf8(text), false}, std::nullopt, state);
        }
    };
    bool ended = false;
    while (!ended && !state->cancelled.load()) {
        ended = request.takeAudio(queue, kQueuePoll);
        for (const AudioBufferCopy &buffer : queue) {
            if (state->cancelled.load())
                break;
            if (!converter || converter->inputFormat() != buffer.format()) {
                // The microphone changed: what the old converter still holds is flushed first.
                if (converter) {
                    converted.clear();
                    converter->flush(converted);
                    AudioConverter::toInt16(converted, pcm);
                }
                converter = std::make_unique<AudioConverter>(buffer.format(), kDecoderFormat);
            }
            converted.clear();
            if (converter->isValid() && converter->convert(buffer.view(), converted))
                AudioConverter::toInt16(converted, pcm);
            process(false);
        }
        queue.clear();
    }
    if (converter && !state->cancelled.load()) {
        converted.clear();
        converter->flush(converted);
        AudioConverter::toInt16(converted, pcm);
        process(true);
    }
    ps_end_utt(decoder.get());
    if (!state->cancelled.load()) {
        const char *hypothesis = ps_get_hyp(decoder.get(), nullptr);
        state->deliver(SpeechRecognitionResult{hypothesis ? QString::fromUtf8(hypothesis) : QString(), true},
                       std::nullopt, state);
    }
    state->pool->give(state->model, std::move(decoder));
}

class TaskPocketSphinx final : public SpeechRecognitionTask {
public:
    explicit TaskPocketSphinx(std::shared_ptr<TaskState> state) : m_state(std::move(state))
    {
        m_worker = std::thread([state = m_state] { runTask(state); });
    }
    ~TaskPocketSphinx() override
    {
        cancel();
        if (m_worker.joinable())
            m_worker.join();
    }

    void cancel() override
    {
        m_state->cancelled.store(true);
        m_state->request->wake();
    }

private:
    std::shared_ptr<TaskState> m_state;
    std::thread m_worker;
};

class RecognizerPocketSphinx final : public SpeechRecognizer {
public:
    RecognizerPocketSphinx(QString localeIdentifier, ModelFiles model, std::shared_ptr<Pool> pool,
                           SpeechRecognizerPocketSphinx::NoteSink note)
        : m_localeIdentifier(std::move(localeIdentifier)), m_model(std::move(model)), m_pool(std::move(pool)),
          m_note(std::move(note))
    {
    }

    QString localeIdentifier() const override { return m_localeIdentifier; }
    bool isAvailable() const override
    {
        return QFileInfo::exists(m_model.acousticModel) && QFileInfo::exists(m_model.languageModel)
               && QFileInfo::exists(m_model.dictionary);
    }
    bool supportsOnDeviceRecognition() const override { return true; }

    std::unique_ptr<SpeechRecognitionTask> recognitionTask(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request,
                                                           SpeechRecognitionHandler handler) override
    {
        auto state = std::make_shared<TaskState>();
        state->request = std::move(request);
        state->handler = std::move(handler);
        state->model = m_model;
        state->localeIdentifier = m_localeIdentifier;
        state->pool = m_pool;
        state->note = m_note;
        return std::make_unique<TaskPocketSphinx>(std::move(state));
    }

private:
    QString m_localeIdentifier;
    ModelFiles m_model;
    std::shared_ptr<Pool> m_pool;
    SpeechRecognizerPocketSphinx::NoteSink m_note;
};

} // namespace

SpeechRecognizerPocketSphinx::SpeechRecognizerPocketSphinx(NoteSink note, QString systemModelFolder, QString userModelRoot)
    : m_note(std::move(note)), m_systemModelFolder(std::move(systemModelFolder)), m_userModelRoot(std::move(userModelRoot)),
      m_pool(std::make_shared<DecoderPool>())
{
}

SpeechRecognizerPocketSphinx::~SpeechRecognizerPocketSphinx() = default;

QString SpeechRecognizerPocketSphinx::defaultSystemModelFolder()
{
    return QStringLiteral("/usr/share/pocketsphinx/model/en-us");
}

SpeechAuthorizationStatus SpeechRecognizerPocketSphinx::authorizationStatus() const
{
    return SpeechAuthorizationStatus::authorized;
}

std::unique_ptr<SpeechRecognizer> SpeechRecognizerPocketSphinx::makeRecognizer(const QString &localeIdentifier)
{
    const QString root = m_userModelRoot.isEmpty() ? Folders::programFolder() + QStringLiteral("/models") : m_userModelRoot;
    // A locale identifier names a folder; one that could climb out of the models folder names none.
    if (localeIdentifier.isEmpty() || localeIdentifier.contains(QLatin1Char('/')) || localeIdentifier.startsWith(QLatin1Char('.')))
        return {};
    ModelFiles model = discoverModel(root + QLatin1Char('/') + localeIdentifier);
    if (!model.isComplete() && localeIdentifier == QLatin1String("en-US")) {
        const QDir system(m_systemModelFolder);
        model = {system.filePath(QStringLiteral("en-us")), system.filePath(QStringLiteral("en-us.lm.bin")),
                 system.filePath(QStringLiteral("cmudict-en-us.dict"))};
        if (!QFileInfo::exists(model.acousticModel + QStringLiteral("/mdef")) || !QFileInfo::exists(model.languageModel)
            || !QFileInfo::exists(model.dictionary))
            model = {};
    }
    if (!model.isComplete())
        return {};
    return std::make_unique<RecognizerPocketSphinx>(localeIdentifier, std::move(model), m_pool, m_note);
}
