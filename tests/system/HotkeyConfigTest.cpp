#include "system/HotkeyConfig.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(HotkeyConfig, TablesOfKeys)
{
    struct Case {
        ModifierKey key;
        const char *raw;
        const char *display;
        std::int64_t code;
        std::uint64_t mask;
    };
    const Case cases[] = {
        {ModifierKey::altGr, "rightOption", "AltGr (rechte Alt-Taste)", 61, 0x40},
        {ModifierKey::rightSuper, "rightCommand", "Rechte Super-Taste", 54, 0x10},
        {ModifierKey::rightControl, "rightControl", "Rechte Strg-Taste", 62, 0x2000},
        {ModifierKey::rightShift, "rightShift", "Rechte Umschalttaste", 60, 0x4},
        {ModifierKey::fn, "fn", "Fn-Taste", 63, 0x800000},
        {ModifierKey::leftAlt, "leftOption", "Linke Alt-Taste", 58, 0x20},
    };
    std::size_t i = 0;
    for (const Case &c : cases) {
        EXPECT_EQ(allCases<ModifierKey>()[i++], c.key);
        EXPECT_EQ(rawValue(c.key), QString::fromUtf8(c.raw));
        EXPECT_EQ(displayName(c.key), QString::fromUtf8(c.display));
        EXPECT_EQ(keyCode(c.key), c.code);
        EXPECT_EQ(flagMask(c.key), c.mask);
    }
    EXPECT_EQ(flagMask(ModifierKey::leftAlt) & flagMask(ModifierKey::altGr), 0u);

    EXPECT_EQ(keyCode(ComboHotkey::altSpace), 49);
    EXPECT_EQ(requiredFlags(ComboHotkey::controlSpace), 0x40000u);
    EXPECT_EQ(keyCode(ComboHotkey::superShiftD), 2);
    EXPECT_EQ(requiredFlags(ComboHotkey::superShiftD), 0x120000u);
}

TEST(HotkeyConfig, DisplayNames)
{
    EXPECT_EQ(HotkeyConfig::defaultConfig().displayName(), QStringLiteral("AltGr (rechte Alt-Taste) halten"));
    EXPECT_EQ((HotkeyConfig{HotkeyConfig::Mode::holdModifier, ModifierKey::fn, ComboHotkey::altSpace}.displayName()),
              QStringLiteral("Fn-Taste halten"));
    EXPECT_EQ((HotkeyConfig{HotkeyConfig::Mode::holdCombo, ModifierKey::fn, ComboHotkey::superShiftD}.displayName()),
              QStringLiteral("Super + Umschalt + D halten"));
}

TEST(HotkeyConfig, DefaultJsonIsCompactInMemberOrder)
{
    EXPECT_EQ(HotkeyConfig::defaultConfig().toJson(),
              QByteArray(R"({"mode":"holdModifier","modifier":"rightOption","combo":"commandShiftD"})"));
}

// Alt + Space, the earlier default, opens the window menu on the common desktops.
TEST(HotkeyConfig, TheFormerDefaultCombinationIsReplacedOnlyWhereItWasNeverInUse)
{
    using Mode = HotkeyConfig::Mode;
    struct Case {
        HotkeyConfig stored;
        ComboHotkey read;
    } const cases[] = {
        {{Mode::holdModifier, ModifierKey::altGr, ComboHotkey::altSpace}, ComboHotkey::superShiftD},
        {{Mode::holdModifier, ModifierKey::rightControl, ComboHotkey::altSpace}, ComboHotkey::superShiftD},
        {{Mode::holdCombo, ModifierKey::altGr, ComboHotkey::altSpace}, ComboHotkey::altSpace},
        {{Mode::holdModifier, ModifierKey::altGr, ComboHotkey::controlSpace}, ComboHotkey::controlSpace},
    };
    for (const Case &c : cases) {
        const HotkeyConfig read = c.stored.withUnchosenComboReplaced();
        EXPECT_EQ(read.combo, c.read) << c.stored.toJson().toStdString();
        EXPECT_EQ(read.mode, c.stored.mode);
        EXPECT_EQ(read.modifier, c.stored.modifier);
    }
}

TEST(HotkeyConfig, EveryConfigurationRoundTrips)
{
    for (auto mode : allCases<HotkeyConfig::Mode>())
        for (auto modifier : allCases<ModifierKey>())
            for (auto combo : allCases<ComboHotkey>()) {
                const HotkeyConfig config{mode, modifier, combo};
                EXPECT_EQ(HotkeyConfig::fromJson(config.toJson()), config);
            }
}

TEST(HotkeyConfig, DecodingTakesMembersByNameAndRejectsBadOnes)
{
    const auto decoded = HotkeyConfig::fromJson(R"({"combo":"commandShiftD","extra":1,"modifier":"fn","mode":"holdCombo"})");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, (HotkeyConfig{HotkeyConfig::Mode::holdCombo, ModifierKey::fn, ComboHotkey::superShiftD}));

    for (const char *bad : {
             R"({"mode":"holdModifier","modifier":"RightOption","combo":"optionSpace"})",
             R"({"mode":"holdModifier","modifier":"rightOption"})",
             R"({"mode":"holdModifier","modifier":"rightOption","combo":3})",
             R"({"mode":"hold","modifier":"rightOption","combo":"optionSpace"})",
             R"(["holdModifier","rightOption","optionSpace"])",
             "",
             "{",
         })
        EXPECT_FALSE(HotkeyConfig::fromJson(bad)) << bad;
}
