// The file-based parts of the Linux backends: desktop entries for application identity,
// recogniser models for speech permission, settings programs for settings links.

#include "platform/core/DesktopEntries.h"
#include "platform/fakes/FakeKeyPoster.h"
#include "platform/fakes/FakeSpeechRecognizer.h"
#include "platform/linux/freedesktop/DesktopEntryLaunch.h"
#include "platform/linux/atspi/AccessibilityAtspi.h"
#include "platform/linux/permissions/PermissionsLinux.h"
#include "platform/linux/pocketsphinx/SpeechRecognizerPocketSphinx.h"
#include "platform/linux/workspace/WorkspaceLinux.h"
#include "platform/linux/x11/ActiveWindowX11.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace {

void writeFile(const QString &path, const QByteArray &content, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

class DesktopEntryFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString user = dir.filePath(QStringLiteral("user"));
        const QString system = dir.filePath(QStringLiteral("system"));
        writeFile(system + QStringLiteral("/firefox-esr.desktop"),
                  "[Desktop Entry]\nName=Firefox ESR\nName[de]=Firefox ESR (de)\nStartupWMClass=Firefox-esr\n"
                  "[Desktop Action new-window]\nName=Neues Fenster\n");
        writeFile(system + QStringLiteral("/org.gnome.gedit.desktop"),
                  "[Desktop Entry]\nName=Text Editor\nName[de_DE]=Texteditor\nName[de]=Editor\n");
        writeFile(system + QStringLiteral("/libreoffice-writer.desktop"),
                  "[Desktop Entry]\nName=LibreOffice Writer\nStartupWMClass=libreoffice-writer\n");
        writeFile(system + QStringLiteral("/hidden.desktop"), "[Desktop Entry]\nName=Hidden\nHidden=true\n");
        // The user's own entry overrides the system's with the same id.
        writeFile(system + QStringLiteral("/thunderbird.desktop"), "[Desktop Entry]\nName=System Thunderbird\n");
        writeFile(user + QStringLiteral("/thunderbird.desktop"), "[Desktop Entry]\nName=Mein Thunderbird\n");
        entries = DesktopEntries::readFolders({user, system}, QStringLiteral("de_DE"));
    }

    QTemporaryDir dir;
    QList<DesktopEntries::Entry> entries;
};

TEST_F(DesktopEntryFolders, windowClassFindsTheEntryAndItsLocalisedName)
{
    const struct {
        const char *instance;
        const char *className;
        const char *id;
        const char *name;
    } cases[] = {
        {"Navigator", "firefox-esr", "firefox-esr", "Firefox ESR (de)"},        // StartupWMClass, any case
        {"gedit", "Gedit", "org.gnome.gedit", "Texteditor"},                     // reverse-DNS id ends in the name
        {"libreoffice", "libreoffice-writer", "libreoffice-writer", "LibreOffice Writer"},
        {"Mail", "thunderbird", "thunderbird", "Mein Thunderbird"},              // file name; user wins
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.className);
        const auto entry = DesktopEntries::match(entries, QLatin1String(c.instance), QLatin1String(c.className));
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->id, QLatin1String(c.id));
        EXPECT_EQ(entry->name, QString::fromUtf8(c.name));
    }
}

TEST_F(DesktopEntryFolders, unknownOrHiddenGivesNothing)
{
    EXPECT_FALSE(DesktopEntries::match(entries, QStringLiteral("xmessage"), QStringLiteral("Xmessage")));
    EXPECT_FALSE(DesktopEntries::match(entries, QStringLiteral("hidden"), QStringLiteral("Hidden")));
    EXPECT_FALSE(DesktopEntries::match(entries, QString(), QString()));
    // "edit" is no word of "org.gnome.gedit": only a whole last part matches.
    EXPECT_FALSE(DesktopEntries::match(entries, QStringLiteral("edit"), QStringLiteral("Edit")));
}

TEST_F(DesktopEntryFolders, anEntryLargerThanTheLimitIsSkippedWholeAndItsIdStaysTaken)
{
    // A single line longer than the limit: once read in full it cost a hundredfold its size.
    const QString user = dir.filePath(QStringLiteral("user"));
    const QString system = dir.filePath(QStringLiteral("system"));
    const QByteArray head = "[Desktop Entry]\nName=";
    const QByteArray atLimit = head + QByteArray(DesktopEntries::maxFileBytes - head.size() - 1, 'a') + '\n';
    ASSERT_EQ(atLimit.size(), DesktopEntries::maxFileBytes);
    writeFile(user + QStringLiteral("/at-limit.desktop"), atLimit);
    writeFile(user + QStringLiteral("/over-limit.desktop"), atLimit + 'b');
    writeFile(system + QStringLiteral("/over-limit.desktop"), "[Desktop Entry]\nName=Darunter\n");
    const QList<DesktopEntries::Entry> read = DesktopEntries::readFolders({user, system}, QStringLiteral("de_DE"));

    const auto named = [&](const QString &id) {
        return std::find_if(read.begin(), read.end(), [&](const DesktopEntries::Entry &e) { return e.id == id; });
    };
    ASSERT_NE(named(QStringLiteral("at-limit")), read.end());
    EXPECT_EQ(named(QStringLiteral("at-limit"))->name.size(), atLimit.size() - head.size() - 1);
    EXPECT_EQ(named(QStringLiteral("over-limit")), read.end()) << "neither the large file nor the one it shadows";
    EXPECT_EQ(DesktopEntries::readFile(user + QStringLiteral("/over-limit.desktop"), QStringLiteral("de_DE")), std::nullopt);
    EXPECT_NE(named(QStringLiteral("thunderbird")), read.end()) << "the other folders' entries are still read";
}

// What every source says about a window, to the application: X11's properties, sway's app id,
// KWin's desktopFileName and resource class, the accessibility bus's program name.
TEST_F(DesktopEntryFolders, windowFactsOfEverySourceNameTheApplication)
{
    writeFile(dir.filePath(QStringLiteral("system/foot.desktop")),
              "[Desktop Entry]\nName=Foot\nCategories=System;TerminalEmulator;\n");
    entries = DesktopEntries::readFolders({dir.filePath(QStringLiteral("user")), dir.filePath(QStringLiteral("system"))},
                                          QStringLiteral("de_DE"));
    using Facts = ActiveWindows::WindowFacts;
    const auto facts = [](qint32 pid, const char *instance, const char *className, const char *gtk, const char *kde,
                          const char *appId) {
        return Facts{pid, QLatin1String(instance), QLatin1String(className), QLatin1String(gtk), QLatin1String(kde),
                     QLatin1String(appId)};
    };
    const auto app = [](qint32 pid, std::optional<QString> name, std::optional<QString> id, bool terminal) {
        return RunningApplication{pid, std::move(name), std::move(id), terminal};
    };
    const struct {
        const char *what;
        Facts facts;
        QString flatpak;
        RunningApplication expected;
    } cases[] = {
        {"X11: GTK's application id first", facts(10, "gedit", "Gedit", "org.gnome.gedit", "", ""), {},
         app(10, QStringLiteral("Texteditor"), QStringLiteral("org.gnome.gedit"), false)},
        {"X11: KDE's desktop file without its suffix", facts(11, "kate", "kate", "", "org.kde.kate.desktop", ""), {},
         app(11, QStringLiteral("kate"), QStringLiteral("org.kde.kate"), false)},
        {"X11: the window class's entry", facts(12, "Navigator", "firefox-esr", "", "", ""), {},
         app(12, QStringLiteral("Firefox ESR (de)"), QStringLiteral("firefox-esr"), false)},
        {"a sandbox's id before all", facts(13, "Navigator", "firefox-esr", "", "", ""), QStringLiteral("org.mozilla.firefox"),
         app(13, QStringLiteral("Firefox ESR (de)"), QStringLiteral("org.mozilla.firefox"), false)},
        {"sway: gedit's app id names org.gnome.gedit", facts(20, "", "", "", "", "gedit"), {},
         app(20, QStringLiteral("Texteditor"), QStringLiteral("org.gnome.gedit"), false)},
        {"sway: foot is a terminal by its entry", facts(21, "", "", "", "", "foot"), {},
         app(21, QStringLiteral("Foot"), QStringLiteral("foot"), true)},
        {"sway: an app id without an entry is still the id", facts(22, "", "", "", "", "org.example.Probe"), {},
         app(22, std::nullopt, QStringLiteral("org.example.Probe"), false)},
        {"KWin: desktopFileName and resource class", facts(30, "gedit", "gedit", "", "", "gedit"), {},
         app(30, QStringLiteral("Texteditor"), QStringLiteral("org.gnome.gedit"), false)},
        {"without an entry a known terminal's name still counts", facts(31, "", "", "", "", "konsole"), {},
         app(31, std::nullopt, QStringLiteral("konsole"), true)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WorkspaceLinux::applicationOf(c.facts, entries, c.flatpak), c.expected) << c.what;
}

TEST(DesktopEntryTerminals, theEntryDecidesAndWithoutOneTheWellKnownNames)
{
    DesktopEntries::Entry terminal;
    terminal.terminalEmulator = true;
    const struct {
        const char *what;
        std::optional<DesktopEntries::Entry> entry;
        QStringList names;
        bool terminal;
    } cases[] = {
        {"entry in the category", terminal, {QStringLiteral("xterm")}, true},
        {"entry outside it, whatever the name", DesktopEntries::Entry{}, {QStringLiteral("xterm")}, false},
        {"no entry, known name in any case", std::nullopt, {QString(), QStringLiteral("XTerm")}, true},
        {"no entry, unknown name", std::nullopt, {QStringLiteral("gedit")}, false},
        {"no entry, no name", std::nullopt, {QString()}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DesktopEntries::isTerminal(c.entry, c.names), c.terminal) << c.what;
}

// The permission asks the recognizer itself, so a model the recognizer finds is never refused.
TEST(RecognizerModels, speechIsAuthorisedExactlyWhenTheRecognizerFindsAModel)
{
    const struct {
        const char *name;
        std::vector<const char *> files;
        bool german;
        bool english;
    } cases[] = {
        {"no model at all", {}, false, false},
        {"the system's English model", {"system/en-us/mdef", "system/en-us.lm.bin", "system/cmudict-en-us.dict"}, false, true},
        {"a German model in the program folder", {"models/de-DE/acoustic/mdef", "models/de-DE/de.lm.bin", "models/de-DE/de.dict"},
         true, false},
        {"German without a language model", {"models/de-DE/acoustic/mdef", "models/de-DE/de.dict"}, false, false},
        {"German with a phonetic model only",
         {"models/de-DE/acoustic/mdef", "models/de-DE/de-phone.lm.bin", "models/de-DE/de.dict"}, false, false},
        {"parts in different languages", {"models/de-DE/acoustic/mdef", "models/fr-FR/fr.lm.bin", "models/fr-FR/fr.dict"},
         false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        for (const char *file : c.files)
            writeFile(dir.filePath(QLatin1String(file)), "x");
        SpeechRecognizerPocketSphinx recognizer({}, dir.filePath(QStringLiteral("system")), dir.filePath(QStringLiteral("models")));
        EXPECT_EQ(recognizer.hasRecognizer(QStringLiteral("de-DE")), c.german);
        EXPECT_EQ(recognizer.hasRecognizer(QStringLiteral("en-US")), c.english);
        EXPECT_EQ(bool(recognizer.makeRecognizer(QStringLiteral("de-DE"))), c.german);

        const AuthorizationStatus expected = c.german || c.english ? AuthorizationStatus::authorized : AuthorizationStatus::denied;
        PermissionsLinux permissions(recognizer, {dir.path()});
        EXPECT_EQ(permissions.speechAuthorization(), expected);
        std::optional<AuthorizationStatus> answer;
        permissions.requestSpeechAuthorization([&](AuthorizationStatus status) { answer = status; });
        EXPECT_EQ(answer, expected);
    }
}

TEST(RecognizerModels, theAdviceNamesTheFolderAModelGoesInto)
{
    // Only named, never read.
    const QString outsideHome = QStringLiteral("/opt/quillmar-models");
    SpeechRecognizerPocketSphinx recognizer({}, outsideHome, outsideHome);
    EXPECT_EQ(recognizer.installAdvice(QStringLiteral("de-DE")),
              QStringLiteral("Ein PocketSphinx-Sprachmodell dafür gehört in den Ordner /opt/quillmar-models/de-DE."));
    EXPECT_EQ(recognizer.installAdvice(QStringLiteral("../de-DE")), QString());

    // Under the home folder the advice writes it as "~".
    SpeechRecognizerPocketSphinx inHome({}, outsideHome, QDir::homePath() + QStringLiteral("/models"));
    EXPECT_EQ(inHome.installAdvice(QStringLiteral("de-AT")),
              QStringLiteral("Ein PocketSphinx-Sprachmodell dafür gehört in den Ordner ~/models/de-AT."));
}

TEST(SettingsPrograms, theFirstInstalledProgramForThePageIsChosen)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("pavucontrol")), "#!/bin/sh\n", true);
    writeFile(dir.filePath(QStringLiteral("systemsettings")), "#!/bin/sh\n", true);
    // Not executable: not installed.
    writeFile(dir.filePath(QStringLiteral("gnome-control-center")), "#!/bin/sh\n", false);
    FakeSpeechRecognizerService recognizer;
    PermissionsLinux permissions(recognizer, {dir.path()});

    const struct {
        SettingsPage page;
        const char *program;
        QStringList arguments;
    } cases[] = {
        {SettingsPage::microphone, "systemsettings", {QStringLiteral("kcm_pulseaudio")}},
        {SettingsPage::accessibility, "systemsettings", {QStringLiteral("kcm_access")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program);
        const auto command = permissions.installedSettingsCommand(c.page);
        ASSERT_TRUE(command.has_value());
        EXPECT_EQ(command->program, dir.filePath(QLatin1String(c.program)));
        EXPECT_EQ(command->arguments, c.arguments);
    }

    // No desktop grants speech recognition: a model does.
    EXPECT_FALSE(permissions.installedSettingsCommand(SettingsPage::speech));

    QTemporaryDir empty;
    PermissionsLinux nothingInstalled(recognizer, {empty.path()});
    EXPECT_FALSE(nothingInstalled.installedSettingsCommand(SettingsPage::accessibility));
    EXPECT_FALSE(nothingInstalled.openSettings(SettingsPage::accessibility));
}

TEST(SearchFieldNames, aWordThatStartsWithSearchMarksASearchField)
{
    const struct {
        const char *text;
        bool search;
    } cases[] = {
        {"Suche", true},
        {"Suchen", true},
        {"Suchbegriff eingeben", true},
        {"Search", true},
        {"search box", true},
        {"searchbox", true},           // a web page's role
        {"In Akten suchen", true},
        {"Besuchsbericht", false},     // "such" inside a word
        {"Research notes", false},
        {"Betreff", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AccessibilityAtspi::namesSearch(QString::fromUtf8(c.text)), c.search) << c.text;
}

TEST(LinuxSecureInput, neverActiveOnX11)
{
    FakeSpeechRecognizerService recognizer;
    PermissionsLinux permissions{recognizer};
    EXPECT_FALSE(permissions.isSecureInputEnabled());
    EXPECT_FALSE(permissions.secureInputProcess().has_value());
}

// Linux has no secure input; a keyboard held by another program comes nearest, and only a key
// poster that can tell (X11's test grab) makes it a check at all.
TEST(LinuxSecureInput, AKeyboardHeldElsewhereCountsOnlyWhereThePosterCanTell)
{
    struct Case {
        const char *name;
        bool detects, held;
        bool detected, enabled;
    };
    const Case cases[] = {
        {"X11, nobody holds it", true, false, true, false},
        {"X11, a menu holds it", true, true, true, true},
        {"Wayland: nobody can tell", false, true, false, false},
    };
    FakeSpeechRecognizerService recognizer;
    for (const Case &c : cases) {
        FakeKeyPoster poster;
        poster.detectsKeyboardHeld = c.detects;
        poster.keyboardHeld = c.held;
        PermissionsLinux permissions{recognizer, {}, {}, &poster};
        EXPECT_EQ(permissions.detectsSecureInput(), c.detected) << c.name;
        EXPECT_EQ(permissions.isSecureInputEnabled(), c.enabled) << c.name;
        EXPECT_FALSE(permissions.secureInputProcess().has_value()) << c.name;
    }
    EXPECT_FALSE(PermissionsLinux{recognizer}.detectsSecureInput()) << "without a key poster";
}

// The kernel cuts a process's name to 15 bytes; the frontmost program's name where no desktop
// entry names it is the whole one.
TEST(ProcessNames, TheKernelsCutNameIsMadeWholeFromTheProgramFileOrTheFirstArgument)
{
    struct Case {
        const char *name;
        const char *kernel, *executable;
        QByteArray commandLine;
        const char *expected;
    };
    const Case cases[] = {
        {"short: the kernel's", "gedit", "/usr/bin/gedit", QByteArrayLiteral("gedit\0--new-window\0"), "gedit"},
        {"cut: the program file's", "quillmar_deskto", "/opt/t/quillmar_desktop_target",
         QByteArrayLiteral("./quillmar_desktop_target\0"), "quillmar_desktop_target"},
        {"replaced while running", "quillmar_deskto", "/opt/t/quillmar_desktop_target (deleted)", {}, "quillmar_desktop_target"},
        {"another user's: the first argument's", "thunderbird-bin", "",
         QByteArrayLiteral("/usr/lib/thunderbird/thunderbird-bin\0-P\0"), "thunderbird-bin"},
        {"a script: its own name, not the interpreter's", "verwaltung-star", "/usr/bin/python3.11",
         QByteArrayLiteral("/usr/bin/python3\0/home/a/bin/verwaltung-starten\0"), "verwaltung-star"},
        {"nothing else to read", "quillmar_deskto", "", {}, "quillmar_deskto"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WorkspaceLinux::processName(QString::fromUtf8(c.kernel), QString::fromUtf8(c.executable), c.commandLine),
                  QString::fromUtf8(c.expected))
            << c.name;
}

TEST(ProcessNames, ARunningProgramWithALongNameIsNamedWhole)
{
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("quillmar_langer_programmname"));
    ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), program));
    QFile(program).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QProcess running;
    running.start(program, {QStringLiteral("30")});
    ASSERT_TRUE(running.waitForStarted(5000));
    EXPECT_EQ(WorkspaceLinux::processName(qint32(running.processId())), QStringLiteral("quillmar_langer_programmname"));
    running.kill();
    running.waitForFinished(5000);
}

} // namespace

namespace {

// Sets an environment variable for the test's lifetime; the child processes see it too.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// A desktop that names no program for anything: its configuration and data folders empty and
// of the test's own, no desktop named.
struct EmptyDesktopFolders {
    QTemporaryDir dir;
    QString config = dir.filePath(QStringLiteral("config"));
    QString data = dir.filePath(QStringLiteral("data"));
    bool made = QDir().mkpath(config) && QDir().mkpath(data);
    ScopedEnvironment configHome{"XDG_CONFIG_HOME", QFile::encodeName(config)};
    ScopedEnvironment configDirs{"XDG_CONFIG_DIRS", QFile::encodeName(config)};
    ScopedEnvironment dataHome{"XDG_DATA_HOME", QFile::encodeName(data)};
    ScopedEnvironment dataDirs{"XDG_DATA_DIRS", QFile::encodeName(data)};
    ScopedEnvironment desktop{"XDG_CURRENT_DESKTOP", ""};
};

// Links and the log are opened only where the desktop names a program for them; without one the
// caller says so instead of a click that does nothing.
TEST(WorkspaceHandlers, APageOrFolderWithoutAProgramForItIsNotOpened)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
        GTEST_SKIP() << "xdg-utils is not installed";
    const EmptyDesktopFolders folders;
    const QString &config = folders.config;
    const QString &data = folders.data;
    const ScopedEnvironment browser("BROWSER", "");

    const QString web = QStringLiteral("x-scheme-handler/https");
    const QString folder = QStringLiteral("inode/directory");
    EXPECT_FALSE(QCoro::waitFor(WorkspaceLinux::hasHandler(web)));
    EXPECT_FALSE(QCoro::waitFor(WorkspaceLinux::hasHandler(folder)));
    WorkspaceLinux workspace{std::make_unique<ActiveWindowX11>()};
    EXPECT_FALSE(QCoro::waitFor(workspace.openUrl(QUrl(QStringLiteral("https://www.marrowgate.de")))));

    writeFile(data + QStringLiteral("/applications/browser.desktop"),
              "[Desktop Entry]\nType=Application\nName=Browser\nExec=true %u\nMimeType=x-scheme-handler/https;\n");
    writeFile(config + QStringLiteral("/mimeapps.list"), "[Default Applications]\nx-scheme-handler/https=browser.desktop\n");
    EXPECT_TRUE(QCoro::waitFor(WorkspaceLinux::hasHandler(web)));
    EXPECT_FALSE(QCoro::waitFor(WorkspaceLinux::hasHandler(folder)));
}

// The helper that names a type's program is awaited: one that hangs costs the opening its bound,
// never the main thread, and counts as a desktop that cannot be asked.
TEST(WorkspaceHandlers, AHelperThatHangsIsAwaitedWithinItsBound)
{
    QTemporaryDir bin;
    writeFile(bin.filePath(QStringLiteral("xdg-mime")), "#!/bin/sh\nexec sleep 60\n", true);
    const ScopedEnvironment path("PATH", QFile::encodeName(bin.path()) + ':' + qgetenv("PATH"));
    QElapsedTimer clock;
    clock.start();
    QCoro::Task<bool> asking = WorkspaceLinux::hasHandler(QStringLiteral("x-scheme-handler/https"));
    qint64 servedAfter = -1;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { servedAfter = clock.elapsed(); }, Qt::QueuedConnection);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return servedAfter >= 0; }));
    EXPECT_LT(servedAfter, WorkspaceLinux::handlerQueryTimeout.count() / 2) << "the main thread went on meanwhile";
    EXPECT_TRUE(QCoro::waitFor(asking)) << "a helper that does not answer names no refusal";
}

// Many desktops name a program for text/plain only. The log (text/x-log) opens with it all the
// same, started by us with the file as one argument, as GNOME and KDE would choose it.
TEST(WorkspaceHandlers, AFileOpensWithTheProgramOfItsParentType)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
        GTEST_SKIP() << "xdg-utils is not installed";
    const EmptyDesktopFolders folders;
    const QTemporaryDir &dir = folders.dir;
    const QString &config = folders.config;
    const QString &data = folders.data;
    // The system's file types, without its programs.
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/share/mime"), data + QStringLiteral("/mime")));

    // A shell in the path would run what the file's name holds.
    const QString log = dir.filePath(QStringLiteral("Protokoll $(touch geknackt) ä.log"));
    writeFile(log, "12:00:00.000  [app] Start\n");
    ASSERT_EQ(QMimeDatabase().mimeTypeForFile(log).name(), QStringLiteral("text/x-log"));
    const QString opened = dir.filePath(QStringLiteral("geoeffnet"));
    const QString editor = dir.filePath(QStringLiteral("editor"));
    writeFile(editor, "#!/bin/sh\nprintf '%s|' \"$@\" > " + QFile::encodeName(opened) + "\n", true);
    WorkspaceLinux workspace{std::make_unique<ActiveWindowX11>()};
    EXPECT_FALSE(QCoro::waitFor(workspace.openFile(log))) << "no program for text/plain yet";

    writeFile(data + QStringLiteral("/applications/editor.desktop"),
              "[Desktop Entry]\nType=Application\nName=Editor\nExec=\"" + QFile::encodeName(editor)
                  + "\" --neues-fenster %F\nMimeType=text/plain;\n");
    writeFile(config + QStringLiteral("/mimeapps.list"), "[Default Applications]\ntext/plain=editor.desktop;\n");
    EXPECT_FALSE(QCoro::waitFor(WorkspaceLinux::hasHandler(QStringLiteral("text/x-log"))));
    EXPECT_TRUE(QCoro::waitFor(workspace.openFile(log)));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return QFileInfo(opened).size() > 0; }));
    QFile written(opened);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()), QStringLiteral("--neues-fenster|") + log + QStringLiteral("|"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("geknackt"))));
}

TEST(DesktopEntryLaunch, TheCommandOfAnEntryForAFile)
{
    const QString file = QStringLiteral("/tmp/Akte \"Müller\" $(x).log");
    struct Case {
        const char *what;
        QString entry;
        std::optional<QStringList> arguments;
        bool terminal = false;
    };
    const QString head = QStringLiteral("[Desktop Entry]\nType=Application\nName=Editor\nIcon=editor\n");
    const Case cases[] = {
        {"a file code", head + QStringLiteral("Exec=mousepad %F"), QStringList{"mousepad", file}},
        {"no code: the file is appended", head + QStringLiteral("Exec=gedit --new-window"),
         QStringList{"gedit", "--new-window", file}},
        {"a quoted program with blanks", head + QStringLiteral("Exec=\"/opt/Mein Editor/edit\" %u"),
         QStringList{"/opt/Mein Editor/edit", file}},
        {"escapes inside quotes", head + QStringLiteral("Exec=edit \"sag \\\\\"hallo\\\\\" \\\\$HOME\" %f"),
         QStringList{"edit", "sag \"hallo\" $HOME", file}},
        {"a code inside an argument", head + QStringLiteral("Exec=edit --datei=%f"), QStringList{"edit", "--datei=" + file}},
        {"icon, name, entry and percent", head + QStringLiteral("Exec=edit %i --titel=%c %k 100%% %f"),
         QStringList{"edit", "--icon", "editor", "--titel=Editor", "/apps/editor.desktop", "100%", file}},
        {"old codes are dropped", head + QStringLiteral("Exec=edit %d %m %f"), QStringList{"edit", file}},
        {"a quoted percent sign stays", head + QStringLiteral("Exec=edit \"%f\""), QStringList{"edit", "%f", file}},
        {"a terminal program", head + QStringLiteral("Terminal=true\nExec=vim %f"), QStringList{"vim", file}, true},
        {"the first Exec counts", head + QStringLiteral("Exec=eins %f\nExec=zwei %f"), QStringList{"eins", file}},
        {"an Exec of another group", QStringLiteral("[Desktop Action neu]\nExec=neu\n[Desktop Entry]\nName=X"), std::nullopt},
        {"broken quoting", head + QStringLiteral("Exec=\"edit %f"), std::nullopt},
        {"an empty Exec", head + QStringLiteral("Exec="), std::nullopt},
        {"a hidden entry is a deleted one", head + QStringLiteral("Hidden=true\nExec=edit %f"), std::nullopt},
        {"Hidden after the Exec", head + QStringLiteral("Exec=edit %f\nHidden=true"), std::nullopt},
        {"the first Hidden counts", head + QStringLiteral("Hidden=false\nHidden=true\nExec=edit %f"),
         QStringList{"edit", file}},
        {"a Hidden of another group", head + QStringLiteral("Exec=edit %f\n[Desktop Action neu]\nHidden=true"),
         QStringList{"edit", file}},
        {"an entry kept out of the menus still opens files", head + QStringLiteral("NoDisplay=true\nExec=edit %f"),
         QStringList{"edit", file}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<DesktopEntryLaunch::Command> command =
            DesktopEntryLaunch::command(c.entry, QStringLiteral("/apps/editor.desktop"), file);
        ASSERT_EQ(command.has_value(), c.arguments.has_value());
        if (!command)
            continue;
        EXPECT_EQ(command->arguments, *c.arguments);
        EXPECT_EQ(command->terminal, c.terminal);
    }
}

} // namespace
