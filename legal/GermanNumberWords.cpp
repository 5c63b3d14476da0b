#include "legal/GermanNumberWords.h"

#include <QHash>

namespace GermanNumberWords {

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

} // namespace GermanNumberWords
