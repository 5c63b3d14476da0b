#include "legal/GermanNumberWords.h"

#include "text/WordSet.h"

#include <iterator>

namespace GermanNumberWords {

namespace {

struct Entry {
    const char16_t *word;
    qint64 value;
};

// Each table is read for every word of a dictation; a fixed WordSet does not hash the word with
// Qt's seeded string hash.
class Table {
public:
    Table(std::initializer_list<Entry> entries)
    {
        QList<QString> words;
        for (const Entry &entry : entries) {
            words.append(QString::fromUtf16(entry.word));
            m_values.append(entry.value);
        }
        m_words = WordSet(words);
    }

    std::optional<qint64> find(QStringView word) const
    {
        const int index = m_words.indexOf(word);
        if (index < 0)
            return std::nullopt;
        return m_values[index];
    }

private:
    WordSet m_words;
    QList<qint64> m_values;
};

const Table &units()
{
    static const Table table{{u"null", 0}, {u"ein", 1},   {u"eins", 1},  {u"eine", 1},   {u"zwei", 2},
                             {u"zwo", 2},  {u"drei", 3},  {u"vier", 4},  {u"fünf", 5},   {u"fuenf", 5},
                             {u"sechs", 6}, {u"sieben", 7}, {u"acht", 8}, {u"neun", 9}};
    return table;
}

const Table &teens()
{
    static const Table table{{u"zehn", 10},      {u"elf", 11},       {u"zwölf", 12},     {u"zwoelf", 12},
                             {u"dreizehn", 13},  {u"vierzehn", 14},  {u"fünfzehn", 15},  {u"fuenfzehn", 15},
                             {u"sechzehn", 16},  {u"siebzehn", 17},  {u"achtzehn", 18},  {u"neunzehn", 19}};
    return table;
}

const Table &tens()
{
    static const Table table{{u"zwanzig", 20}, {u"dreißig", 30},  {u"dreissig", 30}, {u"vierzig", 40},
                             {u"fünfzig", 50}, {u"fuenfzig", 50}, {u"sechzig", 60},  {u"siebzig", 70},
                             {u"achtzig", 80}, {u"neunzig", 90}};
    return table;
}

// The letters of every table word and of "tausend", "hundert" and "und": a word with any other
// character cannot be taken apart into them, so it is no number word.
class Letters {
public:
    Letters()
    {
        for (const char16_t *word :
             {u"null", u"eins", u"eine", u"zwei", u"zwo", u"drei", u"vier", u"fünf", u"fuenf", u"sechs",
              u"sieben", u"acht", u"neun", u"zehn", u"elf", u"zwölf", u"zwoelf", u"sechzehn", u"siebzehn",
              u"zwanzig", u"dreissig", u"vierzig", u"fünfzig", u"fuenfzig", u"sechzig", u"siebzig", u"achtzig",
              u"neunzig", u"tausend", u"hundert", u"und"}) {
            for (const char16_t *c = word; *c; ++c)
                m_allowed[*c] = true;
        }
    }
    bool allowed(char16_t c) const { return c < 0x100 && m_allowed[c]; }

private:
    bool m_allowed[0x100] = {};
};

const Letters &letters()
{
    static const Letters set;
    return set;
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

std::optional<qint64> parseNormalized(QStringView s)
{
    if (s.isEmpty())
        return std::nullopt;
    for (const Table *table : {&teens(), &tens(), &units()}) {
        if (const std::optional<qint64> value = table->find(s))
            return value;
    }
    for (const auto &[word, multiplier] : {std::pair{QStringView(u"tausend"), qint64(1000)},
                                           std::pair{QStringView(u"hundert"), qint64(100)}}) {
        const qsizetype at = s.indexOf(word);
        if (at < 0)
            continue;
        const QStringView head = s.left(at);
        const QStringView tail = s.sliced(at + word.size());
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
    const qsizetype und = s.indexOf(QStringView(u"und"));
    if (und < 0)
        return std::nullopt;
    const std::optional<qint64> unit = units().find(s.left(und));
    const std::optional<qint64> ten = tens().find(s.sliced(und + 3));
    if (!unit || !ten)
        return std::nullopt;
    return *unit + *ten;
}

// normalise for a word of Latin-1 characters, into a buffer: lowered, "ß" as "ss", blanks at the
// ends dropped. False when the word has other characters or cannot be a number word.
bool normaliseLatin1(QStringView word, char16_t *buffer, qsizetype capacity, qsizetype &size)
{
    qsizetype begin = 0;
    qsizetype end = word.size();
    while (begin < end && word[begin].unicode() < 0x100 && isBlank(word[begin]))
        ++begin;
    while (end > begin && word[end - 1].unicode() < 0x100 && isBlank(word[end - 1]))
        --end;
    size = 0;
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t c = word[i].unicode();
        if (c >= 0x100 || size + 2 > capacity)
            return false;
        if (c == u'ß') {
            buffer[size++] = u's';
            buffer[size++] = u's';
            continue;
        }
        const char16_t lower = c < 0x80 ? (c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c) : QChar::toLower(c);
        buffer[size++] = lower;
    }
    return true;
}

} // namespace

std::optional<qint64> parseWord(QStringView word)
{
    char16_t buffer[128];
    qsizetype size = 0;
    if (!normaliseLatin1(word, buffer, std::size(buffer), size))
        return parseNormalized(normalise(word.toString()));
    const QStringView s(buffer, size);
    for (qsizetype i = 0; i < size; ++i) {
        if (!letters().allowed(buffer[i]))
            return std::nullopt;
    }
    return parseNormalized(s);
}

bool isNumberWord(QStringView word)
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

} // namespace GermanNumberWords
