#include "text/Hedges.h"
#include "text/PatternReplace.h"

#include <gtest/gtest.h>

#include <random>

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
            text.insert(text.size() / 2, QChar(n % 2 == 0 ? char16_t(0xD800) : char16_t(0xDC00)));
        texts << text;
    }

    int failures = 0;
    for (const QString &text : texts) {
        const QString expected = byPatterns(text);
        const QString actual = Hedges::remove(text);
        if (actual != expected && ++failures <= 3)
            ADD_FAILURE() << qPrintable(text.left(200)) << " gave " << qPrintable(actual.left(200)) << " instead of "
                          << qPrintable(expected.left(200));
    }
}
