#include "app/DictationHistory.h"

#include "base/DiagnosticsLog.h"
#include "base/FileErrorText.h"
#include "platform/core/Clock.h"
#include "platform/core/Folders.h"
#include "text/TextHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QThreadPool>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>

namespace {

const QString kCategory = QStringLiteral("history");
const QString kIndexName = QStringLiteral("Verlauf.json");
const QString kAudioFolder = QStringLiteral("Aufnahmen");
const QString kDefectSuffix = QStringLiteral(".defekt");

QString jsonString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Indented, one key per line, keys in the order of the record's fields.
QByteArray encodeIndex(const QList<DictationEntry> &entries)
{
    if (entries.isEmpty())
        return QByteArrayLiteral("[]\n");
    static const char *const keys[] = {"id", "date", "text", "appName", "engine", "audioFileName", "wordCount"};
    QString out = QStringLiteral("[\n");
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QJsonObject object = entries.at(i).toJson();
        out += QStringLiteral("  {\n");
        QStringList lines;
        for (const char *key : keys) {
            const QJsonValue v = object.value(QLatin1String(key));
            if (v.isUndefined())
                continue;
            const QString value = v.isString() ? jsonString(v.toString()) : QString::number(v.toInteger());
            lines << QStringLiteral("    \"") + QLatin1String(key) + QStringLiteral("\" : ") + value;
        }
        out += lines.join(QStringLiteral(",\n")) + QStringLiteral("\n  }");
        out += i + 1 < entries.size() ? QStringLiteral(",\n") : QStringLiteral("\n");
    }
    out += QStringLiteral("]\n");
    return out.toUtf8();
}

std::optional<QList<DictationEntry>> decodeIndex(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<DictationEntry> out;
    for (const QJsonValue &item : doc.array()) {
        auto entry = DictationEntry::fromJson(item);
        if (!entry)
            return std::nullopt;
        out.append(std::move(*entry));
    }
    return out;
}

bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(QLatin1Char('/'))
        && !name.contains(QChar(0));
}

QString nfc(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

// The composed form with every character case-folded on its own, as a case-insensitive
// comparison folds it, in UTF-8: a byte search then finds exactly what that comparison finds.
// Whether the text is composed already: every character is one that composition leaves as it is
// and that no mark after it could join (below the combining marks, or the typographic
// punctuation and currency signs of dictated text, without the two spaces that stand for others).
bool composedAlready(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x300 || (u >= 0x2010 && u <= 0x205E) || (u >= 0x20A0 && u <= 0x20C0))
            continue;
        return false;
    }
    return true;
}

QByteArray foldedForSearch(const QString &text)
{
    const QString composed = composedAlready(text) ? text : nfc(text);
    // Four bytes of UTF-8 at most for each UTF-16 unit; the rest is handed back below.
    QByteArray out(composed.size() * 4, Qt::Uninitialized);
    char *w = out.data();
    const auto *at = reinterpret_cast<const char16_t *>(composed.utf16());
    const char16_t *const end = at + composed.size();
    while (at < end) {
        char32_t c = *at++;
        if (c < 0x80) {
            *w++ = char(c >= u'A' && c <= u'Z' ? c + 32 : c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && at < end && QChar::isLowSurrogate(*at))
            c = QChar::surrogateToUcs4(char16_t(c), *at++);
        const char32_t f = QChar::toCaseFolded(c);
        if (f < 0x800) {
            *w++ = char(0xC0 | (f >> 6));
        } else {
            if (f < 0x10000) {
                *w++ = char(0xE0 | (f >> 12));
            } else {
                *w++ = char(0xF0 | (f >> 18));
                *w++ = char(0x80 | ((f >> 12) & 0x3F));
            }
            *w++ = char(0x80 | ((f >> 6) & 0x3F));
        }
        *w++ = char(0x80 | (f & 0x3F));
    }
    out.truncate(w - out.constData());
    out.squeeze();
    return out;
}

bool holds(const QByteArray &haystack, const QByteArray &needle)
{
    return memmem(haystack.constData(), size_t(haystack.size()), needle.constData(), size_t(needle.size())) != nullptr;
}

void writeIndex(const QString &path, const QList<DictationEntry> &entries)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(encodeIndex(entries));
    file.commit();
}

} // namespace

// One writer thread at a time: a change while a write runs waits as the next state, and a newer
// one replaces it.
struct DictationHistory::Writer {
    explicit Writer(QString path) : path(std::move(path)) { pool.setMaxThreadCount(1); }
    ~Writer() { pool.waitForDone(); }

    void submit(QList<DictationEntry> entries)
    {
        const std::lock_guard lock(mutex);
        pending = std::move(entries);
        if (running)
            return;
        running = true;
        pool.start([this] { drain(); });
    }

    void drain()
    {
        for (;;) {
            QList<DictationEntry> entries;
            {
                const std::lock_guard lock(mutex);
                if (!pending) {
                    running = false;
                    return;
                }
                entries = std::move(*pending);
                pending.reset();
            }
            writeIndex(path, entries);
        }
    }

    const QString path;
    QThreadPool pool;
    std::mutex mutex;
    std::optional<QList<DictationEntry>> pending;
    bool running = false;
};

DictationHistory::DictationHistory() : DictationHistory(Folders::programFolder(), Clock::system()) {}

DictationHistory::DictationHistory(const QString &directory, Clock &clock)
    : entries({}, &changed)
    , m_clock(clock)
    , m_directory(directory)
    , m_indexURL(directory + QLatin1Char('/') + kIndexName)
    , m_audioDirectory(directory + QLatin1Char('/') + kAudioFolder)
    , m_writer(std::make_unique<Writer>(m_indexURL))
{
    QDir().mkpath(m_directory);
    load();
}

DictationHistory::~DictationHistory() = default;

void DictationHistory::flush()
{
    m_writer->pool.waitForDone();
}

void DictationHistory::load()
{
    QFile file(m_indexURL);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        setAside(QStringLiteral("nicht lesbar"));
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    if (auto decoded = decodeIndex(bytes))
        entries = std::move(*decoded);
    else
        setAside(QStringLiteral("nicht entschlüsselbar"));
}

// An index we cannot read must survive the next save: it goes aside under a name of its own.
void DictationHistory::setAside(const QString &why)
{
    QString target = m_indexURL + kDefectSuffix;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = m_indexURL + kDefectSuffix + QLatin1Char('.') + QString::number(n);
    if (QFile::rename(m_indexURL, target)) {
        DiagnosticsLog::note(kCategory, QStringLiteral("Verlauf ") + why + QStringLiteral(", beiseitegelegt als ")
                                            + QFileInfo(target).fileName() + QStringLiteral("; neuer Verlauf begonnen."));
        return;
    }
    m_indexProtected = true;
    DiagnosticsLog::note(kCategory, QStringLiteral("Verlauf ") + why
                                        + QStringLiteral(" und nicht beiseitelegbar; Änderungen werden nicht gespeichert."));
}

void DictationHistory::setRetentionDays(qint64 days)
{
    m_retentionDays = days;
    pruneExpired();
}

void DictationHistory::record(const QString &text, const QString &appName, const QString &engine,
                              const std::optional<QString> &audioSource)
{
    if (text.trimmed().isEmpty())
        return;
    std::optional<QString> audioFileName;
    if (audioSource)
        audioFileName = storeAudio(*audioSource);
    DictationEntry entry{QUuid::createUuid(), m_clock.now(), text, appName, engine, audioFileName,
                         qint64(splitWords(text).size())};
    QList<DictationEntry> list = entries();
    list.prepend(std::move(entry));
    entries = std::move(list);
    pruneExpired();
    save();
}

std::optional<QString> DictationHistory::storeAudio(const QString &source)
{
    QDir().mkpath(m_audioDirectory);
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".caf");
    const QString target = m_audioDirectory + QLatin1Char('/') + name;
    QFile file(source);
    QString failure;
    if (!file.exists())
        failure = FileErrorText::missing(source);
    else if (!file.copy(target))
        failure = FileErrorText::notCopied(source, m_audioDirectory, file);
    if (!failure.isEmpty()) {
        DiagnosticsLog::note(kCategory, QStringLiteral("Aufnahme nicht gesichert: ") + failure);
        return std::nullopt;
    }
    return name;
}

std::optional<QString> DictationHistory::audioPath(const DictationEntry &entry) const
{
    // The index is a file the user can edit: a name must not reach outside the recordings folder.
    if (!entry.audioFileName || !isPlainFileName(*entry.audioFileName))
        return std::nullopt;
    return m_audioDirectory + QLatin1Char('/') + *entry.audioFileName;
}

void DictationHistory::removeAudio(const DictationEntry &entry)
{
    if (const auto path = audioPath(entry))
        QFile::remove(*path);
}

void DictationHistory::pruneExpired()
{
    if (m_retentionDays <= 0)
        return;
    // Calendar days in local time, so the clock time stays across a change of daylight-saving time.
    const QDateTime now = m_clock.now().toLocalTime();
    const qint64 days = std::min<qint64>(m_retentionDays, 10'000'000);
    const QDateTime cutoff = now.addDays(-days);
    if (!cutoff.isValid())
        return; // the distant past: nothing expires
    QList<DictationEntry> kept;
    qsizetype removed = 0;
    for (const DictationEntry &entry : entries()) {
        if (entry.date < cutoff) {
            removeAudio(entry);
            ++removed;
        } else {
            kept.append(entry);
        }
    }
    if (removed == 0)
        return;
    entries = std::move(kept);
    save();
    DiagnosticsLog::note(kCategory, QString::number(removed) + QStringLiteral(" abgelaufene Einträge entfernt."));
}

const DictationHistory::SearchText &DictationHistory::searchText(const DictationEntry &entry) const
{
    // Folded once per entry and kept while the entry's strings stay the same ones.
    SearchText &known = m_searchTexts[entry.id];
    if (!known.text.isSharedWith(entry.text) || !known.appName.isSharedWith(entry.appName))
        known = {entry.text, entry.appName, foldedForSearch(entry.text), foldedForSearch(entry.appName)};
    return known;
}

void DictationHistory::prepareSearch() const
{
    for (const DictationEntry &entry : entries())
        searchText(entry);
}

QList<DictationEntry> DictationHistory::search(const QString &query) const
{
    return search(query, entries());
}

QList<DictationEntry> DictationHistory::search(const QString &query, const QList<DictationEntry> &among) const
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        return among;
    const QByteArray needle = foldedForSearch(trimmed);
    if (m_searchTexts.size() > entries().size() * 2 + 64)
        m_searchTexts.clear();
    QList<DictationEntry> out;
    for (const DictationEntry &entry : among) {
        const SearchText &known = searchText(entry);
        if (holds(known.foldedText, needle) || holds(known.foldedAppName, needle))
            out.append(entry);
    }
    return out;
}

void DictationHistory::deleteEntry(const DictationEntry &entry)
{
    removeAudio(entry);
    QList<DictationEntry> kept;
    for (const DictationEntry &e : entries()) {
        if (e.id != entry.id)
            kept.append(e);
    }
    entries = std::move(kept);
    save();
}

void DictationHistory::deleteAll()
{
    for (const DictationEntry &entry : entries())
        removeAudio(entry);
    entries = QList<DictationEntry>{};
    save();
    DiagnosticsLog::note(kCategory, QStringLiteral("Verlauf vollständig gelöscht."));
}

std::optional<QString> DictationHistory::existingAudioPath(const DictationEntry &entry) const
{
    const auto path = audioPath(entry);
    if (!path || !QFileInfo(*path).isFile())
        return std::nullopt;
    return path;
}

qint64 DictationHistory::totalWords() const
{
    // Each count in the index may be as large as 9e15; their sum stops at the largest value.
    qint64 sum = 0;
    for (const DictationEntry &entry : entries()) {
        if (qAddOverflow(sum, entry.wordCount, &sum))
            return entry.wordCount > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    }
    return sum;
}

QString DictationHistory::storageDescription() const
{
    return QDir::toNativeSeparators(m_directory);
}

void DictationHistory::save()
{
    if (m_indexProtected)
        return;
    m_writer->submit(entries());
}
