// The program itself on a private desktop: it starts over the real services, a held-hotkey
// dictation arrives in the focused field, and a SIGTERM in the middle of a dictation ends it
// cleanly, with the recording and its live text in the rescue folder.

#include "app/DictationHistory.h"
#include "app/DictationRescue.h"
#include "audio/AudioRecorder.h"
#include "legal/LegalCorpusStore.h"
#include "legal/LegalManifest.h"
#include "platform/core/SettingsDomain.h"
#include "ProgramUnderTest.h"

#include "legal/support/PortalServer.h"
#include "legal/support/ZipBuilder.h"
#include "support/DesktopHarness.h"
#include "support/DesktopNeeds.h"
#include "support/DesktopTarget.h"
#include "support/DesktopWindows.h"
#include "support/LogReader.h"
#include "support/TestSupport.h"
#include "support/TrayHost.h"
#include "support/XTestKeys.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <csignal>

using namespace std::chrono_literals;

namespace {

// A notification server of the test's own on the private session bus; it records the summaries.
class NoticeServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    NoticeServer() : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("notice-server"))) {}
    ~NoticeServer() override
    {
        m_bus.unregisterService(kService);
        m_bus.unregisterObject(kPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("notice-server"));
    }
    bool start()
    {
        if (QDBusConnection::sessionBus().interface()->isServiceRegistered(kService))
            return false;
        return m_bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots) && m_bus.registerService(kService);
    }
    QStringList summaries;

public slots:
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &, const QStringList &,
                const QVariantMap &, int)
    {
        summaries << summary;
        return uint(summaries.size());
    }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }

private:
    inline static const QString kService = QStringLiteral("org.freedesktop.Notifications");
    inline static const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
    QDBusConnection m_bus;
};

const QString kSpeech = DesktopHarness::testRecording();
const QString kSettingsTitle = QStringLiteral("Quillmar – Einstellungen");

// Whether somebody records from the sound server right now.
bool microphoneInUse()
{
    const auto outputs = DesktopHarness::run(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"),
                                                                      QStringLiteral("source-outputs")});
    return outputs && !outputs->trimmed().isEmpty();
}

// The word of the test recording that the rescue checks for.
const QString kRescuedWord = QStringLiteral("forward");

// Whether the live text beside the open recording has reached the recording's last word. The
// recognizer's partial text trails the speech, on a loaded machine by seconds: ending the program
// earlier would test the recognizer's speed, not the rescue.
bool liveTextCaughtUp()
{
    const QDir recordings(AudioRecorder::recordingsFolder());
    for (const QString &name : recordings.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
        QFile file(recordings.filePath(name));
        if (file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(kRescuedWord, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// An X server of the test's own, for the program alone: killing it must not take the harness's
// desktop with it.
class PrivateXServer {
public:
    bool start()
    {
        // -displayfd 1: the server picks a free display and writes its number to standard output.
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                                QStringLiteral("0"), QStringLiteral("800x600x24"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp")});
        if (!m_server.waitForStarted(5000))
            return false;
        QByteArray number;
        const bool announced = TestSupport::waitUntil([&] {
            number += m_server.readAllStandardOutput();
            return number.contains('\n');
        }, 10s);
        if (!announced)
            return false;
        m_display = ':' + number.trimmed();
        return true;
    }
    const QByteArray &display() const { return m_display; }
    // As a crashed or killed X server goes.
    void kill()
    {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
    ~PrivateXServer() { kill(); }

private:
    QProcess m_server;
    QByteArray m_display;
};

class QuillmarProgramDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const auto why = DesktopNeeds::unmet({DesktopNeeds::Need::harness, DesktopNeeds::Need::microphone, DesktopNeeds::Need::testRecording,
                                                 DesktopNeeds::Need::englishRecognizer}))
            GTEST_SKIP() << *why;
        if (!DesktopHarness::run(QStringLiteral("pactl"), {QStringLiteral("info")}))
            GTEST_SKIP() << "pactl cannot reach the sound server";
        ASSERT_TRUE(DesktopHarness::resetMicrophone());
        QDir(DictationRescue::folderPath()).removeRecursively();
        DictationHistory().deleteAll();
        LogReader::clear();

        ProgramUnderTest::presetSettings();
    }

    void TearDown() override
    {
        QDir(LegalCorpusStore::directory()).removeRecursively();
        ProgramUnderTest::end(program, keys);
    }

    bool logContains(const QString &text) { return LogReader::text().contains(text); }

    // Starts the program with the target's multi-line field focused; true once its hotkey runs.
    // With a display given, the program runs on that one, alone.
    void startProgram(const QByteArray &display = {})
    {
        if (!targetStarted) {
            ASSERT_TRUE(target.start());
            targetStarted = true;
        }
        ASSERT_TRUE(target.focus(QStringLiteral("text")));
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        if (!display.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
            program.setProcessEnvironment(environment);
        }
        program.start(QStringLiteral(QUILLMAR_PROGRAM), {});
        ASSERT_TRUE(program.waitForStarted(5000));
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return logContains(QStringLiteral("[controller] installHotkey → OK")); }, 20s))
            << LogReader::text().toStdString();
        EXPECT_TRUE(logContains(QStringLiteral("[app] === Start === ")));
        EXPECT_FALSE(logContains(QStringLiteral("Quillmar einrichten"))) << "onboarding was completed";
        // The program shows no window of its own at start; the field keeps the focus.
        ASSERT_TRUE(target.focus(QStringLiteral("text")));
    }

    // Starts the program and holds its hotkey down, where it stays; once the program records, the
    // test recording is spoken.
    void startProgramAndSpeak()
    {
        startProgram();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(keys.down(QStringLiteral("Control_R")));
        ASSERT_TRUE(TestSupport::waitUntil(microphoneInUse, 10s)) << LogReader::text().toStdString();
        ASSERT_TRUE(DesktopHarness::playIntoMicrophoneAndWait(kSpeech));
    }

    // Ends the program as the desktop would at log-out (SIGTERM) or a closed terminal (SIGHUP).
    void terminateProgram(int signalNumber = SIGTERM)
    {
        ASSERT_EQ(::kill(pid_t(program.processId()), signalNumber), 0);
        ASSERT_TRUE(program.waitForFinished(20000)) << "the program did not end after signal " << signalNumber;
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended through its event loop, not by the signal";
        EXPECT_EQ(program.exitCode(), 0);
    }

    QProcess program;
    XTestKeys keys;
    DesktopTarget target;
    bool targetStarted = false;
};

// The rescue folder after a dictation that ended with the program: the recording with its live
// text, and nothing left in the recordings folder.
void expectOneRescueWithTheLiveText(const QString &log)
{
    const QDir rescue(DictationRescue::folderPath());
    const QStringList texts = rescue.entryList({QStringLiteral("*.txt")}, QDir::Files);
    ASSERT_EQ(texts.size(), 1) << log.toStdString();
    QFile textFile(rescue.filePath(texts.front()));
    ASSERT_TRUE(textFile.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(textFile.readAll());
    ::testing::Test::RecordProperty("rescued", text.toStdString());
    EXPECT_TRUE(text.contains(kRescuedWord, Qt::CaseInsensitive)) << text.toStdString();
    const QStringList all = rescue.entryList(QDir::Files);
    EXPECT_EQ(all.size(), 2) << "the text and its recording: " << all.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(QDir(AudioRecorder::recordingsFolder()).entryList(QDir::Files).isEmpty())
        << "nothing left for the next start to find";
}

TEST_F(QuillmarProgramDesktopTest, TerminationDuringADictationRescuesTheRecordingAndEndsCleanly)
{
    // A closed terminal or a log-out sends SIGHUP, often right after SIGTERM.
    for (const int signalNumber : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        QDir(DictationRescue::folderPath()).removeRecursively();
        LogReader::clear();
        startProgramAndSpeak();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(TestSupport::waitUntil(liveTextCaughtUp, 30s)) << LogReader::text().toStdString();

        // The key is still held: the dictation is open when the end comes.
        terminateProgram(signalNumber);
        if (HasFatalFailure())
            return;
        keys.up(QStringLiteral("Control_R"));

        const QString log = LogReader::text();
        EXPECT_TRUE(log.contains(QStringLiteral("[app] Signal %1 – Programm wird beendet.").arg(signalNumber)))
            << log.toStdString();
        EXPECT_EQ(target.lastChange(QStringLiteral("text")), QString()) << "nothing was inserted";
        expectOneRescueWithTheLiveText(log);
    }
}

// Qt's X11 connection ends the process with exit() when the display goes away, without the event
// loop's end: the rescue must come all the same.
TEST_F(QuillmarProgramDesktopTest, ALostDisplayDuringADictationStillRescuesIt)
{
    PrivateXServer display;
    ASSERT_TRUE(display.start()) << "Xvfb did not start";
    startProgram(display.display());
    if (HasFatalFailure())
        return;

    {
        // Closed before the server goes: Xlib ends a process whose open display is lost.
        XTestKeys privateKeys(display.display());
        ASSERT_TRUE(privateKeys.down(QStringLiteral("Control_R")));
    }
    ASSERT_TRUE(TestSupport::waitUntil(microphoneInUse, 10s)) << LogReader::text().toStdString();
    ASSERT_TRUE(DesktopHarness::playIntoMicrophoneAndWait(kSpeech));
    // The live text must have reached the controller before the end comes.
    ASSERT_TRUE(TestSupport::waitUntil(liveTextCaughtUp, 30s)) << LogReader::text().toStdString();

    display.kill();
    ASSERT_TRUE(program.waitForFinished(20000)) << "the program did not end without its display";
    const QString log = LogReader::text();
    EXPECT_TRUE(log.contains(QStringLiteral("[app] Programmende ohne Ereignisschleife – ein offenes Diktat wird gesichert.")))
        << log.toStdString();
    expectOneRescueWithTheLiveText(log);
}

// SIGKILL and power loss cannot be caught: the recording and the live text beside it stay, and the
// next start rescues them and says so once.
TEST_F(QuillmarProgramDesktopTest, ARecordingLeftByAKilledRunIsRescuedAtTheNextStart)
{
    startProgramAndSpeak();
    if (HasFatalFailure())
        return;
    const QDir recordings(AudioRecorder::recordingsFolder());
    ASSERT_TRUE(TestSupport::waitUntil(liveTextCaughtUp, 30s)) << "the live text lies beside the recording";
    program.kill();
    ASSERT_TRUE(program.waitForFinished(5000));
    keys.up(QStringLiteral("Control_R"));
    // The recording, its live text and the note of the process that recorded it.
    EXPECT_EQ(recordings.entryList(QDir::Files).size(), 3) << recordings.entryList(QDir::Files).join(u',').toStdString();
    EXPECT_FALSE(QDir(DictationRescue::folderPath()).exists());

    LogReader::clear();
    startProgram();
    if (HasFatalFailure())
        return;
    const QString log = LogReader::text();
    EXPECT_TRUE(log.contains(QStringLiteral("[rescue] Beim letzten Programmende zurückgeblieben – "))) << log.toStdString();
    expectOneRescueWithTheLiveText(log);
    terminateProgram();
}

// A second copy would record and paste every dictation twice, and take the first one's open
// recording for one left behind; one with another runtime folder too. With a tray the first copy's
// menu is the way in, and the second copy says where it runs.
TEST_F(QuillmarProgramDesktopTest, ASecondStartSaysTheProgramRunsAndEnds)
{
    TrayHost tray;
    if (!tray.start())
        GTEST_SKIP() << "no tray host (trayer) could be started";
    startProgram();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return logContains(QStringLiteral("[desktop] Infobereich: XEmbed-Infobereich")); }))
        << LogReader::text().toStdString();
    // Started from the desktop's menu, nobody reads the terminal: the notification tells.
    NoticeServer notices;
    if (!notices.start())
        GTEST_SKIP() << "the harness already runs a notification server";
    const QString otherRuntime = TestSupport::homeFolder() + QStringLiteral("/andere-Sitzung");
    QDir().mkpath(otherRuntime);
    QFile::setPermissions(otherRuntime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    struct Case {
        const char *what;
        QString runtime; // "" for the first copy's own
        int exitCode;
        QString said;
    };
    const Case cases[] = {
        {"the same session", {}, 0, QStringLiteral("Quillmar läuft bereits.")},
        {"another runtime folder", otherRuntime, 0, QStringLiteral("Quillmar läuft bereits.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QProcess second;
        if (!c.runtime.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), c.runtime);
            second.setProcessEnvironment(environment);
        }
        second.start(QStringLiteral(QUILLMAR_PROGRAM), {});
        // The event loop runs meanwhile: the notification server answers from this process.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return second.state() == QProcess::NotRunning; }, std::chrono::seconds(10)))
            << "the second copy kept running";
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), c.exitCode);
        EXPECT_EQ(QString::fromUtf8(second.readAllStandardError()), c.said + QLatin1Char('\n'));
        EXPECT_TRUE(logContains(QStringLiteral("[app] ") + c.said));
        EXPECT_EQ(program.state(), QProcess::Running) << "the first copy runs on";
        EXPECT_EQ(notices.summaries.count(c.said), &c - cases + 1);
    }
    EXPECT_FALSE(DesktopWindows::viewableWindowTitlesOf(program.processId()).contains(kSettingsTitle))
        << "the tray's menu opens the settings";
    terminateProgram();
}

// Without a tray (stock GNOME Shell, a sway without a tray bar) the running copy opens its
// settings at a second start, now or whenever no tray serves, and brings them to the front; while
// a tray serves, the second start says where the program runs.
TEST_F(QuillmarProgramDesktopTest, ASecondStartWhereNoTrayServesOpensTheSettings)
{
    startProgram();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(logContains(QStringLiteral("[desktop] Infobereich: keiner – Kein Infobereich gefunden")))
        << LogReader::text().toStdString();
    TrayHost tray;
    const QString shows = QStringLiteral("Quillmar läuft bereits und zeigt jetzt seine Einstellungen.");
    const QString openedLine = QStringLiteral("[app] Zweiter Start ohne Infobereich – Einstellungen geöffnet.");
    const struct Step {
        const char *what;
        bool trayRuns;
        QString said;
        bool settingsShown;
    } steps[] = {
        {"no tray at the start", false, shows, true},
        {"a tray came later", true, QStringLiteral("Quillmar läuft bereits."), false},
        {"the tray went again", false, shows, true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        if (step.trayRuns)
            ASSERT_TRUE(tray.start()) << "trayer did not start";
        else
            tray.stop();
        // The user works on in another window: the next start must bring the settings forward.
        ASSERT_TRUE(target.focus(QStringLiteral("text")));
        ASSERT_TRUE(
            TestSupport::waitUntil([&] { return !DesktopWindows::activeWindowBelongsTo(program.processId()); }, 15s));
        const qsizetype opened = LogReader::text().count(openedLine);
        QProcess second;
        second.start(QStringLiteral(QUILLMAR_PROGRAM), {});
        ASSERT_TRUE(TestSupport::waitUntil([&] { return second.state() == QProcess::NotRunning; }, 15s))
            << "the second copy kept running";
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_EQ(QString::fromUtf8(second.readAllStandardError()), step.said + QLatin1Char('\n'));
        EXPECT_EQ(program.state(), QProcess::Running) << "the first copy runs on";
        if (!step.settingsShown) {
            EXPECT_EQ(LogReader::text().count(openedLine), opened) << "the tray's menu is the way in";
            continue;
        }
        EXPECT_TRUE(TestSupport::waitUntil([&] {
            return DesktopWindows::viewableWindowTitlesOf(program.processId()).contains(kSettingsTitle)
                && DesktopWindows::activeWindowBelongsTo(program.processId());
        }, 15s)) << "the settings are not in front: "
                 << DesktopWindows::viewableWindowTitlesOf(program.processId()).join(u',').toStdString();
        EXPECT_EQ(LogReader::text().count(openedLine), opened + 1);
    }
    terminateProgram();
}

// Without its lock a copy could not tell a second one: it does not start.
TEST_F(QuillmarProgramDesktopTest, AStartWithoutARuntimeFolderSaysWhyAndEnds)
{
    QProcess start;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString missing = TestSupport::homeFolder() + QStringLiteral("/keine-Sitzung");
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), missing);
    start.setProcessEnvironment(environment);
    start.start(QStringLiteral(QUILLMAR_PROGRAM), {});
    ASSERT_TRUE(start.waitForFinished(10000)) << "the copy started without its lock";
    EXPECT_EQ(start.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(start.exitCode(), 1);
    const QString said = QString::fromUtf8(start.readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("Sperre gegen eine zweite Programmkopie nicht möglich: ") + missing))
        << said.toStdString();
    EXPECT_TRUE(said.endsWith(QStringLiteral(" – Quillmar startet nicht.\n"))) << said.toStdString();
}

TEST_F(QuillmarProgramDesktopTest, HeldHotkeyDictationArrivesInTheFocusedFieldAndTheHistory)
{
    startProgramAndSpeak();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(TestSupport::waitUntil([&] { return DesktopWindows::viewableWindowsOf(program.processId()).size() == 1; }))
        << "the recording overlay is up";
    // A short pause after the words, as a speaker leaves before letting go of the key.
    auto silence = DesktopHarness::playIntoMicrophone(QStringLiteral("0.6"), {QStringLiteral("--silence")});
    ASSERT_TRUE(silence->waitForFinished(10000));
    ASSERT_TRUE(keys.up(QStringLiteral("Control_R")));

    ASSERT_TRUE(TestSupport::waitUntil([&] { return logContains(QStringLiteral("[timing] ")); }, 40s))
        << LogReader::text().toStdString();
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return target.lastChange(QStringLiteral("text")).contains(QStringLiteral("forward ten meters"), Qt::CaseInsensitive);
    })) << "field: " << target.lastChange(QStringLiteral("text")).toStdString();
    const QString field = target.lastChange(QStringLiteral("text"));
    // The clipboard is back and the overlay gone: the dictation has ended in full.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return DesktopWindows::viewableWindowsOf(program.processId()).empty(); }))
        << "the overlay is still up";
    terminateProgram();

    // The program's history, as the next start reads it.
    DictationHistory history;
    ASSERT_EQ(history.entries().size(), 1);
    EXPECT_EQ(history.entries().front().text, field);
    EXPECT_TRUE(QDir(DictationRescue::folderPath()).entryList({QStringLiteral("*.txt")}, QDir::Files).isEmpty())
        << "a delivered dictation is not rescued";
}

} // namespace

// The law check reads a downloaded law on a pool thread, and the program's end waits for the pool:
// a SIGTERM while a law of a long CDATA section is read must end the program at once all the same.
TEST_F(QuillmarProgramDesktopTest, TerminationWhileALawIsReadEndsTheProgramAtOnce)
{
    constexpr qsizetype kCdata = 15 * 1024 * 1024;
    // Far more than reading the law now takes, far less than it took when it held up the end.
    constexpr int kGenerousEnd = 10'000;
    PortalServer portal;
    ASSERT_TRUE(portal.isListening());
    const QByteArray law = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><dokumente><norm><metadaten><enbez>§ 1</enbez>"
                           "</metadaten><textdaten><text><Content><P>a<![CDATA["
        + QByteArray(kCdata, 'x') + "]]></P></Content></text></textdaten></norm></dokumente>";
    portal.serve("HEAD", "/bgb.zip", {200, {{"Last-Modified", "Fri, 14 Mar 2025 08:00:00 GMT"}}, {}, false});
    portal.serve("GET", "/bgb.zip",
                 {200, {{"Last-Modified", "Fri, 14 Mar 2025 08:00:00 GMT"}},
                  ZipBuilder().add({QStringLiteral("BJNR001950896.xml"), law, 8}).build(), false});
    LegalManifestEntry entry;
    entry.abbr = QStringLiteral("BGB");
    entry.slug = QStringLiteral("bgb");
    entry.source = portal.url(QStringLiteral("/bgb.zip"));
    entry.tier = 1;
    entry.lastModified = QStringLiteral("Mon, 06 Jan 2025 10:00:00 GMT");
    LegalManifest manifest;
    manifest.generated = QStringLiteral("2025-01-08");
    manifest.laws = {entry};
    LegalCorpusStore::prepareDirectory();
    QFile file(LegalCorpusStore::updatedManifestPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(manifest.encode());
    file.close();
    {
        const auto defaults = AppSettings::openStandardDomain();
        // Due at once: never checked before.
        defaults->remove(QStringLiteral("lawsLastChecked"));
        AppSettings settings(*defaults);
        settings.updateLawsAutomatically = true;
    }

    startProgram();
    if (HasFatalFailure())
        return;
    const auto downloaded = [&] {
        for (const PortalServer::Request &request : portal.requests())
            if (request.method == "GET")
                return true;
        return false;
    };
    ASSERT_TRUE(TestSupport::waitUntil(downloaded, 30s)) << LogReader::text().toStdString();

    QElapsedTimer ending;
    ending.start();
    ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    EXPECT_TRUE(program.waitForFinished(kGenerousEnd)) << "the program waited for the law being read";
    RecordProperty("end_ms", int(ending.elapsed()));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
}

#include "QuillmarProgramDesktopTest.moc"
