#include "platform/linux/whisper/WhisperModelFile.h"

#include "platform/core/Folders.h"

#include "ggml.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstring>

namespace {

// Bounds no real model comes near: a file beyond them is not one of ours to read.
constexpr std::int32_t kMaxLayers = 64;
constexpr std::int32_t kMaxState = 8192;
constexpr std::int32_t kMaxAudioContext = 1500;
constexpr std::int32_t kMaxTextContext = 448;
constexpr std::int32_t kMinVocabulary = 51864;
constexpr std::int32_t kMaxVocabulary = 51866;
constexpr std::int32_t kMultilingualVocabulary = 51865;
constexpr std::int32_t kFftBins = 201;
constexpr std::uint32_t kMaxTokenBytes = 1024;
constexpr std::int32_t kMaxTensorName = 256;
constexpr int kMaxDims = 4;

QString shown(const QString &path)
{
    return QStringLiteral("„%1“").arg(QFileInfo(path).fileName());
}

// Reads little-endian fields and remembers whether the file ran out.
class FieldReader {
public:
    explicit FieldReader(QFile &file) : m_file(file) {}

    bool i32(std::int32_t &value)
    {
        char bytes[4];
        if (m_file.read(bytes, 4) != 4)
            return fail();
        std::uint32_t raw = std::uint32_t(std::uint8_t(bytes[0])) | std::uint32_t(std::uint8_t(bytes[1])) << 8
                            | std::uint32_t(std::uint8_t(bytes[2])) << 16 | std::uint32_t(std::uint8_t(bytes[3])) << 24;
        std::memcpy(&value, &raw, 4);
        return true;
    }
    bool skip(qint64 bytes)
    {
        if (bytes < 0 || m_file.pos() + bytes > m_file.size())
            return fail();
        return m_file.seek(m_file.pos() + bytes) || fail();
    }
    bool text(qint64 bytes, QByteArray &out)
    {
        out = m_file.read(bytes);
        return out.size() == bytes || fail();
    }
    bool ranOut() const { return m_ranOut; }
    bool atEnd() const { return m_file.pos() == m_file.size(); }

private:
    bool fail()
    {
        m_ranOut = true;
        return false;
    }
    QFile &m_file;
    bool m_ranOut = false;
};

bool knownFileType(std::int32_t ftype)
{
    switch (ftype % GGML_QNT_VERSION_FACTOR) {
    case GGML_FTYPE_ALL_F32:
    case GGML_FTYPE_MOSTLY_F16:
    case GGML_FTYPE_MOSTLY_Q4_0:
    case GGML_FTYPE_MOSTLY_Q4_1:
    case GGML_FTYPE_MOSTLY_Q8_0:
    case GGML_FTYPE_MOSTLY_Q5_0:
    case GGML_FTYPE_MOSTLY_Q5_1:
    case GGML_FTYPE_MOSTLY_Q2_K:
    case GGML_FTYPE_MOSTLY_Q3_K:
    case GGML_FTYPE_MOSTLY_Q4_K:
    case GGML_FTYPE_MOSTLY_Q5_K:
    case GGML_FTYPE_MOSTLY_Q6_K:
        return true;
    default:
        return false;
    }
}

// Bytes of a tensor's data; none for a type this build cannot hold.
std::optional<qint64> tensorBytes(std::int32_t type, qint64 elements)
{
    if (type < 0 || type >= GGML_TYPE_COUNT)
        return std::nullopt;
    const auto ggmlType = ggml_type(type);
    const qint64 block = ggml_blck_size(ggmlType);
    const qint64 size = qint64(ggml_type_size(ggmlType));
    if (block <= 0 || size <= 0 || elements % block != 0)
        return std::nullopt;
    return elements / block * size;
}

bool isEnglishOnlyName(const QString &path)
{
    return QFileInfo(path).fileName().endsWith(QStringLiteral(".en.bin"), Qt::CaseInsensitive);
}

} // namespace

std::variant<WhisperModelFile, QString> WhisperModelFile::inspect(const QString &path)
{
    const QString name = shown(path);
    QFile file(path);
    if (!file.exists())
        return QStringLiteral("Das Whisper-Modell %1 fehlt.").arg(name);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Das Whisper-Modell %1 lässt sich nicht lesen.").arg(name);
    const QString truncated = QStringLiteral("Das Whisper-Modell %1 ist unvollständig – bitte neu herunterladen.").arg(name);
    const QString foreign = QStringLiteral("%1 ist kein Whisper-Modell im ggml-Format.").arg(name);
    const QString mismatched = QStringLiteral("Das Whisper-Modell %1 ist beschädigt oder hat ein unbekanntes Format.").arg(name);

    FieldReader in(file);
    std::int32_t magic = 0;
    if (!in.i32(magic))
        return foreign;
    if (std::uint32_t(magic) != GGML_FILE_MAGIC)
        return foreign;

    std::int32_t vocabulary, audioContext, audioState, audioHeads, audioLayers, textContext, textState, textHeads,
        textLayers, mels, ftype;
    for (std::int32_t *field : {&vocabulary, &audioContext, &audioState, &audioHeads, &audioLayers, &textContext, &textState,
                                &textHeads, &textLayers, &mels, &ftype}) {
        if (!in.i32(*field))
            return truncated;
    }
    const auto within = [](std::int32_t value, std::int32_t low, std::int32_t high) { return value >= low && value <= high; };
    if (!within(vocabulary, kMinVocabulary, kMaxVocabulary) || !within(audioContext, 1, kMaxAudioContext)
        || !within(audioState, 1, kMaxState) || !within(audioHeads, 1, audioState) || audioState % audioHeads != 0
        || !within(audioLayers, 1, kMaxLayers) || !within(textContext, 1, kMaxTextContext) || textState != audioState
        || !within(textHeads, 1, textState) || textState % textHeads != 0 || !within(textLayers, 1, kMaxLayers)
        || (mels != 80 && mels != 128) || ftype < 0 || !knownFileType(ftype))
        return mismatched;

    std::int32_t filterMels = 0, filterFft = 0;
    if (!in.i32(filterMels) || !in.i32(filterFft))
        return truncated;
    if (filterMels != mels || filterFft != kFftBins)
        return mismatched;
    if (!in.skip(qint64(filterMels) * filterFft * qint64(sizeof(float))))
        return truncated;

    std::int32_t tokens = 0;
    if (!in.i32(tokens))
        return truncated;
    if (!within(tokens, 0, vocabulary))
        return mismatched;
    for (std::int32_t i = 0; i < tokens; ++i) {
        std::int32_t length = 0;
        if (!in.i32(length))
            return truncated;
        if (std::uint32_t(length) > kMaxTokenBytes)
            return mismatched;
        if (!in.skip(length))
            return truncated;
    }

    // The loader wants every tensor of the architecture exactly once, and nothing after the last.
    const qint64 expectedTensors = 11 + 15 * qint64(audioLayers) + 24 * qint64(textLayers);
    qint64 seen = 0;
    while (!in.atEnd()) {
        std::int32_t dims = 0, nameLength = 0, type = 0;
        if (!in.i32(dims) || !in.i32(nameLength) || !in.i32(type))
            return truncated;
        if (!within(dims, 1, kMaxDims) || !within(nameLength, 1, kMaxTensorName))
            return mismatched;
        qint64 elements = 1;
        for (int d = 0; d < dims; ++d) {
            std::int32_t extent = 0;
            if (!in.i32(extent))
                return truncated;
            if (!within(extent, 1, 1 << 20))
                return mismatched;
            elements *= extent;
        }
        QByteArray tensorName;
        if (!in.text(nameLength, tensorName))
            return truncated;
        const std::optional<qint64> bytes = tensorBytes(type, elements);
        if (!bytes)
            return mismatched;
        if (!in.skip(*bytes))
            return truncated;
        if (++seen > expectedTensors)
            return mismatched;
    }
    if (seen < expectedTensors)
        return truncated;

    WhisperModelFile model;
    model.path = path;
    model.byteSize = file.size();
    model.multilingual = vocabulary >= kMultilingualVocabulary && !isEnglishOnlyName(path);
    model.audioLayers = audioLayers;
    model.textLayers = textLayers;
    model.audioState = audioState;
    return model;
}

bool WhisperModelFile::serves(const QString &languageCode) const
{
    return multilingual || languageCode == QStringLiteral("en");
}

WhisperModelCatalog::WhisperModelCatalog(QStringList folders) : m_folders(std::move(folders)) {}

QStringList WhisperModelCatalog::defaultFolders()
{
    QStringList folders{Folders::programFolder() + QStringLiteral("/models/whisper")};
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath() + QStringLiteral("/models/whisper");
    return folders;
}

QStringList WhisperModelCatalog::modelPaths() const
{
    QStringList paths;
    for (const QString &folder : m_folders) {
        const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("ggml-*.bin")}, QDir::Files | QDir::Readable,
                                                              QDir::Name);
        for (const QFileInfo &file : files)
            paths << file.absoluteFilePath();
    }
    return paths;
}

std::optional<QString> WhisperModelCatalog::preferredModel(const QString &languageCode) const
{
    std::optional<QString> best;
    qint64 bestSize = -1;
    for (const QString &path : modelPaths()) {
        if (isEnglishOnlyName(path) && languageCode != QStringLiteral("en"))
            continue;
        const qint64 size = QFileInfo(path).size();
        if (size > bestSize) {
            best = path;
            bestSize = size;
        }
    }
    return best;
}

std::variant<WhisperModelFile, QString> WhisperModelCatalog::modelFor(const QString &languageCode) const
{
    const std::optional<QString> path = preferredModel(languageCode);
    if (!path)
        return QStringLiteral("Kein Whisper-Modell für diese Sprache im Ordner %1.").arg(userFolderForDisplay());
    auto inspected = WhisperModelFile::inspect(*path);
    if (auto *model = std::get_if<WhisperModelFile>(&inspected); model && !model->serves(languageCode))
        return QStringLiteral("Das Whisper-Modell %1 versteht nur Englisch.").arg(shown(*path));
    return inspected;
}

QString WhisperModelCatalog::userFolderForDisplay() const
{
    if (m_folders.isEmpty())
        return {};
    QString folder = QDir::cleanPath(m_folders.first());
    const QString home = QDir::homePath();
    if (folder.startsWith(home + QLatin1Char('/')))
        folder = QStringLiteral("~") + folder.mid(home.size());
    return folder;
}
