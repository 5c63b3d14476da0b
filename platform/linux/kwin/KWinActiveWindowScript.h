#pragma once

#include <QString>
#include <QVariantList>

#include <optional>

// The two KWin scripts of ours and what the first one reports. The reporting script follows
// workspace.clientActivated and clientRemoved and calls our object on the session bus for each;
// the activation script makes one client active. Both are texts we write: what goes into them
// from outside (our bus name, a client id KWin gave us) is checked to be only what it must be.
namespace KWinActiveWindowScript {

inline const QString interfaceName = QStringLiteral("com.marrowgate.quillmar.ActiveWindow");
inline const QString activatedMethod = QStringLiteral("Activated");
inline const QString removedMethod = QStringLiteral("Removed");

// One client as the script reports it.
struct Client {
    QString id; // KWin's internalId, "{uuid}"
    QString desktopFileName, resourceClass, resourceName;
    qint32 pid = 0;

    bool operator==(const Client &) const = default;
};

// The reporting script for our object; none when the bus name or path is not one.
std::optional<QString> reportScript(const QString &busName, const QString &objectPath);
// The script that activates the client; none when the id is not a KWin client id.
std::optional<QString> activationScript(const QString &clientId);

// The client of an Activated call; an empty id for "no active client" and for a call of another
// shape.
Client activated(const QVariantList &arguments);
// The client id of a Removed call; empty when the call has another shape.
QString removed(const QVariantList &arguments);

bool isClientId(const QString &id);

} // namespace KWinActiveWindowScript
