#include "text/AppProfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QList<AppProfile> AppProfile::builtIn()
{
    using S = WritingStyle;
    // The Linux programs in the roles of the original eleven (mail, messenger, word processor,
    // editors, browsers), each once, by the desktop-entry id Debian installs it under and the name
    // its menu entry shows.
    return {
        {QStringLiteral("thunderbird"), QStringLiteral("Thunderbird"), S::brief, true},
        {QStringLiteral("org.gnome.Evolution"), QStringLiteral("Evolution"), S::brief, true},
        {QStringLiteral("org.telegram.desktop"), QStringLiteral("Telegram Desktop"), S::locker, true},
        {QStringLiteral("libreoffice-writer"), QStringLiteral("LibreOffice Writer"), S::aktenstil, true},
        {QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Texteditor"), S::aktenstil, true},
        {QStringLiteral("org.gnome.gedit"), QStringLiteral("gedit"), S::aktenstil, true},
        {QStringLiteral("org.xfce.mousepad"), QStringLiteral("Mousepad"), S::aktenstil, true},
        {QStringLiteral("org.kde.kate"), QStringLiteral("Kate"), S::aktenstil, true},
        {QStringLiteral("firefox-esr"), QStringLiteral("Firefox ESR"), S::neutral, false},
        {QStringLiteral("chromium"), QStringLiteral("Chromium"), S::neutral, false},
        {QStringLiteral("google-chrome"), QStringLiteral("Google Chrome"), S::neutral, false},
        {QStringLiteral("microsoft-edge"), QStringLiteral("Microsoft Edge"), S::neutral, false},
    };
}

QByteArray AppProfile::encodeList(const QList<AppProfile> &profiles)
{
    QJsonArray array;
    for (const AppProfile &p : profiles) {
        array.append(QJsonObject{
            {QStringLiteral("bundleIdentifier"), p.bundleIdentifier},
            {QStringLiteral("appName"), p.appName},
            {QStringLiteral("style"), rawValue(p.style)},
            {QStringLiteral("polishEnabled"), p.polishEnabled},
        });
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<AppProfile>> AppProfile::decodeList(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<AppProfile> out;
    for (const QJsonValue &item : doc.array()) {
        if (!item.isObject())
            return std::nullopt;
        const QJsonObject o = item.toObject();
        const QJsonValue id = o.value(QStringLiteral("bundleIdentifier"));
        const QJsonValue name = o.value(QStringLiteral("appName"));
        const QJsonValue style = o.value(QStringLiteral("style"));
        const QJsonValue polish = o.value(QStringLiteral("polishEnabled"));
        if (!id.isString() || !name.isString() || !style.isString() || !polish.isBool())
            return std::nullopt;
        const auto parsedStyle = fromRawValue<WritingStyle>(style.toString());
        if (!parsedStyle)
            return std::nullopt;
        out.append({id.toString(), name.toString(), *parsedStyle, polish.toBool()});
    }
    return out;
}
