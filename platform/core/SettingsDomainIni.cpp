#include "platform/core/SettingsDomainIni.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>

namespace {

// Tagged text form of a value: "<tag>:<text>".
QString encode(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("bool:true") : QStringLiteral("bool:false");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QStringLiteral("int:") + QString::number(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QStringLiteral("real:") + QString::number(v.toDouble(), 'g', 17);
    case QMetaType::QByteArray:
        return QStringLiteral("data:") + QString::fromLatin1(v.toByteArray().toBase64());
    case QMetaType::QDateTime:
        return QStringLiteral("date:") + v.toDateTime().toUTC().toString(Qt::ISODateWithMs);
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
        return QStringLiteral("list:")
            + QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(v.toStringList())).toJson(QJsonDocument::Compact));
    default:
        return QStringLiteral("string:") + v.toString();
    }
}

QVariant decode(const QVariant &stored)
{
    if (!stored.isValid())
        return {};
    const QString text = stored.toString();
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return text; // written by hand: an untagged string
    const QStringView tag = QStringView(text).left(colon);
    const QString body = text.mid(colon + 1);
    if (tag == u"bool") {
        if (body == u"true")
            return true;
        if (body == u"false")
            return false;
        return body;
    }
    if (tag == u"int") {
        bool ok = false;
        const qint64 n = body.toLongLong(&ok);
        return ok ? QVariant(n) : QVariant(body);
    }
    if (tag == u"real") {
        bool ok = false;
        const double d = body.toDouble(&ok);
        return ok ? QVariant(d) : QVariant(body);
    }
    if (tag == u"data")
        return QByteArray::fromBase64(body.toLatin1());
    if (tag == u"date") {
        QDateTime d = QDateTime::fromString(body, Qt::ISODateWithMs);
        return d.isValid() ? QVariant(d.toLocalTime()) : QVariant(body);
    }
    if (tag == u"list") {
        const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8());
        if (!doc.isArray())
            return body;
        QStringList list;
        for (const auto &item : doc.array())
            list << item.toString();
        return list;
    }
    if (tag == u"string")
        return body;
    return text;
}

} // namespace

SettingsDomainIni::SettingsDomainIni(const QString &filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

SettingsDomainIni::~SettingsDomainIni()
{
    m_settings->sync();
}

bool SettingsDomainIni::contains(const QString &key) const
{
    return m_settings->contains(key);
}

QVariant SettingsDomainIni::value(const QString &key) const
{
    return decode(m_settings->value(key));
}

void SettingsDomainIni::set(const QString &key, const QVariant &value)
{
    m_settings->setValue(key, encode(value));
}

void SettingsDomainIni::remove(const QString &key)
{
    m_settings->remove(key);
}

QStringList SettingsDomainIni::keys() const
{
    return m_settings->allKeys();
}

void SettingsDomainIni::sync()
{
    m_settings->sync();
}

QString SettingsDomainIni::filePath() const
{
    return m_settings->fileName();
}
