#include "text/AppProfile.h"
#include "text/DictationContext.h"
#include "text/TextBlock.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(WritingStyle, RawValuesAndLegacyFormality)
{
    EXPECT_EQ(fromRawValue<WritingStyle>(QStringLiteral("brief")), WritingStyle::brief);
    EXPECT_FALSE(fromRawValue<WritingStyle>(QStringLiteral("Brief")));
    EXPECT_EQ(writingStyleFromLegacyFormality(QStringLiteral("casual")), WritingStyle::locker);
    EXPECT_EQ(writingStyleFromLegacyFormality(QStringLiteral("formal")), WritingStyle::aktenstil);
    EXPECT_EQ(writingStyleFromLegacyFormality(QStringLiteral("odd")), WritingStyle::aktenstil);
    EXPECT_EQ(writingStyleFromLegacyFormality(std::nullopt), WritingStyle::aktenstil);
    EXPECT_TRUE(promptInstruction(WritingStyle::aktenstil).contains(QStringLiteral("„ich habe\" kein „es wurde\"")));
}

TEST(AppProfile, ListRoundTripsAndRejectsIncompleteEntries)
{
    const auto builtIn = AppProfile::builtIn();
    ASSERT_GE(builtIn.size(), 11);
    EXPECT_EQ(builtIn.first(), (AppProfile{QStringLiteral("thunderbird"), QStringLiteral("Thunderbird"), WritingStyle::brief, true}));
    EXPECT_EQ(AppProfile::decodeList(AppProfile::encodeList(builtIn)), builtIn);

    EXPECT_FALSE(AppProfile::decodeList(R"([{"bundleIdentifier":"a","appName":"A","style":"brief"}])"));
    EXPECT_FALSE(AppProfile::decodeList(R"([{"bundleIdentifier":"a","appName":"A","style":"Brief","polishEnabled":true}])"));
    EXPECT_FALSE(AppProfile::decodeList(R"({"bundleIdentifier":"a"})"));
    EXPECT_EQ(AppProfile::decodeList("[]"), QList<AppProfile>{});
}

TEST(TextBlock, ListRoundTripsAndIdsIgnoreCase)
{
    const auto blocks = TextBlock::builtIn();
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(blocks[1].content, QStringLiteral("Aktenvermerk vom {Datum}, {Uhrzeit} Uhr\n\n"));
    EXPECT_EQ(TextBlock::decodeList(TextBlock::encodeList(blocks)), blocks);
    EXPECT_EQ((TextBlock{QStringLiteral("Grußformel"), {}}.id()), (TextBlock{QStringLiteral("GRUßFORMEL"), {}}.id()));
    EXPECT_FALSE(TextBlock::decodeList(R"([{"name":"x"}])"));
}

TEST(DictationContext, SummaryNamesAppIdentifierAndField)
{
    const DictationContext textEdit{QStringLiteral("TextEdit"), QStringLiteral("com.apple.TextEdit"),
                                    DictationContext::FieldKind::multiLine};
    EXPECT_EQ(textEdit.summary(), QStringLiteral("TextEdit [com.apple.TextEdit] · Textbereich"));
    const DictationContext anonymous{QStringLiteral("xterm"), std::nullopt, DictationContext::FieldKind::unknown};
    EXPECT_EQ(anonymous.summary(), QStringLiteral("xterm [ohne Kennung] · unbekannt"));
    EXPECT_EQ(DictationContext::unknown().appName, QStringLiteral("unbekannt"));
    EXPECT_TRUE(wantsRawText(DictationContext::FieldKind::search));
    EXPECT_FALSE(wantsRawText(DictationContext::FieldKind::secure));
}
