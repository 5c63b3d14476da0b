#include "text/DictationCommands.h"

#include "text/Abbreviations.h"
#include "text/SpacingRules.h"
#include "text/TextHelpers.h"
#include "text/WordSet.h"

#include <QList>

#include <algorithm>

namespace DictationCommands {

namespace {

struct Command {
    QStringList phrase;
    QString replacement;
    bool ambiguous = false;
    // The phrase as one text, for the list of commands carried out.
    QString name;
};

// The bare quote command alternates between the opening and the closing mark.
const QString alternatingQuote = QStringLiteral("\u201E\u201C");
const QString openingQuote = QStringLiteral("\u201E");
const QString closingQuote = QStringLiteral("\u201C");
const QString discardEntry = QStringLiteral("alles verwerfen");
const QString deleteEntry = QStringLiteral("streiche das");

QStringList phraseWords(const char16_t *phrase)
{
    return QString::fromUtf16(phrase).split(u' ');
}

struct Tables {
    QList<Command> commands;
    QList<QStringList> deleteSentence;
    QList<QStringList> discardAll;
    WordSet determiners;
    WordSet followingVerbs;
    // The determiners that may as well end a clause: a separable verb's particle ("lege Einspruch
    // ein"), a pronoun ("prüfen Sie das"), an infinitive ("dürfte klar sein").
    WordSet clauseEnders;
    // The ambiguous commands whose mark may end a clause; a hyphen or a quote never does.
    WordSet clauseMarks;
    // What after a clause ender still continues the noun phrase of a noun "Punkt" or "Komma".
    WordSet genitiveArticles;
    // A verb followed by one of these opens a clause of its own ("Komma werden wir").
    WordSet subjectPronouns;
    // Spoken marks and layout that end the sentence before the next word.
    WordSet sentenceEndWords;
    QList<QStringList> layoutPhrases;
    // Words that may stand between an article and its noun besides inflected adjectives.
    WordSet attributeAdverbs;
    // Every word that can begin a phrase of the three tables; any other word is ordinary.
    WordSet phraseStarts;
};

const Tables &tables()
{
    static const Tables t = [] {
        Tables out;
        struct Row {
            const char16_t *phrase;
            const char16_t *replacement;
            bool ambiguous;
        };
        // Longer phrases stand before the shorter ones they begin with: the first match wins.
        const Row rows[] = {
            {u"neuer absatz", u"\n\n", false},
            {u"neuen absatz", u"\n\n", false},
            {u"absatz ende", u"\n\n", false},
            {u"neue zeile", u"\n", false},
            {u"neuer zeile", u"\n", false},
            {u"runde klammer auf", u"(", false},
            {u"runde klammer zu", u")", false},
            {u"klammer auf", u"(", false},
            {u"klammer zu", u")", false},
            {u"zitat anfang", u"\u201E", false},
            {u"zitat ende", u"\u201C", false},
            {u"anführungszeichen unten", u"\u201E", false},
            {u"anführungszeichen oben", u"\u201C", false},
            {u"anführungszeichen", u"\u201E\u201C", true},
            {u"fragezeichen", u"?", true},
            {u"ausrufezeichen", u"!", true},
            {u"ausrufungszeichen", u"!", true},
            {u"doppelpunkt", u":", true},
            {u"semikolon", u";", true},
            {u"strichpunkt", u";", true},
            {u"gedankenstrich", u" \u2013 ", true},
            {u"bindestrich", u"-", true},
            {u"komma", u",", true},
            {u"punkt", u".", true},
        };
        for (const Row &row : rows)
            out.commands.append({phraseWords(row.phrase), QString::fromUtf16(row.replacement), row.ambiguous,
                                 QString::fromUtf16(row.phrase)});
        for (const char16_t *p : {u"streiche das", u"streich das", u"das streichen", u"letzten satz löschen"})
            out.deleteSentence.append(phraseWords(p));
        for (const char16_t *p : {u"alles verwerfen", u"diktat verwerfen", u"alles löschen"})
            out.discardAll.append(phraseWords(p));
        out.determiners = WordSet(
             {u"der",        u"die",          u"das",          u"den",           u"dem",        u"des",
              u"ein",        u"eine",         u"einen",        u"einem",         u"einer",      u"eines",
              u"dieser",     u"diese",        u"dieses",       u"diesen",        u"diesem",     u"jener",
              u"jene",       u"jenes",        u"jeden",        u"jeder",         u"jede",       u"jedes",
              u"kein",       u"keine",        u"keinen",       u"keinem",        u"keiner",     u"welcher",
              u"welche",     u"welches",      u"mein",         u"meine",         u"meinen",     u"meinem",
              u"meiner",     u"sein",         u"seine",        u"seinen",        u"seinem",     u"seiner",
              u"ihr",        u"ihre",         u"ihren",        u"ihrem",         u"ihrer",      u"unser",
              u"unsere",     u"unseren",      u"zum",          u"zur",           u"am",         u"im",
              u"vom",        u"beim",         u"ans",          u"ins",           u"aufs",       u"mit",
              u"ohne",       u"über",         u"unter",        u"zwischen",      u"gegen",      u"durch",
              u"erster",     u"erste",        u"erstes",       u"zweiter",       u"zweite",     u"zweites",
              u"dritter",    u"dritte",       u"drittes",      u"letzter",       u"letzte",     u"letztes",
              u"wichtiger",  u"wichtige",     u"wichtiges",    u"strittiger",    u"strittige",  u"strittiges",
              u"entscheidender", u"entscheidende", u"entscheidendes", u"springender", u"wunder", u"obiger",
              u"genannter"});
        out.followingVerbs = WordSet(
             {u"ist",    u"war",     u"sind",   u"waren",    u"wäre",  u"wären",  u"wird",   u"wurde", u"werden",
              u"würde",  u"worden",  u"bleibt", u"blieb",    u"gilt",  u"galt",   u"scheint", u"erscheint",
              u"lautet", u"betrifft", u"steht", u"stand",    u"muss",  u"musste", u"kann",   u"konnte", u"soll",
              u"sollte", u"darf",    u"durfte", u"hat",      u"hatte", u"haben",  u"hätte"});
        out.clauseEnders = WordSet({u"ein", u"das", u"mit", u"durch", u"sein", u"ihr"});
        out.clauseMarks = WordSet({u"fragezeichen", u"ausrufezeichen", u"ausrufungszeichen", u"doppelpunkt",
                                   u"semikolon", u"strichpunkt", u"gedankenstrich", u"komma", u"punkt"});
        out.genitiveArticles = WordSet({u"der", u"des"});
        out.subjectPronouns = WordSet({u"ich", u"du", u"er", u"es", u"sie", u"wir", u"ihr", u"man"});
        out.sentenceEndWords = WordSet({u"punkt", u"fragezeichen", u"ausrufezeichen", u"ausrufungszeichen"});
        for (const Command &c : out.commands) {
            if (c.phrase.size() == 2 && c.replacement.startsWith(u'\n'))
                out.layoutPhrases.append(c.phrase);
        }
        out.attributeAdverbs = WordSet({u"sehr", u"besonders", u"oben", u"unten", u"bereits"});
        QList<QString> starts;
        for (const Command &c : out.commands)
            starts.append(c.phrase.first());
        for (const QStringList &p : out.deleteSentence + out.discardAll)
            starts.append(p.first());
        out.phraseStarts = WordSet(starts);
        return out;
    }();
    return t;
}

// `lowered` is the whole text lower-cased; where that kept every position, the keys are views into
// it, else each word is lowered on its own into `keys`.
QList<Word> tokenize(const QString &text, const QString &lowered, QStringList &keys)
{
    const QList<WordSpan> spans = wordSpans(text);
    QList<Word> words;
    words.reserve(spans.size());
    const bool samePositions = lowered.size() == text.size();
    if (!samePositions)
        keys.reserve(spans.size());
    for (const WordSpan &span : spans) {
        const QStringView word = QStringView(text).mid(span.wordStart, span.wordEnd - span.wordStart);
        QStringView key;
        if (samePositions) {
            key = trimWordKeyCharacters(QStringView(lowered).mid(span.wordStart, span.wordEnd - span.wordStart));
        } else {
            keys.append(wordKey(word));
            key = keys.constLast();
        }
        words.append({word, key, QStringView(text).mid(span.gapStart, span.wordStart - span.gapStart)});
    }
    return words;
}

bool matchesAt(const QList<Word> &words, qsizetype i, const QStringList &phrase)
{
    if (i + phrase.size() > words.size())
        return false;
    for (qsizetype k = 0; k < phrase.size(); ++k) {
        if (words[i + k].normalized != phrase[k])
            return false;
    }
    return true;
}

// Whether nothing but spoken punctuation and layout stands from word `from` to the end. A discard
// phrase is a command only there: inside a sentence ("möchte alles löschen lassen") it is words.
bool onlyMarksFrom(const QList<Word> &words, qsizetype from, const Tables &t)
{
    qsizetype i = from;
    while (i < words.size()) {
        if (words[i].normalized.isEmpty()) {
            ++i;
            continue;
        }
        const auto command = std::find_if(t.commands.cbegin(), t.commands.cend(),
                                          [&](const Command &c) { return matchesAt(words, i, c.phrase); });
        if (command == t.commands.cend())
            return false;
        i += command->phrase.size();
    }
    return true;
}

bool isLetterOrDigitCodePoint(char32_t c)
{
    return QChar::isLetter(c) || QChar::isDigit(c);
}

// The code point that ends just before index `end`, or 0.
char32_t codePointBefore(const QString &text, qsizetype end)
{
    if (end <= 0 || end > text.size())
        return 0;
    const QChar last = text.at(end - 1);
    if (last.isLowSurrogate() && end >= 2 && text.at(end - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(end - 2), last);
    return last.unicode();
}

// The code point that starts at index `i`, or 0.
char32_t codePointAt(const QString &text, qsizetype i)
{
    if (i < 0 || i >= text.size())
        return 0;
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
    return text.at(i).unicode();
}

char32_t lastCodePoint(const QString &text)
{
    return codePointBefore(text, text.size());
}

bool endsInLetterOrDigit(const QString &text)
{
    return isLetterOrDigitCodePoint(lastCodePoint(text));
}

void removeTrailingBlanks(QString &text)
{
    while (text.endsWith(u' '))
        text.chop(1);
}

bool isSentenceEnd(QChar c)
{
    return c == u'.' || c == u'!' || c == u'?' || c == u'\n';
}

void deleteLastSentence(QString &out)
{
    removeTrailingBlanks(out);
    if (!out.isEmpty() && isSentenceEnd(out.back()))
        out.chop(1);
    for (qsizetype k = out.size() - 1; k >= 0; --k) {
        if (isSentenceEnd(out.at(k))) {
            out.truncate(k + 1);
            return;
        }
    }
    out.clear();
}

// The text being built. Ordinary words and the single blanks between them are mostly copied from
// the transcript as they stand there, so they are kept as one run of it and copied at once.
class Output {
public:
    // `source` is the normalised transcript that the words are views into; it outlives this.
    Output(QStringView source, qsizetype capacity) : m_sourceEnd(source.data() + source.size())
    {
        m_text.reserve(capacity);
    }

    // The text so far, for reading and changing it.
    QString &text()
    {
        if (!m_run.isEmpty()) {
            m_text += m_run;
            m_run = QStringView();
        }
        return m_text;
    }

    bool isEmpty() const { return m_text.isEmpty() && m_run.isEmpty(); }

    // An ordinary word: the separator comes from the line feeds spoken before it, else from the mode.
    void appendWord(const Word &word, Mode mode)
    {
        if (!isEmpty()) {
            // The gap before a word is mostly one blank: a plain loop beats a call.
            qsizetype lineFeeds = 0;
            for (const QChar c : word.leading)
                lineFeeds += c == u'\n';
            if (lineFeeds > 0) {
                QString &out = text();
                removeTrailingBlanks(out);
                out += lineFeeds >= 2 ? QStringLiteral("\n\n") : QStringLiteral("\n");
            } else if (mode == Mode::compact) {
                if (endsInLetterOrDigit(text()))
                    appendBlank();
            } else if (needsSpaceAfter(back())) {
                appendBlank();
            }
        }
        appendFromSource(word.original);
    }

private:
    QChar back() const { return m_run.isEmpty() ? m_text.back() : m_run.back(); }

    void appendBlank()
    {
        if (!m_run.isEmpty() && m_run.data() + m_run.size() < m_sourceEnd && m_run.data()[m_run.size()] == u' ') {
            m_run = QStringView(m_run.data(), m_run.size() + 1);
            return;
        }
        text() += u' ';
    }

    void appendFromSource(QStringView part)
    {
        if (!m_run.isEmpty() && m_run.data() + m_run.size() == part.data()) {
            m_run = QStringView(m_run.data(), m_run.size() + part.size());
            return;
        }
        text();
        m_run = part;
    }

    static bool needsSpaceAfter(QChar last)
    {
        return !(last == u'\n' || last == u'(' || last == u'\u201E' || last == u' ');
    }

    QString m_text;
    QStringView m_run;
    const QChar *m_sourceEnd;
};

QString capitalize(const QString &text)
{
    // Only the letters that start a sentence change; the text between them is copied in runs.
    QString out;
    qsizetype copied = 0;
    bool capitalizeNext = true;
    for (qsizetype i = 0; i < text.size();) {
        const char32_t cp = codePointAt(text, i);
        const qsizetype width = QChar::requiresSurrogates(cp) ? 2 : 1;
        if (QChar::isLetter(cp)) {
            if (capitalizeNext) {
                const QStringView character = QStringView(text).mid(i, width);
                const QString upper =
                    cp >= u'a' && cp <= u'z' ? QString(QChar(char16_t(cp - 0x20))) : character.toString().toUpper();
                if (upper != character) {
                    if (out.isEmpty())
                        out.reserve(text.size() + 8);
                    out += QStringView(text).mid(copied, i - copied);
                    out += upper;
                    copied = i + width;
                }
            }
            capitalizeNext = false;
        } else if (cp == u'.') {
            // A full stop inside a word (a host name, "1.500", "05.03.2026") or after an
            // abbreviation ("z. B. das Amt") ends no sentence.
            if (!(isLetterOrDigitCodePoint(codePointBefore(text, i))
                  && isLetterOrDigitCodePoint(codePointAt(text, i + 1)))
                && !Abbreviations::isAbbreviationPoint(text, i))
                capitalizeNext = true;
        } else if (cp == u'!' || cp == u'?' || cp == u'\n') {
            capitalizeNext = true;
        } else if (cp == Abbreviations::kOrdinalPoint) {
            // A written ordinal's point ends no sentence; it stands as a full stop again.
            if (out.isEmpty())
                out.reserve(text.size() + 8);
            out += QStringView(text).mid(copied, i - copied);
            out += u'.';
            copied = i + 1;
        }
        i += width;
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

QString tidy(const QString &text, Mode mode)
{
    if (mode == Mode::compact) {
        QString out = SpacingRules::collapseHorizontalRuns(text).trimmed();
        if (out.contains(QChar(Abbreviations::kOrdinalPoint)))
            out.replace(QChar(Abbreviations::kOrdinalPoint), QChar(u'.'));
        return out;
    }
    QString out = SpacingRules::removeBlankBeforeMark(text);
    out = SpacingRules::addBlankAfterSeparator(out);
    out = SpacingRules::joinColonBetweenDigits(out);
    out = SpacingRules::addBlankAfterSentenceEnd(out);
    out = SpacingRules::removeBlankAfter(out, u'(');
    out = SpacingRules::removeBlankBefore(out, u')');
    out = SpacingRules::removeBlankAfter(out, u'\u201E');
    out = SpacingRules::removeBlankBefore(out, u'\u201C');
    out = SpacingRules::collapseHorizontalRuns(out);
    out = SpacingRules::removeBlanksBeforeLineFeed(out);
    out = SpacingRules::removeBlanksAfterLineFeed(out);
    out = SpacingRules::limitLineFeeds(out);
    return capitalize(out.trimmed());
}

// Written with a capital and going on in lower case: mid-sentence no German verb or article is,
// while a text in capitals tells nothing.
bool startsWithCapital(QStringView word)
{
    const QStringView letters = trimWordKeyCharacters(word);
    return letters.size() >= 2 && letters[0].isUpper() && letters[1].isLower();
}

bool startsSentence(std::span<const Word> words, qsizetype k)
{
    if (k == 0 || words[std::size_t(k)].leading.contains(u'\n'))
        return true;
    const Tables &t = tables();
    const QStringView before = words[std::size_t(k - 1)].original;
    if (before.endsWith(u'.') || before.endsWith(u'!') || before.endsWith(u'?')
        || t.sentenceEndWords.contains(words[std::size_t(k - 1)].normalized))
        return true;
    if (k < 2)
        return false;
    for (const QStringList &phrase : t.layoutPhrases) {
        if (words[std::size_t(k - 2)].normalized == phrase[0] && words[std::size_t(k - 1)].normalized == phrase[1])
            return true;
    }
    return false;
}

// The verb at `verb` opens a clause of its own: "… vorliegt Komma werden wir", "… vor Punkt Wird es".
bool opensClause(std::span<const Word> words, qsizetype verb)
{
    if (startsWithCapital(words[std::size_t(verb)].original))
        return true;
    return verb + 1 < qsizetype(words.size()) && tables().subjectPronouns.contains(words[std::size_t(verb + 1)].normalized);
}

// After a word that may end a clause, only this keeps the command word a noun: its verb ("das Komma
// ist falsch"), a genitive ("ein Punkt der Vereinbarung"), a number ("mit Punkt 3").
bool continuesNounPhrase(std::span<const Word> words, qsizetype index)
{
    if (index + 1 >= qsizetype(words.size()))
        return false;
    const Tables &t = tables();
    const Word &next = words[std::size_t(index + 1)];
    if (t.followingVerbs.contains(next.normalized))
        return !opensClause(words, index + 1);
    if (t.genitiveArticles.contains(next.normalized))
        return !startsWithCapital(next.original);
    return !next.normalized.isEmpty() && next.normalized.front().isDigit();
}

// An inflected adjective ("nächste", "weiterer", "fehlendes") or a word of degree, in lower case.
bool isAttribute(const Word &word)
{
    const Tables &t = tables();
    const QStringView key = word.normalized;
    if (key.size() != word.original.size() || key.isEmpty() || !word.original.front().isLower()
        || t.determiners.contains(key))
        return false;
    return t.attributeAdverbs.contains(key)
        || (key.size() >= 3 && (key.endsWith(u'e') || key.endsWith(u"er") || key.endsWith(u"es")));
}

// The command word ends a noun phrase that an article begins: "der nächste Punkt", "ein weiterer Punkt".
bool followsAttributes(std::span<const Word> words, qsizetype index)
{
    constexpr qsizetype kMostAttributes = kGuardWordsBefore - 1;
    qsizetype k = index - 1;
    while (k >= 0 && index - k <= kMostAttributes && isAttribute(words[std::size_t(k)]))
        --k;
    return k >= 0 && k < index - 1 && tables().determiners.contains(words[std::size_t(k)].normalized);
}

} // namespace

Outcome apply(const QString &text, Mode mode)
{
    const QString normalized = Abbreviations::markOrdinals(toNfc(text));
    const QString lowered = lowerCase(normalized);
    QStringList keys;
    const QList<Word> words = tokenize(normalized, lowered, keys);
    if (words.isEmpty())
        return {};
    const Tables &t = tables();

    Output output(normalized, text.size() + 64);
    QStringList applied;
    bool quoteOpen = false;
    qsizetype i = 0;
    while (i < words.size()) {
        if (!t.phraseStarts.contains(words[i].normalized)) {
            output.appendWord(words[i], mode);
            ++i;
            continue;
        }
        for (const QStringList &phrase : t.discardAll) {
            if (matchesAt(words, i, phrase) && onlyMarksFrom(words, i + phrase.size(), t)) {
                applied.append(discardEntry);
                return {QString(), true, applied};
            }
        }

        bool deleted = false;
        for (const QStringList &phrase : t.deleteSentence) {
            if (matchesAt(words, i, phrase)) {
                deleteLastSentence(output.text());
                applied.append(deleteEntry);
                i += phrase.size();
                deleted = true;
                break;
            }
        }
        if (deleted)
            continue;

        const Command *command = nullptr;
        for (const Command &c : t.commands) {
            if (matchesAt(words, i, c.phrase)) {
                command = &c;
                break;
            }
        }
        // Every ambiguous command is one word.
        if (command && command->ambiguous && staysWord(words, i))
            command = nullptr;
        if (command) {
            QString &out = output.text();
            QString replacement = command->replacement;
            if (replacement == alternatingQuote) {
                replacement = quoteOpen ? closingQuote : openingQuote;
                quoteOpen = !quoteOpen;
            }
            if (mode == Mode::prose && (replacement == u"(" || replacement == openingQuote)) {
                if (endsInLetterOrDigit(out) || out.endsWith(u',') || out.endsWith(u'.'))
                    out += u' ';
            }
            if (replacement.startsWith(u'\n'))
                removeTrailingBlanks(out);
            out += replacement;
            applied.append(command->name);
            i += command->phrase.size();
            continue;
        }

        output.appendWord(words[i], mode);
        ++i;
    }
    return {tidy(output.text(), mode), false, applied};
}

bool staysWord(std::span<const Word> words, qsizetype index)
{
    const Tables &t = tables();
    const bool endsClause = t.clauseMarks.contains(words[std::size_t(index)].normalized);
    if (index > 0 && t.determiners.contains(words[std::size_t(index - 1)].normalized)) {
        if (!endsClause || !t.clauseEnders.contains(words[std::size_t(index - 1)].normalized)
            || startsSentence(words, index - 1))
            return true;
        return continuesNounPhrase(words, index);
    }
    if (index + 1 < qsizetype(words.size()) && t.followingVerbs.contains(words[std::size_t(index + 1)].normalized)) {
        if (!endsClause)
            return true;
        return (startsSentence(words, index) || followsAttributes(words, index)) && !opensClause(words, index + 1);
    }
    return false;
}

} // namespace DictationCommands
