#include "platform/linux/gnome/DictationToggleDBus.h"
#include "platform/linux/gnome/GnomeCustomKeybinding.h"
#include "platform/linux/gnome/HotkeyTriggerGnome.h"
#include "platform/linux/portal/HotkeyTriggerPortal.h"
#include "platform/linux/sway/HotkeyTriggerSway.h"
#include "platform/linux/sway/SwayHotkeyBindings.h"
#include "platform/linux/sway/SwayIpcFrames.h"
#include "system/HotkeyConfig.h"
#include "system/TriggerHotkeys.h"

#include "TestKeyboards.h"
#include "support/TestSupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>

#include <glib.h>
#include <gtest/gtest.h>

namespace {

constexpr int kSignalWaitMs = 5000;
// Longer than the toggle's way from the key through a new process to the program (70–190 ms).
constexpr int kKeyAgainMs = 600;

TriggerHotkey mapped(const HotkeyConfig &config)
{
    return std::get<TriggerHotkey>(triggerHotkey(config));
}

const HotkeyConfig superShiftD{HotkeyConfig::Mode::holdCombo, ModifierKey::altGr, ComboHotkey::superShiftD};

// One sway command over a connection of the test's own; sway's answer.
QByteArray swayCommand(const QString &command)
{
    QLocalSocket socket;
    socket.connectToServer(SwaySession::fromEnvironment().socketPath());
    if (!socket.waitForConnected(kSignalWaitMs))
        return {};
    socket.write(SwayIpcFrames::encode(SwayIpc::runCommand, command.toUtf8()));
    SwayIpcFrames frames;
    while (socket.waitForReadyRead(kSignalWaitMs)) {
        frames.append(socket.readAll());
        if (auto message = frames.next())
            return message->payload;
    }
    return {};
}

// Whether sway holds a binding: removing one it does not hold is refused. The test's check takes
// the binding away.
bool swayHeldAndRemoved(const QString &unbind)
{
    return SwayHotkeyBindings::commandResult(swayCommand(unbind)).isNone();
}

// The build's virtual-keyboard tool; the environment may name another one.
QString pressTool()
{
    return qEnvironmentVariable("QUILLMAR_WL_PRESS_KEYS", QStringLiteral(QUILLMAR_WL_PRESS_KEYS));
}

int pressKeys(const QStringList &steps)
{
    return QProcess::execute(pressTool(), steps);
}

} // namespace

TEST(SwayHotkey, BindingsAreAddedReaddedAfterAReloadAndRemoved)
{
    if (!SwaySession::fromEnvironment().isRunning())
        GTEST_SKIP() << "not on sway";
    struct Case {
        HotkeyConfig config;
        QStringList unbind;
    };
    const Case cases[] = {
        {HotkeyConfig::defaultConfig(), {QStringLiteral("unbindcode 108"), QStringLiteral("unbindcode --release 108")}},
        {superShiftD,
         {QStringLiteral("unbindsym --to-code Mod4+Shift+d"), QStringLiteral("unbindsym --to-code --release Mod4+Shift+d")}},
    };
    for (const Case &c : cases) {
        const std::string name = c.config.displayName().toStdString();
        HotkeyTriggerSway trigger(SwaySession::fromEnvironment());
        QSignalSpy lost(&trigger, &HotkeyTrigger::registrationLost);
        QElapsedTimer timer;
        timer.start();
        const Problem problem = QCoro::waitFor(trigger.start(mapped(c.config)));
        ASSERT_TRUE(problem.isNone()) << name << ": " << problem.reason().toStdString();
        std::printf("[ MEASURED ] %s: bound in %lld ms\n", name.c_str(), timer.elapsed());

        // The reload drops them; the trigger hears it and binds again.
        ASSERT_TRUE(SwayHotkeyBindings::commandResult(swayCommand(QStringLiteral("reload"))).isNone());
        // Each binding comes back in turn, each after sway's answer to the one before.
        EXPECT_TRUE(TestSupport::waitUntil([&] { return swayHeldAndRemoved(c.unbind[0]); })) << name;
        EXPECT_TRUE(TestSupport::waitUntil([&] { return swayHeldAndRemoved(c.unbind[1]); })) << name;
        EXPECT_TRUE(lost.isEmpty()) << name;

        // Bound once more, then stop() takes both away.
        ASSERT_TRUE(QCoro::waitFor(trigger.start(mapped(c.config))).isNone()) << name;
        trigger.stop();
        EXPECT_FALSE(swayHeldAndRemoved(c.unbind[0])) << name;
        EXPECT_FALSE(swayHeldAndRemoved(c.unbind[1])) << name;
    }
}

TEST(SwayHotkey, PressAndReleaseAreReportedAndAKeyTypedInTheHoldSwallowsTheRelease)
{
    if (!SwaySession::fromEnvironment().isRunning())
        GTEST_SKIP() << "not on sway";
    if (pressTool().isEmpty())
        GTEST_SKIP() << "this build has no virtual-keyboard tool (wl-press-keys)";
    HotkeyTriggerSway trigger(SwaySession::fromEnvironment());
    ASSERT_TRUE(QCoro::waitFor(trigger.start(mapped(HotkeyConfig::defaultConfig()))).isNone());
    QString reported;
    QElapsedTimer sinceKeys;
    qint64 pressAt = -1;
    QObject::connect(&trigger, &HotkeyTrigger::pressed, [&] {
        reported += QLatin1Char('p');
        pressAt = sinceKeys.elapsed();
    });
    QObject::connect(&trigger, &HotkeyTrigger::released, [&] { reported += QLatin1Char('r'); });

    sinceKeys.start();
    ASSERT_EQ(pressKeys({QStringLiteral("down:100"), QStringLiteral("sleep:300"), QStringLiteral("up:100")}), 0);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return reported == QLatin1String("pr"); })) << reported.toStdString();
    std::printf("[ MEASURED ] press reported %lld ms after the key tool was started (its own start-up included)\n", pressAt);

    // AltGr+Q: sway runs no release binding after another key went down.
    reported.clear();
    ASSERT_EQ(pressKeys({QStringLiteral("down:100"), QStringLiteral("tap:16"), QStringLiteral("up:100"),
                         QStringLiteral("sleep:200"), QStringLiteral("down:100"), QStringLiteral("up:100")}),
              0);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return reported.size() >= 3; }));
    std::printf("[ MEASURED ] AltGr+Q, then AltGr: %s\n", qPrintable(reported));
    EXPECT_TRUE(reported == QStringLiteral("ppr") || reported == QStringLiteral("prpr")) << reported.toStdString();
    trigger.stop();
}

TEST(PortalHotkey, RefusedOnSwayWithinTheBoundedWait)
{
    if (!SwaySession::fromEnvironment().isRunning())
        GTEST_SKIP() << "not on sway";
    HotkeyTriggerPortal trigger(QDBusConnection::sessionBus());
    QElapsedTimer timer;
    timer.start();
    const Problem problem = QCoro::waitFor(trigger.start(mapped(HotkeyConfig::defaultConfig())));
    std::printf("[ MEASURED ] answer after %lld ms: %s\n", timer.elapsed(), qPrintable(problem.reason()));
    EXPECT_TRUE(problem.reason().contains(QStringLiteral("Code"))) << problem.reason().toStdString();
    EXPECT_FALSE(trigger.isActive());
    EXPECT_LT(timer.elapsed(), 4000);
}

TEST(PortalHotkey, SessionOnKWinMakesTheShortcutComponent)
{
    if (qEnvironmentVariable("XDG_CURRENT_DESKTOP") != QLatin1String("KDE"))
        GTEST_SKIP() << "not on KDE";
    struct Case {
        HotkeyConfig config;
        int qtKeys; // what KDE stores: Qt key code with modifier bits
    };
    // Qt::Key_AltGr; Qt::META | Qt::SHIFT | Qt::Key_D.
    for (const Case &c : {Case{HotkeyConfig::defaultConfig(), 0x01001103}, Case{superShiftD, 0x12000044}}) {
        const HotkeyConfig &config = c.config;
        HotkeyTriggerPortal trigger(QDBusConnection::sessionBus());
        QElapsedTimer timer;
        timer.start();
        const Problem problem = QCoro::waitFor(trigger.start(mapped(config)));
        ASSERT_TRUE(problem.isNone()) << problem.reason().toStdString();
        std::printf("[ MEASURED ] %s: session in %lld ms\n", qPrintable(config.displayName()), timer.elapsed());
        EXPECT_TRUE(trigger.isActive());

        const QDBusMessage reply = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/kglobalaccel"), QStringLiteral("org.kde.KGlobalAccel"),
            QStringLiteral("allComponents")));
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        QStringList components;
        for (const QDBusObjectPath &path : qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0)))
            components << path.path();
        const QStringList ours = components.filter(HotkeyTriggerPortal::sessionToken);
        ASSERT_EQ(ours.size(), 1) << components.join(QLatin1Char(' ')).toStdString();
        const QDBusMessage names = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.kglobalaccel"), ours.front(), QStringLiteral("org.kde.kglobalaccel.Component"),
            QStringLiteral("shortcutNames")));
        std::printf("[ MEASURED ] component %s, shortcuts %s\n", qPrintable(ours.front()),
                    qPrintable(names.arguments().value(0).toStringList().join(QLatin1Char(' '))));
        const QString id = HotkeyTriggerPortal::shortcutId(mapped(config));
        EXPECT_TRUE(names.arguments().value(0).toStringList().contains(id));
        // The preferred trigger became the shortcut's key: (int) Qt key codes, one per key.
        QDBusMessage keysCall = QDBusMessage::createMethodCall(QStringLiteral("org.kde.kglobalaccel"),
                                                               QStringLiteral("/kglobalaccel"),
                                                               QStringLiteral("org.kde.KGlobalAccel"), QStringLiteral("shortcut"));
        keysCall << QStringList{HotkeyTriggerPortal::sessionToken, id, QString(), QString()};
        const QDBusMessage keys = QDBusConnection::sessionBus().call(keysCall);
        ASSERT_EQ(keys.type(), QDBusMessage::ReplyMessage) << keys.errorMessage().toStdString();
        const auto codes = qdbus_cast<QList<int>>(keys.arguments().value(0));
        std::printf("[ MEASURED ] key codes %s\n", qPrintable(QString::number(codes.value(0), 16)));
        EXPECT_EQ(codes.value(0), c.qtKeys);
        trigger.stop();
    }
}

namespace {

// GNOME's settings as the desktop's own programs read them (the desktop's folders, not the test's).
QString gsettings(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString desktop = qEnvironmentVariable("QUILLMAR_DESKTOP_DIR");
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), desktop + QStringLiteral("/home/.config"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), desktop + QStringLiteral("/runtime"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("gsettings"), arguments);
    process.waitForFinished(kSignalWaitMs);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(GnomeHotkey, CustomShortcutIsWrittenBesideTheUsersAndItsCommandToggles)
{
    if (qEnvironmentVariable("XDG_CURRENT_DESKTOP") != QLatin1String("GNOME"))
        GTEST_SKIP() << "not on GNOME";
    // dconf writes through its service, which has the desktop's folders, and reads the database
    // file itself: the test's own folders would hide every write.
    const QString desktop = qEnvironmentVariable("QUILLMAR_DESKTOP_DIR");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(desktop + QStringLiteral("/home/.config")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(desktop + QStringLiteral("/runtime")));
    const QString list = GnomeCustomKeybinding::listSchema;
    const QString users = QStringLiteral("['/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/']");
    gsettings({QStringLiteral("set"), list, QStringLiteral("custom-keybindings"), users});
    ASSERT_EQ(gsettings({QStringLiteral("get"), list, QStringLiteral("custom-keybindings")}), users);

    HotkeyTriggerGnome trigger(QDBusConnection::sessionBus(), QStringLiteral(QUILLMAR_PROGRAM));
    ASSERT_EQ(trigger.reports(), HotkeyTrigger::Reports::pressOnly);
    TriggerHotkey hotkey = mapped(superShiftD);
    hotkey.description = triggerDescription(trigger.reports());
    const Problem problem = QCoro::waitFor(trigger.start(hotkey));
    ASSERT_TRUE(problem.isNone()) << problem.reason().toStdString();

    const QString entry = GnomeCustomKeybinding::entrySchema + QLatin1Char(':') + GnomeCustomKeybinding::entryPath;
    const QString both = QStringLiteral("['/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/', "
                                        "'/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/quillmar/']");
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return gsettings({QStringLiteral("get"), list, QStringLiteral("custom-keybindings")}) == both; }))
        << gsettings({QStringLiteral("get"), list, QStringLiteral("custom-keybindings")}).toStdString();
    EXPECT_EQ(gsettings({QStringLiteral("get"), entry, QStringLiteral("binding")}), QStringLiteral("'<Super><Shift>d'"));
    EXPECT_EQ(gsettings({QStringLiteral("get"), entry, QStringLiteral("name")}), QStringLiteral("'Quillmar: Diktat ein/aus'"));

    // GNOME splits the command as GLib does and runs it; so does the test, twice: the second run
    // comes as fast as a key's repeat and is dropped.
    const QByteArray command = trigger.command().toUtf8();
    gchar **argv = nullptr;
    gint argc = 0;
    ASSERT_TRUE(g_shell_parse_argv(command.constData(), &argc, &argv, nullptr));
    const QString program = QString::fromUtf8(argv[0]);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromUtf8(argv[i]);
    g_strfreev(argv);

    QSignalSpy pressed(&trigger, &HotkeyTrigger::pressed);
    QProcess first;
    QElapsedTimer timer;
    timer.start();
    first.start(program, arguments);
    ASSERT_TRUE(pressed.wait(kSignalWaitMs));
    std::printf("[ MEASURED ] toggle reached the program %lld ms after the command started\n", timer.elapsed());
    // The program answers in this thread's event loop: wait with it running.
    const auto ended = [](const QProcess &process) {
        return TestSupport::waitUntil([&] { return process.state() == QProcess::NotRunning; });
    };
    ASSERT_TRUE(ended(first));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    QProcess repeat;
    repeat.start(program, arguments);
    ASSERT_TRUE(ended(repeat));
    // Answered means judged: the program replies to the call and judges the press in one turn.
    EXPECT_EQ(repeat.exitCode(), 0) << repeat.readAllStandardError().toStdString();
    EXPECT_EQ(pressed.size(), 1) << "a repeat within GNOME's repeat delay is no new press";

    trigger.stop();
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return gsettings({QStringLiteral("get"), list, QStringLiteral("custom-keybindings")}) == users; }));
    QProcess afterStop;
    afterStop.start(program, arguments);
    ASSERT_TRUE(ended(afterStop));
    EXPECT_NE(afterStop.exitCode(), 0) << "no program answers once the trigger stopped";
}

TEST(GnomeHotkey, TheShortcutRunsItsCommandWhenTheKeyIsPressed)
{
    if (qEnvironmentVariable("XDG_CURRENT_DESKTOP") != QLatin1String("GNOME"))
        GTEST_SKIP() << "not on GNOME";
    const QString desktop = qEnvironmentVariable("QUILLMAR_DESKTOP_DIR");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(desktop + QStringLiteral("/home/.config")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(desktop + QStringLiteral("/runtime")));
    // The media-keys daemon runs the custom shortcuts; the test desktop does not start it.
    QProcess mediaKeys;
    mediaKeys.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mediaKeys.start(QStringLiteral("/usr/libexec/gsd-media-keys"), {});
    if (!mediaKeys.waitForStarted())
        GTEST_SKIP() << "gsd-media-keys is not installed";
    ASSERT_TRUE(TestSupport::waitUntil([] {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.gnome.SettingsDaemon.MediaKeys"));
    }));
    MutterKeys keys;
    ASSERT_TRUE(keys.started());

    struct Case {
        HotkeyConfig config;
        std::vector<uint> codes;
    };
    // AltGr alone is bound by its code: the test desktop's US layout calls that key Alt_R.
    for (const Case &c : {Case{superShiftD, {125, 42, 32}}, Case{HotkeyConfig::defaultConfig(), {100}},
                          Case{{HotkeyConfig::Mode::holdCombo, ModifierKey::altGr, ComboHotkey::controlSpace}, {29, 57}}}) {
        HotkeyTriggerGnome trigger(QDBusConnection::sessionBus(), QStringLiteral(QUILLMAR_PROGRAM));
        TriggerHotkey hotkey = mapped(c.config);
        hotkey.description = triggerDescription(trigger.reports());
        ASSERT_TRUE(QCoro::waitFor(trigger.start(hotkey)).isNone());
        // gsd-media-keys grabs the changed list in its own time, and says nothing when it has: the
        // keys go again until the command runs.
        QSignalSpy pressed(&trigger, &HotkeyTrigger::pressed);
        QElapsedTimer timer;
        QDeadlineTimer deadline(kSignalWaitMs);
        bool fired = false;
        while (!fired && !deadline.hasExpired()) {
            timer.start();
            for (uint code : c.codes)
                keys.key(code, true);
            for (auto code = c.codes.rbegin(); code != c.codes.rend(); ++code)
                keys.key(*code, false);
            fired = TestSupport::waitUntil([&] { return !pressed.isEmpty(); }, std::chrono::milliseconds(kKeyAgainMs));
        }
        std::printf("[ MEASURED ] %s: %s after %lld ms\n", qPrintable(c.config.displayName()),
                    fired ? "toggled" : "nothing", timer.elapsed());
        EXPECT_TRUE(fired) << c.config.displayName().toStdString();
        trigger.stop();
    }
    mediaKeys.terminate();
    mediaKeys.waitForFinished();
}
