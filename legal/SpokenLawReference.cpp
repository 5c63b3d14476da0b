#include "legal/SpokenLawReference.h"

#include "base/DiagnosticsLog.h"
#include "legal/GermanNumberWords.h"
#include "legal/LegalCorpus.h"
#include "text/TextHelpers.h"
#include "text/TextScan.h"

#include "text/WordSet.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <vector>

namespace SpokenLawReference {

namespace {

// A word of the text being read: views into that text and into its lowered copy, so that reading
// a dictation allocates nothing per word.
struct Word {
    QStringView raw;        // the white space before the word, then the word as dictated
    QStringView normalized; // its word key
};
using Tokens = std::vector<Word>;

const QString kCategory = QStringLiteral("gesetz");

constexpr char16_t kTrailingPunctuation[] = u".,;:!?)\"'\u201C\u2013";

bool isIn(QChar c, const char16_t *set)
{
    for (const char16_t *p = set; *p; ++p) {
        if (c.unicode() == *p)
            return true;
    }
    return false;
}

// The marker sets are asked about every word; WordSet does not hash with Qt's seeded hash.
const WordSet &paragraphMarkers()
{
    static const WordSet set{u"paragraph", u"paragraf", u"paragraphen", u"parapgraph", u"§"};
    return set;
}

const WordSet &absatzMarkers()
{
    static const WordSet set{u"absatz", u"abs"};
    return set;
}

const WordSet &satzMarkers()
{
    static const WordSet set{u"satz"};
    return set;
}

const WordSet &nummerMarkers()
{
    static const WordSet set{u"nummer", u"nr", u"ziffer"};
    return set;
}

const QList<QStringList> &sgbPrefixes()
{
    static const QList<QStringList> prefixes = {
        {QStringLiteral("sgb")},
        {QStringLiteral("s"), QStringLiteral("g"), QStringLiteral("b")},
        {QStringLiteral("sozialgesetzbuch")},
    };
    return prefixes;
}

const QHash<QString, QString> &sgbBooks()
{
    static const QHash<QString, QString> books = [] {
        const std::pair<const char *, std::vector<const char16_t *>> table[] = {
            {"I", {u"i", u"1", u"eins", u"erstes"}},
            {"II", {u"ii", u"2", u"zwei", u"zweites"}},
            {"III", {u"iii", u"3", u"drei", u"drittes"}},
            {"IV", {u"iv", u"4", u"vier", u"viertes"}},
            {"V", {u"v", u"5", u"fünf", u"fuenf", u"fünftes"}},
            {"VI", {u"vi", u"6", u"sechs", u"sechstes"}},
            {"VII", {u"vii", u"7", u"sieben", u"siebtes"}},
            {"VIII", {u"viii", u"8", u"acht", u"achtes"}},
            {"IX", {u"ix", u"9", u"neun", u"neuntes"}},
            {"X", {u"x", u"10", u"zehn", u"zehntes"}},
            {"XI", {u"xi", u"11", u"elf", u"elftes"}},
            {"XII", {u"xii", u"12", u"zwölf", u"zwoelf", u"zwölftes"}},
            {"XIV", {u"xiv", u"14", u"vierzehn", u"vierzehntes"}},
        };
        QHash<QString, QString> map;
        for (const auto &[book, words] : table) {
            for (const char16_t *word : words)
                map.insert(QString::fromUtf16(word), QString::fromLatin1(book));
        }
        return map;
    }();
    return books;
}

const QHash<QString, QString> &lawAliases()
{
    static const QHash<QString, QString> aliases = [] {
        const std::pair<const char *, std::vector<const char16_t *>> table[] = {
            {"BGB", {u"bgb", u"b g b", u"bürgerliches gesetzbuch", u"buergerliches gesetzbuch"}},
            {"FamFG", {u"famfg", u"fam f g", u"fam fg", u"familienverfahrensgesetz"}},
            {"BtOG", {u"btog", u"b t o g", u"bt o g", u"betreuungsorganisationsgesetz"}},
            {"VBVG", {u"vbvg", u"v b v g", u"vormünder- und betreuervergütungsgesetz", u"betreuervergütungsgesetz"}},
            {"WBVG", {u"wbvg", u"w b v g", u"wohn- und betreuungsvertragsgesetz", u"wohn und betreuungsvertragsgesetz"}},
            {"ZPO", {u"zpo", u"z p o", u"zivilprozessordnung", u"zivilprozeßordnung"}},
            {"InsO", {u"inso", u"insolvenzordnung"}},
            {"SGG", {u"sgg", u"s g g", u"sozialgerichtsgesetz"}},
            {"VwVfG", {u"vwvfg", u"vw v f g", u"verwaltungsverfahrensgesetz"}},
            {"WoGG", {u"wogg", u"wo g g", u"wohngeldgesetz"}},
            {"RBEG", {u"rbeg", u"r b e g", u"regelbedarfsermittlungsgesetz"}},
            {"AO", {u"abgabenordnung", u"a o"}},
            {"StGB", {u"stgb", u"s t g b", u"strafgesetzbuch"}},
        };
        QHash<QString, QString> map;
        for (const auto &[abbr, words] : table) {
            for (const char16_t *word : words)
                map.insert(QString::fromUtf16(word), QString::fromLatin1(abbr));
        }
        return map;
    }();
    return aliases;
}

// The first words of the law aliases: a law can only start at one of them. Words never hold a
// blank, so a joined run of words is an alias only when its first word is an alias's first word.
const WordSet &lawAliasFirstWords()
{
    static const WordSet set = [] {
        QList<QString> words;
        for (auto it = lawAliases().cbegin(); it != lawAliases().cend(); ++it)
            words.append(it.key().section(QLatin1Char(' '), 0, 0));
        return WordSet(words);
    }();
    return set;
}

bool isAllNumbers(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!c.isNumber())
            return false;
    }
    return true;
}

// Longer section numbers are not looked up when written out digit by digit.
constexpr qsizetype kLongestSectionNumber = 24;

struct ParsedReference {
    LawReference reference;
    qsizetype endIndex = 0;
    bool hadMarker = false;
};

// The number words of one tokenised text, each read at most once and only where a reader asks:
// the first question about a word reads the whole run of number words around it. A run can then
// be read from any of its words in constant time (or in its own length where digits are written
// out), so a long dictation of figures stays linear. The prefix sums start again at every run; a
// question always stays inside one run.
class NumberRuns {
    // Sums of many words' values pass 2^63 long before they pass this.
    __extension__ typedef __int128 Wide;
    static constexpr qint64 kUnread = -2;
    static constexpr qint64 kNoNumber = -1;

public:
    explicit NumberRuns(const Tokens &tokens)
        : m_tokens(tokens)
        , m_value(tokens.size(), kUnread)
        , m_runEnd(tokens.size() + 1, 0)
        , m_sum(tokens.size() + 1, 0)
        , m_large(tokens.size() + 1, 0)
        , m_width(tokens.size() + 1, 0)
        , m_known(tokens.size() + 1, 0)
    {
        const qsizetype n = qsizetype(tokens.size());
        m_runEnd[n] = n;
        m_known[n] = 1;
    }

    bool isNumberWord(qsizetype t) const
    {
        read(t);
        return m_value[t] >= 0;
    }
    // The first token at or after t that is no number word.
    qsizetype runEnd(qsizetype t) const
    {
        read(t);
        return m_runEnd[t];
    }
    // How many characters digits(begin, end) has when no word is worth 100 or more.
    qsizetype writtenWidth(qsizetype begin, qsizetype end) const
    {
        read(begin);
        return m_width[end] - m_width[begin];
    }
    bool hasLargeValue(qsizetype begin, qsizetype end) const
    {
        read(begin);
        return m_large[end] > m_large[begin];
    }

    // GermanNumberWords::digits of the number words [begin, end), all in one run.
    std::optional<QString> digits(qsizetype begin, qsizetype end) const
    {
        if (begin >= end)
            return std::nullopt;
        if (hasLargeValue(begin, end)) {
            const Wide sum = m_sum[end] - m_sum[begin];
            if (sum > std::numeric_limits<qint64>::max())
                return std::nullopt;
            return QString::number(qint64(sum));
        }
        QString joined;
        joined.reserve(writtenWidth(begin, end));
        for (qsizetype t = begin; t < end; ++t)
            joined += QString::number(m_value[t]);
        return joined;
    }

private:
    qint64 value(qsizetype t) const
    {
        if (m_value[t] == kUnread) {
            const std::optional<qint64> parsed = GermanNumberWords::parseWord(m_tokens[t].normalized);
            m_value[t] = parsed ? *parsed : kNoNumber;
        }
        return m_value[t];
    }

    void read(qsizetype t) const
    {
        if (m_known[t])
            return;
        if (value(t) < 0) {
            m_known[t] = 1;
            m_runEnd[t] = t;
            return;
        }
        // A word read before is never inside an unread run: reading a run reads the word after it.
        qsizetype begin = t;
        while (begin > 0 && !m_known[begin - 1] && value(begin - 1) >= 0)
            --begin;
        const qsizetype n = qsizetype(m_tokens.size());
        qsizetype end = t;
        while (end < n && value(end) >= 0)
            ++end;
        m_sum[begin] = 0;
        m_large[begin] = 0;
        m_width[begin] = 0;
        for (qsizetype u = begin; u < end; ++u) {
            const qint64 v = m_value[u];
            m_sum[u + 1] = m_sum[u] + v;
            m_large[u + 1] = m_large[u] + (v >= 100 ? 1 : 0);
            m_width[u + 1] = m_width[u] + (v < 100 ? (v >= 10 ? 2 : 1) : 0);
            m_runEnd[u] = end;
            m_known[u] = 1;
        }
        if (end < n) {
            m_runEnd[end] = end;
            m_known[end] = 1;
        }
    }

    const Tokens &m_tokens;
    mutable std::vector<qint64> m_value; // kUnread, kNoNumber or the value
    mutable std::vector<qsizetype> m_runEnd;
    mutable std::vector<Wide> m_sum;        // prefix sums of the values, from the start of the run
    mutable std::vector<qsizetype> m_large; // prefix counts of values of 100 or more
    mutable std::vector<qsizetype> m_width; // prefix sums of the written widths of values below 100
    mutable std::vector<char> m_known;      // runEnd and the prefix sums are set
};

// Every reader below sees only the tokens before `limit`.
std::optional<QString> readNumber(const Tokens &tokens, const NumberRuns &runs, qsizetype &index, qsizetype limit)
{
    if (index >= limit)
        return std::nullopt;
    const QStringView word = tokens[index].normalized;
    if (isAllNumbers(word)) {
        ++index;
        return word.toString();
    }
    const qsizetype end = std::min(runs.runEnd(index), limit);
    std::optional<QString> digits = runs.digits(index, end);
    if (digits)
        index = end;
    return digits;
}

std::optional<QString> readLaw(const Tokens &tokens, qsizetype &index, qsizetype limit)
{
    if (index >= limit)
        return std::nullopt;
    for (const QStringList &prefix : sgbPrefixes()) {
        const qsizetype after = index + prefix.size();
        if (after >= limit)
            continue;
        bool matches = true;
        for (qsizetype k = 0; k < prefix.size() && matches; ++k)
            matches = tokens[index + k].normalized == prefix[k];
        if (!matches)
            continue;
        const auto book = sgbBooks().constFind(tokens[after].normalized.toString());
        if (book != sgbBooks().cend()) {
            index = after + 1;
            return QStringLiteral("SGB ") + *book;
        }
        DiagnosticsLog::trace(kCategory, QStringLiteral("SGB ohne erkennbare Buchangabe – nicht zugeordnet."));
        break;
    }
    if (!lawAliasFirstWords().contains(tokens[index].normalized))
        return std::nullopt;
    for (qsizetype width = std::min<qsizetype>(4, limit - index); width >= 1; --width) {
        QString words = tokens[index].normalized.toString();
        for (qsizetype k = 1; k < width; ++k) {
            words += QLatin1Char(' ');
            words += tokens[index + k].normalized;
        }
        const auto alias = lawAliases().constFind(words);
        if (alias != lawAliases().cend()) {
            index += width;
            return *alias;
        }
    }
    return std::nullopt;
}

// What follows the section number: a letter suffix (appended to the section id), subsections,
// sentences, numbers and the law. `lawStart` is where the law was looked for.
void parseAfterNumber(const Tokens &tokens, const NumberRuns &runs, qsizetype &index, qsizetype limit,
                      LawReference &reference, qsizetype *lawStart = nullptr)
{
    if (index < limit) {
        const QStringView next = tokens[index].normalized;
        if (next.size() == 1 && next[0].isLetter()) {
            qsizetype trial = index;
            if (!readLaw(tokens, trial, limit)) {
                reference.sectionID += next.toString().toLower();
                ++index;
            }
        }
    }

    while (index < limit) {
        const QStringView word = tokens[index].normalized;
        std::optional<QString> *target = nullptr;
        if (absatzMarkers().contains(word))
            target = &reference.absatz;
        else if (satzMarkers().contains(word))
            target = &reference.satz;
        else if (nummerMarkers().contains(word))
            target = &reference.nummer;
        if (!target)
            break;
        qsizetype after = index + 1;
        const std::optional<QString> value = readNumber(tokens, runs, after, limit);
        if (!value)
            break;
        *target = value;
        index = after;
    }

    if (lawStart)
        *lawStart = index;
    if (const std::optional<QString> law = readLaw(tokens, index, limit))
        reference.law = law;
}

std::optional<ParsedReference> parseReference(const Tokens &tokens, const NumberRuns &runs, qsizetype start,
                                              bool markerRequired, qsizetype limit)
{
    ParsedReference parsed;
    qsizetype index = start;
    if (index < limit && paragraphMarkers().contains(tokens[index].normalized)) {
        parsed.hadMarker = true;
        ++index;
    } else if (markerRequired) {
        return std::nullopt;
    }
    const std::optional<QString> number = readNumber(tokens, runs, index, limit);
    if (!number)
        return std::nullopt;
    parsed.reference.sectionID = *number;
    parseAfterNumber(tokens, runs, index, limit, parsed.reference);
    parsed.endIndex = index;
    return parsed;
}

bool isInsertWord(QStringView normalized)
{
    return normalized == u"füge" || normalized == u"fuege";
}

// The reference of "füge … ein". The closing "ein" is also a number word and a run of number words
// would swallow it ("achtzehnhundertvierzehn ein" reads as 1815), so when the reference is not
// followed by "ein", the longest reading that stops right before an "ein" it consumed wins.
std::optional<ParsedReference> parseCommandReference(const Tokens &tokens, const NumberRuns &runs, qsizetype start,
                                                     bool markerRequired)
{
    const qsizetype size = qsizetype(tokens.size());
    std::optional<ParsedReference> parsed = parseReference(tokens, runs, start, markerRequired, size);
    if (!parsed || (parsed->endIndex < size && tokens[parsed->endIndex].normalized == QStringView(u"ein")))
        return parsed;
    for (qsizetype k = parsed->endIndex - 1; k > start; --k) {
        if (tokens[k].normalized != QStringView(u"ein"))
            continue;
        std::optional<ParsedReference> shorter = parseReference(tokens, runs, start, markerRequired, k);
        if (shorter && shorter->endIndex == k)
            return shorter;
    }
    return parsed;
}

// The text that stands for the words from `first` to `last`; it joins as a word without a key.
QString replacement(const Word &first, const QString &body, const Word &last)
{
    const QString firstRaw = first.raw.toString();
    return Tokenizer::leadingWhitespace(firstRaw) + Tokenizer::leadingPunctuation(firstRaw) + body
           + Tokenizer::trailingPunctuation(last.raw.toString());
}

// The words of a text, as Tokenizer::split has them.
class Words {
public:
    explicit Words(const QString &text)
    {
        // Latin-1 letters lower one for one, so their keys are views into one lowered copy; a word
        // with other characters gets a key of its own.
        m_lowered = QString(text.size(), Qt::Uninitialized);
        char16_t *at = reinterpret_cast<char16_t *>(m_lowered.data());
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            *at++ = u < 0x80 ? (u >= u'A' && u <= u'Z' ? char16_t(u + 0x20) : u)
                             : (u < 0x100 ? char16_t(QChar::toLower(u)) : u);
        }
        const QStringView view(text);
        const QList<WordSpan> spans = wordSpans(view);
        m_tokens.reserve(spans.size() + 1);
        qsizetype consumed = 0;
        for (const WordSpan &span : spans) {
            const QStringView word = view.sliced(span.wordStart, span.wordEnd - span.wordStart);
            const QStringView trimmed = trimWordKeyCharacters(word);
            const bool latin1 = std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.unicode() < 0x100; });
            QStringView key;
            if (latin1) {
                key = QStringView(m_lowered).sliced(trimmed.data() - view.data(), trimmed.size());
            } else {
                m_otherKeys.append(wordKey(word));
                key = m_otherKeys.back();
            }
            m_tokens.push_back(Word{view.sliced(span.gapStart, span.wordEnd - span.gapStart), key});
            consumed = span.wordEnd;
        }
        if (consumed < text.size())
            m_tokens.push_back(Word{view.sliced(consumed), QStringView()});
    }

    Words(const Words &) = delete;
    Words &operator=(const Words &) = delete;

    const Tokens &tokens() const { return m_tokens; }

private:
    QString m_lowered;
    QList<QString> m_otherKeys; // a moved QString keeps its characters where they are
    Tokens m_tokens;
};

// Tokenizer::join, one piece at a time: a piece without a word key that does not start with
// white space is set apart from the text before it.
class Joined {
public:
    explicit Joined(qsizetype capacity) { m_out.reserve(capacity); }

    // Tokens that follow each other in the text are copied as one run, not one append per word.
    void append(QStringView raw, bool keyless)
    {
        if (raw.isEmpty())
            return;
        if (keyless && !raw.front().isSpace() && !isEmpty() && !back().isSpace()) {
            flush();
            m_out.append(QLatin1Char(' '));
        }
        if (!m_run.isEmpty() && m_run.data() + m_run.size() == raw.data()) {
            m_run = QStringView(m_run.data(), m_run.size() + raw.size());
        } else {
            flush();
            m_run = raw;
        }
    }
    void append(const Word &word) { append(word.raw, word.normalized.isEmpty()); }
    void appendReplacement(const QString &text)
    {
        if (text.isEmpty())
            return;
        const bool blank = !text.front().isSpace() && !isEmpty() && !back().isSpace();
        flush();
        if (blank)
            m_out.append(QLatin1Char(' '));
        m_out.append(text);
    }

    QString take()
    {
        flush();
        return std::move(m_out);
    }

private:
    bool isEmpty() const { return m_out.isEmpty() && m_run.isEmpty(); }
    QChar back() const { return m_run.isEmpty() ? m_out.back() : m_run.back(); }
    void flush()
    {
        m_out.append(m_run);
        m_run = QStringView();
    }

    QString m_out;
    // Views into the text being read, which outlives this.
    QStringView m_run;
};

std::optional<QString> lawText(const LawReference &reference, LegalCorpus &corpus)
{
    std::optional<LegalHit> hit;
    if (reference.law) {
        // A named law that lacks the section must not borrow the same number from another law.
        if (const std::optional<LegalSection> section = corpus.section(reference.sectionID, *reference.law))
            hit = LegalHit{*reference.law, *section};
    } else {
        hit = corpus.sectionInAnyLaw(reference.sectionID);
    }
    if (!hit)
        return std::nullopt;
    const LegalSection &section = hit->section;
    QString head = section.label;
    QString body = section.text;
    if (reference.absatz) {
        if (const std::optional<QString> part = absatzText(*reference.absatz, section.text)) {
            head = section.label + QStringLiteral(" Abs. ") + *reference.absatz;
            body = *part;
        } else {
            DiagnosticsLog::trace(kCategory, QStringLiteral("Absatz ") + *reference.absatz + QStringLiteral(" in ")
                                                 + section.label
                                                 + QStringLiteral(" nicht gefunden – ganzer Paragraph eingefügt."));
        }
    }
    QString result = head + QLatin1Char(' ') + hit->law;
    if (!section.title.isEmpty())
        result += QStringLiteral(" – ") + section.title;
    return result + QLatin1Char('\n') + body;
}

// Lowers the letters that can stand in a marker word: every character whose lower case is one of
// them is ASCII or Latin-1.
char16_t lowerLatin1(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return char16_t(c + 0x20);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return char16_t(c + 0x20);
    return c;
}

// Whether some word of the text, lowered, could hold `needle` (lower-case ASCII and Latin-1
// letters, beginning with the ASCII letter `first`). A cheap superset: it only decides whether a
// pass needs to read the text at all. Only `first` and its capital lower to `first`, so only the
// places that hold one of them are compared, found eight units at a time.
template<char16_t first>
bool mayHold(QStringView text, QStringView needle)
{
    static_assert(first >= u'a' && first <= u'z');
    Q_ASSERT(!needle.isEmpty() && needle[0] == first);
    const qsizetype m = needle.size();
    const qsizetype n = text.size();
    for (qsizetype i = findAnyOf<first, char16_t(first - 0x20)>(text, 0); i + m <= n;
         i = findAnyOf<first, char16_t(first - 0x20)>(text, i + 1)) {
        qsizetype k = 1;
        while (k < m && lowerLatin1(text[i + k].unicode()) == needle[k].unicode())
            ++k;
        if (k == m)
            return true;
    }
    return false;
}

// Every paragraph marker holds "para" or is "§".
bool mayHoldParagraphMarker(QStringView text)
{
    return text.contains(u'§') || mayHold<u'p'>(text, u"para");
}

// Every word that starts an insert command ("füge", "fuege", "einfügen", "einfuegen") holds
// "füge" or "fuege".
bool mayHoldInsertWord(QStringView text)
{
    return mayHold<u'f'>(text, u"f\u00FCge") || mayHold<u'f'>(text, u"fuege");
}

} // namespace

namespace Tokenizer {

QString normalize(const QString &word)
{
    return wordKey(word);
}

QList<Token> split(const QString &text)
{
    // The same word boundaries as every other pass of the pipeline.
    QList<Token> tokens;
    qsizetype consumed = 0;
    for (const WordSpan &span : wordSpans(text)) {
        tokens.append(Token{text.sliced(span.gapStart, span.wordEnd - span.gapStart),
                            normalize(text.sliced(span.wordStart, span.wordEnd - span.wordStart))});
        consumed = span.wordEnd;
    }
    if (consumed < text.size())
        tokens.append(Token{text.sliced(consumed), QString()});
    return tokens;
}

QString join(const QList<Token> &tokens)
{
    QString out;
    for (const Token &token : tokens) {
        if (token.normalized.isEmpty() && !token.raw.isEmpty() && !token.raw.front().isSpace() && !out.isEmpty()
            && !out.back().isSpace())
            out.append(QLatin1Char(' '));
        out.append(token.raw);
    }
    return out;
}

QString leadingWhitespace(const QString &text)
{
    qsizetype end = 0;
    while (end < text.size() && text[end].isSpace())
        ++end;
    return text.left(end);
}

QString trailingPunctuation(const QString &text)
{
    qsizetype begin = text.size();
    while (begin > 0 && isIn(text[begin - 1], kTrailingPunctuation))
        --begin;
    return text.mid(begin);
}

QString leadingPunctuation(const QString &text)
{
    const qsizetype begin = leadingWhitespace(text).size();
    qsizetype end = begin;
    while (end < text.size() && isWordKeyTrimCharacter(text[end]))
        ++end;
    // A word of punctuation only has no reference in it to keep apart from.
    if (end == text.size())
        return {};
    return text.sliced(begin, end - begin);
}

} // namespace Tokenizer

std::optional<QString> absatzText(const QString &n, const QString &text)
{
    const auto headNumber = [](const QString &line) -> std::optional<QString> {
        qsizetype i = 0;
        while (i < line.size() && (line[i] == QLatin1Char(' ') || line[i] == QLatin1Char('\t')))
            ++i;
        if (i >= line.size() || line[i] != QLatin1Char('('))
            return std::nullopt;
        const qsizetype digitsStart = ++i;
        while (i < line.size() && line[i].isNumber())
            ++i;
        if (i == digitsStart || i >= line.size() || line[i] != QLatin1Char(')'))
            return std::nullopt;
        return line.sliced(digitsStart, i - digitsStart);
    };
    QStringList taken;
    bool capturing = false;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const std::optional<QString> number = headNumber(line);
        if (number) {
            if (capturing)
                break;
            if (*number == n) {
                capturing = true;
                taken.append(line);
            }
            continue;
        }
        if (capturing)
            taken.append(line);
    }
    const QString joined = taken.join(QLatin1Char('\n')).trimmed();
    if (joined.isEmpty())
        return std::nullopt;
    return joined;
}

QString normalizeReferences(const QString &text)
{
    // Without a marker every token is kept, and the tokens join to the text they were split from.
    const QString nfc = toNfc(text);
    if (!mayHoldParagraphMarker(nfc))
        return nfc;
    const Words words(nfc);
    const Tokens &tokens = words.tokens();
    const qsizetype size = qsizetype(tokens.size());
    const NumberRuns runs(tokens);
    Joined out(nfc.size());
    qsizetype i = 0;
    while (i < size) {
        const Word &token = tokens[i];
        if (paragraphMarkers().contains(token.normalized)) {
            // An insert command left unresolved keeps its closing "ein" as a word.
            const bool afterInsertWord = i > 0 && isInsertWord(tokens[i - 1].normalized);
            const std::optional<ParsedReference> parsed =
                afterInsertWord ? parseCommandReference(tokens, runs, i, true)
                                : parseReference(tokens, runs, i, true, size);
            if (parsed) {
                out.appendReplacement(replacement(token, parsed->reference.formatted(), tokens[parsed->endIndex - 1]));
                i = parsed->endIndex;
                continue;
            }
        }
        out.append(token);
        ++i;
    }
    return out.take();
}

bool isEinfuegen(QStringView normalized)
{
    return normalized == u"einfügen" || normalized == u"einfuegen";
}

QString applyInsertCommands(const QString &text, LegalCorpus &corpus)
{
    // Without a word that starts a command every token is kept, and the tokens join to the text.
    const QString nfc = toNfc(text);
    if (!mayHoldInsertWord(nfc))
        return nfc;
    const Words words(nfc);
    const Tokens &tokens = words.tokens();
    const NumberRuns runs(tokens);
    const qsizetype size = qsizetype(tokens.size());
    Joined out(nfc.size());
    const auto keep = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k)
            out.append(tokens[k]);
    };
    qsizetype i = 0;
    while (i < size) {
        const Word &token = tokens[i];
        if (isInsertWord(token.normalized) && i + 1 < size) {
            const std::optional<ParsedReference> parsed = parseCommandReference(tokens, runs, i + 1, false);
            if (parsed && (parsed->hadMarker || parsed->reference.law) && parsed->endIndex < size
                && tokens[parsed->endIndex].normalized == QStringView(u"ein")) {
                if (const std::optional<QString> body = lawText(parsed->reference, corpus)) {
                    out.appendReplacement(replacement(token, *body, tokens[parsed->endIndex]));
                    i = parsed->endIndex + 1;
                    continue;
                }
            }
        }
        if (runs.isNumberWord(i)) {
            // "… bgb einfügen" after a run of number words: what follows the run is the same from
            // each of its words, so it is read once; then the longest run naming a section wins.
            const qsizetype runEnd = runs.runEnd(i);
            LawReference tail;
            qsizetype index = runEnd;
            qsizetype lawStart = runEnd;
            parseAfterNumber(tokens, runs, index, size, tail, &lawStart);
            if (!tail.law || index >= size || !isEinfuegen(tokens[index].normalized)) {
                // No word before the law can start a command either: each would end here too.
                keep(i, lawStart);
                i = lawStart;
                continue;
            }
            bool inserted = false;
            for (qsizetype start = i; start < runEnd && !inserted; ++start) {
                // Digits written out one per word: no statute numbers a section that long.
                if (!runs.hasLargeValue(start, runEnd) && runs.writtenWidth(start, runEnd) > kLongestSectionNumber)
                    continue;
                const std::optional<QString> digits = runs.digits(start, runEnd);
                if (!digits)
                    continue;
                LawReference reference = tail;
                reference.sectionID = *digits + tail.sectionID;
                if (const std::optional<QString> body = lawText(reference, corpus)) {
                    keep(i, start);
                    out.appendReplacement(replacement(tokens[start], *body, tokens[index]));
                    i = index + 1;
                    inserted = true;
                }
            }
            if (inserted)
                continue;
            keep(i, runEnd);
            i = runEnd;
            continue;
        }
        if (paragraphMarkers().contains(token.normalized) || isAllNumbers(token.normalized)) {
            const std::optional<ParsedReference> parsed = parseReference(tokens, runs, i, false, size);
            if (parsed && (parsed->hadMarker || parsed->reference.law) && parsed->endIndex < size
                && isEinfuegen(tokens[parsed->endIndex].normalized)) {
                if (const std::optional<QString> body = lawText(parsed->reference, corpus)) {
                    out.appendReplacement(replacement(token, *body, tokens[parsed->endIndex]));
                    i = parsed->endIndex + 1;
                    continue;
                }
            }
        }
        out.append(token);
        ++i;
    }
    return out.take();
}

QString process(const QString &text, LegalCorpus &corpus)
{
    return normalizeReferences(applyInsertCommands(text, corpus));
}

QString process(const QString &text)
{
    return process(text, LegalCorpus::shared());
}

} // namespace SpokenLawReference
