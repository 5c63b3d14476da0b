#pragma once

#include "support/TestHttpListener.h"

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
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <optional>

#include <chrono>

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
        // Answers only after this long (a busy machine).
        std::chrono::milliseconds delay{0};
        // Written as they are instead of an answer, then the connection is closed.
        std::optional<QByteArray> raw = std::nullopt;
        // The first this many requests of the route are read and never answered.
        int stallFirst = 0;
    };

    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray body;
        QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    };

    explicit ModelServer(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost))
        : m_listener(address, [this](QTcpSocket *socket, QByteArray &received) { handle(socket, received); })
    {
    }

    bool isListening() const { return m_listener.isListening(); }
    quint16 port() const { return m_listener.port(); }
    QString endpoint() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    // A server that went away.
    void close() { m_listener.close(); }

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
    int connections() const { return m_listener.connections(); }
    static quint16 closedPort() { return TestHttpListener::closedPort(); }

    // The limits a backend under test is given, and what it makes of each failing answer. Only a
    // server that never answers meets the short bound; every answer has all the time a loaded
    // machine needs.
    static constexpr std::chrono::milliseconds shortTimeout{200};
    static constexpr std::chrono::milliseconds patientTimeout{30'000};
    static constexpr qint64 maximumBodyBytes = 1024;
    struct Failure {
        const char *name;
        Reply reply;
        // "ist nicht erreichbar: " and the endpoint come before it where it starts with ": ".
        QString description;
        std::chrono::milliseconds timeout = patientTimeout;
    };
    // The description as the backend at `endpoint` writes it.
    static QString describe(const Failure &failure, const QString &endpoint)
    {
        if (!failure.description.startsWith(QLatin1String(": ")))
            return failure.description;
        return QStringLiteral("Der Modell-Server unter ") + endpoint + QStringLiteral(" ist nicht erreichbar")
               + failure.description;
    }
    static QList<Failure> failures()
    {
        const QByteArray pastCap = completion(QString(int(maximumBodyBytes), QLatin1Char('x')));
        Reply closedBeforeAnswer;
        closedBeforeAnswer.raw = QByteArray();
        Reply closedMidAnswer;
        closedMidAnswer.raw = QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"choices\"");
        Reply notHttp;
        notHttp.raw = QByteArray("SSH-2.0-OpenSSH\r\n\r\n");
        return {
            {"slower than the time-out", {200, {}, {}, true},
             QStringLiteral("Der Modell-Server hat nicht innerhalb von 0,2 Sekunden geantwortet."), shortTimeout},
            {"closed before an answer", closedBeforeAnswer, QStringLiteral(": Die Verbindung endete vor der Antwort.")},
            {"closed in the middle of an answer", closedMidAnswer,
             QStringLiteral(": Die Verbindung brach mitten in der Antwort ab.")},
            {"not HTTP", notHttp, QStringLiteral(": Die Antwort ist keine HTTP-Antwort.")},
            {"an error with the server's words", {500, R"({"error":{"message":"model crashed","type":"server_error"}})"},
             QStringLiteral("Der Modell-Server meldete HTTP 500: model crashed")},
            {"an error in Ollama's short form", {404, R"({"error":"model \"qwen2.5:3b\" not found"})"},
             QStringLiteral("Der Modell-Server meldete HTTP 404: model \"qwen2.5:3b\" not found")},
            {"an error without words", {502, "Bad Gateway"}, QStringLiteral("Der Modell-Server meldete HTTP 502.")},
            {"garbage", {200, "<html>Hallo</html>"}, QStringLiteral("Der Modell-Server gab keine lesbare Antwort.")},
            {"a completion without text", {200, R"({"choices":[{"message":{"role":"assistant"}}]})"},
             QStringLiteral("Der Modell-Server gab keine lesbare Antwort.")},
            {"a body past the cap", {200, pastCap}, QStringLiteral("Die Antwort des Modell-Servers ist größer als 1 KB.")},
            {"an unannounced body past the cap", {200, pastCap, {}, false, true},
             QStringLiteral("Die Antwort des Modell-Servers ist größer als 1 KB.")},
        };
    }

private:
    // Waits for the whole request: the headers, then as many bytes as Content-Length says.
    void handle(QTcpSocket *socket, QByteArray &buffer)
    {
        const std::optional<TestHttpListener::Head> head = TestHttpListener::head(buffer);
        if (!head)
            return;
        const qsizetype length = head->header("Content-Length").toLongLong();
        if (buffer.size() < head->bodyStart + length)
            return;
        Request request;
        request.method = head->method;
        request.path = head->path;
        request.body = buffer.mid(head->bodyStart, length);
        buffer.remove(0, head->bodyStart + length);
        m_requests << request;

        const QByteArray route = request.method + ' ' + request.path;
        const Reply reply = m_routes.value(route, Reply{404, "{}"});
        if (reply.stall || ++m_asked[route] <= reply.stallFirst)
            return;
        if (reply.raw) {
            socket->write(*reply.raw);
            socket->disconnectFromHost();
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Antwort\r\n";
        out += "Content-Type: application/json\r\n";
        for (const auto &header : reply.headers)
            out += header.first + ": " + header.second + "\r\n";
        if (!reply.unannounced)
            out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n" + reply.body;
        const QPointer<QTcpSocket> connection = socket;
        QTimer::singleShot(reply.delay, socket, [connection, out] {
            if (!connection)
                return;
            connection->write(out);
            connection->disconnectFromHost();
        });
    }

    QHash<QByteArray, Reply> m_routes;
    QHash<QByteArray, int> m_asked;
    QList<Request> m_requests;
    // Last: it ends first, so no connection reaches the routes once they are gone.
    TestHttpListener m_listener;
};
