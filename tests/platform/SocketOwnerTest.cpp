#include "platform/linux/model/SocketOwner.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

TEST(SocketOwner, TheKernelTableNamesTheServerEndOfAConnectionElseItsListener)
{
    // As /proc/net/tcp and tcp6 write them on a little-endian machine: 127.0.0.1:11434 served by
    // uid 1234, a connection to it from port 40000, and listeners of other users.
    const QByteArray tcp =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:2CAA 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1234        0 1 1\n"
        "   1: 0100007F:2CAA 0100007F:9C40 01 00000000:00000000 00:00000000 00000000  1234        0 2 1\n"
        "   2: 0100007F:9C40 0100007F:2CAA 01 00000000:00000000 00:00000000 00000000     0        0 3 1\n"
        "   3: 00000000:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000   999        0 4 1\n";
    const QByteArray tcp6 =
        "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
        "tm->when retrnsmt   uid  timeout inode\n"
        "   0: 00000000000000000000000001000000:2CAB 00000000000000000000000000000000:0000 0A 00000000:00000000 "
        "00:00000000 00000000  1001        0 5 1\n"
        "   1: 00000000000000000000000000000000:1F91 00000000000000000000000000000000:0000 0A 00000000:00000000 "
        "00:00000000 00000000    42        0 6 1\n"
        "   2: 0000000000000000FFFF00000100007F:1F92 0000000000000000FFFF00000100007F:9C41 01 00000000:00000000 "
        "00:00000000 00000000  2000        0 7 1\n";
    const QHostAddress v4(QHostAddress::LocalHost);
    const QHostAddress v6(QHostAddress::LocalHostIPv6);
    struct Case {
        const char *name;
        const QByteArray &table;
        QHostAddress server;
        quint16 serverPort;
        quint16 clientPort;
        std::optional<uid_t> owner;
    };
    const Case cases[] = {
        {"the accepted connection", tcp, v4, 0x2CAA, 0x9C40, 1234},
        {"the listener when the connection is not listed", tcp, v4, 0x2CAA, 0x9C41, 1234},
        {"a wildcard listener", tcp, v4, 0x1F90, 0x9C40, 999},
        {"nothing on that port", tcp, v4, 0x1F99, 0x9C40, std::nullopt},
        {"an IPv6 listener on ::1", tcp6, v6, 0x2CAB, 0x9C40, 1001},
        {"an IPv6 wildcard serves IPv4 too", tcp6, v4, 0x1F91, 0x9C40, 42},
        {"an IPv4 connection to a dual-stack socket", tcp6, v4, 0x1F92, 0x9C41, 2000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QHostAddress client = c.server;
        EXPECT_EQ(SocketOwner::ownerIn(c.table, c.server, c.serverPort, client, c.clientPort), c.owner);
    }
}

// "nobody" and the ids above the login range belong to whichever sandbox asked for them: a
// daemon running as nobody received the dictation once. Named by the user, such an account may.
TEST(SocketOwner, ThisUserRootAndSystemAccountsMayServeOthersOnlyWhenNamed)
{
    const SocketOwner::LoginRange range{1000, 60000};
    const QList<uid_t> nobody{65534, 99};
    struct Case {
        const char *name;
        uid_t owner;
        bool may;
        std::optional<uid_t> named = std::nullopt;
    };
    const Case cases[] = {
        {"this user", 1000, true},
        {"root", 0, true},
        {"a system account", 113, true},
        {"the last system account", 999, true},
        {"another login user", 1001, false},
        {"the last login id", 60000, false},
        {"nobody", 65534, false},
        {"nobody where it is a small id", 99, false},
        {"above the login range", 61184, false},
        {"nobody, named by the user", 65534, true, 65534},
        {"above the login range, named", 61184, true, 61184},
        {"another login user, named", 1001, true, 1001},
        {"another account than the one named", 61185, false, 61184},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SocketOwner::mayServe(c.owner, 1000, range, nobody, c.named), c.may);
    }
    EXPECT_TRUE(SocketOwner::nobodyIds().contains(65534));
}

TEST(SocketOwner, TheUserNamesAnAccountByNameOrNumber)
{
    struct Case {
        QString text;
        std::optional<uid_t> account;
    };
    const Case cases[] = {
        {QStringLiteral("root"), 0},
        {QStringLiteral(" 61184 "), 61184},
        {QStringLiteral("kein-solches-konto"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(SocketOwner::accountNamed(c.text), c.account);
    }
}

TEST(SocketOwner, TheLoginRangeComesFromLoginDefs)
{
    QTemporaryDir folder;
    struct Case {
        QByteArray text;
        uid_t minimum;
        uid_t maximum;
    };
    const Case cases[] = {
        {"# UID_MIN 5\nUID_MIN\t\t\t 500\nUID_MAX 29999\n", 500, 29999},
        {"MAIL_DIR /var/mail\n", 1000, 60000},
        {"UID_MIN viel\n", 1000, 60000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QFile file(folder.filePath(QStringLiteral("login.defs")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text);
        file.close();
        const SocketOwner::LoginRange range = SocketOwner::loginRange(file.fileName());
        EXPECT_EQ(range.minimum, c.minimum);
        EXPECT_EQ(range.maximum, c.maximum);
    }
    const SocketOwner::LoginRange missing = SocketOwner::loginRange(folder.filePath(QStringLiteral("fehlt")));
    EXPECT_EQ(missing.minimum, uid_t(1000));
}
