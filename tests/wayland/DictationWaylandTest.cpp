// The program itself on a Wayland desktop: the hotkey held (or toggled, on GNOME) while the
// virtual microphone speaks, the words arrive in a Qt field or in gedit, the clipboard holds the
// earlier contents afterwards, and the log names the route the program chose for each need.

#include "app/AppSettings.h"
#include "app/DictationHistory.h"
#include "app/DictationRescue.h"
#include "platform/core/SettingsDomain.h"
#include "platform/linux/gnome/GnomeCustomKeybinding.h"
#include "system/HotkeyConfig.h"

#include "TestKeyboards.h"
#include "support/DesktopHarness.h"
#include "support/DesktopNeeds.h"
#include "support/DesktopTarget.h"
#include "support/LogReader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>

using namespace std::chrono_literals;

namespace {

constexpr uint keyAltGr = 100, keySuper = 125, keyShift = 42, keyD = 32;
constexpr uint keyControl = 29, keyA = 30, keyS = 31, keyX = 45, keyBackspace = 14;

// Held down and let go (the hotkey), or pressed twice (GNOME's shortcut only toggles).
enum class Hold { altGr, superShiftD, toggle };
enum class Field { qt, gedit };

struct Case {
    const char *name;
    const char *desktop; // QUILLMAR_WAYLAND_DESKTOP
    Hold hold;
    Field field;
    // What the log names for each need, the start of its line.
    const char *hotkeyRoute, *pasteRoute, *clipboardRoute, *frontmostRoute, *overlayRoute;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

const Case cases[] = {
    {"Sway_AltGr_Qt", "sway", Hold::altGr, Field::qt, "Hotkey: sway-IPC", "Einfügen: virtuelle Tastatur", "Zwischenablage: wlr-data-control", "Vordergrund-Programm: sway-IPC", "Einblendung: wlr-layer-shell"},
    {"Sway_AltGr_Gedit", "sway", Hold::altGr, Field::gedit, "Hotkey: sway-IPC", "Einfügen: virtuelle Tastatur", "Zwischenablage: wlr-data-control", "Vordergrund-Programm: sway-IPC", "Einblendung: wlr-layer-shell"},
    {"Sway_SuperShiftD_Qt", "sway", Hold::superShiftD, Field::qt, "Hotkey: sway-IPC", "Einfügen: virtuelle Tastatur", "Zwischenablage: wlr-data-control", "Vordergrund-Programm: sway-IPC", "Einblendung: wlr-layer-shell"},
    {"KWin_AltGr_Qt", "kwin", Hold::altGr, Field::qt, "Hotkey: GlobalShortcuts-Portal", "Einfügen: RemoteDesktop-Portal", "Zwischenablage: wlr-data-control", "Vordergrund-Programm: KWin-Skript", "Einblendung: wlr-layer-shell"},
    {"KWin_AltGr_Gedit", "kwin", Hold::altGr, Field::gedit, "Hotkey: GlobalShortcuts-Portal", "Einfügen: RemoteDesktop-Portal", "Zwischenablage: wlr-data-control", "Vordergrund-Programm: KWin-Skript", "Einblendung: wlr-layer-shell"},
    {"KWin_SuperShiftD_Qt", "kwin", Hold::superShiftD, Field::qt, "Hotkey: GlobalShortcuts-Portal", "Einfügen: RemoteDesktop-Portal", "Zwischenablage: wlr-data-control", "Vordergrund-Programm: KWin-Skript", "Einblendung: wlr-layer-shell"},
    {"GNOME_Toggle_Qt", "gnome-shell", Hold::toggle, Field::qt, "Hotkey: GNOME-Tastenkürzel", "Einfügen: Mutter-Fernsteuerung", "Zwischenablage: X11 über Xwayland", "Vordergrund-Programm: Barrierefreiheit (AT-SPI", "Einblendung: X11-Fenster über Xwayland"},
};

const QString kSpeech = DesktopHarness::testRecording();
const QString kSpoken = QStringLiteral("forward ten meters");

void measured(const char *what, qint64 ms)
{
    std::printf("[ MEASURED ] %s: %lld ms\n", what, static_cast<long long>(ms));
    std::fflush(stdout);
}

bool microphoneInUse()
{
    const auto outputs = DesktopHarness::run(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"),
                                                                      QStringLiteral("source-outputs")});
    return outputs && !outputs->trimmed().isEmpty();
}

// What another program reads from the clipboard; waits while our event loop runs.
std::optional<QString> wlPaste()
{
    QProcess paste;
    paste.start(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")});
    if (!paste.waitForStarted(5000)
        || !TestSupport::waitUntil([&] { return paste.state() == QProcess::NotRunning; }, 10s) || paste.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(paste.readAllStandardOutput());
}

// Which window has the focus, for a failure's message: sway tells, the others do not.
std::string focusedWindow()
{
    if (qEnvironmentVariableIsEmpty("SWAYSOCK"))
        return "(unknown)";
    const auto tree = DesktopHarness::run(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
    std::vector<QJsonObject> nodes{QJsonDocument::fromJson(tree.value_or(QString()).toUtf8()).object()};
    while (!nodes.empty()) {
        const QJsonObject node = nodes.back();
        nodes.pop_back();
        if (node.value(QStringLiteral("focused")).toBool())
            return QJsonDocument(node).toJson(QJsonDocument::Compact).left(400).toStdString();
        for (const char *children : {"nodes", "floating_nodes"}) {
            for (const QJsonValue &child : node.value(QLatin1String(children)).toArray())
                nodes.push_back(child.toObject());
        }
    }
    return "(none)";
}

// A process the test started and ends with itself.
struct Stopped {
    QProcess &process;
    ~Stopped()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
};

// The program on the desktop the test runs on, with a keyboard of the test's own.
class WaylandProgramTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (keyboard && keyboard->started()) {
            for (uint key : {keyD, keyShift, keySuper, keyAltGr, keyControl})
                keyboard->key(key, false);
        }
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    }

    // The settings file the program reads at start: set up already, English dictation from the
    // harness's microphone on the given hotkey, the earlier clipboard put back.
    static void presetSettings(const HotkeyConfig &hotkey)
    {
        const auto domain = AppSettings::openStandardDomain();
        AppSettings settings(*domain);
        settings.hasCompletedOnboarding = true;
        settings.updateLawsAutomatically = false;
        settings.checkForUpdatesAtLaunch = false;
        settings.language = DictationLanguage::english;
        settings.engine = TranscriptionEngine::pocketSphinx;
        settings.cleanupMode = CleanupMode::rules;
        settings.hotkey = hotkey;
        settings.inputDeviceUID = QString::fromUtf8(DesktopHarness::microphoneId());
        settings.historyEnabled = true;
    }

    bool logContains(const QString &text) { return LogReader::text().contains(text); }

    // The program as the desktop's menu starts it: Qt chooses its platform itself.
    void startProgram()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        QElapsedTimer timer;
        timer.start();
        program.start(QStringLiteral(QUILLMAR_PROGRAM), {});
        ASSERT_TRUE(program.waitForStarted(5000));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return logContains(QStringLiteral("[controller] installHotkey → OK")); }, 30s))
            << LogReader::text().toStdString();
        measured("program start to its hotkey bound", timer.elapsed());
    }

    std::unique_ptr<TestKeyboard> keyboard;
    QProcess program;
};

class DictationWaylandTest : public WaylandProgramTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        const Case &c = GetParam();
        if (qEnvironmentVariable("QUILLMAR_WAYLAND_DESKTOP") != QLatin1String(c.desktop))
            GTEST_SKIP() << "not on " << c.desktop;
        if (const auto why = DesktopNeeds::unmet({DesktopNeeds::Need::harness, DesktopNeeds::Need::microphone,
                                                 DesktopNeeds::Need::testRecording, DesktopNeeds::Need::englishRecognizer}))
            GTEST_SKIP() << *why;
        if (c.field == Field::gedit && QStandardPaths::findExecutable(QStringLiteral("gedit")).isEmpty())
            GTEST_SKIP() << "gedit is not installed";
        if (c.hold == Hold::toggle) {
            // dconf writes through its service, which has the desktop's folders, and reads the
            // database file itself: the program must read the desktop's settings, as in a session.
            qputenv("XDG_CONFIG_HOME",
                    QFile::encodeName(qEnvironmentVariable("QUILLMAR_DESKTOP_DIR") + QStringLiteral("/home/.config")));
        }
        ASSERT_TRUE(DesktopHarness::resetMicrophone());
        DictationHistory().deleteAll();
        LogReader::clear();
        presetSettings(c.hold == Hold::altGr ? HotkeyConfig::defaultConfig()
                                             : HotkeyConfig{HotkeyConfig::Mode::holdCombo, ModifierKey::altGr,
                                                            ComboHotkey::superShiftD});
        // The test's keyboard before any window: a headless compositor focuses no window while
        // it has no keyboard at all.
        keyboard = desktopKeyboard();
        ASSERT_TRUE(keyboard->started()) << "no keyboard for the test on " << c.desktop;
    }

    // Presses the hotkey, speaks the recording once the program records, and lets go (or presses
    // again).
    void dictate()
    {
        const Hold hold = GetParam().hold;
        const std::vector<uint> keys = hold == Hold::altGr ? std::vector<uint>{keyAltGr}
                                                           : std::vector<uint>{keySuper, keyShift, keyD};
        const auto press = [&] {
            for (uint key : keys)
                ASSERT_TRUE(keyboard->key(key, true));
        };
        const auto release = [&] {
            for (auto key = keys.rbegin(); key != keys.rend(); ++key)
                ASSERT_TRUE(keyboard->key(*key, false));
        };
        QElapsedTimer timer;
        timer.start();
        if (hold == Hold::toggle) {
            // gsd-media-keys grabs a changed shortcut in its own time and says nothing when it
            // has: the key goes again until the recording runs.
            ASSERT_TRUE(TestSupport::waitUntil([&] {
                press();
                release();
                return TestSupport::waitUntil(microphoneInUse, 1500ms);
            }, 15s)) << LogReader::text().toStdString();
        } else {
            ASSERT_NO_FATAL_FAILURE(press());
            ASSERT_TRUE(TestSupport::waitUntil(microphoneInUse, 10s)) << LogReader::text().toStdString();
        }
        measured("key to the microphone in use", timer.elapsed());
        ASSERT_TRUE(DesktopHarness::playIntoMicrophoneAndWait(kSpeech));
        // A short pause after the words, as a speaker leaves before letting go of the key.
        auto silence = DesktopHarness::playIntoMicrophone(QStringLiteral("0.6"), {QStringLiteral("--silence")});
        ASSERT_TRUE(silence->waitForFinished(10000));
        if (hold == Hold::toggle) {
            ASSERT_NO_FATAL_FAILURE(press());
        }
        ASSERT_NO_FATAL_FAILURE(release());
        timer.restart();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return logContains(QStringLiteral("[timing] ")); }, 40s))
            << LogReader::text().toStdString();
        measured("key let go to the recognised text", timer.elapsed());
    }

    // gedit shows its text to nobody here: it saves on Control+S, and the file tells what arrived.
    bool saveInGedit()
    {
        return keyboard->key(keyControl, true) && keyboard->tap(keyS) && keyboard->key(keyControl, false);
    }

    static QString contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

TEST_P(DictationWaylandTest, TheDictationArrivesInTheFieldAndTheClipboardComesBack)
{
    const Case &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startProgram());
    if (c.hold == Hold::toggle) {
        // The program's own shortcut says what the key does here: it toggles.
        const QString entry = GnomeCustomKeybinding::entrySchema + QLatin1Char(':') + GnomeCustomKeybinding::entryPath;
        EXPECT_EQ(DesktopHarness::run(QStringLiteral("gsettings"), {QStringLiteral("get"), entry, QStringLiteral("name")})
                      .value_or(QString())
                      .trimmed(),
                  QStringLiteral("'Quillmar: Diktat ein/aus'"));
    }

    // Copied earlier by the user; GNOME offers no data-control to wl-copy.
    const QString earlier = QStringLiteral("Vorher kopiert: Aktenzeichen 12 XVII 345/25");
    QProcess copy;
    Stopped stopCopy{copy};
    const bool withClipboard = c.hold != Hold::toggle;
    if (withClipboard) {
        copy.start(QStringLiteral("wl-copy"), {QStringLiteral("--foreground"), earlier});
        ASSERT_TRUE(copy.waitForStarted(5000));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return wlPaste() == earlier; }));
    }

    DesktopTarget target;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Notiz.txt"));
    QProcess gedit;
    Stopped stopGedit{gedit};
    if (c.field == Field::qt) {
        ASSERT_TRUE(target.start({QStringLiteral("--focus"), QStringLiteral("text")}));
        if (qEnvironmentVariable("QUILLMAR_WAYLAND_DESKTOP") == QLatin1String("gnome-shell"))
            leaveGnomeOverview();
        ASSERT_TRUE(target.focus(QStringLiteral("text"))) << "the Qt field did not get the focus";
    } else {
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
        gedit.setProcessEnvironment(environment);
        gedit.start(QStringLiteral("gedit"), {QStringLiteral("--standalone"), path});
        // Up and focused once a typed x is saved; then the text is emptied again.
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            keyboard->tap(keyX);
            saveInGedit();
            return TestSupport::waitUntil([&] { return !contents(path).isEmpty(); }, 1s);
        }, 30s)) << "gedit did not come up focused";
        ASSERT_TRUE(keyboard->key(keyControl, true) && keyboard->tap(keyA) && keyboard->key(keyControl, false));
        ASSERT_TRUE(keyboard->tap(keyBackspace));
    }

    ASSERT_NO_FATAL_FAILURE(dictate());

    QString arrived;
    if (c.field == Field::qt) {
        EXPECT_TRUE(TestSupport::waitUntil([&] { return target.lastChange(QStringLiteral("text")).contains(kSpoken, Qt::CaseInsensitive); }, 10s))
            << "field: " << target.lastChange(QStringLiteral("text")).toStdString() << "\nfocus: " << focusedWindow() << "\nlog:\n" << LogReader::text().toStdString();
        arrived = target.lastChange(QStringLiteral("text"));
    } else {
        EXPECT_TRUE(TestSupport::waitUntil([&] {
            saveInGedit();
            return TestSupport::waitUntil([&] { return contents(path).contains(kSpoken, Qt::CaseInsensitive); }, 1s);
        }, 10s)) << "gedit: " << contents(path).toStdString() << "\nfocus: " << focusedWindow() << "\nlog:\n" << LogReader::text().toStdString();
        arrived = contents(path).trimmed();
    }
    RecordProperty("inserted", arrived.toStdString());
    if (withClipboard) {
        // Put back a moment after the paste.
        EXPECT_TRUE(TestSupport::waitUntil([&] { return wlPaste() == earlier; }, 5s))
            << "clipboard: " << wlPaste().value_or(QStringLiteral("(none)")).toStdString();
    }

    const QStringList desktop = LogReader::messages(QStringLiteral("desktop"));
    for (const char *route : {c.hotkeyRoute, c.pasteRoute, c.clipboardRoute, c.frontmostRoute, c.overlayRoute}) {
        const QString start = QString::fromUtf8(route);
        const QString need = start.section(QLatin1Char(':'), 0, 0) + QLatin1Char(':');
        EXPECT_EQ(desktop.filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(need))).size(), 1)
            << "one line for " << need.toStdString() << ":\n" << desktop.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(desktop.filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(start))).isEmpty())
            << start.toStdString() << " in:\n" << desktop.join(QLatin1Char('\n')).toStdString();
    }

    // Words true on this desktop: no X11 tap or grab where the desktop binds the hotkey, and no
    // program named by the kernel's cut name ("quillmar_deskto").
    const QString log = LogReader::text();
    EXPECT_FALSE(log.contains(QStringLiteral("XInput2"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Tastatur-Grab"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QRegularExpression(QStringLiteral("\\bquillmar_deskto\\b")))) << log.toStdString();

    // The dictation's context names the program the words went to.
    const QString entry = c.field == Field::gedit ? QStringLiteral("[org.gnome.gedit]") : QStringLiteral("[quillmar-desktop-target]");
    EXPECT_TRUE(LogReader::messages(QStringLiteral("timing")).join(QLatin1Char('\n')).contains(entry))
        << entry.toStdString() << " in:\n" << LogReader::messages(QStringLiteral("timing")).join(QLatin1Char('\n')).toStdString();

    ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitCode(), 0);
    DictationHistory history;
    ASSERT_EQ(history.entries().size(), 1);
    EXPECT_EQ(history.entries().front().text, arrived);
}

// AltGr+Q, "@" on a German keyboard, is a key combination, not a dictation: the recording that
// AltGr began ends at once, nothing is inserted or kept, and the "@" arrives. sway runs no
// release binding of AltGr once Q went down.
class ChordWaylandTest : public WaylandProgramTest {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("QUILLMAR_WAYLAND_DESKTOP") != QLatin1String("sway"))
            GTEST_SKIP() << "not on sway";
        if (const auto why = DesktopNeeds::unmet({DesktopNeeds::Need::harness, DesktopNeeds::Need::microphone,
                                                 DesktopNeeds::Need::englishRecognizer}))
            GTEST_SKIP() << *why;
        ASSERT_TRUE(DesktopHarness::resetMicrophone());
        DictationHistory().deleteAll();
        LogReader::clear();
        presetSettings(HotkeyConfig::defaultConfig());
        keyboard = std::make_unique<VirtualKeys>(QByteArrayLiteral("de"));
        ASSERT_TRUE(keyboard->started());
    }
};

TEST_F(ChordWaylandTest, AltGrWithAKeyEndsTheRecordingAtOnceAndTheCharacterArrives)
{
    constexpr uint keyQ = 16;
    ASSERT_NO_FATAL_FAILURE(startProgram());
    DesktopTarget target;
    ASSERT_TRUE(target.start({QStringLiteral("--focus"), QStringLiteral("line")}));
    ASSERT_TRUE(target.focus(QStringLiteral("line")));

    ASSERT_TRUE(keyboard->key(keyAltGr, true));
    ASSERT_TRUE(TestSupport::waitUntil(microphoneInUse, 10s)) << LogReader::text().toStdString();
    ASSERT_TRUE(keyboard->tap(keyQ));
    // AltGr is still held: the chord alone ends the recording.
    EXPECT_TRUE(TestSupport::waitUntil([] { return !microphoneInUse(); }, 10s)) << LogReader::text().toStdString();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return target.lastChange(QStringLiteral("line")) == QLatin1String("@"); }))
        << target.lastChange(QStringLiteral("line")).toStdString();
    ASSERT_TRUE(keyboard->key(keyAltGr, false));
    EXPECT_TRUE(logContains(QStringLiteral("Hotkey zusammen mit weiterer Taste – kein Diktat.")));

    // The next hold is a dictation of its own from its first press.
    ASSERT_TRUE(keyboard->key(keyAltGr, true));
    EXPECT_TRUE(TestSupport::waitUntil(microphoneInUse, 10s)) << LogReader::text().toStdString();
    ASSERT_TRUE(keyboard->key(keyAltGr, false));
    EXPECT_TRUE(TestSupport::waitUntil([] { return !microphoneInUse(); }, 10s));
    EXPECT_FALSE(logContains(QStringLiteral("Zweiter Druck ohne Loslassen")));

    ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(target.lastChange(QStringLiteral("line")), QStringLiteral("@")) << "nothing inserted";
    EXPECT_TRUE(DictationHistory().entries().empty());
    EXPECT_FALSE(DictationRescue::hasEntries()) << "nothing kept";
}

INSTANTIATE_TEST_SUITE_P(Desktops, DictationWaylandTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
