#include "platform/core/SettingsDomain.h"

#include "platform/core/Folders.h"
#include "platform/core/SettingsDomainIni.h"

#include <QMetaType>

#include <limits>

std::optional<bool> SettingsDomain::boolean(const QString &key) const
{
    const QVariant v = value(key);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong() != 0;
    default:
        return std::nullopt;
    }
}

std::optional<qint64> SettingsDomain::integer(const QString &key) const
{
    const QVariant v = value(key);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return v.toLongLong();
    case QMetaType::ULongLong: {
        const quint64 u = v.toULongLong();
        if (u > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::Double: {
        // A real number no integer holds (1e300, infinity, NaN) is a bad value like a wrong type.
        const double x = v.toDouble();
        constexpr double kLimit = 9223372036854775808.0; // 2^63
        if (!(x >= -kLimit && x < kLimit))
            return std::nullopt;
        return qint64(x);
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> SettingsDomain::real(const QString &key) const
{
    const QVariant v = value(key);
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toDouble();
    default:
        return std::nullopt;
    }
}

std::optional<QString> SettingsDomain::string(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return std::nullopt;
}

std::optional<QByteArray> SettingsDomain::data(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return std::nullopt;
}

std::optional<QDateTime> SettingsDomain::date(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QDateTime && v.toDateTime().isValid())
        return v.toDateTime();
    return std::nullopt;
}

std::optional<QStringList> SettingsDomain::stringList(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    if (v.typeId() == QMetaType::QVariantList) {
        QStringList out;
        for (const QVariant &item : v.toList()) {
            if (item.typeId() != QMetaType::QString)
                return std::nullopt;
            out << item.toString();
        }
        return out;
    }
    return std::nullopt;
}

std::unique_ptr<SettingsDomain> SettingsDomain::openIni(const QString &domainName)
{
    return std::make_unique<SettingsDomainIni>(Folders::configFolder() + QLatin1Char('/') + domainName
                                               + QStringLiteral(".conf"));
}
