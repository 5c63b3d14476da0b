#include "text/PatternReplace.h"
#include "text/Stutters.h"

#include "support/GeneratedTexts.h"

#include <gtest/gtest.h>

namespace {

// What the removal stands for: the pattern asked at each place in turn, going on behind each
// match, each repetition replaced by its first word unless that word is one German doubles. Asked
// at a place, the engine checks the text from just before it, so a broken surrogate early in the
// text does not keep a later stutter.
QString byPattern(const QString &text)
{
    static const QRegularExpression pattern =
        PatternReplace::compile(QStringLiteral(R"(\b(\p{L}+)(\s+\1\b)+)"), true);
    static const QStringList doubles = {QStringLiteral("der"), QStringLiteral("die"), QStringLiteral("das"),
                                        QStringLiteral("den"), QStringLiteral("dem"), QStringLiteral("des"),
                                        QStringLiteral("sie"), QStringLiteral("er"),  QStringLiteral("es"),
                                        QStringLiteral("wir"), QStringLiteral("ihr")};
    QString out;
    qsizetype copied = 0;
    for (qsizetype p = 0; p < text.size(); ++p) {
        const QRegularExpressionMatch m =
            pattern.match(text, p, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch())
            continue;
        if (!doubles.contains(m.captured(1).toLower())) {
            out += QStringView(text).mid(copied, p - copied);
            out += m.captured(1);
            copied = m.capturedEnd();
        }
        p = m.capturedEnd() - 1;
    }
    out += QStringView(text).mid(copied);
    return out;
}

// Pieces where the quick tests and the pattern could part: words that begin alike or differ only
// in case, letters whose case partners lie beyond ASCII (Kelvin sign, long s) or beyond the basic
// plane, combining marks, digits, the underscore and every kind of white space.
QList<QString> pieces()
{
    return {
        QStringLiteral("hat"),      QStringLiteral("Hat"),     QStringLiteral("HAT"),    QStringLiteral("ha"),
        QStringLiteral("hatte"),    QStringLiteral("sie"),     QStringLiteral("Sie"),    QStringLiteral("so"),
        QStringLiteral("\u017Fo"),  QStringLiteral("kai"),     QStringLiteral("\u212Aai"), QStringLiteral("Kai"),
        QStringLiteral("über"),     QStringLiteral("Über"),    QStringLiteral("ü"),      QStringLiteral("u\u0308ber"),
        QStringLiteral("\u0308"),   QString::fromUcs4(U"\U0001D41A"), QString::fromUcs4(U"\U0001D41Ab"),
        QStringLiteral("\u03A3"),   QStringLiteral("\u03C3"),  QStringLiteral("7"),      QStringLiteral("_"),
        QStringLiteral(" "),        QStringLiteral(" "),       QStringLiteral("  "),     QStringLiteral("\t"),
        QStringLiteral("\n"),       QStringLiteral("\u00A0"),  QStringLiteral("\u2028"), QStringLiteral(","),
        QStringLiteral("."),
    };
}

} // namespace

TEST(Stutters, GiveWhatTheirPatternGives)
{
    QList<QString> texts = {
        QString(),
        QStringLiteral("hat hat"),
        QStringLiteral("Der Arzt hat hat HAT die die Akte, sie Sie so \u017Fo \u212Aai kai"),
        QStringLiteral("über Über u\u0308ber\tu\u0308ber\nhatte hat"),
        QString::fromUcs4(U"\U0001D41A \U0001D41A und und"),
        QStringLiteral("hat hat ") + QString(QChar(char16_t(0xD800))) + QStringLiteral(" und und"),
    };
    // A long dictation; the pattern asked at every place makes it slow to check beyond this.
    QString longText;
    for (int k = 0; k < 300; ++k)
        longText += QStringLiteral("Der Hausarzt hat hat die die Medikation neu neu verordnet. ");
    texts << longText;

    texts << GeneratedTexts::joined(pieces(), 20000, 10);

    GeneratedTexts::expectSameAs(texts, Stutters::remove, byPattern);
}
