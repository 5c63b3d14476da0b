#pragma once

#include "platform/core/Problem.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <optional>

#include <sys/types.h>

// Who serves the other end of a connection to this machine. Loopback is shared by every account,
// so a port anyone may open says nothing about whose server answers: the kernel does.
namespace SocketOwner {

// The login accounts' range of user ids (login.defs' UID_MIN and UID_MAX).
struct LoginRange {
    uid_t minimum = 1000;
    uid_t maximum = 60000;
};
LoginRange loginRange(const QString &loginDefsPath = QStringLiteral("/etc/login.defs"));

// The user id that owns the server's end of a connected socket: SO_PEERCRED for a Unix socket;
// for TCP the accepted socket, else its listener, in /proc/net/tcp and tcp6.
std::optional<uid_t> peerOwner(qintptr descriptor);

// From one /proc/net/tcp or tcp6 table: the owner of the socket whose local end is `server` and
// whose remote end is `client`, else of a listener on the server's port (its address or a
// wildcard).
std::optional<uid_t> ownerIn(const QByteArray &table, const QHostAddress &server, quint16 serverPort,
                             const QHostAddress &client, quint16 clientPort);

// The ids of "nobody": the account of that name and the kernel's overflow id 65534. Any sandboxed
// service may run as it, so it says nothing about whose server answers.
QList<uid_t> nobodyIds();

// This user, root and the system accounts below the login range may serve; another login
// account, "nobody" and the ids above the login range (sandboxes, containers) may not, unless the
// user has named that account as the server's (`named`).
bool mayServe(uid_t owner, uid_t self, const LoginRange &range, const QList<uid_t> &nobody = nobodyIds(),
              std::optional<uid_t> named = std::nullopt);

// The account a text names: a user name of this machine or a number; none for anything else.
std::optional<uid_t> accountNamed(const QString &text);

// Why the server at `where` behind the connected socket is not asked; none when it may be.
// `named`: the account the user named as the server's.
Problem refusal(qintptr descriptor, const QString &where, std::optional<uid_t> named = std::nullopt);

} // namespace SocketOwner
