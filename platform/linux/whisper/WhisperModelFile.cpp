#include "platform/linux/whisper/WhisperModelFile.h"

#include "platform/core/Folders.h"

#include "ggml.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

namespace {

// Bounds no real model comes near: a file beyond them is not one of ours to read.
constexpr std::int32_t kMaxLayers = 64;
constexpr std::int32_t kMaxState = 8192;
constexpr std::int32_t kMaxAudioContext = 1500;
constexpr std::int32_t kMaxTextContext = 448;
constexpr std::int32_t kMinVocabulary = 51864;
constexpr std::int32_t kMaxVocabulary = 51866;
constexpr std::int32_t kMultilingualVocabulary = 51865;
// Text tokens the decoder looks up by id (everything below the end-of-text token); whisper.cpp
// names the special tokens above them itself.
constexpr std::int32_t kEnglishTextTokens = 50256;
constexpr std::int32_t kMultilingualTextTokens = 50257;
constexpr std::int32_t kFftBins = 201;
constexpr std::uint32_t kMaxTokenBytes = 1024;
constexpr std::int32_t kMaxTensorName = 256;
constexpr int kMaxDims = 4;
// whisper.cpp pads its caches to this many positions.
constexpr qint64 kCachePadding = 256;
constexpr double kBytesPerGigabyte = 1e9;

QString shown(const QString &path)
{
    return QStringLiteral("„%1“").arg(QFileInfo(path).fileName());
}

// A size a hostile file can push past 64 bits: once it overflows it stays overflowed.
struct Checked {
    qint64 value = 0;
    bool overflowed = false;

    Checked times(qint64 factor) const
    {
        Checked out = *this;
        out.overflowed = overflowed || __builtin_mul_overflow(value, factor, &out.value);
        return out;
    }
    Checked plus(const Checked &other) const
    {
        Checked out;
        out.overflowed = overflowed || other.overflowed || __builtin_add_overflow(value, other.value, &out.value);
        return out;
    }
};

Checked count(qint64 value)
{
    return Checked{value, false};
}

// Reads little-endian fields and remembers whether the file ran out.
class FieldReader {
public:
    explicit FieldReader(QIODevice &device) : m_device(device) {}

    bool i32(std::int32_t &value)
    {
        char bytes[4];
        if (m_device.read(bytes, 4) != 4)
            return fail();
        std::uint32_t raw = std::uint32_t(std::uint8_t(bytes[0])) | std::uint32_t(std::uint8_t(bytes[1])) << 8
                            | std::uint32_t(std::uint8_t(bytes[2])) << 16 | std::uint32_t(std::uint8_t(bytes[3])) << 24;
        std::memcpy(&value, &raw, 4);
        return true;
    }
    // Compared with what is left rather than added to the position, which could overflow.
    bool skip(qint64 bytes)
    {
        if (bytes < 0 || bytes > m_device.size() - m_device.pos())
            return fail();
        return m_device.seek(m_device.pos() + bytes) || fail();
    }
    bool text(qint64 bytes, QByteArray &out)
    {
        out = m_device.read(bytes);
        return out.size() == bytes || fail();
    }
    bool atEnd() const { return m_device.pos() >= m_device.size(); }

private:
    bool fail()
    {
        m_ranOut = true;
        return false;
    }
    QIODevice &m_device;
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

// Bytes of `elements` values of a type; none for a type this build cannot hold or a count that
// does not fill whole blocks.
std::optional<Checked> tensorBytes(std::int32_t type, const Checked &elements)
{
    if (type < 0 || type >= GGML_TYPE_COUNT || elements.overflowed)
        return std::nullopt;
    const auto ggmlType = ggml_type(type);
    const qint64 block = ggml_blck_size(ggmlType);
    const qint64 size = qint64(ggml_type_size(ggmlType));
    if (block <= 0 || size <= 0 || elements.value % block != 0)
        return std::nullopt;
    return count(elements.value / block).times(size);
}

// Bytes of a weight of `elements` values of a type, rounded up to whole blocks.
Checked weightBytes(ggml_type type, const Checked &elements)
{
    const qint64 block = std::max<qint64>(ggml_blck_size(type), 1);
    const qint64 blocks = elements.value / block + (elements.value % block != 0);
    return Checked{blocks, elements.overflowed}.times(qint64(ggml_type_size(type)));
}

qint64 padded(qint64 value)
{
    return (value + kCachePadding - 1) / kCachePadding * kCachePadding;
}

struct Header {
    std::int32_t vocabulary, audioContext, audioState, audioHeads, audioLayers, textContext, textState, textHeads,
        textLayers, mels, ftype;
};

// What whisper.cpp allocates for a header before it reads a single weight: the tensors as the
// header sizes them, the key-value caches of one decoding state and the encoder's attention.
// An estimate on the large side; it only has to tell a real model from an absurd one.
Checked memoryFor(const Header &h)
{
    const ggml_type wtype = ggml_ftype_to_ggml_type(ggml_ftype(h.ftype % GGML_QNT_VERSION_FACTOR));
    const ggml_type conv = wtype == GGML_TYPE_F32 ? GGML_TYPE_F32 : GGML_TYPE_F16;
    const auto f32 = [](Checked n) { return n.times(4); };
    const auto weights = [wtype](Checked n) { return weightBytes(wtype, n); };
    const qint64 s = h.audioState;
    const Checked square = count(s).times(s);
    // Per layer: attention (4 s²) and feed-forward (8 s²), the decoder's cross attention 4 s² more;
    // biases and norms stay below 32 s.
    const Checked encoderLayer = weights(square.times(12)).plus(f32(count(s).times(32)));
    const Checked decoderLayer = weights(square.times(16)).plus(f32(count(s).times(32)));
    const Checked encoder = f32(count(h.audioContext).times(s))
                                .plus(weightBytes(conv, count(3).times(h.mels).times(s)))
                                .plus(weightBytes(conv, square.times(3)))
                                .plus(encoderLayer.times(h.audioLayers));
    const Checked decoder = f32(count(h.textContext).times(s))
                                .plus(weights(count(h.vocabulary).times(s)))
                                .plus(decoderLayer.times(h.textLayers));
    // Keys and values in half precision: the decoder's own, the cross attention's and its padding.
    const Checked caches = count(padded(h.textContext) + padded(h.audioContext))
                               .times(h.textLayers)
                               .plus(count(padded(h.audioContext)))
                               .times(s)
                               .times(2 * 2);
    const Checked attention = count(h.audioContext).times(h.audioContext).times(h.audioHeads).times(4);
    const Checked activations = count(h.audioContext).times(s).times(4 * 8);
    return encoder.plus(decoder).plus(caches).plus(attention).plus(activations);
}

// The tensor names whisper.cpp's loader reads, each exactly once.
QSet<QByteArray> expectedTensorNames(std::int32_t audioLayers, std::int32_t textLayers)
{
    QSet<QByteArray> names{"encoder.positional_embedding", "encoder.conv1.weight", "encoder.conv1.bias",
                           "encoder.conv2.weight", "encoder.conv2.bias", "encoder.ln_post.weight", "encoder.ln_post.bias",
                           "decoder.positional_embedding", "decoder.token_embedding.weight", "decoder.ln.weight",
                           "decoder.ln.bias"};
    const auto block = [&names](const QByteArray &prefix, bool cross) {
        for (const char *part : {"mlp_ln.weight", "mlp_ln.bias", "mlp.0.weight", "mlp.0.bias", "mlp.2.weight", "mlp.2.bias"})
            names.insert(prefix + part);
        static constexpr std::array<const char *, 2> attentions{"attn", "cross_attn"};
        for (const char *attention : std::span(attentions).first(cross ? 2 : 1)) {
            for (const char *part : {"_ln.weight", "_ln.bias", ".query.weight", ".query.bias", ".key.weight",
                                     ".value.weight", ".value.bias", ".out.weight", ".out.bias"})
                names.insert(prefix + attention + part);
        }
    };
    for (std::int32_t i = 0; i < audioLayers; ++i)
        block("encoder.blocks." + QByteArray::number(i) + '.', false);
    for (std::int32_t i = 0; i < textLayers; ++i)
        block("decoder.blocks." + QByteArray::number(i) + '.', true);
    return names;
}

QString gigabytes(qint64 bytes)
{
    return QString::number(double(bytes) / kBytesPerGigabyte, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

bool isEnglishOnlyName(const QString &path)
{
    return QFileInfo(path).fileName().endsWith(QStringLiteral(".en.bin"), Qt::CaseInsensitive);
}

} // namespace

std::optional<qint64> WhisperModelFile::machineMemory()
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : meminfo.readAll().split('\n')) {
        if (!line.startsWith("MemTotal:"))
            continue;
        bool ok = false;
        const qint64 kilobytes = line.mid(9).trimmed().split(' ').value(0).toLongLong(&ok);
        if (ok && kilobytes > 0)
            return kilobytes * 1024;
    }
    return std::nullopt;
}

std::variant<WhisperModelFile, QString> WhisperModelFile::inspect(const QString &path, std::optional<qint64> memoryLimit)
{
    const QString name = shown(path);
    QFile file(path);
    if (!file.exists())
        return QStringLiteral("Das Whisper-Modell %1 fehlt.").arg(name);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Das Whisper-Modell %1 lässt sich nicht lesen.").arg(name);
    auto inspected = inspect(file, name, memoryLimit ? memoryLimit : machineMemory());
    if (auto *model = std::get_if<WhisperModelFile>(&inspected)) {
        model->path = path;
        model->multilingual = model->multilingual && !isEnglishOnlyName(path);
    }
    return inspected;
}

std::variant<WhisperModelFile, QString> WhisperModelFile::inspect(QIODevice &device, const QString &name,
                                                                  std::optional<qint64> memoryLimit)
{
    const QString truncated = QStringLiteral("Das Whisper-Modell %1 ist unvollständig – bitte neu herunterladen.").arg(name);
    const QString foreign = QStringLiteral("%1 ist kein Whisper-Modell im ggml-Format.").arg(name);
    const QString mismatched = QStringLiteral("Das Whisper-Modell %1 ist beschädigt oder hat ein unbekanntes Format.").arg(name);

    FieldReader in(device);
    std::int32_t magic = 0;
    if (!in.i32(magic))
        return foreign;
    if (std::uint32_t(magic) != GGML_FILE_MAGIC)
        return foreign;

    Header h{};
    for (std::int32_t *field : {&h.vocabulary, &h.audioContext, &h.audioState, &h.audioHeads, &h.audioLayers, &h.textContext,
                                &h.textState, &h.textHeads, &h.textLayers, &h.mels, &h.ftype}) {
        if (!in.i32(*field))
            return truncated;
    }
    const auto within = [](std::int32_t value, std::int32_t low, std::int32_t high) { return value >= low && value <= high; };
    if (!within(h.vocabulary, kMinVocabulary, kMaxVocabulary) || !within(h.audioContext, 1, kMaxAudioContext)
        || !within(h.audioState, 1, kMaxState) || !within(h.audioHeads, 1, h.audioState) || h.audioState % h.audioHeads != 0
        || !within(h.audioLayers, 1, kMaxLayers) || !within(h.textContext, 1, kMaxTextContext) || h.textState != h.audioState
        || !within(h.textHeads, 1, h.textState) || h.textState % h.textHeads != 0 || !within(h.textLayers, 1, kMaxLayers)
        || (h.mels != 80 && h.mels != 128) || h.ftype < 0 || !knownFileType(h.ftype))
        return mismatched;

    // Each dimension may lie within bounds and the whole still be more than the machine holds:
    // whisper.cpp's allocation then fails unnoticed and aborts the program later.
    const Checked memory = memoryFor(h);
    if (memory.overflowed || (memoryLimit && memory.value > *memoryLimit)) {
        return QStringLiteral("Das Whisper-Modell %1 bräuchte rund %2 GB Arbeitsspeicher, dieser Rechner hat %3 GB.")
            .arg(name, memory.overflowed ? QStringLiteral("unendlich viel") : gigabytes(memory.value),
                 memoryLimit ? gigabytes(*memoryLimit) : QStringLiteral("weniger"));
    }

    std::int32_t filterMels = 0, filterFft = 0;
    if (!in.i32(filterMels) || !in.i32(filterFft))
        return truncated;
    if (filterMels != h.mels || filterFft != kFftBins)
        return mismatched;
    if (!in.skip(qint64(filterMels) * filterFft * qint64(sizeof(float))))
        return truncated;

    // Fewer tokens than the decoder's text tokens leave holes it looks up and aborts on.
    const std::int32_t textTokens = h.vocabulary >= kMultilingualVocabulary ? kMultilingualTextTokens : kEnglishTextTokens;
    std::int32_t tokens = 0;
    if (!in.i32(tokens))
        return truncated;
    if (!within(tokens, textTokens, h.vocabulary))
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

    // The loader wants every tensor of the architecture exactly once, and nothing after the last:
    // a name read twice would leave another tensor unset.
    const QSet<QByteArray> expected = expectedTensorNames(h.audioLayers, h.textLayers);
    QSet<QByteArray> seen;
    while (!in.atEnd()) {
        std::int32_t dims = 0, nameLength = 0, type = 0;
        if (!in.i32(dims) || !in.i32(nameLength) || !in.i32(type))
            return truncated;
        if (!within(dims, 1, kMaxDims) || !within(nameLength, 1, kMaxTensorName))
            return mismatched;
        Checked elements = count(1);
        for (int d = 0; d < dims; ++d) {
            std::int32_t extent = 0;
            if (!in.i32(extent))
                return truncated;
            if (extent < 1)
                return mismatched;
            elements = elements.times(extent);
        }
        QByteArray tensorName;
        if (!in.text(nameLength, tensorName))
            return truncated;
        if (!expected.contains(tensorName) || seen.contains(tensorName))
            return mismatched;
        seen.insert(tensorName);
        const std::optional<Checked> bytes = tensorBytes(type, elements);
        if (!bytes || bytes->overflowed)
            return mismatched;
        if (!in.skip(bytes->value))
            return truncated;
    }
    if (seen.size() < expected.size())
        return truncated;

    WhisperModelFile model;
    model.byteSize = device.size();
    model.multilingual = h.vocabulary >= kMultilingualVocabulary;
    model.audioLayers = h.audioLayers;
    model.textLayers = h.textLayers;
    model.audioState = h.audioState;
    model.impliedMemory = memory.value;
    return model;
}

bool WhisperModelFile::serves(const QString &languageCode) const
{
    return multilingual || languageCode == QStringLiteral("en");
}

WhisperModelCatalog::WhisperModelCatalog(QStringList folders, NoteSink note)
    : m_folders(std::move(folders)), m_note(std::move(note))
{
}

std::optional<std::variant<WhisperModelFile, QString>> WhisperModelCatalog::knownCheck(const QString &path) const
{
    const QFileInfo info(path);
    std::lock_guard guard(m_checks->lock);
    const auto found = m_checks->byPath.find(path);
    if (found == m_checks->byPath.end() || !info.exists() || found->second.size != info.size()
        || found->second.modified != info.lastModified())
        return std::nullopt;
    return found->second.result;
}

std::variant<WhisperModelFile, QString> WhisperModelCatalog::check(const QString &path) const
{
    if (auto known = knownCheck(path))
        return *known;
    // Taken before the read: a file changed while it is read is read again next time.
    const QFileInfo info(path);
    Checked checked{info.size(), info.lastModified(), WhisperModelFile::inspect(path)};
    const QString *reason = std::get_if<QString>(&checked.result);
    if (reason && m_note)
        m_note(*reason);
    std::lock_guard guard(m_checks->lock);
    m_checks->byPath[path] = checked;
    return checked.result;
}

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

QStringList WhisperModelCatalog::candidates(const QString &languageCode) const
{
    QList<std::pair<qint64, QString>> sized;
    for (const QString &path : modelPaths()) {
        if (isEnglishOnlyName(path) && languageCode != QStringLiteral("en"))
            continue;
        sized.append({QFileInfo(path).size(), path});
    }
    // Stable: on equal size the file found first stays first.
    std::stable_sort(sized.begin(), sized.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList paths;
    for (const auto &[size, path] : sized)
        paths << path;
    return paths;
}

std::optional<QString> WhisperModelCatalog::preferredModel(const QString &languageCode) const
{
    const QStringList paths = candidates(languageCode);
    if (paths.isEmpty())
        return std::nullopt;
    return paths.first();
}

std::variant<WhisperModelFile, QString> WhisperModelCatalog::modelFor(const QString &languageCode, const Refusal &refused,
                                                                    Reading reading) const
{
    const QStringList paths = candidates(languageCode);
    if (paths.isEmpty())
        return QStringLiteral("Kein Whisper-Modell für diese Sprache im Ordner %1.").arg(userFolderForDisplay());
    std::optional<QString> firstReason;
    for (const QString &path : paths) {
        std::optional<std::variant<WhisperModelFile, QString>> inspected =
            reading == Reading::here ? check(path) : knownCheck(path);
        if (!inspected) {
            WhisperModelFile unchecked;
            unchecked.path = path;
            unchecked.checked = false;
            return unchecked;
        }
        QString reason;
        if (const QString *error = std::get_if<QString>(&*inspected))
            reason = *error;
        else if (!std::get<WhisperModelFile>(*inspected).serves(languageCode))
            reason = QStringLiteral("Das Whisper-Modell %1 versteht nur Englisch.").arg(shown(path));
        else if (const Problem refusal = refused ? refused(path) : Problem::none())
            reason = refusal.reason();
        if (reason.isEmpty())
            return *inspected;
        if (!firstReason)
            firstReason = reason;
    }
    return *firstReason;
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
