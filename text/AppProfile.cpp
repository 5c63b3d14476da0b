#include "text/AppProfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QList<AppProfile> AppProfile::builtIn()
{
    using S = WritingStyle;
    return {
        {QStringLiteral("com.apple.mail"), QStringLiteral("Mail"), S::brief, true},
        {QStringLiteral("com.microsoft.Outlook"), QStringLiteral("Outlook"), S::brief, true},
        {QStringLiteral("com.apple.iChat"), QStringLiteral("Nachrichten"), S::locker, true},
        {QStringLiteral("com.microsoft.Word"), QStringLiteral("Microsoft Word"), S::aktenstil, true},
        {QStringLiteral("com.apple.iWork.Pages"), QStringLiteral("Pages"), S::aktenstil, true},
        {QStringLiteral("com.apple.TextEdit"), QStringLiteral("TextEdit"), S::aktenstil, true},
        {QStringLiteral("com.apple.Notes"), QStringLiteral("Notizen"), S::aktenstil, true},
        {QStringLiteral("com.apple.Safari"), QStringLiteral("Safari"), S::neutral, false},
        {QStringLiteral("com.google.Chrome"), QStringLiteral("Chrome"), S::neutral, false},
        {QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"), S::neutral, false},
        {QStringLiteral("com.microsoft.edgemac"), QStringLiteral("Edge"), S::neutral, false},
        // The same applications (or the one in the same role) on Linux, named by desktop-entry id:
        // the reverse-DNS id where the application has one (as Flatpak applications do), else the
        // desktop file's base name. The Flatpak ids of Chrome and Firefox are the ones above.
        {QStringLiteral("thunderbird"), QStringLiteral("Thunderbird"), S::brief, true},
        {QStringLiteral("org.mozilla.Thunderbird"), QStringLiteral("Thunderbird"), S::brief, true},
        {QStringLiteral("libreoffice-writer"), QStringLiteral("LibreOffice Writer"), S::aktenstil, true},
        {QStringLiteral("org.libreoffice.LibreOffice.writer"), QStringLiteral("LibreOffice Writer"), S::aktenstil, true},
        {QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Texteditor"), S::aktenstil, true},
        {QStringLiteral("org.gnome.gedit"), QStringLiteral("gedit"), S::aktenstil, true},
        {QStringLiteral("org.kde.kate"), QStringLiteral("Kate"), S::aktenstil, true},
        {QStringLiteral("org.kde.kwrite"), QStringLiteral("KWrite"), S::aktenstil, true},
        {QStringLiteral("google-chrome"), QStringLiteral("Chrome"), S::neutral, false},
        {QStringLiteral("chromium"), QStringLiteral("Chromium"), S::neutral, false},
        {QStringLiteral("org.chromium.Chromium"), QStringLiteral("Chromium"), S::neutral, false},
        {QStringLiteral("firefox-esr"), QStringLiteral("Firefox"), S::neutral, false},
        {QStringLiteral("firefox"), QStringLiteral("Firefox"), S::neutral, false},
        {QStringLiteral("microsoft-edge"), QStringLiteral("Edge"), S::neutral, false},
        {QStringLiteral("com.microsoft.Edge"), QStringLiteral("Edge"), S::neutral, false},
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
