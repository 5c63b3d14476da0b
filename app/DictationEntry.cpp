#include "app/DictationEntry.h"

#include "base/Graphemes.h"

#include <QHash>
#include <QJsonValue>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace {

constexpr int kPreviewLength = 90;

QString isoDate(const QDateTime &date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

// An internet date-time with whole seconds: "Z" or a numeric offset, never a fraction.
std::optional<QDateTime> parseIsoDate(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(Z|[+-]\\d{2}:\\d{2})$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    int offset = 0;
    const QString zone = m.captured(7);
    if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) != 0) {
        const int hours = zone.mid(1, 2).toInt();
        const int minutes = zone.mid(4, 2).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offset = (hours * 3600 + minutes * 60) * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    return QDateTime(day, time, QTimeZone(offset)).toLocalTime();
}

} // namespace

QString DictationEntry::preview() const
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const std::optional<qsizetype> end = Graphemes::endOfFirst(line, kPreviewLength);
    if (!end || *end >= line.size())
        return line; // no more than 90 characters in all
    return line.left(*end) + QStringLiteral("…");
}

QJsonObject DictationEntry::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper());
    o.insert(QStringLiteral("date"), isoDate(date));
    o.insert(QStringLiteral("text"), text);
    o.insert(QStringLiteral("appName"), appName);
    o.insert(QStringLiteral("engine"), engine);
    if (audioFileName)
        o.insert(QStringLiteral("audioFileName"), *audioFileName);
    o.insert(QStringLiteral("wordCount"), wordCount);
    return o;
}

std::optional<DictationEntry> DictationEntry::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const auto string = [&](const char *key) -> std::optional<QString> {
        const QJsonValue v = o.value(QLatin1String(key));
        return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
    };
    const auto id = string("id");
    const auto date = string("date");
    const auto text = string("text");
    const auto appName = string("appName");
    const auto engine = string("engine");
    const QJsonValue words = o.value(QStringLiteral("wordCount"));
    if (!id || !date || !text || !appName || !engine || !words.isDouble())
        return std::nullopt;
    const double wordCount = words.toDouble();
    if (wordCount != std::trunc(wordCount) || std::fabs(wordCount) > 9.0e15)
        return std::nullopt;
    if (id->size() != 36)
        return std::nullopt;
    // QUuid answers the all-zero id for text it cannot parse, but the all-zero id is a valid one.
    const QUuid uuid = QUuid::fromString(*id);
    if (uuid.isNull() && *id != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    const auto when = parseIsoDate(*date);
    if (!when)
        return std::nullopt;

    DictationEntry entry{uuid, *when, *text, *appName, *engine, std::nullopt, qint64(wordCount)};
    const QJsonValue audio = o.value(QStringLiteral("audioFileName"));
    if (audio.isString())
        entry.audioFileName = audio.toString();
    else if (!audio.isUndefined() && !audio.isNull())
        return std::nullopt;
    return entry;
}

size_t qHash(const DictationEntry &entry, size_t seed) noexcept
{
    return qHashMulti(seed, entry.id, entry.date, entry.text, entry.appName, entry.engine,
                      entry.audioFileName.value_or(QString()), entry.audioFileName.has_value(), entry.wordCount);
}
