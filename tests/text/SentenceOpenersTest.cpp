#include "text/PatternReplace.h"
#include "text/SentenceOpeners.h"

#include <gtest/gtest.h>

#include <random>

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
            out << PatternReplace::compile(QStringLiteral(R"((^|[.!?]\s+))") + QRegularExpression::escape(words)
                                               + QStringLiteral(R"(\b[,]?\s*)"),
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

QString brokenSurrogate(bool high)
{
    return QString(QChar(high ? char16_t(0xD800) : char16_t(0xDC00)));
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
        QStringLiteral("also ") + brokenSurrogate(true) + QStringLiteral(" nun"),
    };
    // A long dictation: the quick test must hold over many sentences.
    QString longText;
    for (int k = 0; k < 3000; ++k)
        longText += QStringLiteral("Also, in der Wohnung. Nun ja, der Termin ist gut! ");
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

    int failures = 0;
    for (const QString &text : texts) {
        const QString expected = byPatterns(text);
        const QString actual = SentenceOpeners::remove(text);
        if (actual != expected && ++failures <= 3)
            ADD_FAILURE() << qPrintable(text.left(200)) << " gave " << qPrintable(actual.left(200)) << " instead of "
                          << qPrintable(expected.left(200));
    }
}
