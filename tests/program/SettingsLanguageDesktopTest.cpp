// The settings window of the running program: the dictation language chosen in its General tab
// is the language of the very next dictation, without a restart. The test reaches the tray
// menu and the window the way a screen reader does, through AT-SPI, and types like a user.

#include "ProgramUnderTest.h"
#include "platform/linux/pocketsphinx/SpeechRecognizerPocketSphinx.h"
#include "shell/tray/StatusMenuModel.h"

#include "support/AtspiSearch.h"
#include "support/DesktopHarness.h"
#include "support/DesktopNeeds.h"
#include "support/DesktopTarget.h"
#include "support/DesktopWindows.h"
#include "platform/linux/atspi/GObjectPtr.h"
#include "support/LogReader.h"
#include "support/TestSupport.h"
#include "support/TrayHost.h"
#include "support/XTestKeys.h"
#include "support/XTestPointer.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QPoint>
#include <QRect>
#include <QProcessEnvironment>

#include <atspi/atspi.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Pacing of the simulated hand: a key or button is held this long, and the pointer rests this
// long before a click, so the program sees the events as a person's.
constexpr auto kKeyPacing = 80ms;
constexpr auto kPointerRest = 200ms;

using AtspiSearch::Accessible;
using AtspiSearch::applicationOf;
using AtspiSearch::findDescendant;

// A key pressed and let go, at the pace of a hand.
void tap(XTestKeys &keys, const QString &keySymbol)
{
    keys.tap(keySymbol);
    TestSupport::processEventsFor(kKeyPacing);
}

// How many presses of Down reach "Einstellungen…" in the idle menu: separators and disabled
// items are passed over.
int stepsToSettingsItem()
{
    int steps = 0;
    for (const StatusMenuModel::Item &item : StatusMenuModel::of({}).items) {
        if (item.kind == StatusMenuModel::Item::Kind::separator || !item.enabled)
            continue;
        ++steps;
        if (item.title == QStringLiteral("Einstellungen…"))
            return steps;
    }
    return 0;
}

// A click as a hand makes it: the pointer arrives first, then the button goes down and up.
bool handClick(QPoint at, XTestPointer::Button button)
{
    if (!XTestPointer::move(at))
        return false;
    TestSupport::processEventsFor(kPointerRest);
    XTestPointer::press(button);
    TestSupport::processEventsFor(kKeyPacing);
    return XTestPointer::release(button);
}

// The centre of the program's tray item: its small window in the tray along the top edge.
std::optional<QPoint> trayItemOf(qint64 pid)
{
    for (const QRect &window : DesktopWindows::viewableWindowsOf(pid)) {
        if (window.width() <= 64 && window.height() <= 64 && window.top() < 64)
            return window.center();
    }
    return std::nullopt;
}

class SettingsLanguageDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const auto why = DesktopNeeds::unmet({DesktopNeeds::Need::harness, DesktopNeeds::Need::xtest}))
            GTEST_SKIP() << *why;
        if (!SpeechRecognizerPocketSphinx().hasRecognizer(QStringLiteral("en-US")))
            GTEST_SKIP() << "no PocketSphinx model (pocketsphinx-en-us)";
        if (!tray.start())
            GTEST_SKIP() << "no tray host (trayer) could be started";
        if (atspi_init() > 1)
            GTEST_SKIP() << "no AT-SPI bus";
        LogReader::clear();

        ProgramUnderTest::presetSettings();
    }

    void TearDown() override { ProgramUnderTest::end(program, keys); }

    bool logContains(const QString &text) { return LogReader::text().contains(text); }

    // A short press of the hotkey: held until the dictation has begun (the log shows `begun`),
    // then let go.
    void dictateBriefly(const std::function<bool()> &begun)
    {
        ASSERT_TRUE(target.focus(QStringLiteral("text")));
        ASSERT_TRUE(keys.down(QStringLiteral("Control_R")));
        const bool started = TestSupport::waitUntil(begun, 10s);
        ASSERT_TRUE(keys.up(QStringLiteral("Control_R")));
        ASSERT_TRUE(started) << LogReader::text().toStdString();
    }

    TrayHost tray;
    XTestKeys keys;
    DesktopTarget target;
    QProcess program;
};

TEST_F(SettingsLanguageDesktopTest, LanguageChosenInTheGeneralTabIsTheNextDictationsLanguage)
{
    ASSERT_TRUE(target.start());
    ASSERT_TRUE(target.focus(QStringLiteral("text")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Qt exposes its widgets on the accessibility bus only when asked.
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(QUILLMAR_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(5000));
    const qint64 pid = program.processId();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return logContains(QStringLiteral("[controller] installHotkey → OK")); }, 20s))
        << LogReader::text().toStdString();

    // The tray menu's "Einstellungen…".
    std::optional<QPoint> item;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return (item = trayItemOf(pid)).has_value(); }, 10s)) << "no tray item";
    ASSERT_TRUE(handClick(*item, XTestPointer::Button::right));
    // Popup menus are not on the accessibility bus: the keyboard walks to the item, as a user
    // would, once the pointer is off the menu.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return DesktopWindows::viewableWindowsOf(pid).size() == 2; }, 10s)) << "the menu did not open";
    ASSERT_TRUE(XTestPointer::move(QPoint(10, 700)));
    TestSupport::processEventsFor(kPointerRest);
    const int steps = stepsToSettingsItem();
    ASSERT_GT(steps, 0);
    for (int i = 0; i < steps; ++i)
        tap(keys, QStringLiteral("Down"));
    tap(keys, QStringLiteral("Return"));

    // The General tab's language picker, named on the bus by the language it shows: from
    // "Englisch" one up to "Deutsch", by keyboard.
    Accessible language;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        const Accessible app = applicationOf(pid);
        if (app)
            atspi_accessible_clear_cache(app.get());
        if (app)
            language = findDescendant(app.get(), ATSPI_ROLE_COMBO_BOX, QStringLiteral("Englisch"));
        return language != nullptr;
    }, 10s)) << "the settings window did not open";
    // Before the change: the language stored at start.
    dictateBriefly([&] { return logContains(QStringLiteral("[speech] Erkenner für en-US angefordert.")); });
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return logContains(QStringLiteral("[speech] Erkenner für en-US angefordert.")); }, 10s))
        << LogReader::text().toStdString();

    const GObjectPtr<AtspiComponent> component(atspi_accessible_get_component_iface(language.get()));
    ASSERT_NE(component, nullptr);
    AtspiRect *extents = atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, nullptr);
    ASSERT_NE(extents, nullptr);
    const QPoint centre(extents->x + extents->width / 2, extents->y + extents->height / 2);
    g_free(extents);
    // The first dictation's notice has gone: the tray item and the settings window are left.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return DesktopWindows::viewableWindowsOf(pid).size() == 2; }, 15s)) << "the overlay stays up";
    // A click opens the list on the current language (a window of its own); one up is "Deutsch".
    ASSERT_TRUE(handClick(centre, XTestPointer::Button::left));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return DesktopWindows::viewableWindowsOf(pid).size() == 3; }, 10s))
        << "the list did not open";
    tap(keys, QStringLiteral("Up"));
    tap(keys, QStringLiteral("Return"));
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        const Accessible app = applicationOf(pid);
        if (app)
            atspi_accessible_clear_cache(app.get());
        return app && findDescendant(app.get(), ATSPI_ROLE_COMBO_BOX, QStringLiteral("Deutsch")) != nullptr;
    }, 5s)) << "the picker does not show the new language";
    // The list has closed: the tray item and the settings window are left.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return DesktopWindows::viewableWindowsOf(pid).size() == 2; }, 15s))
        << "the list stays open";

    // German has no recognizer on the harness: the dictation asks for one, or is refused naming it.
    dictateBriefly([&] {
        return logContains(QStringLiteral("[speech] Erkenner für de-DE angefordert."))
               || logContains(QStringLiteral("Für de-DE ist kein Erkenner installiert."));
    });
    if (HasFatalFailure())
        return;
    // German has no recognizer on the harness: the dictation asks for one, or is refused naming it.
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        return logContains(QStringLiteral("[speech] Erkenner für de-DE angefordert."))
               || logContains(QStringLiteral("Für de-DE ist kein Erkenner installiert."));
    }, 10s)) << LogReader::text().toStdString();
    EXPECT_EQ(program.state(), QProcess::Running);
    EXPECT_EQ(program.processId(), pid) << "the same program, not restarted";
    EXPECT_EQ(LogReader::text().count(QStringLiteral("=== Start ===")), 1);
}

} // namespace
