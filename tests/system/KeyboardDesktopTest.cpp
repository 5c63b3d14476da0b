// The X11 keyboard services on a private desktop: the key event tap sees held keys in the
// program's key vocabulary, and the key poster's Control+V pastes also while a modifier is held.

#include "platform/fakes/FakeSpeechRecognizer.h"
#include "platform/linux/atspi/AccessibilityAtspi.h"
#include "platform/linux/x11/KeyEventTapX11.h"
#include "platform/linux/x11/KeyPosterX11.h"
#include "platform/linux/x11/PasteboardX11.h"
#include "platform/linux/permissions/PermissionsLinux.h"
#include "platform/linux/workspace/WorkspaceLinux.h"
#include "platform/linux/x11/ActiveWindowX11.h"
#include "support/DesktopHarness.h"
#include "support/DesktopNeeds.h"
#include "support/DesktopTarget.h"
#include "support/TestSupport.h"
#include "support/XTestKeys.h"
#include "system/HotkeyConfig.h"
#include "system/HotkeyManager.h"
#include "system/PermissionsManager.h"
#include "system/X11KeyMap.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The default hotkey over the tap and the real permissions, its reports as words.
struct HotkeyCalls {
    explicit HotkeyCalls(KeyEventTap &tap) : manager(HotkeyConfig::defaultConfig(), tap, permissions)
    {
        QObject::connect(&manager, &HotkeyManager::pressed, [this] { calls << QStringLiteral("press"); });
        QObject::connect(&manager, &HotkeyManager::released, [this] { calls << QStringLiteral("release"); });
        QObject::connect(&manager, &HotkeyManager::holdInterrupted, [this] { calls << QStringLiteral("interrupted"); });
    }

    AccessibilityAtspi accessibility;
    WorkspaceLinux workspace{std::make_unique<ActiveWindowX11>()};
    FakeSpeechRecognizerService recognizer;
    PermissionsLinux permissionsService{recognizer};
    PermissionsManager permissions{permissionsService, accessibility, workspace};
    HotkeyManager manager;
    QStringList calls;
};

// A round trip on Qt's own X connection, where the clipboard is taken: every request it made
// before has been carried out by the server when this returns.
void roundTripOnQtsConnection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_connection_t *connection = x11->connection();
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

class KeyboardDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const auto why = DesktopNeeds::unmet({DesktopNeeds::Need::harness}))
            GTEST_SKIP() << *why;
        if (!keys.isOpen() || !tap.isAvailable())
            GTEST_SKIP() << "no X server with XInput 2.2 and XTest";
    }

    XTestKeys keys;
    KeyEventTapX11 tap{X11KeyMap::entries()};
};

TEST_F(KeyboardDesktopTest, HeldKeysArriveAsPressAndReleaseInTheProgramsKeyCodes)
{
    std::vector<KeyEvent> events;
    QObject::connect(&tap, &KeyEventTap::keyEvent, [&](const KeyEvent &e) { events.push_back(e); });
    ASSERT_TRUE(tap.start());
    EXPECT_TRUE(tap.isEnabled());

    const struct {
        const char *symbol;
        KeyEvent down;
        KeyEvent up;
    } cases[] = {
        {"Alt_R",
         {KeyEvent::Type::flagsChanged, 61, ModifierBits::altGr | ModifierBits::alt},
         {KeyEvent::Type::flagsChanged, 61, 0}},
        {"Control_R",
         {KeyEvent::Type::flagsChanged, 62, ModifierBits::rightControl | ModifierBits::control},
         {KeyEvent::Type::flagsChanged, 62, 0}},
        {"space", {KeyEvent::Type::keyDown, 49, 0}, {KeyEvent::Type::keyUp, 49, 0}},
        {"d", {KeyEvent::Type::keyDown, 2, 0}, {KeyEvent::Type::keyUp, 2, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.symbol);
        events.clear();
        ASSERT_TRUE(keys.down(QString::fromLatin1(c.symbol)));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !events.empty(); }));
        EXPECT_EQ(events.front(), c.down);
        EXPECT_TRUE(tap.currentState().keysDown.contains(c.down.keyCode));
        ASSERT_TRUE(keys.up(QString::fromLatin1(c.symbol)));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return events.size() >= 2; }));
        EXPECT_EQ(events[1], c.up);
        EXPECT_EQ(events.size(), 2u) << "one press and one release, nothing else";
        EXPECT_FALSE(tap.currentState().keysDown.contains(c.down.keyCode));
    }

    // A combination carries the held modifiers' flags on the key's press.
    events.clear();
    keys.down(QStringLiteral("Super_L"));
    keys.down(QStringLiteral("Shift_L"));
    keys.down(QStringLiteral("d"));
    keys.up(QStringLiteral("d"));
    keys.up(QStringLiteral("Shift_L"));
    keys.up(QStringLiteral("Super_L"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return events.size() >= 6; }));
    EXPECT_EQ(events[2].type, KeyEvent::Type::keyDown);
    EXPECT_EQ(events[2].keyCode, 2);
    EXPECT_EQ(events[2].flags & requiredFlags(ComboHotkey::superShiftD), requiredFlags(ComboHotkey::superShiftD));

    tap.stop();
    events.clear();
    // A second tap that runs sees the keys arrive: by then the stopped one would have had them too.
    KeyEventTapX11 witness{X11KeyMap::entries()};
    std::vector<KeyEvent> witnessed;
    QObject::connect(&witness, &KeyEventTap::keyEvent, [&](const KeyEvent &e) { witnessed.push_back(e); });
    ASSERT_TRUE(witness.start());
    keys.down(QStringLiteral("Alt_R"));
    keys.up(QStringLiteral("Alt_R"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return witnessed.size() >= 2; }));
    ASSERT_TRUE(TestSupport::waitForPostedEvents());
    EXPECT_TRUE(events.empty()) << "a stopped tap delivers nothing";
}

TEST_F(KeyboardDesktopTest, HotkeyManagerReportsAHeldRightAltAndDropsAnAltGrCombination)
{
    if (!AccessibilityAtspi().isProcessTrusted())
        GTEST_SKIP() << "no enabled AT-SPI bus";
    HotkeyCalls hotkey(tap);
    QStringList &calls = hotkey.calls;
    ASSERT_TRUE(QCoro::waitFor(hotkey.manager.start()));

    keys.down(QStringLiteral("Alt_R"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return calls.size() == 1; }));
    keys.up(QStringLiteral("Alt_R"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("press"), QStringLiteral("release")}));

    calls.clear();
    keys.down(QStringLiteral("Alt_R"));
    keys.down(QStringLiteral("q"));
    keys.up(QStringLiteral("q"));
    keys.up(QStringLiteral("Alt_R"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return calls.size() == 3; }));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("press"), QStringLiteral("interrupted"), QStringLiteral("release")}));
}

// On German layouts the right Alt key is AltGr (ISO_Level3_Shift): still the default hotkey, and
// AltGr+Q (the "@") is a key combination, not a dictation.
TEST_F(KeyboardDesktopTest, AltGrOnAGermanLayoutIsTheRightOptionKey)
{
    const int rightAlt = keys.keycode(QStringLiteral("Alt_R"));
    const int q = keys.keycode(QStringLiteral("q"));
    ASSERT_GT(rightAlt, 0);
    if (!DesktopHarness::run(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("de")}))
        GTEST_SKIP() << "setxkbmap did not run";
    struct RestoreLayout {
        ~RestoreLayout() { DesktopHarness::run(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("us")}); }
    } restore;

    std::vector<KeyEvent> events;
    QObject::connect(&tap, &KeyEventTap::keyEvent, [&](const KeyEvent &e) { events.push_back(e); });
    HotkeyCalls hotkey(tap);
    QStringList &calls = hotkey.calls;
    if (!QCoro::waitFor(hotkey.manager.start()))
        GTEST_SKIP() << "no enabled AT-SPI bus";

    keys.downKeycode(rightAlt);
    keys.downKeycode(q);
    keys.upKeycode(q);
    keys.upKeycode(rightAlt);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return calls.size() == 3; })) << calls.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("press"), QStringLiteral("interrupted"), QStringLiteral("release")}));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), (KeyEvent{KeyEvent::Type::flagsChanged, 61, ModifierBits::altGr | ModifierBits::alt}));
    EXPECT_EQ(events.front().deviceKeycode, rightAlt) << "the log names the X keycode the tap read";
}

TEST_F(KeyboardDesktopTest, RunningTapFollowsALayoutChange)
{
    const int yKey = keys.keycode(QStringLiteral("y")); // where German layouts put the Z
    ASSERT_GT(yKey, 0);
    std::vector<KeyEvent> events;
    QObject::connect(&tap, &KeyEventTap::keyEvent, [&](const KeyEvent &e) { events.push_back(e); });
    ASSERT_TRUE(tap.start());
    if (!DesktopHarness::run(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("de")}))
        GTEST_SKIP() << "setxkbmap did not run";
    struct RestoreLayout {
        ~RestoreLayout() { DesktopHarness::run(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("us")}); }
    } restore;
    // No wait: the server sent the mapping's change to the tap's connection before setxkbmap
    // ended, so it stands before the key events below and the tap reads it first.

    keys.downKeycode(yKey);
    keys.upKeycode(yKey);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return events.size() >= 2; }));
    EXPECT_EQ(events.front().keyCode, 6) << "the key now labelled Z";
}

TEST_F(KeyboardDesktopTest, PasteKeystrokeCarriesControlAloneWhileAModifierIsHeld)
{
    DesktopTarget target;
    ASSERT_TRUE(target.start());
    ASSERT_TRUE(target.focus(QStringLiteral("line")));
    ASSERT_TRUE(target.setValue(QStringLiteral("line"), QStringLiteral("vorher ")));

    PasteboardX11 pasteboard;
    KeyPosterX11 poster;
    ASSERT_TRUE(poster.isAvailable());

    // The paste must come from a process whose event loop runs: the target pulls the text from us.
    const struct {
        const char *held;
        const char *text;
    } cases[] = {{nullptr, "Grüße aus Köln"}, {"Alt_L", " – eins"}, {"Super_L", " zwei"}, {"Shift_R", " drei"}};
    QString expected = QStringLiteral("vorher ");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.held ? c.held : "nothing held");
        if (c.held) {
            ASSERT_TRUE(keys.down(QString::fromLatin1(c.held)));
        }
        pasteboard.setString(QString::fromUtf8(c.text));
        // The server has made us the clipboard's owner before the keys reach the target.
        roundTripOnQtsConnection();
        ASSERT_FALSE(poster.pasteNow(KeyPoster::PasteKeys::controlV));
        expected += QString::fromUtf8(c.text);
        EXPECT_TRUE(target.waitForValue(QStringLiteral("line"), expected))
            << target.lastChange(QStringLiteral("line")).toStdString();
        if (c.held) {
            EXPECT_TRUE(keys.isDown(QString::fromLatin1(c.held))) << "the held modifier is put back";
            keys.up(QString::fromLatin1(c.held));
        }
    }
}

} // namespace
