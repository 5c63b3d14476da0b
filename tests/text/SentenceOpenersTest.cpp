#include "text/PatternReplace.h"
#include "text/SentenceOpeners.h"

#include "support/GeneratedTexts.h"

#include <gtest/gtest.h>

namespace {

const QStringList &openerWords()
{
    static const QStringList words = {QStringLiteral("also"), QStringLiteral("nun ja"), QStringLiteral("nun"),
                                      QStringLiteral("gut"),  QStringLiteral("okay"),   QStringLiteral("ok"),
                                      QStringLiteral("ja also")};
    return words;
}

// What the removal stands for: one pattern pass per opener, in order, over the whole text.
QString byPatterns(const QString &text)
{
    static const QList<QRegularExpression> patterns = [] {
        QList<QRegularExpression> out;
        for (const QString &words : openerWords())
            out << PatternReplace::compile(QStringLiteral(R"((^|[.!?]\s+))")
                                               + QStringLiteral(R"((?!(?:(?:also|nun|ja|gut|okay|ok)\b,?+[^\S\n]*+)++(?:[.!?\n]|$)))")
                                               + QRegularExpression::escape(words) + QStringLiteral(R"(\b[,]?\s*)"),
                                           true);
        return out;
    }();
    QString out = text;
    for (const QRegularExpression &pattern : patterns)
        out = PatternReplace::replaceAll(out, pattern, QStringLiteral("$1"));
    return out;
}

// Pieces where the quick test and the patterns could part: the openers in every letter case and
// inside other words, letters whose case partners lie beyond Latin-1 (Kelvin sign, long s), every
// kind of white space, the marks that end a sentence, commas, digits and the underscore.
QList<QString> pieces()
{
    QList<QString> out;
    for (const QString &words : openerWords())
        out << words << words.toUpper() << words.left(1).toUpper() + words.mid(1);
    out << QStringLiteral("ja") << QStringLiteral("Wohnung") << QStringLiteral("Kostenvoranschlag")
        << QStringLiteral("a") << QStringLiteral("n") << QStringLiteral("\u212A") << QStringLiteral("o\u212A")
        << QStringLiteral("al\u017Fo") << QStringLiteral("ä") << QString::fromUcs4(U"\U0001D41A")
        << QStringLiteral(" ") << QStringLiteral("  ") << QStringLiteral("\t") << QStringLiteral("\n")
        << QStringLiteral("\u00A0") << QStringLiteral("\u2028") << QStringLiteral("\u3000") << QStringLiteral(",")
        << QStringLiteral(".") << QStringLiteral("!") << QStringLiteral("?") << QStringLiteral(". ")
        << QStringLiteral("-") << QStringLiteral("_") << QStringLiteral("7");
    return out;
}

} // namespace

TEST(SentenceOpeners, GiveWhatTheirPatternsGive)
{
    QList<QString> texts = {
        QString(),
        QStringLiteral("also"),
        QStringLiteral("Also, nun ja gut. Okay das ist ok! Ja also fertig? nun"),
        QStringLiteral("also,nun ja,gut weiter"),
        QStringLiteral("Die Wohnung ist gut. Der Kostenvoranschlag kommt"),
        QStringLiteral("Ende.\u00A0Nun\u2028ok\u3000weiter"),
        QStringLiteral("O\u212Aay. Al\u017Fo gut"),
        QStringLiteral("also ") + GeneratedTexts::brokenSurrogate(true) + QStringLiteral(" nun"),
    };
    // A long dictation: the quick test must hold over many sentences.
    QString longText;
    for (int k = 0; k < 3000; ++k)
        longText += QStringLiteral("Also, in der Wohnung. Nun ja, der Termin ist gut! ");
    texts << longText;

    texts << GeneratedTexts::joined(pieces(), 20000, 10);

    GeneratedTexts::expectSameAs(texts, SentenceOpeners::remove, byPatterns);
}
