#pragma once

#include "support/TestHttpListener.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// The tests' stand-in https server on 127.0.0.1, with a certificate made for the run by openssl.
// Clients trust it only through clientTls(); nothing else on the machine does. Main thread only.
class TestHttpsServer {
public:
    using Handler = std::function<void(QSslSocket *socket, const TestHttpListener::Head &head)>;

    struct Identity {
        QSslCertificate certificate;
        QSslKey key;
    };
    // A self-signed certificate for 127.0.0.1; none when openssl is missing.
    static std::optional<Identity> makeIdentity()
    {
        QTemporaryDir dir;
        const QString key = dir.filePath(QStringLiteral("key.pem"));
        const QString cert = dir.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                       QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                       QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
        if (!openssl.waitForFinished(30'000) || openssl.exitCode() != 0)
            return std::nullopt;
        QFile certFile(cert);
        QFile keyFile(key);
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            return std::nullopt;
        Identity identity{QSslCertificate(certFile.readAll(), QSsl::Pem), QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem)};
        if (identity.certificate.isNull() || identity.key.isNull())
            return std::nullopt;
        return identity;
    }

    TestHttpsServer(const Identity &identity, Handler handler) : m_identity(identity), m_handler(std::move(handler))
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(identity.certificate);
        tls.setPrivateKey(identity.key);
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(tls);
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, &m_context, [this] { accept(); });
    }

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(path));
    }
    int requests() const { return m_requests; }

    // A client configuration that trusts this server's certificate and no other.
    QSslConfiguration clientTls() const
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates({m_identity.certificate});
        return tls;
    }

private:
    void accept()
    {
        while (m_server.hasPendingConnections()) {
            auto *socket = qobject_cast<QSslSocket *>(m_server.nextPendingConnection());
            if (!socket)
                continue;
            socket->setParent(&m_context);
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QSslSocket::readyRead, &m_context, [this, socket, buffer] {
                buffer->append(socket->readAll());
                // One request per connection is all a download client sends.
                if (const auto head = TestHttpListener::head(*buffer)) {
                    buffer->clear();
                    ++m_requests;
                    m_handler(socket, *head);
                }
            });
            QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    Identity m_identity;
    Handler m_handler;
    QObject m_context; // owns the connections; declared before the server so it outlives it
    QSslServer m_server;
    int m_requests = 0;
};

// A file served the way a model host serves it: whole (200) or from a byte on (206, Range), with
// redirects to it over https and over plain http, and a stall after a given byte, so a test can
// see progress and cancel in the middle; or served as a hostile host would.
class TestModelHost {
public:
    explicit TestModelHost(const TestHttpsServer::Identity &identity, QByteArray body)
        : body(std::move(body)), server(identity, [this](QSslSocket *socket, const TestHttpListener::Head &head) {
              serve(socket, head);
          })
    {
    }

    QByteArray body;
    // Stops sending after this many bytes of the file (counted from its start); −1 sends all.
    qint64 stallAfter = -1;
    // At the stall the connection is closed rather than kept open.
    bool closesAtStall = false;
    // Answers every request with the whole file, as a server without range support does.
    bool ignoresRange = false;
    // Names no length: the answer ends when the connection closes; a partial one names no total
    // either ("bytes 100-199/*").
    bool unannounced = false;
    // Bytes past the file's end sent after it, as a server that sends more than the file.
    qint64 extraBytes = 0;
    // The length named instead of the file's own (−1: the true one).
    qint64 statedLength = -1;
    // Every Range header received, in order ("" for a request without one).
    QList<QByteArray> ranges;
    TestHttpsServer server;
    // Where the file is served.
    QString path = filePath();

    static QString filePath() { return QStringLiteral("/ggml-test.bin"); }

    // Sends the rest of a stalled answer.
    void release()
    {
        stallAfter = -1;
        if (m_stalled)
            m_stalled->write(body.mid(m_stalledAt));
        m_stalled = nullptr;
    }

private:
    void serve(QSslSocket *socket, const TestHttpListener::Head &head)
    {
        if (head.path == "/to-http" || head.path == "/to-https") {
            const QByteArray scheme = head.path == "/to-http" ? "http" : "https";
            socket->write("HTTP/1.1 302 Found\r\nLocation: " + scheme + "://127.0.0.1:" + QByteArray::number(server.port())
                          + path.toUtf8() + "\r\nContent-Length: 0\r\n\r\n");
            return;
        }
        if (head.path != path.toUtf8()) {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
            return;
        }
        const QByteArray range = head.header("Range");
        ranges << range;
        qint64 first = 0;
        if (!ignoresRange && range.startsWith("bytes=") && range.endsWith('-'))
            first = range.mid(6, range.size() - 7).toLongLong();
        if (first >= body.size() && first > 0) {
            socket->write("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + QByteArray::number(body.size())
                          + "\r\nContent-Length: 0\r\n\r\n");
            return;
        }
        const qint64 length = statedLength >= 0 ? statedLength - first : body.size() - first;
        const QByteArray total = unannounced ? QByteArray("*") : QByteArray::number(statedLength >= 0 ? statedLength : body.size());
        QByteArray answer = first > 0 ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(first) + '-'
                                            + QByteArray::number(body.size() - 1) + '/' + total + "\r\n"
                                      : QByteArray("HTTP/1.1 200 OK\r\n");
        if (!unannounced)
            answer += "Content-Length: " + QByteArray::number(length) + "\r\n";
        // The header whose parsing in Qt 6.4.2 reads past a heap block: the download must never
        // meet that parser (seen under the address sanitizer).
        answer += "Last-Modified: ,\r\n\r\n";
        const qint64 end = stallAfter >= 0 ? std::min<qint64>(stallAfter, body.size()) : body.size();
        if (end > first)
            answer += body.mid(first, end - first);
        if (end == body.size())
            answer += QByteArray(extraBytes, 'x');
        socket->write(answer);
        if (end < body.size() && closesAtStall) {
            socket->disconnectFromHost();
        } else if (end < body.size()) {
            m_stalled = socket;
            m_stalledAt = std::max(end, first);
        } else if (unannounced) {
            socket->disconnectFromHost();
        }
    }

    QPointer<QSslSocket> m_stalled;
    qint64 m_stalledAt = 0;
};
