#include "speech/VocabularyFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace {

std::optional<int> integer(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != std::floor(number) || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(number);
}

std::optional<QStringList> strings(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        list << element.toString();
    }
    return list;
}

} // namespace

std::optional<VocabularyFile> VocabularyFile::decode(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue generated = object.value(QStringLiteral("generated"));
    const auto total = integer(object.value(QStringLiteral("total")));
    const auto priorityCount = integer(object.value(QStringLiteral("priorityCount")));
    const auto contextualCount = integer(object.value(QStringLiteral("contextualCount")));
    const auto terms = strings(object.value(QStringLiteral("terms")));
    const auto contextual = strings(object.value(QStringLiteral("contextual")));
    if (!generated.isString() || !total || !priorityCount || !contextualCount || !terms || !contextual)
        return std::nullopt;
    return VocabularyFile{generated.toString(), *total, *priorityCount, *contextualCount, *terms, *contextual};
}
