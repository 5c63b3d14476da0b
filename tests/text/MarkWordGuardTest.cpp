#include "text/DictationCommands.h"
#include "text/RuleBasedEnhancer.h"

#include <gtest/gtest.h>

using DictationCommands::Mode;

namespace {

// One dictation through the spoken commands and, with them switched off, through the clean-up alone:
// both passes keep a mark word used as a noun a word by the same guard.
struct Case {
    const char *name;
    QString input;
    QString commands;
    QString cleanUp;
};

void expectBothPasses(const Case *begin, const Case *end)
{
    for (const Case *c = begin; c != end; ++c) {
        SCOPED_TRACE(c->name);
        EXPECT_EQ(DictationCommands::apply(c->input, Mode::prose).text, c->commands);
        EXPECT_EQ(RuleBasedEnhancer::cleanUp(c->input), c->cleanUp);
    }
}

} // namespace

// After a verb's particle or a pronoun, and before a main clause that starts with its verb, the
// word is the mark the dictation asks for.
TEST(MarkWordGuard, PunctuationAfterAParticleOrAPronounOrBeforeAClause)
{
    const Case cases[] = {
        {"particle ein, a sentence follows", QStringLiteral("lege ich hiermit Einspruch ein Punkt Die Begründung folgt gesondert"),
         QStringLiteral("Lege ich hiermit Einspruch ein. Die Begründung folgt gesondert"),
         QStringLiteral("Lege ich hiermit Einspruch ein. Die Begründung folgt gesondert.")},
        {"particle ein, the next sentence in lower case", QStringLiteral("lege ich Einspruch ein Punkt die Begründung folgt"),
         QStringLiteral("Lege ich Einspruch ein. Die Begründung folgt"),
         QStringLiteral("Lege ich Einspruch ein. Die Begründung folgt.")},
        {"particle mit", QStringLiteral("Bitte teilen Sie uns mit Komma wann der Termin stattfindet"),
         QStringLiteral("Bitte teilen Sie uns mit, wann der Termin stattfindet"),
         QStringLiteral("Bitte teilen Sie uns mit, wann der Termin stattfindet.")},
        {"particle durch", QStringLiteral("Den Umzug führen wir nächste Woche durch Punkt Danach melden wir uns"),
         QStringLiteral("Den Umzug führen wir nächste Woche durch. Danach melden wir uns"),
         QStringLiteral("Den Umzug führen wir nächste Woche durch. Danach melden wir uns.")},
        {"the insert command's ein", QStringLiteral("füge Paragraf 1821 BGB ein Punkt Mit freundlichen Grüßen"),
         QStringLiteral("Füge Paragraf 1821 BGB ein. Mit freundlichen Grüßen"),
         QStringLiteral("Füge Paragraf 1821 BGB ein. Mit freundlichen Grüßen.")},
        {"pronoun das, a name follows", QStringLiteral("Das gilt auch für das Punkt Frau Berger kommt morgen"),
         QStringLiteral("Das gilt auch für das. Frau Berger kommt morgen"),
         QStringLiteral("Das gilt auch für das. Frau Berger kommt morgen.")},
        {"pronoun das at the end", QStringLiteral("bitte prüfen Sie das Punkt"), QStringLiteral("Bitte prüfen Sie das."),
         QStringLiteral("Bitte prüfen Sie das.")},
        {"infinitive sein", QStringLiteral("Das dürfte schwierig sein Punkt"), QStringLiteral("Das dürfte schwierig sein."),
         QStringLiteral("Das dürfte schwierig sein.")},
        {"main clause after a subordinate one", QStringLiteral("Sobald der Bescheid vorliegt Komma werden wir ihn prüfen"),
         QStringLiteral("Sobald der Bescheid vorliegt, werden wir ihn prüfen"),
         QStringLiteral("Sobald der Bescheid vorliegt, werden wir ihn prüfen.")},
        {"question after a particle", QStringLiteral("Das Gutachten liegt vor Punkt Wird es angefochten Komma folgt die Anhörung"),
         QStringLiteral("Das Gutachten liegt vor. Wird es angefochten, folgt die Anhörung"),
         QStringLiteral("Das Gutachten liegt vor. Wird es angefochten, folgt die Anhörung.")},
        {"a verb in the subordinate clause that looks like an adjective",
         QStringLiteral("Sobald ich das erledige Komma kann ich mich melden"),
         QStringLiteral("Sobald ich das erledige, kann ich mich melden"),
         QStringLiteral("Sobald ich das erledige, kann ich mich melden.")},
        {"a capital verb after a pronoun", QStringLiteral("Wir prüfen das Punkt Ist es eilig Komma rufen Sie an"),
         QStringLiteral("Wir prüfen das. Ist es eilig, rufen Sie an"),
         QStringLiteral("Wir prüfen das. Ist es eilig, rufen Sie an.")},
    };
    expectBothPasses(std::begin(cases), std::end(cases));
}

// Articles, attributes, the noun's own verb and what else continues its noun phrase keep it a word.
TEST(MarkWordGuard, NounsStayWords)
{
    const Case cases[] = {
        {"after an article, before a verb", QStringLiteral("der punkt ist klar"), QStringLiteral("Der punkt ist klar"),
         QStringLiteral("Der punkt ist klar.")},
        {"after an article at the start", QStringLiteral("ein komma fehlt"), QStringLiteral("Ein komma fehlt"),
         QStringLiteral("Ein komma fehlt.")},
        {"before a verb at the very start", QStringLiteral("punkt ist wichtig"), QStringLiteral("Punkt ist wichtig"),
         QStringLiteral("Punkt ist wichtig.")},
        {"das as the article at the start", QStringLiteral("Das Komma ist falsch gesetzt"),
         QStringLiteral("Das Komma ist falsch gesetzt"), QStringLiteral("Das Komma ist falsch gesetzt.")},
        {"ein as the article at the start", QStringLiteral("Ein Punkt der Vereinbarung fehlt noch"),
         QStringLiteral("Ein Punkt der Vereinbarung fehlt noch"), QStringLiteral("Ein Punkt der Vereinbarung fehlt noch.")},
        {"the start of a spoken sentence", QStringLiteral("Erledigt Punkt Ein Punkt der Vereinbarung fehlt noch"),
         QStringLiteral("Erledigt. Ein Punkt der Vereinbarung fehlt noch"),
         QStringLiteral("Erledigt. Ein Punkt der Vereinbarung fehlt noch.")},
        {"a genitive inside the sentence", QStringLiteral("Offen ist noch ein Punkt der Vereinbarung"),
         QStringLiteral("Offen ist noch ein Punkt der Vereinbarung"),
         QStringLiteral("Offen ist noch ein Punkt der Vereinbarung.")},
        {"the noun's verb inside the sentence", QStringLiteral("Ich glaube das Komma ist falsch"),
         QStringLiteral("Ich glaube das Komma ist falsch"), QStringLiteral("Ich glaube das Komma ist falsch.")},
        {"an article and an attribute", QStringLiteral("Der nächste Punkt ist die Frage der Unterbringung"),
         QStringLiteral("Der nächste Punkt ist die Frage der Unterbringung"),
         QStringLiteral("Der nächste Punkt ist die Frage der Unterbringung.")},
        {"an article, a word of degree and an attribute", QStringLiteral("Ich denke der oben genannte Punkt ist erledigt"),
         QStringLiteral("Ich denke der oben genannte Punkt ist erledigt"),
         QStringLiteral("Ich denke der oben genannte Punkt ist erledigt.")},
        {"a number", QStringLiteral("Wir beginnen mit Punkt 3 der Tagesordnung"),
         QStringLiteral("Wir beginnen mit Punkt 3 der Tagesordnung"), QStringLiteral("Wir beginnen mit Punkt 3 der Tagesordnung.")},
        {"a hyphen never ends a clause", QStringLiteral("Schreiben Sie den Namen mit Bindestrich"),
         QStringLiteral("Schreiben Sie den Namen mit Bindestrich"), QStringLiteral("Schreiben Sie den Namen mit Bindestrich.")},
    };
    expectBothPasses(std::begin(cases), std::end(cases));
}
