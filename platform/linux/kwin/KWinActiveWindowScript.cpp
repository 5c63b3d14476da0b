#include "platform/linux/kwin/KWinActiveWindowScript.h"

#include <QRegularExpression>

namespace KWinActiveWindowScript {

bool isClientId(const QString &id)
{
    static const QRegularExpression uuid(
        QStringLiteral("^\\{[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\\}$"));
    return uuid.match(id).hasMatch();
}

std::optional<QString> reportScript(const QString &busName, const QString &objectPath)
{
    // A unique bus name (":1.42") and a path of plain elements: nothing in them can end the string.
    static const QRegularExpression uniqueName(QStringLiteral("^:[0-9]+\\.[0-9]+$"));
    static const QRegularExpression path(QStringLiteral("^(/[A-Za-z0-9_]+)+$"));
    if (!uniqueName.match(busName).hasMatch() || !path.match(objectPath).hasMatch())
        return std::nullopt;
    return QStringLiteral(R"(var target = ["%1", "%2", "%3"];
function report(c) {
    if (!c) {
        callDBus(target[0], target[1], target[2], "%4", "", "", "", "", 0);
        return;
    }
    callDBus(target[0], target[1], target[2], "%4", String(c.internalId), String(c.desktopFileName || ""),
             String(c.resourceClass || ""), String(c.resourceName || ""), Number(c.pid) || 0);
}
workspace.clientActivated.connect(report);
workspace.clientRemoved.connect(function (c) {
    callDBus(target[0], target[1], target[2], "%5", String(c.internalId));
});
report(workspace.activeClient);
)")
        .arg(busName, objectPath, interfaceName, activatedMethod, removedMethod);
}

std::optional<QString> activationScript(const QString &clientId)
{
    if (!isClientId(clientId))
        return std::nullopt;
    return QStringLiteral(R"(var clients = workspace.clientList();
for (var i = 0; i < clients.length; ++i) {
    if (String(clients[i].internalId) === "%1")
        workspace.activeClient = clients[i];
}
)")
        .arg(clientId);
}

Client activated(const QVariantList &arguments)
{
    if (arguments.size() != 5)
        return {};
    Client client;
    client.id = arguments.at(0).toString();
    if (!isClientId(client.id))
        return {};
    client.desktopFileName = arguments.at(1).toString();
    client.resourceClass = arguments.at(2).toString();
    client.resourceName = arguments.at(3).toString();
    client.pid = arguments.at(4).toInt();
    return client;
}

QString removed(const QVariantList &arguments)
{
    if (arguments.size() != 1 || !isClientId(arguments.at(0).toString()))
        return {};
    return arguments.at(0).toString();
}

} // namespace KWinActiveWindowScript
