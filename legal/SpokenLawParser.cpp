#include "legal/SpokenLawParser.h"

#include "base/DiagnosticsLog.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace SpokenLawReference::detail {

namespace {

const WordSet &subsectionMarkers()
{
    static const WordSet set{u"absatz", u"abs"};
    return set;
}

const WordSet &sentenceMarkers()
{
    static const WordSet set{u"satz"};
    return set;
}

const WordSet &numberMarkers()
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

} // namespace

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

// The marker sets are asked about every word; WordSet does not hash with Qt's seeded hash.
const WordSet &paragraphMarkers()
{
    static const WordSet set{u"paragraph", u"paragraf", u"paragraphen", u"parapgraph", u"§"};
    return set;
}

bool isClosingInsertWord(QStringView normalized)
{
    return normalized == u"einfügen" || normalized == u"einfuegen";
}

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

namespace {

// What stands after the letter of a one-letter word ("." of "f.", "" of "a").
QStringView afterTheLetter(QStringView raw)
{
    qsizetype end = raw.size();
    while (end > 0 && !raw[end - 1].isLetter())
        --end;
    return raw.sliced(end);
}

// The first letter or digit of a word, or none.
QChar firstLetterOrDigit(QStringView raw)
{
    for (const QChar c : raw) {
        if (c.isLetterOrNumber())
            return c;
    }
    return QChar();
}

bool isLetterWithPoint(const Word &word)
{
    return word.normalized.size() == 1 && word.normalized[0].isLetter() && afterTheLetter(word.raw) == u".";
}

// The one letter after a section number is the section's ("1835 a BGB") unless a full stop of its
// own makes it an abbreviation: "1835 f. BGB" (folgende), "1906 i. V. m.", "1835 a. F.". A full
// stop that ends the sentence leaves the letter to the section ("… nach § 1814 a. Die Frist …"),
// but "f." is "folgende" wherever it stands.
bool isSectionLetter(const Tokens &tokens, qsizetype index, qsizetype limit)
{
    const Word &word = tokens[index];
    if (word.normalized.size() != 1 || !word.normalized[0].isLetter())
        return false;
    qsizetype trial = index;
    if (readLaw(tokens, trial, limit))
        return false;
    const QStringView after = afterTheLetter(word.raw);
    if (!after.startsWith(u'.'))
        return true;
    if (after.size() > 1 || word.normalized == u"f")
        return false;
    const qsizetype next = index + 1;
    if (next >= limit || tokens[next].normalized.isEmpty())
        return true;
    if (!firstLetterOrDigit(tokens[next].raw).isUpper() || isLetterWithPoint(tokens[next]))
        return false;
    trial = next;
    return !readLaw(tokens, trial, limit);
}

} // namespace

void parseAfterNumber(const Tokens &tokens, const NumberRuns &runs, qsizetype &index, qsizetype limit,
                      LawReference &reference, qsizetype *lawStart)
{
    if (index < limit && isSectionLetter(tokens, index, limit)) {
        reference.sectionID += tokens[index].normalized.toString().toLower();
        ++index;
    }

    while (index < limit) {
        const QStringView word = tokens[index].normalized;
        std::optional<QString> *target = nullptr;
        if (subsectionMarkers().contains(word))
            target = &reference.absatz;
        else if (sentenceMarkers().contains(word))
            target = &reference.satz;
        else if (numberMarkers().contains(word))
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

bool isOpeningInsertWord(QStringView normalized)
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

} // namespace SpokenLawReference::detail
