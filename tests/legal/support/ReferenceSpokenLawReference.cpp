#include "legal/support/ReferenceSpokenLawReference.h"

#include "base/DiagnosticsLog.h"
#include "legal/LegalCorpus.h"
#include "text/TextHelpers.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <limits>
#include <vector>

namespace ReferenceGermanNumberWords {

namespace {

using Table = QHash<QString, qint64>;

Table makeTable(std::initializer_list<std::pair<const char16_t *, qint64>> entries)
{
    Table table;
    for (const auto &[word, value] : entries)
        table.insert(QString::fromUtf16(word), value);
    return table;
}

const Table &units()
{
    static const Table table = makeTable({{u"null", 0}, {u"ein", 1}, {u"eins", 1}, {u"eine", 1}, {u"zwei", 2},
                                          {u"zwo", 2}, {u"drei", 3}, {u"vier", 4}, {u"fünf", 5}, {u"fuenf", 5},
                                          {u"sechs", 6}, {u"sieben", 7}, {u"acht", 8}, {u"neun", 9}});
    return table;
}

const Table &teens()
{
    static const Table table = makeTable({{u"zehn", 10}, {u"elf", 11}, {u"zwölf", 12}, {u"zwoelf", 12},
                                          {u"dreizehn", 13}, {u"vierzehn", 14}, {u"fünfzehn", 15},
                                          {u"fuenfzehn", 15}, {u"sechzehn", 16}, {u"siebzehn", 17},
                                          {u"achtzehn", 18}, {u"neunzehn", 19}});
    return table;
}

const Table &tens()
{
    static const Table table = makeTable({{u"zwanzig", 20}, {u"dreißig", 30}, {u"dreissig", 30}, {u"vierzig", 40},
                                          {u"fünfzig", 50}, {u"fuenfzig", 50}, {u"sechzig", 60},
                                          {u"siebzig", 70}, {u"achtzig", 80}, {u"neunzig", 90}});
    return table;
}

bool isBlank(QChar c)
{
    switch (c.unicode()) {
    case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x85: case 0x2028: case 0x2029:
        return false;
    default:
        return c.isSpace();
    }
}

QString normalise(const QString &word)
{
    QString s = word.toLower();
    s.replace(QStringLiteral("ß"), QStringLiteral("ss"));
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.sliced(begin, end - begin);
}

std::optional<qint64> parseNormalized(const QString &s)
{
    if (s.isEmpty())
        return std::nullopt;
    for (const Table *table : {&teens(), &tens(), &units()}) {
        const auto found = table->constFind(s);
        if (found != table->cend())
            return *found;
    }
    for (const auto &[word, multiplier] : {std::pair{QStringLiteral("tausend"), qint64(1000)},
                                           std::pair{QStringLiteral("hundert"), qint64(100)}}) {
        const qsizetype at = s.indexOf(word);
        if (at < 0)
            continue;
        const QString head = s.left(at);
        const QString tail = s.mid(at + word.size());
        const std::optional<qint64> headValue = head.isEmpty() ? std::optional<qint64>(1) : parseNormalized(head);
        const std::optional<qint64> tailValue = tail.isEmpty() ? std::optional<qint64>(0) : parseNormalized(tail);
        if (!headValue || !tailValue)
            return std::nullopt;
        qint64 product = 0;
        qint64 sum = 0;
        if (qMulOverflow(*headValue, multiplier, &product) || qAddOverflow(product, *tailValue, &sum))
            return std::nullopt;
        return sum;
    }
    const qsizetype und = s.indexOf(QStringLiteral("und"));
    if (und < 0)
        return std::nullopt;
    const auto unit = units().constFind(s.left(und));
    const auto ten = tens().constFind(s.mid(und + 3));
    if (unit == units().cend() || ten == tens().cend())
        return std::nullopt;
    return *unit + *ten;
}

} // namespace

std::optional<qint64> parseWord(const QString &word)
{
    return parseNormalized(normalise(word));
}

bool isNumberWord(const QString &word)
{
    return parseWord(word).has_value();
}

std::optional<QString> digits(const QStringList &words)
{
    if (words.isEmpty())
        return std::nullopt;
    QList<qint64> values;
    values.reserve(words.size());
    bool large = false;
    for (const QString &word : words) {
        const std::optional<qint64> value = parseWord(word);
        if (!value)
            return std::nullopt;
        large = large || *value >= 100;
        values.append(*value);
    }
    if (large) {
        qint64 sum = 0;
        for (const qint64 value : std::as_const(values)) {
            if (qAddOverflow(sum, value, &sum))
                return std::nullopt;
        }
        return QString::number(sum);
    }
    QString joined;
    for (const qint64 value : std::as_const(values))
        joined += QString::number(value);
    return joined;
}

} // namespace ReferenceGermanNumberWords

namespace ReferenceSpokenLawReference {

using Tokenizer::Token;

namespace {

using Tokens = QList<Token>;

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

QSet<QString> makeSet(std::initializer_list<const char16_t *> words)
{
    QSet<QString> set;
    for (const char16_t *word : words)
        set.insert(QString::fromUtf16(word));
    return set;
}

const QSet<QString> &paragraphMarkers()
{
    static const QSet<QString> set = makeSet({u"paragraph", u"paragraf", u"paragraphen", u"parapgraph", u"§"});
    return set;
}

const QSet<QString> &absatzMarkers()
{
    static const QSet<QString> set = makeSet({u"absatz", u"abs"});
    return set;
}

const QSet<QString> &satzMarkers()
{
    static const QSet<QString> set = makeSet({u"satz"});
    return set;
}

const QSet<QString> &nummerMarkers()
{
    static const QSet<QString> set = makeSet({u"nummer", u"nr", u"ziffer"});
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

bool isAllNumbers(const QString &text)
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

// The number words of one tokenised text, each read once. A run of number words can then be
// read from any of its words in constant time (or in its own length where digits are written out),
// so a long dictation of figures stays linear.
class NumberRuns {
    // Sums of many words' values pass 2^63 long before they pass this.
    __extension__ typedef __int128 Wide;

public:
    explicit NumberRuns(const Tokens &tokens)
    {
        const qsizetype n = tokens.size();
        m_value.resize(n, -1);
        m_runEnd.resize(n + 1, 0);
        m_sum.resize(n + 1, 0);
        m_large.resize(n + 1, 0);
        m_width.resize(n + 1, 0);
        for (qsizetype t = 0; t < n; ++t) {
            if (const std::optional<qint64> value = ReferenceGermanNumberWords::parseWord(tokens[t].normalized))
                m_value[t] = *value;
            const qint64 v = std::max<qint64>(m_value[t], 0);
            m_sum[t + 1] = m_sum[t] + v;
            m_large[t + 1] = m_large[t] + (v >= 100 ? 1 : 0);
            m_width[t + 1] = m_width[t] + (m_value[t] >= 0 && v < 100 ? (v >= 10 ? 2 : 1) : 0);
        }
        m_runEnd[n] = n;
        for (qsizetype t = n - 1; t >= 0; --t)
            m_runEnd[t] = isNumberWord(t) ? m_runEnd[t + 1] : t;
    }

    bool isNumberWord(qsizetype t) const { return m_value[t] >= 0; }
    // The first token at or after t that is no number word.
    qsizetype runEnd(qsizetype t) const { return m_runEnd[t]; }
    // How many characters digits(begin, end) has when no word is worth 100 or more.
    qsizetype writtenWidth(qsizetype begin, qsizetype end) const { return m_width[end] - m_width[begin]; }
    bool hasLargeValue(qsizetype begin, qsizetype end) const { return m_large[end] > m_large[begin]; }

    // ReferenceGermanNumberWords::digits of the number words [begin, end).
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
    std::vector<qint64> m_value; // -1: no number word
    std::vector<qsizetype> m_runEnd;
    std::vector<Wide> m_sum;  // prefix sums of the values
    std::vector<qsizetype> m_large; // prefix counts of values of 100 or more
    std::vector<qsizetype> m_width; // prefix sums of the written widths of values below 100
};

// Every reader below sees only the tokens before `limit`.
std::optional<QString> readNumber(const Tokens &tokens, const NumberRuns &runs, qsizetype &index, qsizetype limit)
{
    if (index >= limit)
        return std::nullopt;
    const QString &word = tokens[index].normalized;
    if (isAllNumbers(word)) {
        ++index;
        return word;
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
        const auto book = sgbBooks().constFind(tokens[after].normalized);
        if (book != sgbBooks().cend()) {
            index = after + 1;
            return QStringLiteral("SGB ") + *book;
        }
        DiagnosticsLog::trace(kCategory, QStringLiteral("SGB ohne erkennbare Buchangabe – nicht zugeordnet."));
        break;
    }
    for (qsizetype width = std::min<qsizetype>(4, limit - index); width >= 1; --width) {
        QStringList words;
        for (qsizetype k = 0; k < width; ++k)
            words.append(tokens[index + k].normalized);
        const auto alias = lawAliases().constFind(words.join(QLatin1Char(' ')));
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
        const QString &next = tokens[index].normalized;
        if (next.size() == 1 && next[0].isLetter()) {
            qsizetype trial = index;
            if (!readLaw(tokens, trial, limit)) {
                reference.sectionID += next.toLower();
                ++index;
            }
        }
    }

    while (index < limit) {
        const QString &word = tokens[index].normalized;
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

bool isInsertWord(const QString &normalized)
{
    return normalized == u"füge" || normalized == u"fuege";
}

// The reference of "füge … ein". The closing "ein" is also a number word and a run of number words
// would swallow it ("achtzehnhundertvierzehn ein" reads as 1815), so when the reference is not
// followed by "ein", the longest reading that stops right before an "ein" it consumed wins.
std::optional<ParsedReference> parseCommandReference(const Tokens &tokens, const NumberRuns &runs, qsizetype start,
                                                     bool markerRequired)
{
    const qsizetype size = tokens.size();
    std::optional<ParsedReference> parsed = parseReference(tokens, runs, start, markerRequired, size);
    if (!parsed || (parsed->endIndex < size && tokens[parsed->endIndex].normalized == u"ein"))
        return parsed;
    for (qsizetype k = parsed->endIndex - 1; k > start; --k) {
        if (tokens[k].normalized != u"ein")
            continue;
        std::optional<ParsedReference> shorter = parseReference(tokens, runs, start, markerRequired, k);
        if (shorter && shorter->endIndex == k)
            return shorter;
    }
    return parsed;
}

Token replacement(const Token &first, const QString &body, const Token &last)
{
    QString after = Tokenizer::trailingPunctuation(last.raw);
    // Never two full stops: the one after "ein" goes when the section ends a sentence itself.
    if (after.startsWith(QLatin1Char('.')) && QRegularExpression(QStringLiteral("[.!?]$")).match(body).hasMatch())
        after = after.mid(1);
    return Token{Tokenizer::leadingWhitespace(first.raw) + Tokenizer::leadingPunctuation(first.raw) + body + after,
                 QString()};
}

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

} // namespace

namespace Tokenizer {

QString normalize(const QString &word)
{
    return trimWordKeyCharacters(word).toString().toLower();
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
    const Tokens tokens = Tokenizer::split(toNfc(text));
    const NumberRuns runs(tokens);
    Tokens out;
    out.reserve(tokens.size());
    qsizetype i = 0;
    while (i < tokens.size()) {
        const Token &token = tokens[i];
        if (paragraphMarkers().contains(token.normalized)) {
            // An insert command left unresolved keeps its closing "ein" as a word.
            const bool afterInsertWord = i > 0 && isInsertWord(tokens[i - 1].normalized);
            const std::optional<ParsedReference> parsed =
                afterInsertWord ? parseCommandReference(tokens, runs, i, true)
                                : parseReference(tokens, runs, i, true, tokens.size());
            if (parsed) {
                out.append(replacement(token, parsed->reference.formatted(), tokens[parsed->endIndex - 1]));
                i = parsed->endIndex;
                continue;
            }
        }
        out.append(token);
        ++i;
    }
    return Tokenizer::join(out);
}

bool isEinfuegen(const QString &normalized)
{
    return normalized == u"einfügen" || normalized == u"einfuegen";
}

QString applyInsertCommands(const QString &text, LegalCorpus &corpus)
{
    const Tokens tokens = Tokenizer::split(toNfc(text));
    const NumberRuns runs(tokens);
    const qsizetype size = tokens.size();
    Tokens out;
    out.reserve(size);
    const auto keep = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k)
            out.append(tokens[k]);
    };
    qsizetype i = 0;
    while (i < size) {
        const Token &token = tokens[i];
        if (isInsertWord(token.normalized) && i + 1 < size) {
            const std::optional<ParsedReference> parsed = parseCommandReference(tokens, runs, i + 1, false);
            if (parsed && (parsed->hadMarker || parsed->reference.law) && parsed->endIndex < size
                && tokens[parsed->endIndex].normalized == u"ein") {
                if (const std::optional<QString> body = lawText(parsed->reference, corpus)) {
                    out.append(replacement(token, *body, tokens[parsed->endIndex]));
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
                    out.append(replacement(tokens[start], *body, tokens[index]));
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
                    out.append(replacement(token, *body, tokens[parsed->endIndex]));
                    i = parsed->endIndex + 1;
                    continue;
                }
            }
        }
        out.append(token);
        ++i;
    }
    return Tokenizer::join(out);
}

QString process(const QString &text, LegalCorpus &corpus)
{
    return normalizeReferences(applyInsertCommands(text, corpus));
}

QString process(const QString &text)
{
    return process(text, LegalCorpus::shared());
}

} // namespace ReferenceSpokenLawReference
