#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <QList>
#include <QPair>

#include <functional>
#include <memory>
#include <optional>

// The listening half of the tests' stand-in HTTP servers: accepts every connection, keeps the
// bytes each one sent, and hands them to the server's handler after each read, which takes a
// request off the front once it is whole. Owns the connections; main thread only.
class TestHttpListener {
public:
    using Handler = std::function<void(QTcpSocket *socket, QByteArray &received)>;

    TestHttpListener(const QHostAddress &address, Handler handler) : m_handler(std::move(handler))
    {
        m_server.listen(address, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_context, [this] { accept(); });
    }

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    int connections() const { return m_connections; }

    // Stops listening and drops open connections: a server that went away.
    void close()
    {
        m_server.close();
        for (QTcpSocket *socket : m_context.findChildren<QTcpSocket *>())
            socket->abort();
    }

    // The request line and headers at the front of what a connection sent, once they are whole;
    // `bodyStart` is where the body (if any) begins.
    struct Head {
        QByteArray method;
        QByteArray path;
        QList<QPair<QByteArray, QByteArray>> headers;
        qsizetype bodyStart = 0;

        // The value of a header, names compared without regard to case; "" when missing.
        QByteArray header(const QByteArray &name) const
        {
            for (const auto &h : headers)
                if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                    return h.second;
            return {};
        }
    };
    static std::optional<Head> head(const QByteArray &received)
    {
        const qsizetype end = received.indexOf("\r\n\r\n");
        if (end < 0)
            return std::nullopt;
        const QList<QByteArray> lines = received.left(end).split('\n');
        Head head;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        head.method = first.value(0);
        head.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                head.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        }
        head.bodyStart = end + 4;
        return head;
    }

    // A port on 127.0.0.1 that nothing listens on.
    static quint16 closedPort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return port;
    }

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            ++m_connections;
            socket->setParent(&m_context);
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, &m_context, [this, socket, buffer] {
                buffer->append(socket->readAll());
                m_handler(socket, *buffer);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    Handler m_handler;
    QObject m_context; // owns the connections; declared before the server so it outlives it
    QTcpServer m_server;
    int m_connections = 0;
};
