#pragma once

#include "platform/services/HttpClient.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QLocalSocket>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

class QIODevice;
class QTimer;

// One HTTP/1.1 request spoken over a socket (TCP, TLS through QSslSocket, or a Unix socket)
// rather than through QNetworkAccessManager, whose header parsing reads past a heap block on
// "Last-Modified: ," in Qt 6.4.2 for every answer that carries it: no answer of any server meets
// that parser. Runs from construction on; see HttpCall for its ending.
class HttpExchange final : public HttpCall {
    Q_OBJECT
public:
    // `tls`: whom https trusts (the system's certificates; a test its own).
    explicit HttpExchange(HttpRequest request, QObject *parent = nullptr,
                          const QSslConfiguration &tls = QSslConfiguration::defaultConfiguration());
    ~HttpExchange() override;

    // What a socket holds of an answer before the exchange has taken it: a download's memory stays
    // this small however large the file, the rest waits in the kernel.
    static constexpr qint64 readBufferBytes = 256 * 1024;

    void cancel() override;
    void release() override;
    bool isFinished() const override { return m_done; }

    // The reason text for a timeout of that length.
    static QString timeoutReason(std::chrono::milliseconds timeout);
    // The reason text for a request that took longer than its total bound.
    static QString totalTimeoutReason(std::chrono::milliseconds timeout);
    // What a socket's error means, in German: never the socket's own (English) text.
    static HttpFailure failureOf(QAbstractSocket::SocketError error, const QString &host);
    static HttpFailure failureOf(QLocalSocket::LocalSocketError error);
    // Why a certificate is not accepted, in German.
    static QString certificateReason(QSslError::SslError error, const QString &host);

private:
    void connectTo(const QUrl &url);
    void send();
    void received();
    void parse();
    // True when `more` body bytes stay within the cap; else ends the request as too large.
    bool fits(qint64 more);
    // Keeps the bytes or hands them to the request's sink; false when the request ended.
    bool take(QByteArrayView piece);
    // None: the server closed the connection.
    void socketFailed(std::optional<HttpFailure> failure);
    void end(HttpResult result);
    void dropSocket();

    HttpRequest m_request;
    QSslConfiguration m_tls;
    QUrl m_current;
    int m_redirects = 0;
    QIODevice *m_socket = nullptr;
    QTimer *m_timer = nullptr;
    QTimer *m_totalTimer = nullptr;
    QByteArray m_buffer;
    HttpAnswer m_answer;
    enum class Phase { connecting, head, body, chunkSize, chunkData } m_phase = Phase::connecting;
    qint64 m_remaining = -1; // body bytes still to come; -1 until the connection closes
    qint64 m_taken = 0;      // body bytes kept or handed to the sink
    // Why the certificate was refused, once the socket has said so.
    QString m_certificateProblem;
    bool m_sent = false;
    bool m_done = false;
};
