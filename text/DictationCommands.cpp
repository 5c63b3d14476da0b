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

// `original` and `leading` are views into the normalised transcript, which outlives them.
struct Word {
    QStringView original;
    QStringView normalized;
    QStringView leading;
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
    if (mode == Mode::compact)
        return SpacingRules::collapseHorizontalRuns(text).trimmed();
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

} // namespace

Outcome apply(const QString &text, Mode mode)
{
    const QString normalized = toNfc(text);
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
        if (command && command->ambiguous) {
            const qsizetype n = command->phrase.size();
            const bool afterDeterminer =
                i > 0 && !words[i - 1].normalized.isEmpty() && t.determiners.contains(words[i - 1].normalized);
            const bool beforeVerb = i + n < words.size() && !words[i + n].normalized.isEmpty()
                && t.followingVerbs.contains(words[i + n].normalized);
            if (afterDeterminer || beforeVerb)
                command = nullptr;
        }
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

bool staysWord(const QString &previousKey, const QString &nextKey)
{
    const Tables &t = tables();
    return (!previousKey.isEmpty() && t.determiners.contains(previousKey))
        || (!nextKey.isEmpty() && t.followingVerbs.contains(nextKey));
}

} // namespace DictationCommands
