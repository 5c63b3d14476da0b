#include "text/Hedges.h"
#include "text/PatternReplace.h"

#include "support/GeneratedTexts.h"

#include <gtest/gtest.h>

namespace {

// What the removal stands for: a pattern pass for the hedges of one word, then one for each hedge
// of two words, all over the whole text.
QString byPatterns(const QString &text)
{
    static const QList<QRegularExpression> patterns = [] {
        QList<QRegularExpression> out;
        for (const QString &alternatives : {QStringLiteral("sozusagen|gewissermaßen|quasi"),
                                            QStringLiteral("halt\\ eben"), QStringLiteral("ja\\ gut")})
            out << PatternReplace::compile(QStringLiteral(R"((?<![\p{L}])(?:)") + alternatives
                                               + QStringLiteral(R"()(?![\p{L}])[,]?[^\S\n]*)"),
                                           true);
        return out;
    }();
    QString out = text;
    for (const QRegularExpression &pattern : patterns)
        out = PatternReplace::replaceAll(out, pattern, QString());
    return out;
}

// Pieces where the quick tests and the patterns could part: the hedges and their words in every
// letter case and inside other words, letters whose case partners lie beyond Latin-1, white space
// with and without line feeds, commas, digits.
QList<QString> pieces()
{
    QList<QString> out;
    for (const QString &words : {QStringLiteral("sozusagen"), QStringLiteral("quasi"), QStringLiteral("halt eben"),
                                 QStringLiteral("ja gut"), QStringLiteral("halt"), QStringLiteral("eben"),
                                 QStringLiteral("ja"), QStringLiteral("gut")})
        out << words << words.toUpper() << words.left(1).toUpper() + words.mid(1);
    out << QStringLiteral("Nebenkosten") << QStringLiteral("a") << QStringLiteral("ä") << QStringLiteral("\u212A")
        << QStringLiteral("qua\u017Fi") << QString::fromUcs4(U"\U0001D41A") << QStringLiteral(" ")
        << QStringLiteral("  ") << QStringLiteral("\t") << QStringLiteral("\n") << QStringLiteral("\u00A0")
        << QStringLiteral(",") << QStringLiteral(".") << QStringLiteral("7");
    return out;
}

} // namespace

TEST(Hedges, GiveWhatTheirPatternsGive)
{
    QList<QString> texts = {
        QString(),
        QStringLiteral("ja quasi gut"),
        QStringLiteral("halt sozusagen eben, ja halt eben gut und die Nebenkosten"),
        QStringLiteral("Ja Gut,\nhalt\u00A0eben HALT EBEN"),
        QStringLiteral("ja gut ") + QString(QChar(char16_t(0xD800))),
    };
    QString longText;
    for (int k = 0; k < 3000; ++k)
        longText += QStringLiteral("Das ist ja quasi gut, halt eben die Nebenkosten. ");
    texts << longText;

    texts << GeneratedTexts::joined(pieces(), 20000, 10);

    GeneratedTexts::expectSameAs(texts, Hedges::remove, byPatterns);
}
