#include "text/PatternReplace.h"
#include "text/WordRemoval.h"

#include <gtest/gtest.h>

#include <random>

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

QString brokenSurrogate(bool high)
{
    return QString(QChar(high ? char16_t(0xD800) : char16_t(0xDC00)));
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
        QStringLiteral("hm ") + brokenSurrogate(true) + QStringLiteral(" hm"),
        QStringLiteral("hm_ 7hm hm7 äh\u0308 x"),
    };
    // A long dictation: the loop must not fall behind the pattern over many matches.
    QString longText;
    for (int k = 0; k < 5000; ++k)
        longText += QStringLiteral("wir haben ähm, sozusagen\t den Termin tja\n");
    texts << longText;

    const QList<QString> parts = pieces();
    std::mt19937 random(24);
    std::uniform_int_distribution<int> length(0, 10);
    std::uniform_int_distribution<int> pick(0, int(parts.size()) - 1);
    std::uniform_int_distribution<int> rare(0, 40);
    for (int n = 0; n < 20000; ++n) {
        QString text;
        for (int k = length(random); k > 0; --k)
            text += parts[pick(random)];
        if (rare(random) == 0)
            text.insert(text.size() / 2, brokenSurrogate(n % 2 == 0));
        texts << text;
    }

    for (const WordList &list : wordLists()) {
        const WordRemoval removal(list.words);
        const QRegularExpression pattern = patternFor(list.words);
        int failures = 0;
        for (const QString &text : texts) {
            const QString expected = PatternReplace::replaceAll(text, pattern, QString());
            const QString actual = removal.apply(text);
            if (actual != expected && ++failures <= 3)
                ADD_FAILURE() << list.what << ": " << qPrintable(text.left(200)) << " gave "
                              << qPrintable(actual.left(200)) << " instead of " << qPrintable(expected.left(200));
        }
    }
}
