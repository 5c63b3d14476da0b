#include "platform/linux/model/SocketOwner.h"

#include <QFile>
#include <QList>
#include <QtEndian>

#include <cstring>

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// "0100007F:2CAA": the address as the kernel holds it in memory (32-bit words printed in this
// machine's byte order), the port in plain hexadecimal.
std::optional<std::pair<QHostAddress, quint16>> endpointOf(const QByteArray &text)
{
    const qsizetype colon = text.indexOf(':');
    if (colon != 8 && colon != 32)
        return std::nullopt;
    bool ok = false;
    const quint16 port = quint16(text.mid(colon + 1).toUInt(&ok, 16));
    if (!ok)
        return std::nullopt;
    quint8 bytes[16];
    for (qsizetype word = 0; word < colon / 8; ++word) {
        const quint32 value = text.mid(word * 8, 8).toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        std::memcpy(bytes + word * 4, &value, 4);
    }
    if (colon == 8)
        return std::pair(QHostAddress(qFromBigEndian<quint32>(bytes)), port);
    return std::pair(QHostAddress(bytes), port);
}

bool sameAddress(const QHostAddress &a, const QHostAddress &b)
{
    return a.isEqual(b, QHostAddress::ConvertV4MappedToIPv4);
}

bool isWildcard(const QHostAddress &address)
{
    return sameAddress(address, QHostAddress(QHostAddress::AnyIPv4)) || address == QHostAddress(QHostAddress::AnyIPv6);
}

std::optional<std::pair<QHostAddress, quint16>> addressOf(const sockaddr_storage &storage)
{
    if (storage.ss_family == AF_INET) {
        const auto &in = reinterpret_cast<const sockaddr_in &>(storage);
        return std::pair(QHostAddress(qFromBigEndian<quint32>(in.sin_addr.s_addr)), qFromBigEndian(in.sin_port));
    }
    if (storage.ss_family == AF_INET6) {
        const auto &in6 = reinterpret_cast<const sockaddr_in6 &>(storage);
        return std::pair(QHostAddress(in6.sin6_addr.s6_addr), qFromBigEndian(in6.sin6_port));
    }
    return std::nullopt;
}

QByteArray readAll(const char *path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

SocketOwner::LoginRange SocketOwner::loginRange(const QString &loginDefsPath)
{
    LoginRange range;
    QFile file(loginDefsPath);
    if (!file.open(QIODevice::ReadOnly))
        return range;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QList<QByteArray> words = raw.simplified().split(' ');
        if (words.size() < 2 || words[0].startsWith('#'))
            continue;
        bool ok = false;
        const uint value = words[1].toUInt(&ok);
        if (!ok)
            continue;
        if (words[0] == "UID_MIN")
            range.minimum = uid_t(value);
        else if (words[0] == "UID_MAX")
            range.maximum = uid_t(value);
    }
    return range;
}

std::optional<uid_t> SocketOwner::ownerIn(const QByteArray &table, const QHostAddress &server, quint16 serverPort,
                                          const QHostAddress &client, quint16 clientPort)
{
    constexpr QByteArrayView listening = "0A";
    std::optional<uid_t> listener;
    for (const QByteArray &line : table.split('\n')) {
        // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid …
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 8)
            continue;
        const auto local = endpointOf(fields[1]);
        const auto remote = endpointOf(fields[2]);
        bool ok = false;
        const uid_t uid = uid_t(fields[7].toUInt(&ok));
        if (!local || !remote || !ok || local->second != serverPort)
            continue;
        if (sameAddress(local->first, server) && remote->second == clientPort && sameAddress(remote->first, client))
            return uid;
        if (fields[3] == listening && (sameAddress(local->first, server) || isWildcard(local->first)))
            listener = uid;
    }
    return listener;
}

std::optional<uid_t> SocketOwner::peerOwner(qintptr descriptor)
{
    const int fd = int(descriptor);
    sockaddr_storage mine{};
    socklen_t length = sizeof mine;
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&mine), &length) != 0)
        return std::nullopt;
    if (mine.ss_family == AF_UNIX) {
        ucred credentials{};
        socklen_t size = sizeof credentials;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
            return std::nullopt;
        return credentials.uid;
    }
    sockaddr_storage theirs{};
    length = sizeof theirs;
    if (getpeername(fd, reinterpret_cast<sockaddr *>(&theirs), &length) != 0)
        return std::nullopt;
    const auto client = addressOf(mine);
    const auto server = addressOf(theirs);
    if (!client || !server)
        return std::nullopt;
    // The accepted socket inherits its listener's owner; an IPv4 connection may be served by a
    // dual-stack listener, which tcp6 lists.
    for (const char *path : {"/proc/net/tcp", "/proc/net/tcp6"})
        if (const auto uid = ownerIn(readAll(path), server->first, server->second, client->first, client->second))
            return uid;
    return std::nullopt;
}

QList<uid_t> SocketOwner::nobodyIds()
{
    constexpr uid_t overflowId = 65534;
    QList<uid_t> ids{overflowId};
    if (const passwd *account = getpwnam("nobody"); account && account->pw_uid != overflowId)
        ids << account->pw_uid;
    return ids;
}

bool SocketOwner::mayServe(uid_t owner, uid_t self, const LoginRange &range, const QList<uid_t> &nobody,
                           std::optional<uid_t> named)
{
    if (owner == self || owner == 0 || owner == named)
        return true;
    return owner < range.minimum && !nobody.contains(owner);
}

std::optional<uid_t> SocketOwner::accountNamed(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool number = false;
    const uint id = trimmed.toUInt(&number);
    if (number)
        return uid_t(id);
    if (const passwd *account = getpwnam(QFile::encodeName(trimmed).constData()))
        return account->pw_uid;
    return std::nullopt;
}

Problem SocketOwner::refusal(qintptr descriptor, const QString &where, std::optional<uid_t> named)
{
    const std::optional<uid_t> owner = peerOwner(descriptor);
    if (!owner)
        return Problem::because(QStringLiteral("Wem der Modell-Server unter %1 gehört, ließ sich nicht feststellen; es wird nichts "
                              "an ihn gesendet.")
                                    .arg(where));
    const LoginRange range = loginRange();
    const QList<uid_t> nobody = nobodyIds();
    if (mayServe(*owner, getuid(), range, nobody, named))
        return Problem::none();
    if (*owner >= range.minimum && *owner <= range.maximum && !nobody.contains(*owner))
        return Problem::because(QStringLiteral("Der Modell-Server unter %1 gehört einem anderen Benutzer (UID %2); es wird nichts an ihn "
                              "gesendet. Einen eigenen Server starten oder mit QUILLMAR_MODEL_SERVER eine andere Adresse "
                              "nennen.")
                                    .arg(where)
                                    .arg(*owner));
    // "nobody" and the ids above the login range belong to whichever sandbox asked for them.
    return Problem::because(QStringLiteral("Der Modell-Server unter %1 läuft unter einem Konto, das jedem Dienst gehören kann "
                                           "(UID %2); es wird nichts an ihn gesendet. Ist es Ihr Server, nennen Sie sein "
                                           "Konto mit QUILLMAR_MODEL_SERVER_USER.")
                                .arg(where)
                                .arg(*owner));
}
