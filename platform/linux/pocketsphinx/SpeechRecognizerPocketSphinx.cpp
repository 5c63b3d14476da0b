#include "platform/linux/pocketsphinx/SpeechRecognizerPocketSphinx.h"

#include "platform/core/Folders.h"
#include "platform/linux/pocketsphinx/SegmentedRecognitionTask.h"

#include <pocketsphinx.h>
#include <ckd_alloc.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <map>
#include <mutex>

namespace {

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

// A locale identifier names a folder; one that could climb out of the models folder names none.
bool isModelFolderName(const QString &localeIdentifier)
{
    return !localeIdentifier.isEmpty() && !localeIdentifier.contains(QLatin1Char('/'))
           && !localeIdentifier.startsWith(QLatin1Char('.'));
}

// The model of a locale: its folder under the user's model root, else, for en-US, the system's.
ModelFiles findModel(const QString &userRoot, const QString &systemFolder, const QString &localeIdentifier)
{
    if (!isModelFolderName(localeIdentifier))
        return {};
    ModelFiles model = discoverModel(userRoot + QLatin1Char('/') + localeIdentifier);
    if (!model.isComplete() && localeIdentifier == QLatin1String("en-US")) {
        const QDir system(systemFolder);
        model = {system.filePath(QStringLiteral("en-us")), system.filePath(QStringLiteral("en-us.lm.bin")),
                 system.filePath(QStringLiteral("cmudict-en-us.dict"))};
        if (!QFileInfo::exists(model.acousticModel + QStringLiteral("/mdef")) || !QFileInfo::exists(model.languageModel)
            || !QFileInfo::exists(model.dictionary))
            model = {};
    }
    return model;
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

class DecoderPocketSphinx final : public UtteranceDecoder {
public:
    DecoderPocketSphinx(Decoder decoder, std::shared_ptr<Pool> pool, ModelFiles model)
        : m_decoder(std::move(decoder)), m_pool(std::move(pool)), m_model(std::move(model))
    {
    }

    // Back to the pool for the next dictation, with no utterance open.
    static void give(std::unique_ptr<UtteranceDecoder> decoder)
    {
        auto *own = static_cast<DecoderPocketSphinx *>(decoder.get());
        if (own->m_open)
            own->endUtterance();
        own->m_pool->give(own->m_model, std::move(own->m_decoder));
    }

    void startUtterance() override
    {
        ps_start_utt(m_decoder.get());
        m_open = true;
    }
    void process(const std::int16_t *samples, std::size_t count) override
    {
        ps_process_raw(m_decoder.get(), samples, count, FALSE, FALSE);
    }
    bool inSpeech() const override { return ps_get_in_speech(m_decoder.get()) != 0; }
    QString hypothesis() override
    {
        const char *text = ps_get_hyp(m_decoder.get(), nullptr);
        return text ? QString::fromUtf8(text) : QString();
    }
    QString endUtterance() override
    {
        ps_end_utt(m_decoder.get());
        m_open = false;
        return hypothesis();
    }
    int unknownHints(const QStringList &hints) override
    {
        int missing = 0;
        for (const QString &hint : hints) {
            const QStringList words = hint.simplified().toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            bool known = !words.isEmpty();
            for (const QString &word : words) {
                char *pronunciation = ps_lookup_word(m_decoder.get(), word.toUtf8().constData());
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

private:
    Decoder m_decoder;
    std::shared_ptr<Pool> m_pool;
    ModelFiles m_model;
    bool m_open = false;
};

class RecognizerPocketSphinx final : public SpeechRecognizer {
public:
    RecognizerPocketSphinx(QString localeIdentifier, ModelFiles model, std::shared_ptr<Pool> pool,
                           NoteSink note)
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
        UtteranceDecoderSource decoders;
        decoders.take = [pool = m_pool, model = m_model]() -> std::unique_ptr<UtteranceDecoder> {
            Decoder decoder = pool->take(model);
            if (!decoder)
                return {};
            return std::make_unique<DecoderPocketSphinx>(std::move(decoder), pool, model);
        };
        decoders.give = &DecoderPocketSphinx::give;
        return std::make_unique<SegmentedRecognitionTask>(
            std::move(request), std::move(handler), std::move(decoders),
            QStringLiteral("Das Sprachmodell für %1 ließ sich nicht laden.").arg(m_localeIdentifier), m_note);
    }

private:
    QString m_localeIdentifier;
    ModelFiles m_model;
    std::shared_ptr<Pool> m_pool;
    NoteSink m_note;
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

QString SpeechRecognizerPocketSphinx::userModelRoot() const
{
    return m_userModelRoot.isEmpty() ? Folders::programFolder() + QStringLiteral("/models") : m_userModelRoot;
}

std::unique_ptr<SpeechRecognizer> SpeechRecognizerPocketSphinx::makeRecognizer(const QString &localeIdentifier)
{
    ModelFiles model = findModel(userModelRoot(), m_systemModelFolder, localeIdentifier);
    if (!model.isComplete())
        return {};
    return std::make_unique<RecognizerPocketSphinx>(localeIdentifier, std::move(model), m_pool, m_note);
}

bool SpeechRecognizerPocketSphinx::hasRecognizer(const QString &localeIdentifier) const
{
    return findModel(userModelRoot(), m_systemModelFolder, localeIdentifier).isComplete();
}

bool SpeechRecognizerPocketSphinx::hasAnyRecognizer() const
{
    if (hasRecognizer(QStringLiteral("en-US")))
        return true;
    const QDir root(userModelRoot());
    const QStringList locales = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return std::any_of(locales.begin(), locales.end(), [&](const QString &locale) { return hasRecognizer(locale); });
}

QString SpeechRecognizerPocketSphinx::installAdvice(const QString &localeIdentifier) const
{
    if (!isModelFolderName(localeIdentifier))
        return {};
    QString folder = QDir::cleanPath(userModelRoot() + QLatin1Char('/') + localeIdentifier);
    const QString home = QDir::homePath();
    if (folder.startsWith(home + QLatin1Char('/')))
        folder = QStringLiteral("~") + folder.mid(home.size());
    return QStringLiteral("Ein PocketSphinx-Sprachmodell dafür gehört in den Ordner %1.").arg(folder);
}
