#include "legal/LegalCorpus.h"
#include "legal/SpokenLawReference.h"

#include "support/LegalFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace LegalFixtures;
namespace Tokenizer = SpokenLawReference::Tokenizer;

namespace {

const QString k1814Text = QStringLiteral(
    "(1) Kann ein Volljähriger seine Angelegenheiten nicht besorgen, so bestellt das Gericht einen Betreuer.\n"
    "1. erstens\n\n"
    "(2) Gegen den freien Willen darf ein Betreuer nicht bestellt werden.\n\n"
    "(3) Siehe § 1816 Absatz 6.");

class InsertCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString path = m_dir.filePath(QStringLiteral("LegalCorpus.deflate"));
        writeCorpus(path, {QStringLiteral("g"),
                           {law(QStringLiteral("BGB"), {section(QStringLiteral("1814"), QStringLiteral("Voraussetzungen"), k1814Text),
                                                        section(QStringLiteral("1815"), QString(), QStringLiteral("Umfang"))}),
                            law(QStringLiteral("FamFG"), {section(QStringLiteral("271"), QStringLiteral("Betreuungssachen"),
                                                                  QStringLiteral("Betreuungssachen sind …"))})}});
        m_corpus = std::make_unique<LegalCorpus>(LegalCorpus::Locations{QString(), path});
        clearLog();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<LegalCorpus> m_corpus;
};

} // namespace

TEST(SpokenLawReference, SpokenReferencesBecomeCitations)
{
    struct Case {
        const char *spoken;
        const char *written;
    };
    const Case cases[] = {
        {"paragraph 1814 absatz 1 nummer 2 bgb.", "§ 1814 Abs. 1 Nr. 2 BGB."},
        {"Paragraph achtzehnhundertvierzehn Absatz eins BGB", "§ 1814 Abs. 1 BGB"},
        {"paragraph eins acht eins vier b g b", "§ 1814 BGB"},
        {"paragraph 1814 a bgb", "§ 1814a BGB"},
        {"paragraph 5 b g b", "§ 5 BGB"},
        {"paragraph 3 a o", "§ 3 AO"},
        {"paragraph 3 bu\u0308rgerliches gesetzbuch", "§ 3 BGB"},
        {"paragraph 53 sgb zwölf", "§ 53 SGB XII"},
        {"paragraph 53 sozialgesetzbuch zwölftes", "§ 53 SGB XII"},
        {"paragraf 7 satz 2 s g b zwei", "§ 7 Satz 2 SGB II"},
        {"paragraph 53 sgb dreizehn", "§ 53 sgb dreizehn"},
        {"paragraph 5 nummer 2 absatz 1", "§ 5 Abs. 1 Nr. 2"},
        {"paragraph 5 absatz 1 absatz 2", "§ 5 Abs. 2"},
        {"paragraph 5 absatz", "§ 5 absatz"},
        {"Laut paragraph 1906 fam f g, ist das so", "Laut § 1906 FamFG, ist das so"},
        {"1814 bgb", "1814 bgb"},
        {"paragraph 1814a", "paragraph 1814a"},
        {"paragraph bgb", "paragraph bgb"},
        {"(paragraph 5)", "(§ 5)"},
        {"„Paragraph 5“ und", "„§ 5“ und"},
        {"siehe  paragraph 12\tabs. 3 zpo.\n\nEnde", "siehe  § 12 Abs. 3 ZPO.\n\nEnde"},
        {"§ 12 Abs. 3 BGB", "§ 12 Abs. 3 BGB"},
        {"", ""},
        {"kein Verweis hier  \n", "kein Verweis hier  \n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.spoken);
        EXPECT_EQ(SpokenLawReference::normalizeReferences(QString::fromUtf8(c.spoken)), QString::fromUtf8(c.written));
    }
}

// A one-letter word after the section number is the section's letter; with a full stop of its own
// it begins an abbreviation and the section stays as it is.
TEST(SpokenLawReference, ALetterWithItsOwnPointIsNoSectionLetter)
{
    struct Case {
        const char *spoken;
        const char *written;
    };
    const Case cases[] = {
        {"Paragraf 1835 a BGB", "§ 1835a BGB"},
        {"Paragraf 1835 A BGB", "§ 1835a BGB"},
        {"nach Paragraf 1814 a, dann", "nach § 1814a, dann"},
        {"Paragraf 1835 a Absatz 2 BGB", "§ 1835a Abs. 2 BGB"},
        // The full stop ends the sentence: the letter is still the section's.
        {"Das regelt Paragraf 1814 a.", "Das regelt § 1814a."},
        {"nach Paragraf 1814 a. Die Frist läuft", "nach § 1814a. Die Frist läuft"},
        {"Paragraf 1906 i. V. m. Paragraf 1831 BGB", "§ 1906 i. V. m. § 1831 BGB"},
        {"Paragraf 1835 f. BGB", "§ 1835 f. BGB"},
        {"siehe Paragraf 1835 f.", "siehe § 1835 f."},
        {"Paragraf 1835 f. und Paragraf 1836 BGB", "§ 1835 f. und § 1836 BGB"},
        {"Paragraf 1835 f., 1836", "§ 1835 f., 1836"},
        {"Paragraf 1835 ff. BGB", "§ 1835 ff. BGB"},
        {"Paragraf 1835 a. F.", "§ 1835 a. F."},
        {"Paragraf 1835 i. d. F. vom", "§ 1835 i. d. F. vom"},
        {"Paragraf 1835 a. BGB", "§ 1835 a. BGB"},
        {"Paragraf 1835 u. a. der", "§ 1835 u. a. der"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.spoken);
        EXPECT_EQ(SpokenLawReference::normalizeReferences(QString::fromUtf8(c.spoken)), QString::fromUtf8(c.written));
    }
}

TEST(SpokenLawReference, SgbWithoutAKnownBookIsTraced)
{
    clearLog();
    SpokenLawReference::normalizeReferences(QStringLiteral("paragraph 53 sgb dreizehn"));
    EXPECT_TRUE(logText().contains(QStringLiteral("SGB ohne erkennbare Buchangabe – nicht zugeordnet.")));
}

TEST_F(InsertCommands, InsertTheSectionOrSubsectionFromTheCorpus)
{
    const QString subsection1 = QStringLiteral(
        "§ 1814 Abs. 1 BGB – Voraussetzungen\n"
        "(1) Kann ein Volljähriger seine Angelegenheiten nicht besorgen, so bestellt das Gericht einen Betreuer.\n"
        "1. erstens");
    const QString whole = QStringLiteral("§ 1814 BGB – Voraussetzungen\n") + k1814Text;
    // Citations inside the statute's text are written like every other citation.
    QString wholeNormalised = whole;
    wholeNormalised.replace(QStringLiteral("§ 1816 Absatz 6."), QStringLiteral("§ 1816 Abs. 6."));
    struct Case {
        const char *spoken;
        QString written;
    };
    const Case cases[] = {
        {"füge paragraph 1814 absatz 1 bgb ein", subsection1},
        {"paragraph 1814 absatz 1 bgb einfügen", subsection1},
        {"Hier: fuege paragraph 1814 absatz 1 bgb ein. Danke", QStringLiteral("Hier: ") + subsection1 + QStringLiteral(". Danke")},
        {"füge paragraph achtzehnhundertvierzehn ein", wholeNormalised},
        // The section ends a sentence itself: the full stop after "ein" does not follow it twice.
        {"füge paragraph achtzehnhundertvierzehn ein.", wholeNormalised},
        {"füge paragraph achtzehnhundertvierzehn ein.) Weiter", wholeNormalised + QStringLiteral(") Weiter")},
        {"füge paragraph achtzehnhundertfünfzehn bgb ein", QStringLiteral("§ 1815 BGB\nUmfang")},
        {"füge paragraph 271 ein", QStringLiteral("§ 271 FamFG – Betreuungssachen\nBetreuungssachen sind …")},
        {"1815 bgb einfügen", QStringLiteral("§ 1815 BGB\nUmfang")},
        {"Bitte (füge paragraph 1815 bgb ein) danke", QStringLiteral("Bitte (§ 1815 BGB\nUmfang) danke")},
        {"füge 1814 ein", QStringLiteral("füge 1814 ein")},
        {"füge paragraph 99999 bgb ein", QStringLiteral("füge § 99999 BGB ein")},
        {"füge paragraph 271 bgb ein", QStringLiteral("füge § 271 BGB ein")},
        {"füge paragraph neunzehnhundert ein", QStringLiteral("füge § 1900 ein")},
        {"1814 einfügen", QStringLiteral("1814 einfügen")},
        // A figure spoken before the citation stays; the longest run that names a section wins.
        {"drei eins acht eins fünf bgb einfügen", QStringLiteral("drei § 1815 BGB\nUmfang")},
        {"zwei siebenundzwanzig eins famfg einfügen",
         QStringLiteral("zwei § 271 FamFG – Betreuungssachen\nBetreuungssachen sind …")},
        {"eins sgb eins bgb einfügen", QStringLiteral("eins sgb eins bgb einfügen")},
        {"eins absatz zwei achtzehnhundertfünfzehn bgb einfügen", QStringLiteral("eins absatz zwei § 1815 BGB\nUmfang")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.spoken);
        EXPECT_EQ(SpokenLawReference::process(QString::fromUtf8(c.spoken), *m_corpus), c.written);
    }
}

// A long dictation of figures is read once, not once per number word: without that, these runs
// take many minutes.
TEST_F(InsertCommands, LongRunsOfNumberWordsAreReadOnce)
{
    constexpr int kRunLength = 60'000;
    // Four words worth 2 + 17 + 100 + 43 = 162 together.
    constexpr int kGroupValue = 162;
    const QString ones = QStringLiteral("eins ").repeated(kRunLength).trimmed();
    const QString mixed = QStringLiteral("zwei siebzehn hundert dreiundvierzig ").repeated(kRunLength / 4).trimmed();
    struct Case {
        QString spoken;
        QString written;
    };
    const Case cases[] = {
        {ones, ones},
        {mixed, mixed},
        {QStringLiteral("füge paragraph ") + ones, QStringLiteral("füge § ") + QString(kRunLength, QLatin1Char('1'))},
        {QStringLiteral("paragraph ") + mixed + QStringLiteral(" bgb einfügen"),
         QStringLiteral("§ %1 BGB einfügen").arg(kGroupValue * kRunLength / 4)},
        {ones + QStringLiteral(" bgb einfügen"), ones + QStringLiteral(" bgb einfügen")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.spoken.left(40).toStdString());
        EXPECT_EQ(SpokenLawReference::process(c.spoken, *m_corpus), c.written);
    }
}

TEST_F(InsertCommands, AMissingSubsectionInsertsTheWholeSectionAndIsTraced)
{
    const QString result =
        SpokenLawReference::applyInsertCommands(QStringLiteral("füge paragraph 1814 absatz 9 bgb ein"), *m_corpus);
    EXPECT_EQ(result, QStringLiteral("§ 1814 BGB – Voraussetzungen\n") + k1814Text);
    EXPECT_TRUE(logText().contains(QStringLiteral("Absatz 9 in § 1814 nicht gefunden – ganzer Paragraph eingefügt.")));
}

TEST(SpokenLawReference, AbsatzTextTakesTheLinesOfOneSubsection)
{
    const QString text = QStringLiteral("Vorspann\n(1) eins\nweiter\n\n  (2) zwei\n(10) zehn\n(3)drei");
    struct Case {
        const char *n;
        std::optional<QString> lines;
    };
    const Case cases[] = {
        {"1", QStringLiteral("(1) eins\nweiter")},
        {"2", QStringLiteral("(2) zwei")},
        {"10", QStringLiteral("(10) zehn")},
        {"3", QStringLiteral("(3)drei")},
        {"4", std::nullopt},
        {"01", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(SpokenLawReference::absatzText(QString::fromUtf8(c.n), text), c.lines);
    }
}

TEST(SpokenLawReference, TokensJoinBackToTheTextAndCarryTheirWordKey)
{
    for (const char *text : {"", "a", "  a  b\n", "\n\n", "x\u00A0y  ", "(Paragraph, „Abs.“ — ok)", " \u0301a b"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Tokenizer::join(Tokenizer::split(QString::fromUtf8(text))), QString::fromUtf8(text));
    }
    const QList<Tokenizer::Token> tokens = Tokenizer::split(QStringLiteral(" (Paragraph, „Abs.“\n"));
    ASSERT_EQ(tokens.size(), 3);
    EXPECT_EQ(tokens[0], (Tokenizer::Token{QStringLiteral(" (Paragraph,"), QStringLiteral("paragraph")}));
    EXPECT_EQ(tokens[1], (Tokenizer::Token{QStringLiteral(" „Abs.“"), QStringLiteral("abs")}));
    EXPECT_EQ(tokens[2], (Tokenizer::Token{QStringLiteral("\n"), QString()}));

    // A replacement without leading space is kept apart from the word before it.
    EXPECT_EQ(Tokenizer::join({{QStringLiteral("a"), QStringLiteral("a")}, {QStringLiteral("§ 5"), QString()}}),
              QStringLiteral("a § 5"));
    EXPECT_EQ(Tokenizer::trailingPunctuation(QStringLiteral("bgb).“")), QStringLiteral(").“"));
    EXPECT_EQ(Tokenizer::trailingPunctuation(QStringLiteral("bgb(")), QString());
    EXPECT_EQ(Tokenizer::leadingWhitespace(QStringLiteral(" \n\tx ")), QStringLiteral(" \n\t"));
    EXPECT_EQ(Tokenizer::leadingPunctuation(QStringLiteral(" („§")), QStringLiteral("(„"));
}

TEST(LawReference, FormatsThePartsInFixedOrder)
{
    LawReference reference;
    reference.sectionID = QStringLiteral("1814");
    EXPECT_EQ(reference.formatted(), QStringLiteral("§ 1814"));
    reference.nummer = QStringLiteral("2");
    reference.law = QStringLiteral("BGB");
    reference.absatz = QStringLiteral("1");
    reference.satz = QStringLiteral("3");
    EXPECT_EQ(reference.formatted(), QStringLiteral("§ 1814 Abs. 1 Satz 3 Nr. 2 BGB"));
}
