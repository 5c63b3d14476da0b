#include "text/RuleBasedEnhancer.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

namespace {

struct Case {
    const char *name;
    QString input;
    QString expected;
};

void expectCleanUp(const Case *begin, const Case *end)
{
    for (const Case *c = begin; c != end; ++c) {
        SCOPED_TRACE(c->name);
        EXPECT_EQ(RuleBasedEnhancer::cleanUp(c->input), c->expected);
    }
}

} // namespace

TEST(RuleBasedEnhancer, FillersHedgesOpenersAndSelfCorrections)
{
    const Case cases[] = {
        {"filler, opener and correction", QStringLiteral("ähm also wir treffen uns am Montag nein am Dienstag"),
         QStringLiteral("Wir treffen uns am Dienstag.")},
        {"two hedges", QStringLiteral("das ist sozusagen quasi fertig"), QStringLiteral("Das ist fertig.")},
        {"two-word hedge", QStringLiteral("das war halt eben so"), QStringLiteral("Das war so.")},
        {"stutter", QStringLiteral("der Betreute hat hat keine Einwände"),
         QStringLiteral("Der Betreute hat keine Einwände.")},
        {"stutter keeps the first letter case", QStringLiteral("Heute heute heute kam er"),
         QStringLiteral("Heute kam er.")},
        {"a part of a word is no repetition", QStringLiteral("das Haus Hausarzt"), QStringLiteral("Das Haus Hausarzt.")},
        {"stutter in another letter case beyond ASCII", QStringLiteral("Über über den Antrag"),
         QStringLiteral("Über den Antrag.")},
        {"stutter with a case partner beyond Latin-1", QStringLiteral("wir \u017Find sind da"),
         QStringLiteral("Wir \u017Find da.")},
        {"filler in capitals", QStringLiteral("ÄHM, der Termin"), QStringLiteral("Der Termin.")},
        {"signal inside the text is always dropped", QStringLiteral("Er sagte nein dazu"),
         QStringLiteral("Er sagte dazu.")},
        {"signal as first word stays", QStringLiteral("nein das stimmt nicht"), QStringLiteral("Nein das stimmt nicht.")},
        {"signal as last word stays", QStringLiteral("das stimmt nicht nein"), QStringLiteral("Das stimmt nicht nein.")},
        {"nothing earlier to correct", QStringLiteral("um 10 Uhr korrektur 11 Uhr komma danke"),
         QStringLiteral("Um 10 Uhr 11 Uhr, danke.")},
        {"correction reaches six words back",
         QStringLiteral("am Montag um zehn Uhr in der Kanzlei vielmehr am Dienstag"),
         QStringLiteral("Am Montag um zehn Uhr in der Kanzlei am Dienstag.")},
        {"correction within six words", QStringLiteral("wir treffen uns am Montag um zehn vielmehr am Dienstag"),
         QStringLiteral("Wir treffen uns am Dienstag.")},
        {"filler with its comma", QStringLiteral("Hm, ich weiß nicht"), QStringLiteral("Ich weiß nicht.")},
        {"filler tja", QStringLiteral("tja die Frist läuft ab"), QStringLiteral("Die Frist läuft ab.")},
        {"filler only as a whole word", QStringLiteral("ein ähnlicher Fall"), QStringLiteral("Ein ähnlicher Fall.")},
        {"opener after a sentence end", QStringLiteral("Okay, dann bis morgen punkt gut wir sehen uns"),
         QStringLiteral("Dann bis morgen. Wir sehen uns.")},
        {"opener only at a sentence start", QStringLiteral("das ist gut so"), QStringLiteral("Das ist gut so.")},
    };
    expectCleanUp(std::begin(cases), std::end(cases));
}

// An opener is dropped only where more of its sentence follows: a sentence of that word alone is
// what was said.
TEST(RuleBasedEnhancer, AnOpenerThatIsItsWholeSentenceStays)
{
    const Case cases[] = {
        {"the answer after a question", QStringLiteral("Wie war's Punkt gut"), QStringLiteral("Wie war's. Gut.")},
        {"a dictation of one opener", QStringLiteral("okay"), QStringLiteral("Okay.")},
        {"an opener with its own mark", QStringLiteral("Ist das so in Ordnung Fragezeichen okay Ausrufezeichen"),
         QStringLiteral("Ist das so in Ordnung? Okay!")},
        {"a sentence of its own before the next", QStringLiteral("gut Punkt dann machen wir das so"),
         QStringLiteral("Gut. Dann machen wir das so.")},
        {"two words alone", QStringLiteral("Der Termin steht Punkt nun ja"), QStringLiteral("Der Termin steht. Nun ja.")},
        {"alone on its line", QStringLiteral("gut neue Zeile der Termin steht"), QStringLiteral("Gut\nDer Termin steht.")},
        // Where the sentence goes on, it still goes, with its comma.
        {"before the rest of its sentence", QStringLiteral("Gut Komma dann machen wir das so"),
         QStringLiteral("Dann machen wir das so.")},
        {"after a sentence end", QStringLiteral("also der Termin steht Punkt nun ja wir warten ab"),
         QStringLiteral("Der Termin steht. Wir warten ab.")},
        {"two before the rest", QStringLiteral("also gut wir fangen an"), QStringLiteral("Wir fangen an.")},
        {"two alone", QStringLiteral("also gut Punkt"), QStringLiteral("Also gut.")},
    };
    expectCleanUp(std::begin(cases), std::end(cases));
}

TEST(RuleBasedEnhancer, PunctuationSpacingAndClosingMark)
{
    const Case cases[] = {
        {"empty", QString(), QString()},
        {"only whitespace", QStringLiteral(" \n\t "), QString()},
        {"only a filler", QStringLiteral("ähm"), QString()},
        {"question keeps its mark", QStringLiteral("kommt er morgen fragezeichen"), QStringLiteral("Kommt er morgen?")},
        {"exclamation keeps its mark", QStringLiteral("sofort ausrufezeichen"), QStringLiteral("Sofort!")},
        {"a digit at the end gets a full stop", QStringLiteral("die Frist beträgt 14"),
         QStringLiteral("Die Frist beträgt 14.")},
        {"doubled marks collapse", QStringLiteral("wirklich?? das stimmt punkt punkt"), QStringLiteral("Wirklich? Das stimmt.")},
        {"blanks before marks go, one after", QStringLiteral("eins , zwei ;drei"), QStringLiteral("Eins, zwei; drei.")},
        {"sentence starts and paragraphs", QStringLiteral("erster satz punkt zweiter satz neuer absatz dritter"),
         QStringLiteral("Erster satz. Zweiter satz\n\nDritter.")},
        {"more than one blank line shrinks to one", QStringLiteral("oben\n\n\n\nunten"), QStringLiteral("Oben\n\nUnten.")},
        {"full upper-case mapping", QStringLiteral("ßtraße"), QStringLiteral("SStraße.")},
    };
    expectCleanUp(std::begin(cases), std::end(cases));
}

// Mended faults: each row failed before.
TEST(RuleBasedEnhancer, KeepsWhatTheDictationMeant)
{
    const Case cases[] = {
        // The noun guard of the spoken commands holds here as well.
        {"noun before a verb", QStringLiteral("der Punkt ist klar"), QStringLiteral("Der Punkt ist klar.")},
        {"noun after an article", QStringLiteral("ein komma fehlt hier"), QStringLiteral("Ein komma fehlt hier.")},
        {"noun at the start before a verb", QStringLiteral("Doppelpunkt ist gemeint"),
         QStringLiteral("Doppelpunkt ist gemeint.")},
        {"spoken mark next to a noun use", QStringLiteral("der Punkt ist klar punkt weiter"),
         QStringLiteral("Der Punkt ist klar. Weiter.")},
        // German doubles articles and pronouns in grammatical sentences.
        {"doubled article", QStringLiteral("die Frau, die die Akte führt"), QStringLiteral("Die Frau, die die Akte führt.")},
        {"doubled pronoun, other case", QStringLiteral("ich weiß, dass sie Sie anruft"),
         QStringLiteral("Ich weiß, dass sie Sie anruft.")},
        {"doubled es", QStringLiteral("ob es es schafft"), QStringLiteral("Ob es es schafft.")},
        {"other words still lose their stutter", QStringLiteral("wir müssen müssen das prüfen"),
         QStringLiteral("Wir müssen das prüfen.")},
        // Amounts, times and addresses stay whole.
        {"amount", QStringLiteral("der Betrag ist 1.500,50 Euro"), QStringLiteral("Der Betrag ist 1.500,50 Euro.")},
        {"time", QStringLiteral("um 14:30 Uhr"), QStringLiteral("Um 14:30 Uhr.")},
        {"e-mail address", QStringLiteral("schreiben Sie an info@betreuung.de"),
         QStringLiteral("Schreiben Sie an info@betreuung.de.")},
        {"host name", QStringLiteral("siehe www.gericht.de punkt danke"), QStringLiteral("Siehe www.gericht.de. Danke.")},
        // A full stop inside a word ends no sentence: no capital after it.
        {"date inside the sentence", QStringLiteral("am 05.03.2026 ist er da"), QStringLiteral("Am 05.03.2026 ist er da.")},
        // The points of legal German's abbreviations end no sentence.
        {"abbreviation with blanks", QStringLiteral("z. B. das Amt"), QStringLiteral("Z. B. das Amt.")},
        {"abbreviation without blanks", QStringLiteral("z.B. das Amt"), QStringLiteral("Z. B. das Amt.")},
        {"abbreviations inside the sentence",
         QStringLiteral("das Amt bzw. die Behörde gem. Abs. 2 Nr. 3 usw. und ggf. u. a. die Akte, vgl. Az. 12 auf S. 4"),
         QStringLiteral("Das Amt bzw. die Behörde gem. Abs. 2 Nr. 3 usw. und ggf. u. a. die Akte, vgl. Az. 12 auf S. 4.")},
        {"three parts in any case", QStringLiteral("§ 1 I. v. M. dem Gesetz"), QStringLiteral("§ 1 I. v. M. dem Gesetz.")},
        {"a word ending like one still ends its sentence", QStringLiteral("das war im Bus. dann kam er"),
         QStringLiteral("Das war im Bus. Dann kam er.")},
        {"a part alone is no abbreviation", QStringLiteral("es galt Variante u. dann ging er"),
         QStringLiteral("Es galt Variante u. Dann ging er.")},
        // A filler right before a dictated paragraph does not take the paragraph with it.
        {"filler before a paragraph", QStringLiteral("erster Teil ähm neuer Absatz zweiter Teil"),
         QStringLiteral("Erster Teil\n\nZweiter Teil.")},
        {"hedge before a line break", QStringLiteral("erster Teil quasi\nzweiter Teil"),
         QStringLiteral("Erster Teil\nZweiter Teil.")},
    };
    expectCleanUp(std::begin(cases), std::end(cases));
}

TEST(RuleBasedEnhancer, GuardedSpokenPunctuationReplacesOnlyMarkUses)
{
    const Case cases[] = {
        {"marks", QStringLiteral("Sehr geehrte Damen und Herren Komma wir bitten Sie Punkt"),
         QStringLiteral("Sehr geehrte Damen und Herren, wir bitten Sie.")},
        {"noun after a determiner", QStringLiteral("der wichtige Punkt Komma den wir klären"),
         QStringLiteral("der wichtige Punkt, den wir klären")},
        {"noun before a verb with its own comma", QStringLiteral("das Komma, war falsch"),
         QStringLiteral("das Komma, war falsch")},
        {"word with attached punctuation", QStringLiteral("bis morgen Punkt."), QStringLiteral("bis morgen..")},
        {"layout rows have no guard", QStringLiteral("der neue zeile ist"), QStringLiteral("der\nist")},
        {"only whole words", QStringLiteral("Doppelpunkt Punkte"), QStringLiteral(": Punkte")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RuleBasedEnhancer::guardedSpokenPunctuation(c.input), c.expected);
    }
}

TEST(RuleBasedEnhancer, AwaitedResultIsTheSameForEveryLanguageAndStyle)
{
    const QString input = QStringLiteral("ähm also der Termin ist am Montag nein am Dienstag komma okay");
    const QString expected = QStringLiteral("Der Termin ist am Dienstag, okay.");
    ASSERT_EQ(RuleBasedEnhancer::cleanUp(input), expected);
    RuleBasedEnhancer enhancer;
    for (DictationLanguage language : allCases<DictationLanguage>()) {
        for (WritingStyle style : allCases<WritingStyle>())
            EXPECT_EQ(QCoro::waitFor(enhancer.enhance(input, language, style)), expected)
                << rawValue(language).toStdString() << " " << rawValue(style).toStdString();
    }
}
