#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

// A stand-in for a local model server: the part of the OpenAI-compatible API the program uses
// (GET /v1/models, POST /v1/chat/completions, Ollama's POST /api/generate), answered per route
// with the status and body chosen, or never. Records every request and counts every connection.
// Lives on the test's main thread; answers while the test runs the event loop.
class ModelServer {
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers{};
        // Read the request, never answer.
        bool stall = false;
        // Without Content-Length: the body ends when the connection closes.
        bool unannounced = false;
    };

    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray body;
        QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    };

    explicit ModelServer(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost))
    {
        m_server.listen(address, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_context, [this] { accept(); });
    }

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    QString endpoint() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    // Stops listening and drops open connections: a server that went away.
    void close()
    {
        m_server.close();
        for (QTcpSocket *socket : m_context.findChildren<QTcpSocket *>())
            socket->abort();
    }

    void serve(const QByteArray &method, const QByteArray &path, const Reply &reply)
    {
        m_routes.insert(method + ' ' + path, reply);
    }
    void listModels(const QStringList &ids)
    {
        QJsonArray data;
        for (const QString &id : ids)
            data.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("object"), QStringLiteral("model")}});
        serve("GET", "/v1/models",
              {200, QJsonDocument(QJsonObject{{QStringLiteral("object"), QStringLiteral("list")},
                                              {QStringLiteral("data"), data}})
                        .toJson()});
    }
    void answer(const QString &content) { serve("POST", "/v1/chat/completions", {200, completion(content)}); }

    // A chat completion as Ollama and llama-server give it.
    static QByteArray completion(const QString &content)
    {
        const QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")},
                                  {QStringLiteral("content"), content}};
        const QJsonObject choice{{QStringLiteral("index"), 0},
                                 {QStringLiteral("message"), message},
                                 {QStringLiteral("finish_reason"), QStringLiteral("stop")}};
        return QJsonDocument(QJsonObject{{QStringLiteral("object"), QStringLiteral("chat.completion")},
                                         {QStringLiteral("choices"), QJsonArray{choice}}})
            .toJson();
    }

    const QList<Request> &requests() const { return m_requests; }
    QList<Request> requests(const QByteArray &path) const
    {
        QList<Request> found;
        for (const Request &r : m_requests)
            if (r.path == path)
                found << r;
        return found;
    }
    int connections() const { return m_connections; }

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
                handle(socket, *buffer);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    // Waits for the whole request: the headers, then as many bytes as Content-Length says.
    void handle(QTcpSocket *socket, QByteArray &buffer)
    {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0 && lines[i].left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = lines[i].mid(colon + 1).trimmed().toLongLong();
        }
        if (buffer.size() < end + 4 + length)
            return;
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        request.body = buffer.mid(end + 4, length);
        buffer.remove(0, end + 4 + length);
        m_requests << request;

        const Reply reply = m_routes.value(request.method + ' ' + request.path, Reply{404, "{}"});
        if (reply.stall)
            return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Antwort\r\n";
        out += "Content-Type: application/json\r\n";
        for (const auto &header : reply.headers)
            out += header.first + ": " + header.second + "\r\n";
        if (!reply.unannounced)
            out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n" + reply.body;
        socket->write(out);
        socket->disconnectFromHost();
    }

    QObject m_context; // owns the connections; declared before the server so it outlives it
    QTcpServer m_server;
    QHash<QByteArray, Reply> m_routes;
    QList<Request> m_requests;
    int m_connections = 0;
};
