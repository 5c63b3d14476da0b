#include "system/TriggerHotkeys.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(TriggerHotkeys, EveryHotkeyAsTheDesktopBindsIt)
{
    struct Case {
        HotkeyConfig config;
        QStringList modifiers;
        const char *keysym;
        int evdev;
    };
    using M = HotkeyConfig::Mode;
    const Case cases[] = {
        {{M::holdModifier, ModifierKey::altGr}, {}, "ISO_Level3_Shift", 100},
        {{M::holdModifier, ModifierKey::rightSuper}, {}, "Super_R", 126},
        {{M::holdModifier, ModifierKey::rightControl}, {}, "Control_R", 97},
        {{M::holdModifier, ModifierKey::rightShift}, {}, "Shift_R", 54},
        {{M::holdModifier, ModifierKey::leftAlt}, {}, "Alt_L", 56},
        {{M::holdCombo, ModifierKey::altGr, ComboHotkey::superShiftD}, {"LOGO", "SHIFT"}, "d", 32},
        {{M::holdCombo, ModifierKey::altGr, ComboHotkey::altSpace}, {"ALT"}, "space", 57},
        // The mode decides: the modifier of a combination configuration is not bound.
        {{M::holdCombo, ModifierKey::fn, ComboHotkey::controlSpace}, {"CTRL"}, "space", 57},
    };
    for (const Case &c : cases) {
        const auto mapped = triggerHotkey(c.config);
        ASSERT_TRUE(std::holds_alternative<TriggerHotkey>(mapped)) << c.config.displayName().toStdString();
        const auto &hotkey = std::get<TriggerHotkey>(mapped);
        EXPECT_EQ(hotkey.modifiers, c.modifiers) << c.keysym;
        EXPECT_EQ(hotkey.keysym, QString::fromLatin1(c.keysym));
        EXPECT_EQ(hotkey.evdevCode, c.evdev) << c.keysym;
        EXPECT_EQ(hotkey.description, QStringLiteral("Quillmar: Diktat (gedrückt halten)"));
    }
}

TEST(TriggerHotkeys, FnCannotBeBoundAndSaysWhy)
{
    const auto mapped = triggerHotkey({HotkeyConfig::Mode::holdModifier, ModifierKey::fn});
    ASSERT_TRUE(std::holds_alternative<QString>(mapped));
    EXPECT_TRUE(std::get<QString>(mapped).contains(QStringLiteral("Fn-Taste")));
    EXPECT_EQ(triggerDescription(HotkeyTrigger::Reports::pressOnly), QStringLiteral("Quillmar: Diktat ein/aus"));
}
