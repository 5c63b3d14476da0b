#include "text/URLFormatting.h"

#include "support/TestSupport.h"
#include "text/PatternReplace.h"

#include "support/GeneratedTexts.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char *name;
    QString input;
    QString expected;
};

} // namespace

TEST(URLFormatting, CompactsAddressesInRunningText)
{
    const Case cases[] = {
        {"www address mid-sentence", QStringLiteral("Siehe Www. Example. Org für Details"),
         QStringLiteral("Siehe www.example.org für Details")},
        {"scheme with spaced path", QStringLiteral("Die Seite https : // Example . org / Formulare ist neu"),
         QStringLiteral("Die Seite https://example.org/formulare ist neu")},
        {"already compact stays", QStringLiteral("Siehe www.example.org für Details"),
         QStringLiteral("Siehe www.example.org für Details")},
        {"compact but capitalised", QStringLiteral("Siehe WWW.Example.org"), QStringLiteral("Siehe www.example.org")},
        {"only blanks are removed", QStringLiteral("www.\texample. org"), QStringLiteral("www.\texample.org")},
        {"one part after www is no address", QStringLiteral("Www. Example und mehr"),
         QStringLiteral("Www. Example und mehr")},
        {"two addresses", QStringLiteral("Www. A. De und http: //B. de"), QStringLiteral("www.a.de und http://b.de")},
        {"inside a word is no address", QStringLiteral("Awww. B. C"), QStringLiteral("Awww. B. C")},
        // An address written as one word ends before the next sentence.
        {"next sentence after a compact address", QStringLiteral("Siehe www.gericht.de. Bitte melden"),
         QStringLiteral("Siehe www.gericht.de. Bitte melden")},
        {"next sentence after a compact scheme address", QStringLiteral("Unter https://gericht.de. Dort steht es"),
         QStringLiteral("Unter https://gericht.de. Dort steht es")},
        {"compact address with a capital, then a sentence", QStringLiteral("Siehe Www.Gericht.de. Bitte"),
         QStringLiteral("Siehe www.gericht.de. Bitte")},
        // An address ends at a line break; the next paragraph keeps its capital.
        {"next paragraph after a spoken address", QStringLiteral("unter Www. Gericht. De.\n\nAls Nächstes"),
         QStringLiteral("unter www.gericht.de.\n\nAls Nächstes")},
        {"line break right after www", QStringLiteral("Www.\nGericht. De"), QStringLiteral("Www.\nGericht. De")},
        {"spoken parts after a short compact start are still joined", QStringLiteral("www.gericht. Nrw. De"),
         QStringLiteral("www.gericht.nrw.de")},
        // A spoken address ends at its top level before the next sentence, which keeps its capital.
        {"next sentence after a spoken address", QStringLiteral("Unter www. Kreisverein. De. Bis bald."),
         QStringLiteral("Unter www.kreisverein.de. Bis bald.")},
        {"next sentence in lower case", QStringLiteral("www. kreisverein. de. bis bald"),
         QStringLiteral("www.kreisverein.de. bis bald")},
        {"next sentence after a spoken scheme address", QStringLiteral("https : // Kreisverein . org. Dort steht es"),
         QStringLiteral("https://kreisverein.org. Dort steht es")},
        {"a top level inside the host", QStringLiteral("Siehe Www. Example. Co. Uk. Bitte"),
         QStringLiteral("Siehe www.example.co.uk. Bitte")},
        {"a regional top level inside a German host", QStringLiteral("Siehe Www. Justiz. Nrw. De. Danke"),
         QStringLiteral("Siehe www.justiz.nrw.de. Danke")},
        {"a spoken address at the end", QStringLiteral("unter Www. Kreisverein. De."),
         QStringLiteral("unter www.kreisverein.de.")},
        // A spoken hyphen leaves a blank after it; inside an address the label is one word.
        {"hyphen in a spoken address", QStringLiteral("Unter www. Kreis- verein. De. Bis bald."),
         QStringLiteral("Unter www.kreis-verein.de. Bis bald.")},
        {"hyphen in a spoken address mid-sentence", QStringLiteral("Die Seite Www. Kreis- verein. De ist neu"),
         QStringLiteral("Die Seite www.kreis-verein.de ist neu")},
        {"hyphen in a spoken scheme address", QStringLiteral("https : // Betreuungs- verein . de / Formulare"),
         QStringLiteral("https://betreuungs-verein.de/formulare")},
        {"a written address before a word with a hyphen", QStringLiteral("www.gericht.de- und www.amt.de"),
         QStringLiteral("www.gericht.de- und www.amt.de")},
        {"a hyphen outside an address stays", QStringLiteral("Eltern- und Kindergeld, www. Amt. De"),
         QStringLiteral("Eltern- und Kindergeld, www.amt.de")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(URLFormatting::compactURLs(c.input), c.expected) << c.name;
}

TEST(URLFormatting, DecidesWhetherTheWholeTextIsOneAddress)
{
    struct AddressCase {
        QString text;
        bool strict;
        bool expected;
    };
    const QString longAddress = QStringLiteral("www.") + QString(113, u'a') + QStringLiteral(".de");
    const AddressCase cases[] = {
        {QStringLiteral("Www. Example. Org."), true, true},
        {QStringLiteral("Www. Example. Org."), false, true},
        {QStringLiteral("https : // Example . org / Formulare"), true, true},
        {QStringLiteral("www.beispiel.de/formular"), true, true},
        {QStringLiteral("Www. Beispiel. De / Formular."), true, true},
        {QStringLiteral("Ende. Aus."), true, false},
        {QStringLiteral("Ende. Aus."), false, true},
        {QStringLiteral("Bericht. Pdf"), true, false},
        {QStringLiteral("Bericht. Pdf"), false, true},
        {QStringLiteral("Guten Tag"), false, false},
        {QStringLiteral("   "), false, false},
        {longAddress, true, true},
        {longAddress + u'x', true, false},
        {longAddress + u'x', false, false},
        // A sentence after the address: the text is more than one address.
        {QStringLiteral("www.gericht.de. Bitte melden Sie sich"), true, false},
        {QStringLiteral("www.gericht.de. Bitte"), false, false},
        {QStringLiteral("Www. Example. Org für Details"), true, false},
        {QStringLiteral("Www. Example. Org für Details"), false, false},
        {QStringLiteral("Www. Example. Org\nText"), true, false},
        // A one-label host is an address when it fills the text, spaced or not.
        {QStringLiteral("http : // localhost"), true, true},
        {QStringLiteral("http://localhost"), true, true},
        {QStringLiteral("http : // localhost / test."), false, true},
        {QStringLiteral("http : // localhost für Details"), true, false},
        {QStringLiteral("Www. Kreis- verein. De."), true, true},
        {QStringLiteral("Www. Kreisverein. De. Bis bald."), true, false},
        {QStringLiteral("Www. Kreisverein. De. Bis bald."), false, false},
    };
    for (const AddressCase &c : cases)
        EXPECT_EQ(URLFormatting::looksLikeAddress(c.text, c.strict), c.expected)
            << c.text.toStdString() << (c.strict ? " strict" : " loose");
}

TEST(URLFormatting, CompactsTheWholeText)
{
    const Case cases[] = {
        {"final full stops go", QStringLiteral("Www. Example. Org.."), QStringLiteral("www.example.org")},
        {"loose compact text", QStringLiteral("Ende. Aus."), QStringLiteral("ende.aus")},
        {"file name", QStringLiteral("Bericht. Pdf"), QStringLiteral("bericht.pdf")},
        {"empty", QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(URLFormatting::compactWholeText(c.input), c.expected) << c.name;
}

namespace {

// What compactURLs stands for: the engine's own search over the whole text for both shapes, each
// found address without its blanks and in lower case.
QString compactURLsByPatterns(const QString &text)
{
    const QString label = QStringLiteral(R"([\w\-]+(?:-\s+[\w\-]+)*)");
    static const QList<QRegularExpression> patterns = {
        PatternReplace::compile(QStringLiteral(R"((?i)\bhttps?\s*:\s*/\s*/\s*)") + label + QStringLiteral(R"((?:\s*\.\s*)")
                                + label + QStringLiteral(R"()+(?:\s*/\s*[\w\-.]*)*)")),
        PatternReplace::compile(QStringLiteral(R"((?i)\bwww\s*\.\s*)") + label + QStringLiteral(R"((?:\s*\.\s*)") + label
                                + QStringLiteral(")+")),
    };
    static const QRegularExpression compactHost =
        PatternReplace::compile(QStringLiteral(R"((?i)^(?:www(?:\.[\w\-]+){2,}|https?://[\w\-]+(?:\.[\w\-]+)+))"));
    static const QRegularExpression spacedHostPart =
        PatternReplace::compile(QStringLiteral(R"((?:\s+\.\s*|\.\s+)[\w\-])"));
    // The address up to its first top level after the first label that a spaced full stop and a
    // word follow.
    static const QRegularExpression spokenHostBeforeSentence = PatternReplace::compile(
        QStringLiteral(R"((?i)^(?:www\s*\.|https?\s*:\s*/\s*/)\s*)") + label
        + QStringLiteral(R"((?:\s*\.\s*)") + label + QStringLiteral(R"()*?)")
        + QStringLiteral(R"(\s*\.\s*(?:de|at|ch|li|lu|eu|nl|be|fr|it|es|pt|pl|cz|dk|se|no|fi|uk|ie|com|org|net|info|biz|gov|edu))")
        + QStringLiteral(R"((?=\s*\.\s+[\w\-]))"));
    const auto addressLength = [](const QRegularExpression &pattern, QString matched) -> qsizetype {
        static const QRegularExpression lineBreak(QStringLiteral("[\n\r\v\f\u0085\u2028\u2029]"));
        const qsizetype broken = matched.indexOf(lineBreak);
        if (broken >= 0) {
            const QRegularExpressionMatch before = pattern.match(
                matched.left(broken), 0, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (!before.hasMatch())
                return 0;
            matched = before.captured();
        }
        const QRegularExpressionMatch host = compactHost.match(matched);
        if (!host.hasMatch()) {
            const QRegularExpressionMatch spoken = spokenHostBeforeSentence.match(matched);
            return spoken.hasMatch() ? spoken.capturedEnd() : matched.size();
        }
        if (matched.at(host.capturedEnd() - 1) == u'-'
            || spacedHostPart
                   .match(matched, host.capturedEnd(), QRegularExpression::NormalMatch,
                          QRegularExpression::AnchorAtOffsetMatchOption)
                   .hasMatch())
            return host.capturedEnd();
        return matched.size();
    };
    QString out = text.normalized(QString::NormalizationForm_C);
    for (const QRegularExpression &pattern : patterns) {
        out = PatternReplace::replaceAll(out, pattern, [&](const QRegularExpressionMatch &m) -> std::optional<QString> {
            const QString matched = m.captured();
            const qsizetype length = addressLength(pattern, matched);
            const QString address = matched.left(length);
            const QString compact = QString(address).remove(u' ').toLower();
            if (compact == address)
                return std::nullopt;
            return compact + matched.mid(length);
        });
    }
    return out;
}

} // namespace

TEST(URLFormatting, CompactsWhatTheEngineFindsInTheWholeText)
{
    QList<QString> texts = {
        QString(),
        QStringLiteral("nicht www. a. de, sondern HTTP : // b. de / x"),
        QStringLiteral("Schwww. a. de und _www. b. de und 7http: //c. de"),
        QStringLiteral("\u00E4www. a. de \u0308www. b. de ") + QString::fromUcs4(U"\U0001D41A") + QStringLiteral("www. c. de"),
        QStringLiteral("(www. a. de) \"https: //b. de\" -www. c. de"),
        QStringLiteral("wWw. a. de. Hier\nHtTpS: // b. de"),
        QStringLiteral("www. a. de ") + QString(QChar(char16_t(0xD800))),
    };
    QString longText;
    for (int k = 0; k < 2000; ++k)
        longText += QStringLiteral("Es steht nicht unter www. gericht. de, sondern http: // amt. de. ");
    texts << longText;

    const QList<QString> pieces = {
        QStringLiteral("www"), QStringLiteral("WWW"), QStringLiteral("ww"), QStringLiteral("http"), QStringLiteral("HTTPS"),
        QStringLiteral("ht"), QStringLiteral("nicht"), QStringLiteral("de"), QStringLiteral("a"), QStringLiteral("ä"),
        QStringLiteral("\u0308"), QStringLiteral("\u212A"), QStringLiteral("_"), QStringLiteral("7"),
        QStringLiteral("\u0663"), QStringLiteral("-"), QStringLiteral("."), QStringLiteral(". "), QStringLiteral(":"),
        QStringLiteral("/"), QStringLiteral(" "), QStringLiteral("\t"), QStringLiteral("\n"), QStringLiteral("\u00A0"),
        QStringLiteral("\u2028"), QStringLiteral("("), QString::fromUcs4(U"\U0001D41A"),
    };
    texts << GeneratedTexts::joined(pieces, 20000, 12);

    GeneratedTexts::expectSameAs(texts, URLFormatting::compactURLs, compactURLsByPatterns);
}
