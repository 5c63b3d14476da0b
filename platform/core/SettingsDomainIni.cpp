#include "platform/core/SettingsDomainIni.h"

#include "platform/core/PrivateFiles.h"

#include <QFile>
#include <QFileInfo>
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
{
    repairIfCut(filePath);
    m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

// Qt writes every line with its line feed: a file that ends inside a line was cut, and its last
// line would be read as a key with half a value.
void SettingsDomainIni::repairIfCut(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    file.close();
    if (bytes.isEmpty() || bytes.endsWith('\n'))
        return;
    const QString aside = filePath + QStringLiteral(".defekt");
    const QFileDevice::Permissions permissions = QFile::permissions(filePath);
    if (const Problem kept = PrivateFiles::writeAtomically(aside, bytes)) {
        m_damage = Problem::because(QStringLiteral("Die Einstellungsdatei ist abgeschnitten und lässt sich nicht sichern (")
                                    + kept.reason() + QStringLiteral("); sie wird gelesen, wie sie ist."));
        return;
    }
    const qsizetype lastLine = bytes.lastIndexOf('\n');
    const QByteArray intact = lastLine < 0 ? QByteArray() : bytes.left(lastLine + 1);
    if (const Problem repaired = PrivateFiles::writeAtomically(filePath, intact)) {
        m_damage = Problem::because(QStringLiteral("Die Einstellungsdatei ist abgeschnitten (") + repaired.reason()
                                    + QStringLiteral("); sie wird gelesen, wie sie ist."));
        return;
    }
    QFile::setPermissions(filePath, permissions);
    m_damage = Problem::because(QStringLiteral("Die Einstellungsdatei war abgeschnitten. Die lesbaren Einstellungen gelten "
                                               "weiter, die übrigen stehen auf ihrem Standard. Die beschädigte Datei liegt "
                                               "daneben als „")
                                + QFileInfo(aside).fileName() + QStringLiteral("“."));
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
    sync();
}

void SettingsDomainIni::remove(const QString &key)
{
    m_settings->remove(key);
    sync();
}

QStringList SettingsDomainIni::keys() const
{
    return m_settings->allKeys();
}

void SettingsDomainIni::sync()
{
    m_settings->sync();
    // Qt keeps the previous file when a write fails and reports it only here.
    if (m_settings->status() == QSettings::AccessError)
        reportWriteFailure(QStringLiteral("Die Einstellungen lassen sich nicht speichern (") + m_settings->fileName()
                           + QStringLiteral(": Datenträger voll oder nicht beschreibbar)."));
}

QString SettingsDomainIni::filePath() const
{
    return m_settings->fileName();
}
