#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

// A stand-in for the law portal on 127.0.0.1: answers HEAD and GET with the status, headers and
// body chosen per path, or reads a request and never answers. Records every request it read.
// Lives on the test's main thread; answers while the test runs the event loop.
class PortalServer {
public:
    using Header = QPair<QByteArray, QByteArray>;

    struct Response {
        int status = 200;
        QList<Header> headers;
        QByteArray body;
        bool stall = false;         // keep the connection open without a byte of answer
        bool stallMidBody = false;  // send the headers and half the body, then keep it open
    };

    struct Request {
        QByteArray method;
        QByteArray path;
        QList<Header> headers;

        // The value of a header, names compared without regard to case; "" when missing.
        QByteArray header(const QByteArray &name) const
        {
            for (const Header &h : headers)
                if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                    return h.second;
            return {};
        }
    };

    PortalServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_context, [this] { accept(); });
    }

    bool isListening() const { return m_server.isListening(); }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }

    // The same answer for HEAD and GET of a path unless one is set for the method alone.
    void serve(const QByteArray &path, const Response &response) { m_routes.insert(path, response); }
    void serve(const QByteArray &method, const QByteArray &path, const Response &response)
    {
        m_routes.insert(method + ' ' + path, response);
    }

    const QList<Request> &requests() const { return m_requests; }
    qsizetype count(const QByteArray &method) const
    {
        qsizetype n = 0;
        for (const Request &r : m_requests)
            n += r.method == method ? 1 : 0;
        return n;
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
            socket->setParent(&m_context);
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, &m_context, [this, socket, buffer] {
                buffer->append(socket->readAll());
                handle(socket, *buffer);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    // GET and HEAD carry no body: a request ends at its blank line.
    void handle(QTcpSocket *socket, QByteArray &buffer)
    {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        buffer.remove(0, end + 4);
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers << Header(lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed());
        }
        m_requests << request;

        Response response;
        if (const auto own = m_routes.constFind(request.method + ' ' + request.path); own != m_routes.cend())
            response = *own;
        else if (const auto shared = m_routes.constFind(request.path); shared != m_routes.cend())
            response = *shared;
        else
            response.status = 404;
        if (response.stall)
            return;

        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Antwort\r\n";
        for (const Header &h : std::as_const(response.headers))
            out += h.first + ": " + h.second + "\r\n";
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
        if (request.method != "HEAD")
            out += response.stallMidBody ? response.body.left(response.body.size() / 2) : response.body;
        socket->write(out);
        if (!response.stallMidBody)
            socket->disconnectFromHost();
    }

    QObject m_context; // owns the connections; declared before the server so it outlives it
    QTcpServer m_server;
    QHash<QByteArray, Response> m_routes;
    QList<Request> m_requests;
};
