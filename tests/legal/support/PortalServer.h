#pragma once

#include "support/TestHttpListener.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpSocket>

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

    bool isListening() const { return m_listener.isListening(); }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_listener.port()).arg(path);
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

    static quint16 closedPort() { return TestHttpListener::closedPort(); }

private:
    // GET and HEAD carry no body: a request ends at its blank line.
    void handle(QTcpSocket *socket, QByteArray &buffer)
    {
        const std::optional<TestHttpListener::Head> head = TestHttpListener::head(buffer);
        if (!head)
            return;
        buffer.remove(0, head->bodyStart);
        Request request;
        request.method = head->method;
        request.path = head->path;
        request.headers = head->headers;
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

    QHash<QByteArray, Response> m_routes;
    QList<Request> m_requests;
    // Last: it ends first, so no connection reaches the routes once they are gone.
    TestHttpListener m_listener{QHostAddress(QHostAddress::LocalHost),
                                [this](QTcpSocket *socket, QByteArray &received) { handle(socket, received); }};
};
