#pragma once

#include "app/DictationEntry.h"
#include "platform/core/Lifetime.h"
#include "platform/core/MainThread.h"
#include "platform/core/Published.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class Clock;
class Notifier;

// The local record of inserted dictations: "Verlauf.json" (newest first) and the kept recordings
// in "Aufnahmen", both in the program folder. Main thread only; file work never fails towards the
// caller. The index is written on a thread of its own, the newest state last; destroying the
// history waits for it. A save that fails keeps the previous file and the entries in memory and
// is tried again; the user is told once per run, through the notifier, of a history that cannot
// be saved and of a damaged index whose intact entries were read.
class DictationHistory {
public:
    // The program folder; without a notifier the user is told nothing.
    explicit DictationHistory(Notifier *notifier = nullptr);
    // Another folder and clock, for tests; they and the notifier (if any) must outlive the history.
    DictationHistory(const QString &directory, Clock &clock, Notifier *notifier = nullptr);
    ~DictationHistory();
    DictationHistory(const DictationHistory &) = delete;
    DictationHistory &operator=(const DictationHistory &) = delete;

    ChangeSignal changed;
    Published<QList<DictationEntry>> entries;

    // Entries older than this many days go; 0 or less keeps everything. Every assignment prunes,
    // also of an unchanged value.
    qint64 retentionDays() const { return m_retentionDays; }
    void setRetentionDays(qint64 days);

    // Adds an entry at the front; `audioSource` is copied into "Aufnahmen" (the source stays).
    // A text that is empty after trimming adds nothing.
    void record(const QString &text, const QString &appName, const QString &engine,
                const std::optional<QString> &audioSource = std::nullopt);
    // Entries whose text or application holds the query, without regard to case or Unicode form.
    QList<DictationEntry> search(const QString &query) const;
    // The same among some of the entries, in their order.
    QList<DictationEntry> search(const QString &query, const QList<DictationEntry> &among) const;
    // Readies every entry for search, so that the first key typed costs no more than a later one.
    void prepareSearch() const;
    void deleteEntry(const DictationEntry &entry);
    void deleteAll();
    // The kept recording, when the entry names one and it still exists.
    std::optional<QString> existingAudioPath(const DictationEntry &entry) const;
    qint64 totalWords() const;
    QString storageDescription() const;

    // Returns once every change so far is in the index file, or has failed to get there.
    void flush();

    QString indexPath() const { return m_indexURL; }
    QString audioDirectory() const { return m_audioDirectory; }

private:
    struct Writer;
    // An entry's text and application as the search compares them.
    struct SearchText {
        QString text;  // the entry's own, to see that it is still the same
        QString appName;
        QByteArray foldedText;
        QByteArray foldedAppName;
    };

    const SearchText &searchText(const DictationEntry &entry) const;
    void load();
    void save();
    std::optional<QString> storeAudio(const QString &source);
    void removeAudio(const DictationEntry &entry);
    void pruneExpired();
    QString setAside(const QString &why);
    void takeSaveOutcome();
    void tellUser(const QString &title, const QString &body);
    // The path of an entry's recording; none for a name that would leave the folder.
    std::optional<QString> audioPath(const DictationEntry &entry) const;

    Clock &m_clock;
    Notifier *m_notifier;
    QString m_directory;
    QString m_indexURL;
    QString m_audioDirectory;
    qint64 m_retentionDays = 30;
    // Set when an unreadable index could not be moved aside: saving would destroy it.
    bool m_indexProtected = false;
    // The last save failed: retried on the next change and by the timer.
    bool m_saveFailing = false;
    bool m_toldSaveFailure = false;
    RepeatingTimer m_saveRetry;
    mutable QHash<QUuid, SearchText> m_searchTexts;
    // Before the writer, whose wake-ups hold its tokens.
    Lifetime m_lifetime;
    std::unique_ptr<Writer> m_writer;
};
