#include "text/PatternReplace.h"
#include "text/WordRemoval.h"

#include "support/GeneratedTexts.h"

#include <gtest/gtest.h>

namespace {

struct WordList {
    const char *what;
    QStringList words;
};

const QList<WordList> &wordLists()
{
    static const QList<WordList> lists = {
        {"hesitations",
         {QStringLiteral("ähm"), QStringLiteral("ähem"), QStringLiteral("äh"), QStringLiteral("ehm"), QStringLiteral("öhm"),
          QStringLiteral("öh"), QStringLiteral("hmm"), QStringLiteral("hm"), QStringLiteral("mhm"), QStringLiteral("tja")}},
        {"hedges", {QStringLiteral("sozusagen"), QStringLiteral("gewissermaßen"), QStringLiteral("quasi")}},
    };
    return lists;
}

// The pattern the removal stands for.
QRegularExpression patternFor(const QStringList &words)
{
    QStringList alternatives;
    for (const QString &word : words)
        alternatives << QRegularExpression::escape(word);
    return PatternReplace::compile(QStringLiteral(R"((?<![\p{L}])(?:)") + alternatives.join(u'|')
                                       + QStringLiteral(R"()(?![\p{L}])[,]?[^\S\n]*)"),
                                   true);
}

// Pieces where the loop and the pattern could part: the words in every letter case, letters whose
// case partners lie beyond Latin-1 (Kelvin sign, long s, capital sharp s, dotted capital I), a
// letter outside the basic plane, a combining mark, every kind of white space with and without
// line feeds, digits, the underscore, commas, and broken surrogates.
QList<QString> pieces()
{
    QList<QString> out;
    for (const WordList &list : wordLists()) {
        for (const QString &word : list.words)
            out << word << word.toUpper() << word.left(1).toUpper() + word.mid(1);
    }
    out << QStringLiteral("a") << QStringLiteral("Ä") << QStringLiteral("h") << QStringLiteral("m")
        << QStringLiteral("\u212A") << QStringLiteral("\u017F") << QStringLiteral("\u1E9E") << QStringLiteral("\u0130")
        << QStringLiteral("ß") << QStringLiteral("a\u0308") << QStringLiteral("\u0308")
        << QString::fromUcs4(U"\U0001D41A") << QStringLiteral(" ") << QStringLiteral("  ") << QStringLiteral("\t")
        << QStringLiteral("\n") << QStringLiteral(" \n ") << QStringLiteral("\u00A0") << QStringLiteral("\u2028")
        << QStringLiteral("\u3000") << QStringLiteral(",") << QStringLiteral(",,") << QStringLiteral(".")
        << QStringLiteral("-") << QStringLiteral("_") << QStringLiteral("7") << QStringLiteral("\u0663");
    return out;
}

} // namespace

TEST(WordRemoval, GivesWhatItsPatternGives)
{
    QList<QString> texts = {
        QString(),
        QStringLiteral("ähm"),
        QStringLiteral("Ähm, also tja\tdas ist sozusagen, gewissermaßen QUASI fertig"),
        QStringLiteral("erster Teil ähm\n\nzweiter Teil hm,\u00A0und"),
        QStringLiteral("ein ähnlicher Fall, Tjaden und hmmm"),
        QStringLiteral("gewisserma\u1E9Een und \u017Fozusagen und quA\u017Fi"),
        QStringLiteral("hm") + QString::fromUcs4(U"\U0001D41A") + QStringLiteral(" hm"),
        QStringLiteral("hm ") + GeneratedTexts::brokenSurrogate(true) + QStringLiteral(" hm"),
        QStringLiteral("hm_ 7hm hm7 äh\u0308 x"),
    };
    // A long dictation: the loop must not fall behind the pattern over many matches.
    QString longText;
    for (int k = 0; k < 5000; ++k)
        longText += QStringLiteral("wir haben ähm, sozusagen\t den Termin tja\n");
    texts << longText;

    texts << GeneratedTexts::joined(pieces(), 20000, 10);

    for (const WordList &list : wordLists()) {
        const WordRemoval removal(list.words);
        const QRegularExpression pattern = patternFor(list.words);
        GeneratedTexts::expectSameAs(
            texts, [&](const QString &text) { return removal.apply(text); },
            [&](const QString &text) { return PatternReplace::replaceAll(text, pattern, QString()); },
            QString::fromUtf8(list.what) + QStringLiteral(": "));
    }
}
