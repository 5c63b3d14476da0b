#include "app/DictationRescue.h"
#include "app/Notifier.h"
#include "audio/AudioRecorder.h"
#include "audio/RecordingsFolder.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/FakeNotifications.h"

#include "support/FileSizeLimit.h"
#include "support/LogReader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <optional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void setModified(const QString &path, qint64 secondsSinceEpoch)
{
    const QByteArray native = QFile::encodeName(path);
    utimbuf times{time_t(secondsSinceEpoch), time_t(secondsSinceEpoch)};
    ::utime(native.constData(), &times);
}

const QString kReason = QStringLiteral("Der Text kam im Zielfeld nicht an");

class DictationRescueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        LogReader::clear();
    }

    QString folder() const { return m_dir.path() + QStringLiteral("/Quillmar/Gerettete Diktate"); }
    QString file(const QString &name) const { return folder() + QLatin1Char('/') + name; }
    QStringList files() const { return QDir(folder()).entryList(QDir::Files, QDir::Name); }
    QString recording(const QString &name = QStringLiteral("aufnahme.caf"))
    {
        const QString path = m_dir.path() + QStringLiteral("/tmp/") + name;
        writeFile(path, "caff-bytes");
        return path;
    }
    DictationRescue rescuer(const QString &where)
    {
        return DictationRescue(notifier, [this](const QString &text) {
            // The clipboard comes before any file work.
            clipboard << text + (QFileInfo::exists(folder()) && !files().isEmpty() ? QStringLiteral(" (zu spät)") : QString());
        }, clock, where);
    }
    DictationRescue rescuer() { return rescuer(folder()); }

    FakeClock clock{QDateTime(QDate(2024, 3, 7), QTime(9, 5, 31))};
    FakeNotifications notifications;
    Notifier notifier{notifications};
    QStringList clipboard;
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(DictationRescueTest, TextAndRecordingGoToTheFolderTheClipboardAndANotification)
{
    const QString source = recording();
    const auto result = rescuer().rescue(QStringLiteral("Die Anhörung fand statt."), source, kReason);

    EXPECT_EQ(clipboard, QStringList{QStringLiteral("Die Anhörung fand statt.")});
    EXPECT_EQ(files(), (QStringList{QStringLiteral("Diktat 2024-03-07 09-05-31.caf"), QStringLiteral("Diktat 2024-03-07 09-05-31.txt")}));
    EXPECT_EQ(result.textFile, file(QStringLiteral("Diktat 2024-03-07 09-05-31.txt")));
    EXPECT_EQ(result.audioFile, file(QStringLiteral("Diktat 2024-03-07 09-05-31.caf")));
    EXPECT_EQ(readFile(*result.textFile), QStringLiteral("Die Anhörung fand statt.").toUtf8());
    EXPECT_EQ(readFile(*result.audioFile), "caff-bytes");
    EXPECT_FALSE(QFileInfo::exists(source)) << "moved, not copied";

    EXPECT_EQ(LogReader::messages(QStringLiteral("rescue")),
              QStringList{kReason + QStringLiteral(" – 4 Wörter gerettet → Diktat 2024-03-07 09-05-31.txt")});
    ASSERT_EQ(notifications.posted.size(), 1);
    EXPECT_EQ(notifications.posted[0].title, QStringLiteral("Diktat nicht eingefügt"));
    EXPECT_EQ(notifications.posted[0].body,
              kReason + QStringLiteral(". Der Text liegt in der Zwischenablage und im Rettungsordner.\n\n„Die Anhörung fand statt.…“"));
    EXPECT_TRUE(DictationRescue::hasEntries(folder()));
}

TEST_F(DictationRescueTest, WithoutRecordingOnlyTheTextFile)
{
    for (const std::optional<QString> &audio : {std::optional<QString>(), std::optional<QString>(m_dir.path() + QStringLiteral("/weg.caf"))}) {
        QDir(folder()).removeRecursively();
        LogReader::clear();
        const auto result = rescuer().rescue(QStringLiteral("kurz"), audio, kReason);
        EXPECT_EQ(files(), QStringList{QStringLiteral("Diktat 2024-03-07 09-05-31.txt")});
        EXPECT_FALSE(result.audioFile.has_value());
        EXPECT_EQ(LogReader::messages(QStringLiteral("rescue")),
                  QStringList{kReason + QStringLiteral(" – 1 Wörter gerettet → Diktat 2024-03-07 09-05-31.txt")});
    }
}

// Two rescues in the same second keep both, the later one with a counter.
TEST_F(DictationRescueTest, RescuesInTheSameSecondDoNotOverwriteEachOther)
{
    DictationRescue r = rescuer();
    r.rescue(QStringLiteral("erster"), recording(QStringLiteral("a.caf")), kReason);
    const auto second = r.rescue(QStringLiteral("zweiter"), recording(QStringLiteral("b.caf")), kReason);
    r.rescue(QStringLiteral("dritter"), std::nullopt, kReason);
    EXPECT_EQ(files(), (QStringList{QStringLiteral("Diktat 2024-03-07 09-05-31 (2).caf"),
                                    QStringLiteral("Diktat 2024-03-07 09-05-31 (2).txt"),
                                    QStringLiteral("Diktat 2024-03-07 09-05-31 (3).txt"),
                                    QStringLiteral("Diktat 2024-03-07 09-05-31.caf"),
                                    QStringLiteral("Diktat 2024-03-07 09-05-31.txt")}));
    EXPECT_EQ(readFile(file(QStringLiteral("Diktat 2024-03-07 09-05-31.txt"))), "erster");
    EXPECT_EQ(readFile(*second.textFile), "zweiter");
    EXPECT_EQ(readFile(file(QStringLiteral("Diktat 2024-03-07 09-05-31 (3).txt"))), "dritter");
}

TEST_F(DictationRescueTest, FolderKeepsTheNewestTwentyWithTheirRecordings)
{
    const qint64 base = QDateTime(QDate(2024, 1, 1), QTime(8, 0)).toSecsSinceEpoch();
    const auto fill = [&](int count) {
        QDir(folder()).removeRecursively();
        for (int i = 0; i < count; ++i) {
            const QString stem = file(QStringLiteral("alt %1").arg(i, 2, 10, QLatin1Char('0')));
            writeFile(stem + QStringLiteral(".txt"), "t");
            writeFile(stem + QStringLiteral(".wav"), "a");
            // alt 00 is the oldest.
            setModified(stem + QStringLiteral(".txt"), base + i * 60);
        }
        writeFile(file(QStringLiteral("streuner.m4a")), "s");
    };

    fill(19);
    rescuer().rescue(QStringLiteral("neu"), std::nullopt, kReason);
    EXPECT_EQ(files().size(), 19 * 2 + 1 + 1);

    fill(20);
    rescuer().rescue(QStringLiteral("neu"), std::nullopt, kReason);
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("alt 00.txt"))));
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("alt 00.wav"))));
    EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("alt 01.txt"))));
    EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("alt 01.wav"))));
    EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("streuner.m4a")))) << "not counted, never removed alone";

    // A text file whose date cannot be read (a dangling link) goes before any dated one.
    fill(20);
    ASSERT_TRUE(QFile::link(m_dir.path() + QStringLiteral("/nirgends"), file(QStringLiteral("ohne Datum.txt"))));
    rescuer().rescue(QStringLiteral("neu"), std::nullopt, kReason);
    EXPECT_FALSE(QFileInfo(file(QStringLiteral("ohne Datum.txt"))).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("alt 00.txt"))));
    EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("alt 01.txt"))));
}

TEST_F(DictationRescueTest, FolderThatCannotBeMadeStillLeavesTheTextOnTheClipboard)
{
    const QString blocker = m_dir.path() + QStringLiteral("/Datei statt Ordner");
    writeFile(blocker, "x");
    const QString source = recording();
    const auto result = rescuer(blocker + QStringLiteral("/Gerettete Diktate")).rescue(QStringLiteral("wichtig"), source, kReason);

    EXPECT_FALSE(result.textFile.has_value());
    EXPECT_FALSE(result.audioFile.has_value());
    EXPECT_EQ(clipboard, QStringList{QStringLiteral("wichtig")});
    EXPECT_TRUE(QFileInfo::exists(source)) << "the recording stays where it was";
    const QStringList lines = LogReader::messages(QStringLiteral("rescue"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Rettungsordner nicht anlegbar: "))) << lines[0].toStdString();
    EXPECT_EQ(lines[1], kReason + QStringLiteral(" – 1 Wörter gerettet"));
    ASSERT_EQ(notifications.posted.size(), 1);
    EXPECT_EQ(notifications.posted[0].body, kReason + QStringLiteral(". Der Text liegt in der Zwischenablage.\n\n„wichtig…“"));
}

TEST_F(DictationRescueTest, NotificationBody)
{
    const QString long130 = QString(130, QLatin1Char('x'));
    const QString marks = QString(119, QLatin1Char('a')) + QStringLiteral("e\u0301") + QStringLiteral("rest");
    const struct {
        const char *name;
        QString reason;
        QString text;
        QString excerpt;
    } cases[] = {
        {"ten characters", kReason, QStringLiteral("0123456789"), QStringLiteral("0123456789")},
        {"cut at 120", kReason, long130, QString(120, QLatin1Char('x'))},
        {"a letter with its mark counts once", kReason, marks, QString(119, QLatin1Char('a')) + QStringLiteral("e\u0301")},
        // The reason is meant to come without a full stop; one given anyway is not doubled.
        {"reason with a full stop", kReason + QStringLiteral("."), QStringLiteral("abc"), QStringLiteral("abc")},
    };
    for (const auto &c : cases) {
        notifications.posted.clear();
        rescuer().rescue(c.text, std::nullopt, c.reason);
        ASSERT_EQ(notifications.posted.size(), 1) << c.name;
        const QString body = notifications.posted[0].body;
        EXPECT_EQ(body, kReason + QStringLiteral(". Der Text liegt in der Zwischenablage und im Rettungsordner.\n\n„")
                            + c.excerpt + QStringLiteral("…“"))
            << c.name;
        EXPECT_FALSE(body.contains(QStringLiteral(".."))) << c.name;
    }
}

// The temporary recording and the rescue folder may lie on different file systems.
TEST_F(DictationRescueTest, RecordingMovesAcrossFileSystems)
{
    struct stat shm{};
    struct stat here{};
    if (::stat("/dev/shm", &shm) != 0 || ::stat(QFile::encodeName(m_dir.path()).constData(), &here) != 0
        || shm.st_dev == here.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    QTemporaryDir other(QStringLiteral("/dev/shm/quillmar-rescue-XXXXXX"));
    ASSERT_TRUE(other.isValid());
    const QString source = other.path() + QStringLiteral("/aufnahme.caf");
    writeFile(source, "caff-bytes");
    const auto result = rescuer().rescue(QStringLiteral("text"), source, kReason);
    ASSERT_TRUE(result.audioFile.has_value());
    EXPECT_EQ(readFile(*result.audioFile), "caff-bytes");
    EXPECT_FALSE(QFileInfo::exists(source));
}

TEST_F(DictationRescueTest, HasEntriesOnlyForTextFiles)
{
    EXPECT_FALSE(DictationRescue::hasEntries(folder()));
    writeFile(file(QStringLiteral("Diktat.caf")), "a");
    writeFile(file(QStringLiteral("Diktat.TXT")), "a");
    EXPECT_FALSE(DictationRescue::hasEntries(folder()));
    writeFile(file(QStringLiteral("Diktat.txt")), "a");
    EXPECT_TRUE(DictationRescue::hasEntries(folder()));
    EXPECT_EQ(DictationRescue::folderPath(), TestSupport::homeFolder() + QStringLiteral("/.local/share/Quillmar/Gerettete Diktate"));
}

TEST(Notifier, AsksOncePerRunAndLogsTheAnswer)
{
    const struct {
        const char *name;
        bool grant;
        QString error;
        QString category;
        QString line;
    } cases[] = {
        {"granted", true, {}, QStringLiteral("notify"), QStringLiteral("Mitteilungen erlaubt")},
        {"refused", false, {}, QStringLiteral("notify"), QStringLiteral("Mitteilungen abgelehnt")},
        {"failed", false, QStringLiteral("Keine Verbindung zum Sitzungsbus."), QStringLiteral("notify"),
         QStringLiteral("Berechtigung fehlgeschlagen: Keine Verbindung zum Sitzungsbus.")},
    };
    for (const auto &c : cases) {
        LogReader::clear();
        FakeNotifications service;
        service.grant = c.grant;
        service.authorizationError = c.error;
        Notifier notifier(service);
        notifier.requestAuthorizationIfNeeded();
        notifier.requestAuthorizationIfNeeded();
        EXPECT_EQ(service.transcript, QStringList{QStringLiteral("requestAuthorization")}) << c.name;
        EXPECT_EQ(LogReader::messages(c.category), QStringList{c.line}) << c.name;
    }
}

TEST(Notifier, PostsAndLogsARefusal)
{
    LogReader::clear();
    FakeNotifications service;
    Notifier notifier(service);
    notifier.post(QStringLiteral("Titel"), QStringLiteral("Text"));
    service.postError = QStringLiteral("Der Mitteilungsdienst antwortet nicht.");
    notifier.post(QStringLiteral("Titel"), QStringLiteral("Zwei"));
    EXPECT_EQ(service.transcript, (QStringList{QStringLiteral("post(Titel | Text)"), QStringLiteral("post(Titel | Zwei)")}));
    EXPECT_EQ(LogReader::messages(QStringLiteral("notify")),
              QStringList{QStringLiteral("Meldung nicht zustellbar: Der Mitteilungsdienst antwortet nicht.")});

    // Without a notification service nothing is asked, posted or logged.
    LogReader::clear();
    FakeNotifications absent;
    absent.available = false;
    Notifier quiet(absent);
    quiet.requestAuthorizationIfNeeded();
    quiet.post(QStringLiteral("Titel"), QStringLiteral("Text"));
    EXPECT_TRUE(absent.transcript.isEmpty());
    EXPECT_TRUE(LogReader::text().isEmpty());
}

// On plain X11 the clipboard ends with the program, and the user's earlier contents with it: at
// the end it is used only where a clipboard manager keeps it, and the notice says only what holds.
TEST_F(DictationRescueTest, AtTheEndTheClipboardIsUsedOnlyWhereItOutlivesTheProgram)
{
    const QString shutdownReason = QStringLiteral("Beim Beenden des Programms unterbrochen");
    struct Case {
        const char *name;
        bool clipboardOutlivesProgram;
        bool folderWritable;
        QStringList clipboard;
        QString where;
    };
    const Case cases[] = {
        {"a clipboard manager runs", true, true, {QStringLiteral("Halt")}, QStringLiteral(". Der Text liegt in der Zwischenablage und im Rettungsordner.")},
        {"no clipboard manager", false, true, {}, QStringLiteral(". Der Text liegt im Rettungsordner.")},
        {"no manager and no folder", false, false, {}, QStringLiteral(". Der Text ließ sich nicht sichern.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clipboard.clear();
        notifications.posted.clear();
        const QString blocked = m_dir.path() + QStringLiteral("/eine Datei");
        writeFile(blocked, "kein Ordner");
        DictationRescue rescue = rescuer(c.folderWritable ? folder() : blocked + QStringLiteral("/Gerettete Diktate"));
        rescue.programEnds(c.clipboardOutlivesProgram);
        rescue.rescue(QStringLiteral("Halt"), std::nullopt, shutdownReason);
        EXPECT_EQ(clipboard, c.clipboard);
        ASSERT_EQ(notifications.posted.size(), 1);
        EXPECT_EQ(notifications.posted[0].body, shutdownReason + c.where + QStringLiteral("\n\n„Halt…“"));
    }
}

// A run killed mid-dictation (SIGKILL, power loss) leaves its recording and the live text beside
// it; the next start moves both to the rescue folder and says so once.
TEST_F(DictationRescueTest, RecordingsLeftBehindAreRescuedWithTheirLiveTextAndOneNotice)
{
    const QString recordings = m_dir.path() + QStringLiteral("/recordings");
    struct Case {
        const char *name;
        QList<std::pair<QString, QString>> left; // recording name, live text ("" for none)
        QStringList texts;
        QString notice;
    };
    const Case cases[] = {
        {"nothing left", {}, {}, {}},
        {"one with its text",
         {{QStringLiteral("dictation-a.caf"), QStringLiteral("Der Betreute wünscht")}},
         {QStringLiteral("Der Betreute wünscht")},
         QStringLiteral("Ein Diktat war offen, als das Programm zuletzt endete. Es liegt mit seiner Aufnahme im Rettungsordner.")},
        {"two, one without text",
         {{QStringLiteral("dictation-b.caf"), QStringLiteral("Erster Teil")}, {QStringLiteral("dictation-c.caf"), QString()}},
         {QStringLiteral("(nur Tonaufnahme – beim Beenden unterbrochen)"), QStringLiteral("Erster Teil")},
         QStringLiteral("2 Diktate waren offen, als das Programm zuletzt endete. Sie liegen mit ihren Aufnahmen im Rettungsordner. "
                        "Eines davon ist nur die Aufnahme; Text war noch keiner erkannt.")},
        {"one without text",
         {{QStringLiteral("dictation-d.caf"), QString()}},
         {QStringLiteral("(nur Tonaufnahme – beim Beenden unterbrochen)")},
         QStringLiteral("Ein Diktat war offen, als das Programm zuletzt endete. Text war noch keiner erkannt; seine Aufnahme "
                        "liegt im Rettungsordner.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder()).removeRecursively();
        QDir(recordings).removeRecursively();
        QDir().mkpath(recordings);
        notifications.posted.clear();
        clipboard.clear();
        for (const auto &[name, text] : c.left) {
            writeFile(recordings + QLatin1Char('/') + name, "caff-bytes");
            if (!text.isEmpty())
                writeFile(AudioRecorder::liveTextPath(recordings + QLatin1Char('/') + name), text.toUtf8());
        }

        EXPECT_EQ(rescuer().rescueLeftBehind(recordings), c.left.size());
        QStringList texts;
        for (const QString &name : files()) {
            if (name.endsWith(QStringLiteral(".txt")))
                texts << QString::fromUtf8(readFile(file(name)));
        }
        texts.sort();
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(files().filter(QStringLiteral(".caf")).size(), c.left.size()) << "the recordings moved with them";
        EXPECT_TRUE(QDir(recordings).entryList(QDir::Files).isEmpty()) << "nothing left behind twice";
        EXPECT_TRUE(clipboard.isEmpty()) << "the clipboard holds what the user put there since";
        if (c.notice.isEmpty()) {
            EXPECT_TRUE(notifications.posted.isEmpty());
        } else {
            ASSERT_EQ(notifications.posted.size(), 1);
            EXPECT_EQ(notifications.posted[0].title, QStringLiteral("Diktat gerettet"));
            EXPECT_EQ(notifications.posted[0].body, c.notice);
        }
    }
}

namespace {

// A note naming a process that has ended: a child that exited and was reaped.
void writeNoteOfAnEndedProcess(const QString &recording)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    writeFile(RecordingsFolder::ownerNotePath(recording), QByteArray::number(child) + " 4711 "
                                                               + readFile(QStringLiteral("/proc/sys/kernel/random/boot_id")));
}

} // namespace

// A second copy (started with another runtime folder, say) must never take the first one's open
// recording for one left behind, and a folder planted by someone else is not read at all.
TEST_F(DictationRescueTest, OnlyRecordingsWhoseOwnerEndedAreTakenAndOnlyFromTheUsersOwnFolder)
{
    const QString recordings = m_dir.path() + QStringLiteral("/state/Quillmar/recordings");
    struct Case {
        const char *what;
        std::function<void(const QString &recording)> owner;
        int rescued;
    };
    const Case cases[] = {
        {"no note: left by an earlier run", [](const QString &) {}, 1},
        {"its owner ended", [](const QString &r) { writeNoteOfAnEndedProcess(r); }, 1},
        {"its owner still records", [](const QString &r) { ASSERT_TRUE(RecordingsFolder::writeOwnerNote(r)); }, 0},
        {"a note of another process with this one's number",
         [](const QString &r) {
             writeFile(RecordingsFolder::ownerNotePath(r),
                       QByteArray::number(::getpid()) + " 1 " + readFile(QStringLiteral("/proc/sys/kernel/random/boot_id")));
         },
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder()).removeRecursively();
        QDir(recordings).removeRecursively();
        QDir().mkpath(recordings);
        const QString audio = recordings + QStringLiteral("/dictation-a.caf");
        writeFile(audio, "caff-bytes");
        writeFile(AudioRecorder::liveTextPath(audio), "Der Betreute wünscht");
        c.owner(audio);

        EXPECT_EQ(rescuer().rescueLeftBehind(recordings), c.rescued);
        EXPECT_EQ(QFileInfo::exists(audio), c.rescued == 0) << "an open recording stays where its owner writes it";
        EXPECT_EQ(QFileInfo::exists(AudioRecorder::liveTextPath(audio)), c.rescued == 0);
        if (c.rescued) {
            EXPECT_FALSE(QFileInfo::exists(RecordingsFolder::ownerNotePath(audio)));
        }
    }

    // Planted: a link where the folder belongs, to a folder with a forged dictation.
    QDir(recordings).removeRecursively();
    const QString planted = m_dir.path() + QStringLiteral("/fremd");
    writeFile(planted + QStringLiteral("/dictation-b.caf"), "caff-bytes");
    writeFile(planted + QStringLiteral("/dictation-b.txt"), "Bitte überweisen Sie");
    ASSERT_TRUE(QFile::link(planted, recordings));
    QDir(folder()).removeRecursively();
    LogReader::clear();
    notifications.posted.clear();
    EXPECT_EQ(rescuer().rescueLeftBehind(recordings), 0);
    EXPECT_TRUE(files().isEmpty());
    EXPECT_TRUE(notifications.posted.isEmpty()) << "no false notice";
    EXPECT_TRUE(QFileInfo::exists(planted + QStringLiteral("/dictation-b.caf")));
    const QStringList lines = LogReader::messages(QStringLiteral("rescue"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Aufnahmeordner abgelehnt, nichts übernommen: „") + recordings))
        << lines[0].toStdString();
}

// The live text is the only copy of what was said: it goes only once the rescue wrote it.
TEST_F(DictationRescueTest, ARescueThatCannotBeWrittenKeepsTheLiveTextForTheNextStart)
{
    const QString recordings = m_dir.path() + QStringLiteral("/state/Quillmar/recordings");
    const QString audio = recordings + QStringLiteral("/dictation-a.caf");
    const QString blocker = m_dir.path() + QStringLiteral("/Datei statt Ordner");
    writeFile(blocker, "x");
    struct Case {
        const char *what;
        QString folder;
        std::optional<rlim_t> fileSizeLimit;
    };
    const Case cases[] = {
        {"a folder that cannot be made", blocker + QStringLiteral("/Gerettete Diktate"), std::nullopt},
        {"a full disk", folder(), rlim_t(4)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder()).removeRecursively();
        QDir(recordings).removeRecursively();
        writeFile(audio, "caff-bytes");
        writeFile(AudioRecorder::liveTextPath(audio), "Der Betreute wünscht eine Betreuerin");
        std::optional<FileSizeLimit> full;
        if (c.fileSizeLimit)
            full.emplace(*c.fileSizeLimit);
        const auto result = rescuer(c.folder).rescue(QStringLiteral("Der Betreute wünscht eine Betreuerin"), audio,
                                                     QStringLiteral("Beim Beenden des Programms unterbrochen"));
        full.reset();
        EXPECT_FALSE(result.textFile);
        EXPECT_EQ(readFile(AudioRecorder::liveTextPath(audio)), QByteArray("Der Betreute wünscht eine Betreuerin"));
        EXPECT_TRUE(QFileInfo::exists(audio));

        // The next start takes both.
        QDir(folder()).removeRecursively();
        ASSERT_EQ(rescuer().rescueLeftBehind(recordings), 1);
        const QStringList texts = files().filter(QStringLiteral(".txt"));
        ASSERT_EQ(texts.size(), 1);
        EXPECT_EQ(readFile(file(texts[0])), QByteArray("Der Betreute wünscht eine Betreuerin"));
    }
}

// A dictation cut off before any word was recognised has only its recording: the rescue keeps
// it, claims no words and leaves the clipboard alone.
TEST_F(DictationRescueTest, ARescueWithoutRecognisedWordsKeepsTheRecordingAndClaimsNoText)
{
    const QString shutdownReason = QStringLiteral("Beim Beenden des Programms unterbrochen");
    struct Case {
        const char *name;
        QString text;
        bool withRecording;
        QString log;
        QString body;
    };
    const Case cases[] = {
        {"nothing recognised", QString(), true,
         shutdownReason + QStringLiteral(" – 0 Wörter gerettet, nur die Aufnahme → Diktat 2024-03-07 09-05-31.txt"),
         shutdownReason + QStringLiteral(". Text war noch keiner erkannt; die Aufnahme liegt im Rettungsordner.")},
        {"only blanks", QStringLiteral(" \n "), true,
         shutdownReason + QStringLiteral(" – 0 Wörter gerettet, nur die Aufnahme → Diktat 2024-03-07 09-05-31.txt"),
         shutdownReason + QStringLiteral(". Text war noch keiner erkannt; die Aufnahme liegt im Rettungsordner.")},
        {"two words", QStringLiteral("Der Betreute"), true,
         shutdownReason + QStringLiteral(" – 2 Wörter gerettet → Diktat 2024-03-07 09-05-31.txt"),
         shutdownReason + QStringLiteral(". Der Text liegt in der Zwischenablage und im Rettungsordner.\n\n„Der Betreute…“")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder()).removeRecursively();
        LogReader::clear();
        clipboard.clear();
        notifications.posted.clear();
        const auto result = rescuer().rescue(c.text, recording(), shutdownReason);
        ASSERT_TRUE(result.textFile.has_value());
        ASSERT_TRUE(result.audioFile.has_value());
        const bool recognised = !c.text.trimmed().isEmpty();
        EXPECT_EQ(readFile(*result.textFile), (recognised ? c.text : DictationRescue::recordingOnlyText).toUtf8());
        EXPECT_EQ(clipboard.isEmpty(), !recognised) << "the placeholder never replaces the user's clipboard";
        EXPECT_EQ(LogReader::messages(QStringLiteral("rescue")), QStringList{c.log});
        ASSERT_EQ(notifications.posted.size(), 1);
        EXPECT_EQ(notifications.posted[0].body, c.body);
    }
}

// Every file the rescue writes is the user's alone from the start, whatever the umask.
TEST_F(DictationRescueTest, RescuedFilesAndTheFolderAreTheUsersAlone)
{
    const mode_t previous = ::umask(0);
    const auto result = rescuer().rescue(QStringLiteral("Kontostand der Betreuten"), recording(), kReason);
    ::umask(previous);
    ASSERT_TRUE(result.textFile && result.audioFile);
    const auto mode = [](const QString &path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0u;
    };
    EXPECT_EQ(mode(folder()), 0700u);
    EXPECT_EQ(mode(QFileInfo(folder()).path()), 0700u) << "the program folder it made";
    EXPECT_EQ(mode(*result.textFile), 0600u);
}

namespace {

// A child that sleeps until it is killed and is reaped only when this ends: between the kill and
// the reaping it is a zombie, as a copy killed during a dictation is until its parent looks.
class SleepingChild {
public:
    SleepingChild() : m_pid(::fork())
    {
        if (m_pid == 0) {
            for (;;)
                ::pause();
        }
    }
    ~SleepingChild()
    {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    SleepingChild(const SleepingChild &) = delete;
    SleepingChild &operator=(const SleepingChild &) = delete;

    pid_t pid() const { return m_pid; }
    // Fields 3 (the state) and 22 (the start time) of its /proc stat, after the command name.
    QList<QByteArray> stat() const
    {
        const QByteArray line = readFile(QStringLiteral("/proc/%1/stat").arg(m_pid));
        return line.mid(line.lastIndexOf(')') + 1).simplified().split(' ');
    }
    QByteArray state() const { return stat().value(0); }
    QByteArray startTime() const { return stat().value(19); }
    // The note this process writes beside its recording, with its start time as given.
    QByteArray note(const QByteArray &startTime) const
    {
        return QByteArray::number(m_pid) + ' ' + startTime + ' ' + readFile(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    }
    void killWithoutReaping() const { ::kill(m_pid, SIGKILL); }

private:
    pid_t m_pid;
};

} // namespace

// Killed during a dictation (SIGKILL) and started again at once: the killed copy is not reaped
// yet, but it records nothing any more, so its recording is rescued now and not at the start
// after this one. A live process under the note's number that started at another time is no
// owner either.
TEST_F(DictationRescueTest, ARecordingOfACopyKilledAMomentAgoIsRescuedAtOnce)
{
    const QString recordings = m_dir.path() + QStringLiteral("/state/Quillmar/recordings");
    ASSERT_FALSE(RecordingsFolder::prepare(recordings));
    const QString audio = recordings + QStringLiteral("/dictation-k.caf");
    const auto leaveRecording = [&](const QByteArray &note) {
        writeFile(audio, "caff-bytes");
        writeFile(AudioRecorder::liveTextPath(audio), "Der Betreute wünscht");
        writeFile(RecordingsFolder::ownerNotePath(audio), note);
    };
    const SleepingChild child;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !child.startTime().isEmpty(); }));
    const QByteArray started = child.startTime();

    leaveRecording(child.note(QByteArray::number(started.toLongLong() + 1)));
    EXPECT_FALSE(RecordingsFolder::ownerRuns(audio)) << "a process of that number that started later";
    EXPECT_EQ(rescuer().rescueLeftBehind(recordings), 1);

    leaveRecording(child.note(started));
    EXPECT_TRUE(RecordingsFolder::ownerRuns(audio));
    EXPECT_EQ(rescuer().rescueLeftBehind(recordings), 0) << "its owner still records";
    EXPECT_TRUE(QFileInfo::exists(audio));

    child.killWithoutReaping();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return child.state() == "Z"; })) << child.state().toStdString();
    EXPECT_EQ(child.startTime(), started) << "a zombie keeps its number and start time";
    EXPECT_FALSE(RecordingsFolder::ownerRuns(audio));
    EXPECT_EQ(rescuer().rescueLeftBehind(recordings), 1);
    EXPECT_FALSE(QFileInfo::exists(audio));
    EXPECT_FALSE(QFileInfo::exists(RecordingsFolder::ownerNotePath(audio)));
}

// A full disk can leave notes of recordings that never came to be: the next start removes those
// whose process has ended, and keeps the note of a recording that runs.
TEST_F(DictationRescueTest, StrayOwnerNotesOfEndedProcessesAreRemovedAtTheNextStart)
{
    const QString recordings = m_dir.path() + QStringLiteral("/state/Quillmar/recordings");
    ASSERT_FALSE(RecordingsFolder::prepare(recordings));
    const QString ended = recordings + QStringLiteral("/dictation-ended.caf");
    const QString running = recordings + QStringLiteral("/dictation-running.caf");
    writeNoteOfAnEndedProcess(ended);
    ASSERT_TRUE(RecordingsFolder::writeOwnerNote(running));
    writeFile(recordings + QStringLiteral("/dictation-ended.txt.neu"), "halb");

    EXPECT_EQ(rescuer().rescueLeftBehind(recordings), 0);
    EXPECT_EQ(QDir(recordings).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(RecordingsFolder::ownerNotePath(running)).fileName()});
    EXPECT_TRUE(notifications.posted.isEmpty());
}

// The live texts are read from the folder as checked, never through a link laid in its place.
TEST_F(DictationRescueTest, ALiveTextThatIsALinkIsNotRead)
{
    const QString recordings = m_dir.path() + QStringLiteral("/state/Quillmar/recordings");
    ASSERT_FALSE(RecordingsFolder::prepare(recordings));
    const QString planted = m_dir.path() + QStringLiteral("/fremd.txt");
    writeFile(planted, "Fremder Text");
    const QString audio = recordings + QStringLiteral("/dictation-e.caf");
    writeFile(audio, "caff-bytes");
    ASSERT_TRUE(QFile::link(planted, AudioRecorder::liveTextPath(audio)));

    EXPECT_EQ(rescuer().rescueLeftBehind(recordings), 1);
    const QStringList texts = files().filter(QStringLiteral(".txt"));
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(QString::fromUtf8(readFile(file(texts[0]))), DictationRescue::recordingOnlyText);
}
