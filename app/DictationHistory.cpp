#include "app/DictationHistory.h"

#include "app/DictationIndexCodec.h"
#include "app/HistorySearchFolding.h"
#include "app/Notifier.h"
#include "base/DiagnosticsLog.h"
#include "base/FileErrorText.h"
#include "base/LogCategory.h"
#include "platform/core/Clock.h"
#include "platform/core/Folders.h"
#include "platform/core/PrivateFiles.h"
#include "text/TextHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>
#include <limits>
#include <mutex>

namespace {

const QString kCategory = LogCategory::history;
const QString kIndexName = QStringLiteral("Verlauf.json");
const QString kAudioFolder = QStringLiteral("Aufnahmen");
const QString kDefectSuffix = QStringLiteral(".defekt");

bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(QLatin1Char('/'))
        && !name.contains(QChar(0));
}

// How often a history that could not be saved tries again while nothing changes.
constexpr std::chrono::seconds kSaveRetryInterval{30};

} // namespace

// One writer thread at a time: a change while a write runs waits as the next state, and a newer
// one replaces it. The outcome of the last write waits for the main thread.
struct DictationHistory::Writer {
    explicit Writer(QString path, std::function<void()> wake) : path(std::move(path)), wake(std::move(wake))
    {
        pool.setMaxThreadCount(1);
    }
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
            // Our own write, not QSaveFile: Qt 6.4 commits a file cut by a full disk and reports
            // success, which replaced a good index by a cut one.
            Problem problem = PrivateFiles::writeAtomically(path, DictationIndexCodec::encode(entries));
            {
                const std::lock_guard lock(mutex);
                outcome = std::move(problem);
            }
            wake();
        }
    }

    // The outcome of the latest write since the last call; none when no write ended since.
    std::optional<Problem> takeOutcome()
    {
        const std::lock_guard lock(mutex);
        return std::exchange(outcome, std::nullopt);
    }

    const QString path;
    const std::function<void()> wake;
    QThreadPool pool;
    std::mutex mutex;
    std::optional<QList<DictationEntry>> pending;
    std::optional<Problem> outcome;
    bool running = false;
};

DictationHistory::DictationHistory(Notifier *notifier)
    : DictationHistory(Folders::programFolder(), Clock::system(), notifier)
{
}

DictationHistory::DictationHistory(const QString &directory, Clock &clock, Notifier *notifier)
    : entries({}, &changed)
    , m_clock(clock)
    , m_notifier(notifier)
    , m_directory(directory)
    , m_indexURL(directory + QLatin1Char('/') + kIndexName)
    , m_audioDirectory(directory + QLatin1Char('/') + kAudioFolder)
    , m_writer(std::make_unique<Writer>(m_indexURL, [token = m_lifetime.token(), this] {
        MainThread::post(token.guarded([this] { takeSaveOutcome(); }));
    }))
{
    if (const Problem problem = PrivateFiles::makeFolder(m_directory))
        DiagnosticsLog::note(kCategory, QStringLiteral("Programmordner nicht anlegbar: ") + problem.reason());
    load();
}

DictationHistory::~DictationHistory()
{
    // The writer's last wake-ups must find the history gone.
    m_lifetime.end();
    m_writer.reset();
}

void DictationHistory::flush()
{
    m_writer->pool.waitForDone();
    takeSaveOutcome();
}

void DictationHistory::takeSaveOutcome()
{
    const std::optional<Problem> outcome = m_writer->takeOutcome();
    if (!outcome)
        return;
    if (!*outcome) {
        if (m_saveFailing) {
            m_saveFailing = false;
            m_saveRetry.stop();
            DiagnosticsLog::note(kCategory, QStringLiteral("Verlauf wieder gespeichert."));
        }
        return;
    }
    if (m_saveFailing)
        return;
    m_saveFailing = true;
    DiagnosticsLog::note(kCategory, QStringLiteral("Verlauf nicht gespeichert: ") + outcome->reason()
                                        + QStringLiteral(" – die letzte gespeicherte Fassung bleibt, neuer Versuch folgt."));
    // The entries stay in memory; the next change or this timer writes them all.
    m_saveRetry.start(kSaveRetryInterval, [this] { save(); });
    if (!m_toldSaveFailure) {
        m_toldSaveFailure = true;
        tellUser(QStringLiteral("Verlauf nicht gespeichert"),
                 QStringLiteral("Der Verlauf lässt sich zurzeit nicht speichern (") + outcome->reason()
                     + QStringLiteral("). Die Einträge bleiben erhalten, solange Quillmar läuft, und werden gespeichert, "
                                      "sobald es wieder geht."));
    }
}

void DictationHistory::tellUser(const QString &title, const QString &body)
{
    if (m_notifier)
        m_notifier->post(title, body);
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
    if (auto decoded = DictationIndexCodec::decode(bytes)) {
        entries = std::move(*decoded);
        return;
    }
    // One damaged or cut-off entry must not cost the intact ones.
    DictationIndexCodec::Salvage salvaged = DictationIndexCodec::salvage(bytes);
    const QString asideName = setAside(QStringLiteral("nicht entschlüsselbar"));
    entries = std::move(salvaged.entries);
    DiagnosticsLog::note(kCategory, QString::number(entries().size()) + QStringLiteral(" Einträge des beschädigten Verlaufs gelesen, ")
                                        + QString::number(salvaged.lost) + QStringLiteral(" unlesbar."));
    QString body = QStringLiteral("Verlauf.json war beschädigt. ") + QString::number(entries().size())
        + (entries().size() == 1 ? QStringLiteral(" Eintrag wurde") : QStringLiteral(" Einträge wurden"))
        + QStringLiteral(" wiederhergestellt; ");
    if (salvaged.lost > 0)
        body += QStringLiteral("mindestens ") + QString::number(salvaged.lost)
            + (salvaged.lost == 1 ? QStringLiteral(" Eintrag ging") : QStringLiteral(" Einträge gingen")) + QStringLiteral(" verloren.");
    else
        body += QStringLiteral("weitere können fehlen.");
    if (!asideName.isEmpty())
        body += QStringLiteral(" Die beschädigte Datei liegt daneben als „") + asideName + QStringLiteral("“.");
    tellUser(QStringLiteral("Verlauf beschädigt"), body);
    // The damaged file is aside now: without this the next start would find no history at all.
    save();
}

// An index we cannot read must survive the next save: it goes aside under a name of its own.
// The name it went aside under; empty when it could not be moved (the index is then protected).
QString DictationHistory::setAside(const QString &why)
{
    QString target = m_indexURL + kDefectSuffix;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = m_indexURL + kDefectSuffix + QLatin1Char('.') + QString::number(n);
    if (QFile::rename(m_indexURL, target)) {
        DiagnosticsLog::note(kCategory, QStringLiteral("Verlauf ") + why + QStringLiteral(", beiseitegelegt als ")
                                            + QFileInfo(target).fileName() + QStringLiteral("; neuer Verlauf begonnen."));
        return QFileInfo(target).fileName();
    }
    m_indexProtected = true;
    DiagnosticsLog::note(kCategory, QStringLiteral("Verlauf ") + why
                                        + QStringLiteral(" und nicht beiseitelegbar; Änderungen werden nicht gespeichert."));
    return {};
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
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".caf");
    const QString target = m_audioDirectory + QLatin1Char('/') + name;
    QString failure;
    if (!QFileInfo::exists(source))
        failure = FileErrorText::missing(source);
    else if (const Problem problem = PrivateFiles::makeFolder(m_audioDirectory))
        failure = problem.reason();
    else if (const Problem copied = PrivateFiles::copyFile(source, target))
        failure = copied.reason();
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
        known = {entry.text, entry.appName, HistorySearchFolding::folded(entry.text), HistorySearchFolding::folded(entry.appName)};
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
    const QByteArray needle = HistorySearchFolding::folded(trimmed);
    if (m_searchTexts.size() > entries().size() * 2 + 64)
        m_searchTexts.clear();
    QList<DictationEntry> out;
    for (const DictationEntry &entry : among) {
        const SearchText &known = searchText(entry);
        if (HistorySearchFolding::holds(known.foldedText, needle) || HistorySearchFolding::holds(known.foldedAppName, needle))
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
