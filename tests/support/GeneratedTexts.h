#pragma once

#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include <random>

// Texts for comparing a hand-written pass with the pattern it stands for: random joins of pieces
// that sit at the pass's edges, the same in every run.
namespace GeneratedTexts {

// A surrogate without its partner: the pattern engine matches nothing in a text holding one.
inline QString brokenSurrogate(bool high)
{
    return QString(QChar(high ? char16_t(0xD800) : char16_t(0xDC00)));
}

// count texts of up to maxPieces pieces each; about one in 41 has a broken surrogate in its middle.
inline QList<QString> joined(const QList<QString> &pieces, int count, int maxPieces)
{
    QList<QString> texts;
    std::mt19937 random(24);
    std::uniform_int_distribution<int> length(0, maxPieces);
    std::uniform_int_distribution<int> pick(0, int(pieces.size()) - 1);
    std::uniform_int_distribution<int> rare(0, 40);
    for (int n = 0; n < count; ++n) {
        QString text;
        for (int k = length(random); k > 0; --k)
            text += pieces[pick(random)];
        if (rare(random) == 0)
            text.insert(text.size() / 2, brokenSurrogate(n % 2 == 0));
        texts << text;
    }
    return texts;
}

// Every text gives with the pass what it gives with the reference; the first three that differ
// are named, each after the label.
template <typename Pass, typename Reference>
void expectSameAs(const QList<QString> &texts, Pass &&pass, Reference &&reference, const QString &label = {})
{
    int failures = 0;
    for (const QString &text : texts) {
        const QString expected = reference(text);
        const QString actual = pass(text);
        if (actual != expected && ++failures <= 3)
            ADD_FAILURE() << qPrintable(label) << qPrintable(text.left(200)) << " gave " << qPrintable(actual.left(200))
                          << " instead of " << qPrintable(expected.left(200));
    }
}

} // namespace GeneratedTexts
