#include "app/DictationPasses.h"
#include "legal/LegalCorpus.h"
#include "legal/support/LegalFixtures.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using Level = DictationPasses::LogLine::Level;

const EffectiveStyle fileNote{WritingStyle::aktenstil, true, QStringLiteral("Profil Kate"), false};
const EffectiveStyle neutral{WritingStyle::neutral, true, QStringLiteral("Allgemein"), false};
const EffectiveStyle searchField{WritingStyle::neutral, false, QStringLiteral("Suchfeld"), true};

class DictationPassesTest : public ::testing::Test {
public:
    DictationPasses::Inputs inputs(CleanupMode mode = CleanupMode::rules, bool commands = true)
    {
        return DictationPasses::Inputs{
            .commandsEnabled = commands,
            .cleanupMode = mode,
            .textBlocks = {TextBlock{QStringLiteral("Kanzlei"), QStringLiteral("Www. Example. Org")}},
            .now = QDateTime(QDate(2026, 3, 5), QTime(9, 7)),
            .corpus = &corpus,
        };
    }

    QTemporaryDir folder;
    LegalCorpus corpus{LegalCorpus::Locations{folder.path() + QStringLiteral("/none"), folder.path() + QStringLiteral("/none")}};
};

} // namespace

TEST_F(DictationPassesTest, RunsThePassesInTheDictationsOrder)
{
    struct Case {
        const char *what;
        const char *raw;
        EffectiveStyle style;
        CleanupMode mode;
        bool commands;
        const char *text;
        std::optional<QString> afterCommands;
        std::optional<QString> afterCleanup;
        std::vector<DictationPasses::LogLine> log;
    };
    const DictationPasses::LogLine appliedCommaAndLine{Level::trace, QStringLiteral("commands"),
                                                       QStringLiteral("angewandt: komma, neue zeile")};
    const Case cases[] = {
        {"commands, then the clean-up of their result", "hallo komma welt neue zeile äh das ist gut", neutral,
         CleanupMode::rules, true, "Hallo, welt\nDas ist gut.", QStringLiteral("Hallo, welt\nÄh das ist gut"),
         QStringLiteral("Hallo, welt\nDas ist gut."), {appliedCommaAndLine}},
        {"commands off: spoken as written, then cleaned", "hallo komma welt", neutral, CleanupMode::rules, false,
         "Hallo, welt.", std::nullopt, QStringLiteral("Hallo, welt."), {}},
        {"no clean-up mode", "äh hallo komma welt", neutral, CleanupMode::none, true, "Äh hallo, welt",
         QStringLiteral("Äh hallo, welt"), std::nullopt,
         {{Level::trace, QStringLiteral("commands"), QStringLiteral("angewandt: komma")}}},
        {"a compact field skips the clean-up", "hallo komma welt neue zeile äh das ist gut", searchField,
         CleanupMode::rules, true, "hallo,welt\näh das ist gut", QStringLiteral("hallo,welt\näh das ist gut"),
         std::nullopt, {appliedCommaAndLine}},
        {"a block passes through law references and web addresses", "siehe paragraph 1814 absatz 1 bgb baustein kanzlei",
         neutral, CleanupMode::none, true, "Siehe § 1814 Abs. 1 BGB www.example.org",
         QStringLiteral("Siehe paragraph 1814 absatz 1 bgb baustein kanzlei"), std::nullopt,
         {{Level::note, QStringLiteral("blocks"), QStringLiteral("eingesetzt: Kanzlei")}}},
    };
    for (const Case &c : cases) {
        const DictationPasses::Outcome outcome =
            DictationPasses::run(QString::fromUtf8(c.raw), c.style, inputs(c.mode, c.commands));
        EXPECT_FALSE(outcome.discarded) << c.what;
        EXPECT_EQ(outcome.text, QString::fromUtf8(c.text)) << c.what;
        EXPECT_EQ(outcome.afterCommands, c.afterCommands) << c.what;
        EXPECT_EQ(outcome.afterCleanup, c.afterCleanup) << c.what;
        EXPECT_EQ(outcome.log, c.log) << c.what;
    }
}

TEST_F(DictationPassesTest, SpokenDiscardStopsBeforeTheOtherPasses)
{
    const DictationPasses::Outcome outcome =
        DictationPasses::run(QStringLiteral("das war nichts alles verwerfen"), fileNote, inputs());
    EXPECT_TRUE(outcome.discarded);
    EXPECT_TRUE(outcome.text.isEmpty());
    EXPECT_EQ(outcome.appliedCommands, QStringList{QStringLiteral("alles verwerfen")});
    EXPECT_FALSE(outcome.afterCleanup.has_value());
    EXPECT_EQ(outcome.log, (std::vector<DictationPasses::LogLine>{
                               {Level::note, QStringLiteral("commands"), QStringLiteral("Diktat auf Zuruf verworfen.")}}));
}

TEST_F(DictationPassesTest, LegalFormattingOnlyInTheFileNoteStyle)
{
    const QString raw = QStringLiteral("termin am 3. märz 2026 aktenzeichen xvii 1234 2024");
    EXPECT_EQ(DictationPasses::run(raw, fileNote, inputs(CleanupMode::none)).text,
              QStringLiteral("Termin am 03.03.2026 aktenzeichen xvii 1234/2024"));
    EXPECT_EQ(DictationPasses::run(raw, neutral, inputs(CleanupMode::none)).text,
              QStringLiteral("Termin am 3. März 2026 aktenzeichen xvii 1234 2024"));
    EXPECT_EQ(DictationPasses::afterPolish(raw, fileNote, corpus),
              QStringLiteral("termin am 03.03.2026 aktenzeichen xvii 1234/2024"));
    EXPECT_EQ(DictationPasses::afterPolish(raw, neutral, corpus), raw);
}

TEST_F(DictationPassesTest, AfterThePolishOnlyLawPassesRunAgain)
{
    // The model's output keeps its web address as written: that pass is not repeated.
    EXPECT_EQ(DictationPasses::afterPolish(QStringLiteral("Siehe paragraph 1814 absatz 1 bgb und www. example. org"),
                                           neutral, corpus),
              QStringLiteral("Siehe § 1814 Abs. 1 BGB und www. example. org"));
}

TEST_F(DictationPassesTest, AnInsertedSectionEndsInOneFullStop)
{
    // The clean-up closes "… ein" with a full stop; the section's text brings its own.
    const QString path = folder.filePath(QStringLiteral("LegalCorpus.deflate"));
    LegalFixtures::writeCorpus(
        path, {QStringLiteral("g"),
               {LegalFixtures::law(QStringLiteral("BGB"),
                                   {LegalFixtures::section(QStringLiteral("1814"), QStringLiteral("Voraussetzungen"),
                                                           QStringLiteral("(1) Die Bestellung ist wirksam."))})}});
    LegalCorpus withSection{LegalCorpus::Locations{QString(), path}};
    DictationPasses::Inputs given = inputs();
    given.corpus = &withSection;
    EXPECT_EQ(DictationPasses::run(QStringLiteral("füge paragraph achtzehnhundertvierzehn bgb ein"), neutral, given).text,
              QStringLiteral("§ 1814 BGB – Voraussetzungen\n(1) Die Bestellung ist wirksam."));
}
