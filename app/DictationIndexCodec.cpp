#include "app/DictationIndexCodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {

QString jsonString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Where the value that opens at `start` ('{' or '[') closes, past strings and their escapes; -1
// when the bytes end first.
qsizetype closingOf(const QByteArray &bytes, qsizetype start)
{
    int depth = 0;
    bool inString = false;
    for (qsizetype i = start; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth == 0)
                return i;
        }
    }
    return -1;
}

} // namespace

namespace DictationIndexCodec {

QByteArray encode(const QList<DictationEntry> &entries)
{
    if (entries.isEmpty())
        return QByteArrayLiteral("[]\n");
    static const char *const keys[] = {"id", "date", "text", "appName", "engine", "audioFileName", "wordCount"};
    QString out = QStringLiteral("[\n");
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QJsonObject object = entries.at(i).toJson();
        out += QStringLiteral("  {\n");
        QStringList lines;
        for (const char *key : keys) {
            const QJsonValue v = object.value(QLatin1String(key));
            if (v.isUndefined())
                continue;
            const QString value = v.isString() ? jsonString(v.toString()) : QString::number(v.toInteger());
            lines << QStringLiteral("    \"") + QLatin1String(key) + QStringLiteral("\" : ") + value;
        }
        out += lines.join(QStringLiteral(",\n")) + QStringLiteral("\n  }");
        out += i + 1 < entries.size() ? QStringLiteral(",\n") : QStringLiteral("\n");
    }
    out += QStringLiteral("]\n");
    return out.toUtf8();
}

std::optional<QList<DictationEntry>> decode(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<DictationEntry> out;
    for (const QJsonValue &item : doc.array()) {
        auto entry = DictationEntry::fromJson(item);
        if (!entry)
            return std::nullopt;
        out.append(std::move(*entry));
    }
    return out;
}

Salvage salvage(const QByteArray &bytes)
{
    Salvage out;
    const qsizetype open = bytes.indexOf('[');
    if (open < 0)
        return out;
    qsizetype at = open + 1;
    for (;;) {
        // Only objects are entries; anything between them (commas, a stray value) is skipped.
        const qsizetype start = bytes.indexOf('{', at);
        if (start < 0)
            break;
        const qsizetype end = closingOf(bytes, start);
        if (end < 0) {
            ++out.lost; // cut off
            break;
        }
        const QJsonDocument doc = QJsonDocument::fromJson(bytes.mid(start, end - start + 1));
        if (auto entry = doc.isObject() ? DictationEntry::fromJson(doc.object()) : std::nullopt)
            out.entries.append(std::move(*entry));
        else
            ++out.lost;
        at = end + 1;
    }
    return out;
}

} // namespace DictationIndexCodec
