#include "legal/GermanNumberWords.h"
#include "legal/LegalCorpus.h"
#include "legal/SpokenLawReference.h"
#include "text/TextHelpers.h"

#include "support/LegalFixtures.h"
#include "support/ReferenceSpokenLawReference.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace LegalFixtures;

namespace {

// Dictations made of the words where the hash-free passes could part from the ones they replace:
// number words in every form and case, the markers, laws, insert words, words that only look like
// them, punctuation glued on, and white space and marks of several kinds between the words.
const QList<QString> &vocabulary()
{
    static const QList<QString> words = [] {
        QList<QString> list;
        for (const char16_t *w :
             {u"null", u"ein", u"eins", u"eine", u"zwei", u"zwo", u"drei", u"vier", u"fünf", u"fuenf", u"sechs",
              u"sieben", u"acht", u"neun", u"zehn", u"elf", u"zwölf", u"zwoelf", u"dreizehn", u"vierzehn",
              u"achtzehn", u"zwanzig", u"dreißig", u"dreissig", u"DREI\u1E9EIG", u"fünfzig", u"neunzig",
              u"hundert", u"tausend", u"achtzehnhundertvierzehn", u"Achtzehnhundertfünfzehn", u"einhundertzwei",
              u"zweiundzwanzig", u"tausendtausend", u"hunderttausend", u"zweihundertsiebenundzwanzig",
              u"fu\u0308nf", u"F\u00DCNF", u"achtund", u"undzwanzig", u"neunhundertneunundneunzigtausend",
              u"paragraph", u"Paragraph", u"PARAGRAF", u"paragraphen", u"parapgraph", u"§", u"(paragraph",
              u"paragraph,", u"para", u"Paradies", u"absatz", u"Abs.", u"abs", u"satz", u"nummer", u"nr",
              u"Nr.", u"ziffer", u"bgb", u"BGB", u"b", u"g", u"a", u"o", u"s", u"sgb", u"sozialgesetzbuch",
              u"zwölftes", u"xii", u"famfg", u"fam", u"f", u"bürgerliches", u"gesetzbuch", u"zpo", u"stgb",
              u"füge", u"Füge", u"FÜGE", u"fuege", u"Fu\u0308ge", u"ein", u"ein.", u"einfügen", u"Einfügen",
              u"einfuegen", u"einfügen.", u"gefüge", u"1814", u"1815", u"271", u"5", u"12", u"\u0663",
              u"der", u"und", u"hausbesuch", u"ist", u"nach", u"–", u"(", u")", u",", u".", u"\u201Ebgb\u201C",
              u"K\u212A", u"\u0130", u"stra\u00DFe"})
            list.append(QString::fromUtf16(w));
        return list;
    }();
    return words;
}

const QList<QString> &separators()
{
    static const QList<QString> list = {QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(" "),
                                        QStringLiteral("  "), QStringLiteral("\n"), QStringLiteral("\t"),
                                        QStringLiteral("\u00A0"), QStringLiteral(" \u0308"), QString()};
    return list;
}

QList<QString> dictations(int count)
{
    std::mt19937 random(24);
    std::uniform_int_distribution<int> length(0, 24);
    std::uniform_int_distribution<int> word(0, int(vocabulary().size()) - 1);
    std::uniform_int_distribution<int> separator(0, int(separators().size()) - 1);
    QList<QString> texts = {QString(), QStringLiteral(" "),
                            QStringLiteral("füge paragraph achtzehnhundertvierzehn absatz zwei b g b ein"),
                            QStringLiteral("eins acht eins vier bgb einfügen und paragraph 271 famfg.")};
    for (int n = 0; n < count; ++n) {
        QString text;
        for (int k = length(random); k > 0; --k)
            text += vocabulary()[word(random)] + separators()[separator(random)];
        texts << text;
    }
    return texts;
}

class Equivalence : public ::testing::Test {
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

    QTemporaryDir m_dir;
    std::unique_ptr<LegalCorpus> m_corpus;
};

} // namespace

TEST_F(Equivalence, TheLawReferencePassGivesWhatItGaveBefore)
{
    int failures = 0;
    int changed = 0;
    for (const QString &text : dictations(6000)) {
        const QString expected = ReferenceSpokenLawReference::process(text, *m_corpus);
        const QString actual = SpokenLawReference::process(text, *m_corpus);
        changed += expected != toNfc(text) ? 1 : 0;
        if (actual != expected && ++failures <= 5)
            ADD_FAILURE() << "process(" << qPrintable(text) << ") gave " << qPrintable(actual) << " instead of "
                          << qPrintable(expected);
        if (SpokenLawReference::normalizeReferences(text) != ReferenceSpokenLawReference::normalizeReferences(text)
            && ++failures <= 5)
            ADD_FAILURE() << "normalizeReferences(" << qPrintable(text) << ") differs";
        if (SpokenLawReference::applyInsertCommands(text, *m_corpus)
                != ReferenceSpokenLawReference::applyInsertCommands(text, *m_corpus)
            && ++failures <= 5)
            ADD_FAILURE() << "applyInsertCommands(" << qPrintable(text) << ") differs";
        if (SpokenLawReference::Tokenizer::split(text) != ReferenceSpokenLawReference::Tokenizer::split(text)
            && ++failures <= 5)
            ADD_FAILURE() << "split(" << qPrintable(text) << ") differs";
    }
    // The dictations must reach the readings, not only the text kept as it was.
    EXPECT_GT(changed, 1000);
}

TEST(NumberWordsEquivalence, EveryWordReadsAsBefore)
{
    // Every vocabulary word, and random strings of the letters number words are made of, with case,
    // blanks, marks and characters whose lower case leaves Latin-1.
    QList<QString> words = vocabulary();
    const QString letters = QStringLiteral("einszwodrvfüuchtbalgß ÜEINSZHUNDERTAUSG\t\u00A0\u0085\u1E9E\u0130\u212A\u0308x");
    std::mt19937 random(7);
    std::uniform_int_distribution<int> length(0, 30);
    std::uniform_int_distribution<int> pick(0, int(letters.size()) - 1);
    for (int n = 0; n < 40000; ++n) {
        QString word;
        for (int k = length(random); k > 0; --k)
            word += letters[pick(random)];
        words << word;
    }
    // Compounds long enough to overflow, and longer than the lowering buffer.
    words << QStringLiteral("neunhundertneunundneunzigtausend").repeated(8) << QStringLiteral("tausend").repeated(40);
    int failures = 0;
    for (const QString &word : words) {
        const std::optional<qint64> expected = ReferenceGermanNumberWords::parseWord(word);
        if (GermanNumberWords::parseWord(word) != expected && ++failures <= 5)
            ADD_FAILURE() << "parseWord(" << qPrintable(word) << ")";
        if (wordKey(word) != ReferenceSpokenLawReference::Tokenizer::normalize(word) && ++failures <= 5)
            ADD_FAILURE() << "wordKey(" << qPrintable(word) << ")";
        const QStringList run = word.split(QLatin1Char(' '));
        if (GermanNumberWords::digits(run) != ReferenceGermanNumberWords::digits(run) && ++failures <= 5)
            ADD_FAILURE() << "digits(" << qPrintable(word) << ")";
    }
}
