#include "platform/linux/wayland/WaylandKeyState.h"
#include "platform/linux/wayland/WaylandKeymap.h"

#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace {

// The evdev codes of the kernel's input-event-codes.h.
constexpr std::uint32_t keyLeftCtrl = 29;
constexpr std::uint32_t keyLeftShift = 42;
constexpr std::uint32_t keyV = 47;
constexpr std::uint32_t keyRightAlt = 100;
constexpr std::uint32_t key1 = 2;
constexpr std::uint32_t keyEnter = 28;

} // namespace

TEST(WaylandKeymapTest, PlainUsKeymapWhateverTheEnvironmentSays)
{
    // A user's layout in the environment must not reach our keymap: "v" stays where "us" has it.
    qputenv("XKB_DEFAULT_LAYOUT", "fr");
    const WaylandKeymap keymap;
    qunsetenv("XKB_DEFAULT_LAYOUT");
    ASSERT_TRUE(keymap.isValid());
    const QByteArray text = keymap.text();
    ASSERT_FALSE(text.isEmpty());
    EXPECT_EQ(text.back(), '\0') << "the keymap request's size counts the terminating NUL";
    EXPECT_TRUE(text.contains("xkb_keymap"));

    struct Case {
        std::uint32_t keysym;
        WaylandKeymap::Key key;
    };
    const Case cases[] = {
        {XKB_KEY_v, {keyV, false}},
        {XKB_KEY_V, {keyV, true}},
        {XKB_KEY_Control_L, {keyLeftCtrl, false}},
        {XKB_KEY_Shift_L, {keyLeftShift, false}},
        {XKB_KEY_1, {key1, false}},
        {XKB_KEY_exclam, {key1, true}},
        {XKB_KEY_Return, {keyEnter, false}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(keymap.keyForKeysym(c.keysym), c.key) << "keysym 0x" << std::hex << c.keysym;
    EXPECT_EQ(keymap.keyForCharacter(U'@'), (WaylandKeymap::Key{3, true}));
    EXPECT_EQ(keymap.keyForCharacter(U'\n'), (WaylandKeymap::Key{keyEnter, false}));
    EXPECT_FALSE(keymap.keyForCharacter(U'ä')) << "a us layout has no umlaut";
}

TEST(WaylandKeymapTest, ModifiersFollowTheKeysOurKeyboardSent)
{
    const WaylandKeymap keymap;
    ASSERT_TRUE(keymap.isValid());
    const std::uint32_t control = keymap.controlMask();
    const std::uint32_t shift = keymap.shiftMask();
    ASSERT_NE(control, 0u);
    ASSERT_NE(shift, 0u);
    EXPECT_NE(control, shift);

    WaylandKeyState state(keymap);
    struct Step {
        std::uint32_t code;
        bool pressed;
        std::uint32_t depressed;
    };
    // Control+Shift+V as the terminal paste sends it: the mask is each moment's held modifiers.
    const Step steps[] = {
        {keyLeftCtrl, true, control},  {keyLeftShift, true, control | shift}, {keyV, true, control | shift},
        {keyV, false, control | shift}, {keyLeftShift, false, control},        {keyLeftCtrl, false, 0},
    };
    for (const Step &step : steps) {
        const WaylandKeyState::Modifiers modifiers = state.update(step.code, step.pressed);
        EXPECT_EQ(modifiers.depressed, step.depressed) << "after key " << step.code << (step.pressed ? " down" : " up");
        EXPECT_EQ(modifiers.locked, 0u);
    }
    // AltGr on "us" is the right Alt: a modifier, so a held hotkey shows in the mask.
    EXPECT_NE(state.update(keyRightAlt, true).depressed, 0u);
    EXPECT_EQ(state.update(keyRightAlt, false).depressed, 0u);
}
