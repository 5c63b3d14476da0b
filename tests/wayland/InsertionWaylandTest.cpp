// The Wayland backends on a real compositor: the data-control clipboard and the virtual keyboard.
// Run inside scripts/with-wayland-desktop (ctest names say which desktop); outside one they skip.

#include "platform/linux/wayland/KeyPosterVirtualKeyboard.h"
#include "platform/linux/wayland/PasteboardDataControl.h"
#include "platform/linux/wayland/WaylandDisplay.h"

#include "PermissionsFixture.h"
#include "platform/core/Clock.h"
#include "platform/fakes/FakeKeyPoster.h"
#include "support/DesktopTarget.h"
#include "support/InsertRun.h"
#include "support/TestSupport.h"
#include "text/ContextDetector.h"
#include "system/TextInserter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>

using namespace std::chrono_literals;

namespace {

const QString plain = Pasteboard::plainTextType;

// Figures for the report, not goals: printed, never compared.
void measured(const char *what, double ms)
{
    std::printf("[ MEASURED ] %s: %.2f ms\n", what, ms);
    std::fflush(stdout);
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// A program run to its end while our event loop keeps serving the clipboard it may read from us.
struct ProgramRun {
    int exitCode = -1;
    QByteArray out;
};

ProgramRun run(const QString &program, const QStringList &arguments, std::chrono::milliseconds timeout = 10s)
{
    QProcess process;
    process.start(program, arguments);
    ProgramRun result;
    if (!process.waitForStarted(5000))
        return result;
    if (!TestSupport::waitUntil([&] { return process.state() == QProcess::NotRunning; }, timeout)) {
        process.kill();
        process.waitForFinished(3000);
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    return result;
}

std::optional<QString> wlPaste(const QString &type = {})
{
    QStringList arguments{QStringLiteral("--no-newline")};
    if (!type.isEmpty())
        arguments << QStringLiteral("--type") << type;
    const ProgramRun pasted = run(QStringLiteral("wl-paste"), arguments);
    if (pasted.exitCode != 0)
        return std::nullopt;
    return QString::fromUtf8(pasted.out);
}

// wl-copy holding the selection until it is replaced (it ends then) or the test ends.
class WlCopy {
public:
    explicit WlCopy(const QString &text)
    {
        m_process.start(QStringLiteral("wl-copy"), {QStringLiteral("--foreground"), text});
        m_process.waitForStarted(5000);
    }
    ~WlCopy()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

private:
    QProcess m_process;
};

class WaylandDesktopTest : public ::testing::Test {
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            GTEST_SKIP() << "no Wayland compositor (run inside scripts/with-wayland-desktop)";
        QElapsedTimer timer;
        timer.start();
        const Problem opened = display.open();
        ASSERT_FALSE(opened) << opened.reason().toStdString();
        measured("open the connection (registry, one round trip)", msSince(timer));
    }

    Problem openPasteboard()
    {
        QElapsedTimer timer;
        timer.start();
        const Problem problem = pasteboard.open();
        measured("open the data-control device (first selection)", msSince(timer));
        return problem;
    }

    Problem openKeyboard()
    {
        QElapsedTimer timer;
        timer.start();
        const Problem problem = keyboard.open();
        measured("open the virtual keyboard (keymap, one round trip)", msSince(timer));
        return problem;
    }

    // Until the selection another program set is ours to read.
    bool waitForSelection(const QString &text)
    {
        return TestSupport::waitUntil([&] {
            const auto types = pasteboard.itemTypes();
            return !types.empty() && types.front().contains(plain) && pasteboard.data(0, plain) == text.toUtf8();
        });
    }

    WaylandDisplay display;
    PasteboardDataControl pasteboard{display};
    KeyPosterVirtualKeyboard keyboard{display};
};

using DataControlClipboard = WaylandDesktopTest;
using VirtualKeyboard = WaylandDesktopTest;

} // namespace

TEST_F(DataControlClipboard, OtherProgramsReadWhatWeSetUnderEveryTextType)
{
    ASSERT_TRUE(pasteboard.isAvailable());
    const Problem opened = openPasteboard();
    ASSERT_FALSE(opened) << opened.reason().toStdString();
    const QString text = QStringLiteral("Grüße an das Amtsgericht – Az. 12 XVII 345/25");
    QElapsedTimer timer;
    timer.start();
    pasteboard.setString(text);
    ASSERT_FALSE(display.roundtrip());
    measured("set the clipboard (with a round trip)", msSince(timer));

    EXPECT_EQ(wlPaste(), text);
    const ProgramRun listed = run(QStringLiteral("wl-paste"), {QStringLiteral("--list-types")});
    ASSERT_EQ(listed.exitCode, 0);
    const QStringList types = QString::fromUtf8(listed.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const char *type : {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "TEXT", "STRING"}) {
        EXPECT_TRUE(types.contains(QLatin1String(type))) << type << " in " << types.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(wlPaste(QLatin1String(type)), text) << type;
    }
    // What we set reads back from memory, not through the compositor.
    EXPECT_EQ(pasteboard.data(0, plain), text.toUtf8());

    // A clipboard set to nothing offers nothing, to us and to another client (wl-paste waits for
    // ever on an empty clipboard on KWin, so the other client is a connection of our own).
    pasteboard.clear();
    ASSERT_FALSE(display.roundtrip());
    EXPECT_TRUE(pasteboard.itemTypes().empty());
    WaylandDisplay otherDisplay;
    ASSERT_FALSE(otherDisplay.open());
    PasteboardDataControl other(otherDisplay);
    ASSERT_FALSE(other.open());
    EXPECT_TRUE(other.itemTypes().empty());
}

TEST_F(DataControlClipboard, ReadsWhatAnotherProgramCopied)
{
    const Problem opened = openPasteboard();
    ASSERT_FALSE(opened) << opened.reason().toStdString();
    const QString text = QStringLiteral("Kopiert in einem anderen Programm: Betreuungsakte Müller");
    const WlCopy copy(text);
    ASSERT_TRUE(waitForSelection(text));
    ASSERT_FALSE(pasteboard.itemTypes().empty());
    EXPECT_TRUE(pasteboard.itemTypes().front().contains(QStringLiteral("UTF8_STRING")));

    QElapsedTimer timer;
    timer.start();
    const std::optional<QByteArray> read = pasteboard.data(0, QStringLiteral("text/plain"));
    measured("read the clipboard another program holds (one type)", msSince(timer));
    EXPECT_EQ(read, text.toUtf8());
    EXPECT_FALSE(pasteboard.data(0, QStringLiteral("image/png"))) << "a type not offered";
    EXPECT_FALSE(pasteboard.data(1, plain)) << "Wayland holds one item";
}

TEST_F(DataControlClipboard, TheInserterPutsTheEarlierContentsBackAfterThePaste)
{
    const Problem opened = openPasteboard();
    ASSERT_FALSE(opened) << opened.reason().toStdString();
    const QString earlier = QStringLiteral("Vorher kopiert: Schreiben an die Betreuungsbehörde");
    const WlCopy copy(earlier);
    ASSERT_TRUE(waitForSelection(earlier));

    // The inserter as the program runs it, with a key poster that only notes the paste: what
    // another program reads at the moment of the keystroke, and what it reads afterwards.
    FakeKeyPoster poster;
    FakeAccessibility accessibility;
    FakeWorkspace workspace;
    PermissionsFixture permissions{&accessibility, &workspace};
    ContextDetector context{workspace, accessibility};
    TextInserter inserter{pasteboard, poster, context, workspace, permissions.manager(), Clock::system()};
    QProcess pasteAtKeystroke;
    const auto subscription = poster.pasted.subscribe([&] {
        pasteAtKeystroke.start(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")});
    });
    const QString dictated = QStringLiteral("Der Betreute wünscht einen Termin.");
    auto result = std::make_shared<InsertRun>();
    QElapsedTimer timer;
    timer.start();
    auto task = runInsert(&inserter, dictated, result);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return result->done; }, 5s));
    measured("insert with capture and restore (restore delay 0.55 s included)", msSince(timer));
    EXPECT_EQ(result->outcome, TextInserter::Outcome::unconfirmed);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return pasteAtKeystroke.state() == QProcess::NotRunning; }));
    EXPECT_EQ(QString::fromUtf8(pasteAtKeystroke.readAllStandardOutput()), dictated);

    EXPECT_EQ(wlPaste(), earlier);
    EXPECT_EQ(wlPaste(QStringLiteral("UTF8_STRING")), earlier);
    EXPECT_FALSE(copy.isRunning()) << "wl-copy ends once its selection is replaced";
}

namespace {

// The focused window on sway (app id and title), from its IPC tree.
struct SwayWindow {
    QString appId;
    QString title;
};

SwayWindow focusedWindow()
{
    const ProgramRun tree = run(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
    std::vector<QJsonObject> nodes{QJsonDocument::fromJson(tree.out).object()};
    while (!nodes.empty()) {
        const QJsonObject node = nodes.back();
        nodes.pop_back();
        if (node.value(QStringLiteral("focused")).toBool())
            return {node.value(QStringLiteral("app_id")).toString(), node.value(QStringLiteral("name")).toString()};
        for (const char *children : {"nodes", "floating_nodes"}) {
            for (const QJsonValue &child : node.value(QLatin1String(children)).toArray())
                nodes.push_back(child.toObject());
        }
    }
    return {};
}

} // namespace

TEST_F(VirtualKeyboard, PastesIntoGeditWithOurOwnKeymap)
{
    ASSERT_TRUE(keyboard.isAvailable());
    ASSERT_FALSE(openPasteboard());
    ASSERT_FALSE(openKeyboard());
    if (QStandardPaths::findExecutable(QStringLiteral("gedit")).isEmpty())
        GTEST_SKIP() << "gedit is not installed";

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Notiz.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QProcess gedit;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
    gedit.setProcessEnvironment(environment);
    gedit.start(QStringLiteral("gedit"), {QStringLiteral("--standalone"), path});
    struct Stop {
        QProcess &process;
        ~Stop()
        {
            process.kill();
            process.waitForFinished(3000);
        }
    } stop{gedit};
    // gedit titles its window with the file's name once the file is loaded, and marks the title
    // with "*" while the text differs from the file.
    const auto title = [] {
        const SwayWindow window = focusedWindow();
        return window.appId.contains(QLatin1String("gedit")) ? window.title : QString();
    };
    ASSERT_TRUE(TestSupport::waitUntil([&] { return title().startsWith(QLatin1String("Notiz.txt")); }, 20s))
        << "gedit did not come up focused: " << title().toStdString();

    const QString text = QStringLiteral("Über Wayland eingefügt: §1896 BGB");
    pasteboard.setString(text);
    QElapsedTimer timer;
    timer.start();
    ASSERT_FALSE(keyboard.pasteNow(KeyPoster::PasteKeys::controlV));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return title().startsWith(QLatin1Char('*')); }, 10s))
        << "the paste did not change the text: " << title().toStdString();
    measured("paste into gedit (key to its title's change mark, through sway IPC)", msSince(timer));
    // gedit shows its text to nobody here: it saves on Control+S, and the file tells what arrived.
    constexpr std::uint32_t keyLeftCtrl = 29;
    constexpr std::uint32_t keyS = 31;
    for (const auto &[key, pressed] : {std::pair{keyLeftCtrl, true}, {keyS, true}, {keyS, false}, {keyLeftCtrl, false}})
        ASSERT_FALSE(keyboard.sendKey(key, pressed));
    QString saved;
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        QFile file(path);
        saved = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        return !saved.isEmpty();
    }, 10s));
    EXPECT_EQ(saved.trimmed(), text);
}

TEST_F(VirtualKeyboard, PastesIntoAQtFieldAndTypesWithTheTestTool)
{
    ASSERT_FALSE(openPasteboard());
    ASSERT_FALSE(openKeyboard());
    DesktopTarget target;
    ASSERT_TRUE(target.start({QStringLiteral("--focus"), QStringLiteral("line")}));

    for (const auto &[keys, text] : {std::pair{KeyPoster::PasteKeys::controlV, QStringLiteral("Erster Satz. ")},
                                     std::pair{KeyPoster::PasteKeys::controlV, QStringLiteral("Zweiter Satz.")}}) {
        const QString before = target.value(QStringLiteral("line")).value_or(QString());
        pasteboard.setString(text);
        QElapsedTimer timer;
        timer.start();
        ASSERT_FALSE(keyboard.pasteNow(keys));
        EXPECT_TRUE(target.waitForValue(QStringLiteral("line"), before + text)) << target.lastChange(QStringLiteral("line")).toStdString();
        measured("paste into a Qt field (key to changed text)", msSince(timer));
    }

    // The test tool's own keyboard types into the same field.
    const ProgramRun typed = run(QStringLiteral(QUILLMAR_WL_PRESS_KEYS), {QStringLiteral("type: Gut!"), QStringLiteral("tap:14")});
    EXPECT_EQ(typed.exitCode, 0);
    EXPECT_TRUE(target.waitForValue(QStringLiteral("line"), QStringLiteral("Erster Satz. Zweiter Satz. Gut")))
        << target.lastChange(QStringLiteral("line")).toStdString();
}

TEST(PressKeysTool, HoldsAKeyThatSwayBindsWithPressAndRelease)
{
    if (qEnvironmentVariableIsEmpty("SWAYSOCK"))
        GTEST_SKIP() << "no sway (run inside scripts/with-wayland-desktop sway)";
    // AltGr: evdev 100, xkb keycode 108, the program's default hotkey.
    ASSERT_EQ(run(QStringLiteral("swaymsg"), {QStringLiteral("bindcode --no-repeat 108 nop test-down")}).exitCode, 0);
    ASSERT_EQ(run(QStringLiteral("swaymsg"), {QStringLiteral("bindcode --release 108 nop test-up")}).exitCode, 0);
    // sway's IPC spoken directly: swaymsg's subscription says nowhere when it is in place.
    QLocalSocket ipc;
    ipc.connectToServer(qEnvironmentVariable("SWAYSOCK"));
    ASSERT_TRUE(ipc.waitForConnected(5000));
    const auto message = [](quint32 type, const QByteArray &payload) {
        QByteArray bytes("i3-ipc");
        const quint32 header[2] = {quint32(payload.size()), type};
        bytes.append(reinterpret_cast<const char *>(header), sizeof header);
        return bytes + payload;
    };
    constexpr quint32 subscribe = 2;
    constexpr quint32 bindingEvent = 0x80000005;
    QByteArray received;
    bool subscribed = false;
    QStringList seen;
    QObject::connect(&ipc, &QLocalSocket::readyRead, &ipc, [&] {
        received += ipc.readAll();
        constexpr qsizetype headerSize = 6 + 2 * sizeof(quint32);
        while (received.size() >= headerSize) {
            quint32 header[2];
            std::memcpy(header, received.constData() + 6, sizeof header);
            if (received.size() < headerSize + qsizetype(header[0]))
                break;
            const QJsonObject body = QJsonDocument::fromJson(received.mid(headerSize, header[0])).object();
            received.remove(0, headerSize + header[0]);
            if (header[1] == subscribe)
                subscribed = body.value(QStringLiteral("success")).toBool();
            else if (header[1] == bindingEvent)
                seen << body.value(QStringLiteral("binding")).toObject().value(QStringLiteral("command")).toString();
        }
    });
    ipc.write(message(subscribe, QByteArrayLiteral("[\"binding\"]")));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return subscribed; }));

    QElapsedTimer timer;
    timer.start();
    const ProgramRun pressed = run(QStringLiteral(QUILLMAR_WL_PRESS_KEYS),
                                   {QStringLiteral("down:100"), QStringLiteral("sleep:300"), QStringLiteral("up:100")});
    EXPECT_EQ(pressed.exitCode, 0);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return seen.size() >= 2; }));
    measured("the tool's run: start, hold 300 ms, release, to sway's release binding", msSince(timer));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("nop test-down"), QStringLiteral("nop test-up")}));
}

TEST_F(VirtualKeyboard, PastesIntoATerminalWithControlShiftV)
{
    ASSERT_FALSE(openPasteboard());
    ASSERT_FALSE(openKeyboard());
    if (QStandardPaths::findExecutable(QStringLiteral("foot")).isEmpty())
        GTEST_SKIP() << "foot is not installed";
    // The terminal's shell writes the line it reads into a file: what the paste typed there.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Zeile.txt"));
    QProcess foot;
    foot.start(QStringLiteral("foot"), {QStringLiteral("--app-id=quillmar-test-terminal"), QStringLiteral("sh"),
                                        QStringLiteral("-c"), QStringLiteral("IFS= read -r line; printf %s \"$line\" >\"$0\""),
                                        path});
    struct Stop {
        QProcess &process;
        ~Stop()
        {
            process.kill();
            process.waitForFinished(3000);
        }
    } stop{foot};
    ASSERT_TRUE(TestSupport::waitUntil([] { return focusedWindow().appId == QLatin1String("quillmar-test-terminal"); }, 20s))
        << "foot did not come up focused";

    const QString text = QStringLiteral("Terminal: Grüße");
    pasteboard.setString(text);
    QElapsedTimer timer;
    timer.start();
    ASSERT_FALSE(keyboard.pasteNow(KeyPoster::PasteKeys::controlShiftV));
    constexpr std::uint32_t keyEnter = 28;
    ASSERT_FALSE(keyboard.sendKey(keyEnter, true));
    ASSERT_FALSE(keyboard.sendKey(keyEnter, false));
    QString written;
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        QFile file(path);
        written = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        return !written.isEmpty();
    }, 10s));
    measured("paste into foot and Enter (key to the shell's file)", msSince(timer));
    EXPECT_EQ(written, text);
}
