#include "text/TextBlock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QList<TextBlock> TextBlock::builtIn()
{
    return {
        {QStringLiteral("Anhörung"),
         QStringLiteral("Am {Datum} fand die persönliche Anhörung der betreuten Person statt. Die Anhörung erfolgte "
                        "in der Wohnung der betreuten Person.")},
        {QStringLiteral("Aktenvermerk"), QStringLiteral("Aktenvermerk vom {Datum}, {Uhrzeit} Uhr\n\n")},
        {QStringLiteral("Grußformel"), QStringLiteral("Mit freundlichen Grüßen\n\n")},
    };
}

QByteArray TextBlock::encodeList(const QList<TextBlock> &blocks)
{
    QJsonArray array;
    for (const TextBlock &b : blocks)
        array.append(QJsonObject{{QStringLiteral("name"), b.name}, {QStringLiteral("content"), b.content}});
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<TextBlock>> TextBlock::decodeList(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<TextBlock> out;
    for (const QJsonValue &item : doc.array()) {
        const QJsonObject o = item.toObject();
        const QJsonValue name = o.value(QStringLiteral("name"));
        const QJsonValue content = o.value(QStringLiteral("content"));
        if (!item.isObject() || !name.isString() || !content.isString())
            return std::nullopt;
        out.append({name.toString(), content.toString()});
    }
    return out;
}
