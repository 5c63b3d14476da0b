#include "legal/GermanNumberWords.h"
#include "legal/LegalCorpus.h"
#include "legal/SpokenLawReference.h"
#include "text/TextHelpers.h"

#include "support/LegalFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using namespace LegalFixtures;
namespace Tokenizer = SpokenLawReference::Tokenizer;

namespace {

// What the law-reference pass makes of whole dictations, each row read against the rules of the
// pass: the markers, the number words in every form, the letter after a number, Absatz, Satz and
// Nummer in any order, the laws' spoken names and the books of the SGB, the insert commands in
// front of and behind the reference, and white space and punctuation kept around it. `inserted`
// and `cited` are the two halves of the pass where a command inserted a section; elsewhere the
// insertion leaves the text as it is and the citation gives `written`.
struct Case {
    const char *spoken;
    const char *written;
    const char *inserted = nullptr;
    const char *cited = nullptr;
};

// Dictations in a guardian's words.
const Case kDictated[] = {
    {"Die Genehmigung nach paragraph 1829 absatz 1 satz 1 bgb liegt vor.",
     "Die Genehmigung nach § 1829 Abs. 1 Satz 1 BGB liegt vor."},
    {"Gemäß Paragraf achtzehnhundertachtunddreißig Absatz zwei BGB beantrage ich",
     "Gemäß § 1838 Abs. 2 BGB beantrage ich"},
    {"Die Vergütung richtet sich nach paragraph 4 absatz 1 nummer 2 vbvg.", "Die Vergütung richtet sich nach § 4 Abs. 1 Nr. 2 VBVG."},
    {"Wohnungsauflösung nach paragraph 1833 absatz 3 nummer 1 b g b.", "Wohnungsauflösung nach § 1833 Abs. 3 Nr. 1 BGB."},
    {"Es gilt paragraph 5 nummer 2 absatz 1 bgb.", "Es gilt § 5 Abs. 1 Nr. 2 BGB."},
    {"paragraph 5 satz 1 satz 2", "§ 5 Satz 2"},
    {"paragraph 1 ziffer 3 rbeg", "§ 1 Nr. 3 RBEG"},
    {"paragraph 3 nr 4 wbvg", "§ 3 Nr. 4 WBVG"},
    {"Paragraph 1814 Abs. 1 BGB", "§ 1814 Abs. 1 BGB"},
    {"paragraph eins acht drei fünf absatz eins bgb", "§ 1835 Abs. 1 BGB"},
    {"Leistungen nach paragraph 53 sozialgesetzbuch zwölftes wurden beantragt", "Leistungen nach § 53 SGB XII wurden beantragt"},
    {"Der Antrag nach paragraph 44 s g b zehn ist gestellt", "Der Antrag nach § 44 SGB X ist gestellt"},
    {"Nach paragraph 7 sgb zwei und paragraph 19 sgb drei", "Nach § 7 SGB II und § 19 SGB III"},
    {"paragraph 53 sgb dreizehn", "§ 53 sgb dreizehn"},
    {"Das Betreuungsgericht hat nach paragraph 271 fam f g entschieden", "Das Betreuungsgericht hat nach § 271 FamFG entschieden"},
    {"paragraph 15 b t o g", "§ 15 BtOG"},
    {"paragraph 35 a o", "§ 35 AO"},
    {"paragraph 240 strafgesetzbuch", "§ 240 StGB"},
    {"paragraph 24 wohngeldgesetz", "§ 24 WoGG"},
    {"paragraph 305 inso", "§ 305 InsO"},
    {"paragraph 1 vw v f g", "§ 1 VwVfG"},
    {"paragraph 5 bürgerliches gesetzbuch", "§ 5 BGB"},
    {"paragraph 850 c zpo", "§ 850c ZPO"},
    {"paragraph 850c zpo", "paragraph 850c zpo"},
    {"paragraph 1814 und paragraph 1815 bgb", "§ 1814 und § 1815 BGB"},
    {"Der Betreute (paragraph 1814 bgb) wünscht", "Der Betreute (§ 1814 BGB) wünscht"},
    {"(vgl. paragraph 1821 bgb)", "(vgl. § 1821 BGB)"},
    {"Siehe paragraph 1814 absatz", "Siehe § 1814 absatz"},
    {"abs. 2 bgb ohne paragraph", "abs. 2 bgb ohne paragraph"},
    {"Ich zitiere: füge paragraph 1814 absatz 2 bgb ein", "Ich zitiere: § 1814 Abs. 2 BGB – Voraussetzungen\n(2) Zwei.",
     "Ich zitiere: § 1814 Abs. 2 BGB – Voraussetzungen\n(2) Zwei.", "Ich zitiere: füge § 1814 Abs. 2 BGB ein"},
    {"füge paragraph 1814 ein", "§ 1814 BGB – Voraussetzungen\n(1) Eins.\n(2) Zwei.",
     "§ 1814 BGB – Voraussetzungen\n(1) Eins.\n(2) Zwei.", "füge § 1814 ein"},
    {"paragraph 5 bgb einfügen", "§ 5 BGB\nFünf", "§ 5 BGB\nFünf", "§ 5 BGB einfügen"},
    {"füge paragraph fünf ein", "§ 5 BGB\nFünf", "§ 5 BGB\nFünf", "füge § 5 ein"},
    {"füge paragraph 1815 absatz 3 bgb ein", "§ 1815 BGB\nUmfang", "§ 1815 BGB\nUmfang", "füge § 1815 Abs. 3 BGB ein"},
    {"füge paragraph 271 famfg ein.", "§ 271 FamFG – Betreuungssachen\nBetreuungssachen sind ….",
     "§ 271 FamFG – Betreuungssachen\nBetreuungssachen sind ….", "füge § 271 FamFG ein."},
    {"Bitte paragraph 1814 bgb einfügen, danke", "Bitte § 1814 BGB – Voraussetzungen\n(1) Eins.\n(2) Zwei., danke",
     "Bitte § 1814 BGB – Voraussetzungen\n(1) Eins.\n(2) Zwei., danke", "Bitte § 1814 BGB einfügen, danke"},
    {"füge paragraph 9 bgb ein", "füge § 9 BGB ein"},
};

// Dictations made of the words where the pass could go wrong: number words in every form, the
// markers, laws, insert words, words that only look like them, punctuation glued on, and white
// space of several kinds between the words.
const Case kMixed[] = {
        {"", ""},
        {" ", " "},
        {"§ ein. ", "§ 1. "},
        {"neunzig § ein. ", "neunzig § 1. "},
        {"Paragraph\tsechs\t", "§ 6\t"},
        {"paragraph\u00A01815\u00A0g\n", "§ 1815g\n"},
        {"abs\nParagraph ein.  ", "abs\n§ 1.  "},
        {"achtund neun PARAGRAF\n5 ", "achtund neun § 5 "},
        {"sieben parapgraph 1815  ", "sieben § 1815  "},
        {"parapgraph\tein. Füge 1814\u00A0", "§ 1. Füge 1814\u00A0"},
        {"(paragraph  einhundertzwei\n", "(§ 102\n"},
        {"ziffer  eine paragraphen fünf", "ziffer  eine § 5"},
        {"paragraphen\nfuenf  famfg\ng ein\u00A0", "§ 5 FamFG\ng ein\u00A0"},
        {"paragraph eine\nziffer nr\n12 elf\t", "§ 1\nziffer nr\n12 elf\t"},
        {"PARAGRAF achtzehnhundertvierzehn  ", "§ 1814  "},
        {"PARAGRAF  einhundertzwei  und\tgefüge ", "§ 102  und\tgefüge "},
        {"(paragraph sieben  a\tsechs\nzwoelf\nein ", "(§ 7a\tsechs\nzwoelf\nein "},
        {"§  eins  „bgb“ FÜGE\t(paragraph fuege\u00A0§\n", "§ 1 BGB“ FÜGE\t(paragraph fuege\u00A0§\n"},
        {")  paragraphen\ttausendtausend dreissig  ", ")  § 2030  "},
        {"undzwanzig  (paragraph\ntausendtausendein ", "undzwanzig  (§ 2001 "},
        {"dreizehn\nPARAGRAF\tParagraph 5\tnr einfügen\t", "dreizehn\nPARAGRAF\t§ 5\tnr einfügen\t"},
        {"„bgb“ hausbesuch Nr. nummer (paragraph  ein\u00A0", "„bgb“ hausbesuch Nr. nummer (§ 1\u00A0"},
        {"BGB\ndrei para PARAGRAF\u00A0vier  sozialgesetzbuch ", "BGB\ndrei para § 4  sozialgesetzbuch "},
        {"nummer sozialgesetzbuch\tfüge\nPARAGRAF FÜNF\ta  ", "nummer sozialgesetzbuch\tfüge\n§ 5a  "},
        {"paragraph,  dreizehn\t„bgb“FÜGE\tein xii\u00A0zwoelf ", "§ 13\t„bgb“FÜGE\tein xii\u00A0zwoelf "},
        {"zwei parapgraph satz paragraph\u00A0einhundertzwei\t", "zwei parapgraph satz § 102\t"},
        {"achtzehnhundertvierzehn einfügen (paragraph\nzwo  ", "achtzehnhundertvierzehn einfügen (§ 2  "},
        {"Paragraph zpo achtund  vier\ttausend\nabs\t§  zwanzig", "Paragraph zpo achtund  vier\ttausend\nabs\t§ 20"},
        {"nr\tFÜNF fam\u00A0eins PARAGRAF\nhunderttausend ziffereins\u00A0", "nr\tFÜNF fam\u00A0eins § 100000 ziffereins\u00A0"},
        {"paragraph\u00A0ein §\u00A0zwo\ttausendtausendparagraphen § drei", "§ 1 § 2\ttausendtausendparagraphen § 3"},
        {"ist zweihundertsiebenundzwanzig paragraphen achtzehn\t", "ist zweihundertsiebenundzwanzig § 18\t"},
        {"parapgraph  zwei\n12\nzpo  nummer\u00A0ein\nabs bürgerliches\n", "§ 2\n12\nzpo  nummer\u00A0ein\nabs bürgerliches\n"},
        {"parapgraph\nFÜNF  o\t1814 einfügen.hundert\nparagraph, 1814", "§ 5o\t1814 einfügen.hundert\n§ 1814"},
        {"PARAGRAF elf acht\n1815 12 gesetzbuch FÜNF\ntausendtausend ", "§ 118\n1815 12 gesetzbuch FÜNF\ntausendtausend "},
        {"eins acht eins vier bgb einfügen und paragraph 271 famfg.", "§ 1814 BGB – Voraussetzungen\n(1) Eins.\n(2) Zwei. und § 271 FamFG.", "§ 1814 BGB – Voraussetzungen\n(1) Eins.\n(2) Zwei. und paragraph 271 famfg.", "eins acht eins vier bgb einfügen und § 271 FamFG."},
        {"gefüge – „bgb“\tPARAGRAF s\tPARAGRAF\tvierzehn Abs. einfügen\n", "gefüge – „bgb“\tPARAGRAF s\t§ 14 Abs. einfügen\n"},
        {"paragraphen  neunhundertneunundneunzigtausend §\t5 hundert ", "§ 999000 § 5 hundert "},
        {"füge paragraph achtzehnhundertvierzehn absatz zwei b g b ein", "§ 1814 Abs. 2 BGB – Voraussetzungen\n(2) Zwei.", "§ 1814 Abs. 2 BGB – Voraussetzungen\n(2) Zwei.", "füge § 1814 Abs. 2 BGB ein"},
        {"dreißig\n§ zwoelf  absnull tausend\u00A0gefüge neunzig g\to der\u00A0fam ", "dreißig\n§ 12  absnull tausend\u00A0gefüge neunzig g\to der\u00A0fam "},
        {"nach  zpo\tachtzehn\tziffer\tacht PARAGRAF\t271 eins\u00A0acht\u00A0straße ", "nach  zpo\tachtzehn\tziffer\tacht § 271 eins\u00A0acht\u00A0straße "},
        {"hundert\u00A0nr der\tparagraph tausendtausend  ein. zwoelf  zwanzig ", "hundert\u00A0nr der\t§ 2033 "},
        {"xii einfügen 1815vier271\tfamfg\u00A0paragraph,\nein\tnull\u00A0Einfügen\tBGB ", "xii einfügen 1815vier271\tfamfg\u00A0§ 10\u00A0Einfügen\tBGB "},
        {"zwölftes zehn zpo\u00A0Paragraph neunzig\nf achtzehnhundertvierzehn g ", "zwölftes zehn zpo\u00A0§ 90f achtzehnhundertvierzehn g "},
        {"ein undzwanzig\nder\nEinfügen\u00A0zwanzig\tb fünfzig\nzpo\u00A0paragraph\nfuenf ", "ein undzwanzig\nder\nEinfügen\u00A0zwanzig\tb fünfzig\nzpo\u00A0§ 5 "},
        {"famfg nach Abs. paragraph, achtzehnhundertvierzehn asechsParadies\t", "famfg nach Abs. § 1814 asechsParadies\t"},
        {"Nr. paragraphen\thunderttausend\tzwei\tdrei\nzwölf\u00A0fam\tzpo\u00A0dreissigsatz\t", "Nr. § 100017\u00A0fam\tzpo\u00A0dreissigsatz\t"},
        {"achtzehnhundertvierzehn\u00A0sozialgesetzbuch\nparapgraph\nzehn zwölftes  ,  ", "achtzehnhundertvierzehn\u00A0sozialgesetzbuch\n§ 10 zwölftes  ,  "},
        {"dreißig\tsgb\tstraße absatz\t) neunzig\nParagraph zwo\nsgbsozialgesetzbuch ", "dreißig\tsgb\tstraße absatz\t) neunzig\n§ 2\nsgbsozialgesetzbuch "},
};

class SpokenLawDictations : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString path = m_dir.filePath(QStringLiteral("LegalCorpus.deflate"));
        writeCorpus(path, {QStringLiteral("g"),
                           {law(QStringLiteral("BGB"), {section(QStringLiteral("1814"), QStringLiteral("Voraussetzungen"),
                                                                QStringLiteral("(1) Eins.\n(2) Zwei.")),
                                                        section(QStringLiteral("5"), QString(), QStringLiteral("Fünf")),
                                                        section(QStringLiteral("1815"), QString(), QStringLiteral("Umfang"))}),
                            law(QStringLiteral("FamFG"), {section(QStringLiteral("271"), QStringLiteral("Betreuungssachen"),
                                                                  QStringLiteral("Betreuungssachen sind …"))})}});
        m_corpus = std::make_unique<LegalCorpus>(LegalCorpus::Locations{QString(), path});
    }

    void check(const Case &c)
    {
        const QString spoken = QString::fromUtf8(c.spoken);
        SCOPED_TRACE(c.spoken);
        EXPECT_EQ(SpokenLawReference::process(spoken, *m_corpus), QString::fromUtf8(c.written));
        EXPECT_EQ(SpokenLawReference::applyInsertCommands(spoken, *m_corpus), c.inserted ? QString::fromUtf8(c.inserted) : spoken);
        EXPECT_EQ(SpokenLawReference::normalizeReferences(spoken), QString::fromUtf8(c.cited ? c.cited : c.written));
        EXPECT_EQ(Tokenizer::join(Tokenizer::split(spoken)), spoken);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<LegalCorpus> m_corpus;
};

} // namespace

TEST_F(SpokenLawDictations, DictatedReferencesAreWrittenAndInsertedAsTheRulesSay)
{
    for (const Case &c : kDictated)
        check(c);
}

TEST_F(SpokenLawDictations, MixedWordsNearTheRulesKeepWhatIsNoReference)
{
    for (const Case &c : kMixed)
        check(c);
}

// A section letter followed by its own full stop ("f.", "folgende") is no letter of the section.
TEST_F(SpokenLawDictations, ALetterWithItsOwnFullStopIsNoSectionLetter)
{
    const Case cases[] = {
        {"Paragraf 1835 f. BGB", "§ 1835 f. BGB"},
        {"Paragraf 1906 i. V. m. Paragraf 1831 BGB", "§ 1906 i. V. m. § 1831 BGB"},
    };
    for (const Case &c : cases)
        check(c);
}

TEST(SpokenLawNumberWords, WordsRunsAndKeysReadAsTheRulesSay)
{
    struct Word {
        const char *word;
        std::optional<qint64> value;
    };
    const Word words[] = {
        {"null", 0}, {"Null", 0}, {"ein", 1}, {"eins", 1}, {"eine", 1}, {"zwo", 2}, {" zwo ", 2}, {"drei", 3},
        {"fünf", 5}, {"fuenf", 5}, {"F\u00DCNF", 5}, {"zwölf", 12}, {"zwoelf", 12}, {"dreizehn", 13}, {"achtzehn", 18},
        {"zwanzig", 20}, {"dreißig", 30}, {"dreissig", 30}, {"Dreißig", 30}, {"DREI\u1E9EIG", 30}, {"fünfzig", 50},
        {"neunzig", 90}, {"einundzwanzig", 21}, {"zweiundzwanzig", 22}, {"neunundneunzig", 99}, {"hundert", 100},
        {"tausend", 1000}, {"einhundertzwei", 102}, {"elfhundert", 1100}, {"achtzehnhundertvierzehn", 1814},
        {"Achtzehnhundertfünfzehn", 1815}, {"zweihundertsiebenundzwanzig", 227}, {"tausendtausend", 2000},
        {"zweitausenddreihundertvierundfünfzig", 2354}, {"hunderttausend", 100000},
        {"neunhundertneunundneunzigtausend", 999000},
        {"elfundzwanzig", std::nullopt}, {"undzwanzig", std::nullopt}, {"achtund", std::nullopt},
        {"hundertundeins", std::nullopt}, {"acht,", std::nullopt}, {"ein.", std::nullopt}, {"", std::nullopt},
        {"  ", std::nullopt}, {"paragraph", std::nullopt}, {"Paradies", std::nullopt}, {"gefüge", std::nullopt},
        {"1814", std::nullopt}, {"zwölftes", std::nullopt},
    };
    for (const Word &w : words)
        EXPECT_EQ(GermanNumberWords::parseWord(QString::fromUtf8(w.word)), w.value) << w.word;

    struct Run {
        QStringList words;
        std::optional<QString> digits;
    };
    const Run runs[] = {
        {{"eins", "acht", "eins", "vier"}, QStringLiteral("1814")},
        {{"zwanzig", "drei"}, QStringLiteral("203")},
        {{"hundert", "zwei"}, QStringLiteral("102")},
        {{"zwei", "hundert"}, QStringLiteral("102")},
        {{"tausendtausend", "dreissig"}, QStringLiteral("2030")},
        {{"null", "fünf"}, QStringLiteral("05")},
        {{"siebzehn"}, QStringLiteral("17")},
        {{"achtzehnhundertvierzehn"}, QStringLiteral("1814")},
        {{"eins", "bgb"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Run &r : runs)
        EXPECT_EQ(GermanNumberWords::digits(r.words), r.digits) << r.words.join(u' ').toStdString();

    struct Key {
        const char *word;
        const char *key;
    };
    const Key keys[] = {
        {"(Paragraph,", "paragraph"}, {"\u201Ebgb\u201C", "bgb"}, {"Abs.", "abs"}, {"FÜGE", "füge"},
        {"einfügen.", "einfügen"}, {"DREI\u1E9EIG", "dreißig"}, {"–", ""}, {"stra\u00DFe", "straße"},
    };
    for (const Key &k : keys)
        EXPECT_EQ(wordKey(QString::fromUtf8(k.word)), QString::fromUtf8(k.key)) << k.word;
}
