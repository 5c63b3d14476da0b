#include "app/DictationRescue.h"

#include "app/Notifier.h"
#include "app/UsageStatistics.h"
#include "audio/AudioRecorder.h"
#include "audio/RecordingsFolder.h"
#include "base/DiagnosticsLog.h"
#include "base/FileErrorText.h"
#include "base/Graphemes.h"
#include "base/LogCategory.h"
#include "platform/core/Clock.h"
#include "platform/core/Folders.h"
#include "platform/core/PrivateFiles.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace {

const QString kCategory = LogCategory::rescue;
const QString kFolderName = QStringLiteral("Gerettete Diktate");
const QString kTitle = QStringLiteral("Diktat nicht eingefügt");
const QString kInsertedTitle = QStringLiteral("Diktat eingefügt, aber vielleicht unvollständig");
constexpr int kExcerptLength = 120;
// Far more than hours of dictation; a larger "live text" is none of ours.
constexpr qint64 kLongestLiveText = 16 * 1024 * 1024;

// The name without its last extension: a text file and its recording share it.
QString baseName(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

QString extension(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot + 1);
}

QString firstCharacters(const QString &text, int count)
{
    const std::optional<qsizetype> end = Graphemes::endOfFirst(text, count);
    return end ? text.left(*end) : text;
}

// The body continues with ". Der Text …": a reason that already ends in a full stop would give two.
QString withoutFinalFullStop(QString reason)
{
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    return reason;
}

} // namespace

DictationRescue::DictationRescue(Notifier &notifier, PasteboardWriter placeInPasteboard)
    : DictationRescue(notifier, std::move(placeInPasteboard), Clock::system(), folderPath())
{
}

DictationRescue::DictationRescue(Notifier &notifier, PasteboardWriter placeInPasteboard, Clock &clock, QString folder)
    : m_notifier(notifier), m_placeInPasteboard(std::move(placeInPasteboard)), m_clock(clock), m_folder(std::move(folder))
{
}

QString DictationRescue::folderPath()
{
    return Folders::programFolder() + QLatin1Char('/') + kFolderName;
}

bool DictationRescue::hasEntries(const QString &folder)
{
    const QFileInfoList list = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    return std::any_of(list.begin(), list.end(), [](const QFileInfo &f) { return extension(f.fileName()) == u"txt"; });
}

DictationRescue::Result DictationRescue::rescue(const QString &text, const std::optional<QString> &audio,
                                                const QString &reason)
{
    // Nothing recognised yet: the file says so, but no words are claimed and the clipboard keeps
    // what the user put there.
    const bool recordingOnly = text.trimmed().isEmpty() && audio && QFileInfo(*audio).isFile();
    return keep(text, audio, reason, recordingOnly ? std::optional<QString>(recordingOnlyText) : std::nullopt, false);
}

DictationRescue::Result DictationRescue::rescueRecording(const QString &audio, const QString &reason)
{
    return keep(QString(), audio, reason, QStringLiteral("(nur Tonaufnahme – ") + withoutFinalFullStop(reason) + u')', false);
}

DictationRescue::Result DictationRescue::keepInserted(const QString &text, const std::optional<QString> &audio,
                                                      const QString &reason)
{
    return keep(text, audio, reason, std::nullopt, true);
}

DictationRescue::Result DictationRescue::keep(const QString &text, const std::optional<QString> &audio,
                                              const QString &reason, const std::optional<QString> &recordingOnlyNote,
                                              bool inserted)
{
    const bool recordingOnly = recordingOnlyNote.has_value();
    // First, and whatever the file work does: the user can paste the text at once.
    if (m_placeInPasteboard && m_clipboardUsable && !recordingOnly && !inserted)
        m_placeInPasteboard(text);

    const Result result = writeToDisk(recordingOnly ? *recordingOnlyNote : text, audio);
    prune();

    QString line = reason + QStringLiteral(" – ") + QString::number(UsageStatistics::countWords(text))
        + QStringLiteral(" Wörter gerettet");
    if (recordingOnly)
        line += result.audioFile ? QStringLiteral(", nur die Aufnahme") : QStringLiteral(", auch die Aufnahme nicht");
    if (result.textFile)
        line += QStringLiteral(" → ") + QFileInfo(*result.textFile).fileName();
    DiagnosticsLog::note(kCategory, line);

    QString body = withoutFinalFullStop(reason);
    if (recordingOnly) {
        body += result.audioFile ? QStringLiteral(". Text war noch keiner erkannt; die Aufnahme liegt im Rettungsordner.")
                                 : QStringLiteral(". Text war noch keiner erkannt, und die Aufnahme ließ sich nicht sichern.");
        m_notifier.post(kTitle, body);
        return result;
    }
    if (inserted)
        body += result.textFile ? QStringLiteral(". Der eingefügte Text liegt mit der Aufnahme im Rettungsordner.\n\n")
                                : QStringLiteral(". Text und Aufnahme ließen sich nicht sichern.\n\n");
    else if (!m_clipboardUsable)
        body += result.textFile ? QStringLiteral(". Der Text liegt im Rettungsordner.\n\n")
                                : QStringLiteral(". Der Text ließ sich nicht sichern.\n\n");
    else if (result.textFile)
        body += QStringLiteral(". Der Text liegt in der Zwischenablage und im ") + QStringLiteral("Rettungsordner.\n\n");
    else
        body += QStringLiteral(". Der Text liegt in der Zwischenablage.\n\n");
    body += QStringLiteral("„") + firstCharacters(text, kExcerptLength) + QStringLiteral("…“");
    m_notifier.post(inserted ? kInsertedTitle : kTitle, body);
    return result;
}

void DictationRescue::programEnds(bool clipboardOutlivesProgram)
{
    m_clipboardUsable = clipboardOutlivesProgram;
}

int DictationRescue::rescueLeftBehind(const QString &recordingsFolder)
{
    if (!QFileInfo::exists(recordingsFolder) && !QFileInfo(recordingsFolder).isSymLink())
        return 0;
    // Another user's folder, or a link planted where ours belongs: whatever lies there is not ours.
    // Opened once: the live texts are read from the folder that was checked.
    const RecordingsFolder::Open folder(recordingsFolder);
    if (const Problem &problem = folder.problem()) {
        DiagnosticsLog::note(kCategory, QStringLiteral("Aufnahmeordner abgelehnt, nichts übernommen: ") + problem.reason());
        return 0;
    }
    const QDir dir(recordingsFolder);
    const QFileInfoList recordings = dir.entryInfoList({QStringLiteral("*.") + AudioRecorder::recordingExtension},
                                                       QDir::Files | QDir::NoSymLinks, QDir::Time | QDir::Reversed);
    int rescued = 0;
    int recordingOnly = 0;
    for (const QFileInfo &recording : recordings) {
        const QString audio = recording.absoluteFilePath();
        // Still being recorded by a copy that runs (with another runtime folder, say): not left behind.
        if (RecordingsFolder::ownerRuns(audio))
            continue;
        const QString text = QString::fromUtf8(
            folder.read(QFileInfo(AudioRecorder::liveTextPath(audio)).fileName(), kLongestLiveText).value_or(QByteArray()));
        const bool onlyTheRecording = text.trimmed().isEmpty();
        const Result result = writeToDisk(onlyTheRecording ? recordingOnlyText : text, audio, &folder);
        if (!result.textFile)
            continue;
        ++rescued;
        if (onlyTheRecording)
            ++recordingOnly;
        DiagnosticsLog::note(kCategory, QStringLiteral("Beim letzten Programmende zurückgeblieben – ")
                                            + QString::number(UsageStatistics::countWords(text))
                                            + QStringLiteral(" Wörter gerettet")
                                            + (onlyTheRecording ? QStringLiteral(", nur die Aufnahme") : QString())
                                            + QStringLiteral(" → ") + QFileInfo(*result.textFile).fileName());
    }
    RecordingsFolder::removeStrayNotes(recordingsFolder);
    if (rescued == 0)
        return 0;
    prune();
    QString body;
    if (rescued == 1 && recordingOnly == 1)
        body = QStringLiteral("Ein Diktat war offen, als das Programm zuletzt endete. Text war noch keiner erkannt; "
                              "seine Aufnahme liegt im Rettungsordner.");
    else if (rescued == 1)
        body = QStringLiteral("Ein Diktat war offen, als das Programm zuletzt endete. Es liegt mit seiner Aufnahme im "
                              "Rettungsordner.");
    else
        body = QStringLiteral("%1 Diktate waren offen, als das Programm zuletzt endete. Sie liegen mit ihren Aufnahmen im "
                              "Rettungsordner.")
                   .arg(rescued);
    if (rescued > 1 && recordingOnly == 1)
        body += QStringLiteral(" Eines davon ist nur die Aufnahme; Text war noch keiner erkannt.");
    else if (rescued > 1 && recordingOnly > 1)
        body += QStringLiteral(" %1 davon sind nur die Aufnahme; Text war noch keiner erkannt.").arg(recordingOnly);
    m_notifier.post(QStringLiteral("Diktat gerettet"), body);
    return rescued;
}

QString DictationRescue::timestamp() const
{
    return QLocale(QStringLiteral("de_DE")).toString(m_clock.now().toLocalTime(), QStringLiteral("yyyy-MM-dd HH-mm-ss"));
}

// Two rescues in the same second must not share files: the later one gets a counter.
QString DictationRescue::freeBaseName(const QString &base, const QString &audioExtension) const
{
    const auto taken = [&](const QString &candidate) {
        const QString stem = m_folder + QLatin1Char('/') + candidate + QLatin1Char('.');
        return QFileInfo::exists(stem + QStringLiteral("txt"))
            || (!audioExtension.isEmpty() && QFileInfo::exists(stem + audioExtension));
    };
    QString candidate = base;
    for (int n = 2; taken(candidate); ++n)
        candidate = base + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
    return candidate;
}

DictationRescue::Result DictationRescue::writeToDisk(const QString &text, const std::optional<QString> &audio,
                                                     const RecordingsFolder::Open *from)
{
    if (PrivateFiles::makeFolder(m_folder)) {
        DiagnosticsLog::note(kCategory, QStringLiteral("Rettungsordner nicht anlegbar: ") + FileErrorText::folderNotCreated(m_folder));
        return {};
    }
    const QString audioName = audio ? QFileInfo(*audio).fileName() : QString();
    const bool hasRecording = audio && (from ? from->holdsFile(audioName) : QFileInfo(*audio).isFile());
    const QString audioExtension = hasRecording ? QFileInfo(*audio).suffix() : QString();
    const QString base = freeBaseName(QStringLiteral("Diktat ") + timestamp(), audioExtension);

    const QString textPath = m_folder + QLatin1Char('/') + base + QStringLiteral(".txt");
    // Our own write: Qt 6.4's QSaveFile commits a file cut by a full disk and reports success.
    if (const Problem problem = PrivateFiles::writeAtomically(textPath, text.toUtf8())) {
        DiagnosticsLog::note(kCategory, QStringLiteral("Text nicht schreibbar: ") + problem.reason());
        return {};
    }
    Result result{textPath, std::nullopt};
    // Only now that the text is safe: the live text beside the recording was its one other copy
    // (and one cut off while it was being replaced).
    if (audio) {
        const QString liveText = AudioRecorder::liveTextPath(*audio);
        for (const QString &path : {liveText, liveText + QStringLiteral(".neu")}) {
            if (from)
                from->remove(QFileInfo(path).fileName());
            else
                QFile::remove(path);
        }
    }
    if (!hasRecording)
        return result;

    const QString audioPath = m_folder + QLatin1Char('/') + base
        + (audioExtension.isEmpty() ? QString() : QLatin1Char('.') + audioExtension);
    if (from) {
        // Out of the folder as it was checked, not by a path that may lead elsewhere by now.
        if (const Problem moved = from->moveOut(audioName, audioPath)) {
            DiagnosticsLog::note(kCategory, QStringLiteral("Tonspur nicht sicherbar: ") + moved.reason());
            return result;
        }
        result.audioFile = audioPath;
        from->remove(QFileInfo(RecordingsFolder::ownerNotePath(*audio)).fileName());
        return result;
    }
    // QFile::rename copies and then removes the source when the folders lie on different file
    // systems, and leaves the source in place when that fails.
    QFile recording(*audio);
    if (recording.rename(audioPath)) {
        result.audioFile = audioPath;
        QFile::remove(RecordingsFolder::ownerNotePath(*audio));
    } else
        DiagnosticsLog::note(kCategory, QStringLiteral("Tonspur nicht sicherbar: ")
                                            + FileErrorText::notMoved(*audio, m_folder, recording));
    return result;
}

void DictationRescue::prune()
{
    QDir dir(m_folder);
    if (!dir.exists())
        return;
    const QFileInfoList all = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                                QDir::Unsorted);
    QFileInfoList texts;
    for (const QFileInfo &f : all) {
        if (extension(f.fileName()) == u"txt")
            texts.append(f);
    }
    if (texts.size() <= keepNewest)
        return;
    // A date that cannot be read counts as the most distant past.
    const auto modified = [](const QFileInfo &f) {
        const QDateTime d = f.lastModified();
        return d.isValid() ? d.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    };
    std::stable_sort(texts.begin(), texts.end(),
                     [&](const QFileInfo &a, const QFileInfo &b) { return modified(a) > modified(b); });
    for (qsizetype i = keepNewest; i < texts.size(); ++i) {
        const QString stem = baseName(texts.at(i).fileName());
        for (const QFileInfo &f : all) {
            if (baseName(f.fileName()) != stem)
                continue;
            if (f.isDir() && !f.isSymLink())
                QDir(f.absoluteFilePath()).removeRecursively();
            else
                QFile::remove(f.absoluteFilePath());
        }
    }
}
