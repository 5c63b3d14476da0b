#include "platform/linux/http/HttpExchange.h"

#include <QLocale>
#include <QNetworkProxy>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Status line and headers of one answer; more is no answer of a server we ask.
constexpr qsizetype maximumHeadBytes = 64 * 1024;
// A chunk-size line is a hexadecimal number and perhaps an extension.
constexpr qsizetype maximumChunkLine = 1024;

using Kind = HttpFailure::Kind;

HttpFailure failure(Kind kind, QString reason)
{
    return {kind, std::move(reason)};
}

HttpFailure failure(Kind kind)
{
    return {kind, HttpFailure::text(kind)};
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QString tooLargeReason(qint64 cap)
{
    if (cap >= (qint64(1) << 20) && cap % (qint64(1) << 20) == 0)
        return QStringLiteral("Die Antwort ist größer als %1 MB.").arg(cap >> 20);
    return QStringLiteral("Die Antwort ist größer als %1 KB.").arg(qMax<qint64>(1, cap / 1024));
}

QString seconds(std::chrono::milliseconds duration)
{
    return QLocale(QLocale::German).toString(double(duration.count()) / 1000.0);
}

const QString kBrokenChunks = QStringLiteral("Die Antwort ist fehlerhaft gestückelt.");

} // namespace

HttpExchange::HttpExchange(HttpRequest request, QObject *parent, const QSslConfiguration &tls)
    : HttpCall(parent), m_request(std::move(request)), m_tls(tls), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { end(failure(Kind::timedOut, timeoutReason(m_request.timeout))); });
    m_timer->start(m_request.timeout);
    if (m_request.totalTimeout.count() > 0) {
        m_totalTimer = new QTimer(this);
        m_totalTimer->setSingleShot(true);
        connect(m_totalTimer, &QTimer::timeout, this,
                [this] { end(failure(Kind::timedOut, totalTimeoutReason(m_request.totalTimeout))); });
        m_totalTimer->start(m_request.totalTimeout);
    }
    connectTo(m_request.url);
}

HttpExchange::~HttpExchange()
{
    m_done = true;
    dropSocket();
}

QString HttpExchange::timeoutReason(std::chrono::milliseconds timeout)
{
    return QStringLiteral("Keine Antwort innerhalb von %1 Sekunden.").arg(seconds(timeout));
}

QString HttpExchange::totalTimeoutReason(std::chrono::milliseconds timeout)
{
    return QStringLiteral("Die Antwort kam nicht innerhalb von %1 Sekunden vollständig an.").arg(seconds(timeout));
}

HttpFailure HttpExchange::failureOf(QAbstractSocket::SocketError error, const QString &host)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return failure(Kind::connectionRefused);
    case QAbstractSocket::HostNotFoundError:
        return failure(Kind::nameNotFound,
                       QStringLiteral("Der Rechner %1 wurde nicht gefunden – besteht eine Netzverbindung?").arg(host));
    case QAbstractSocket::RemoteHostClosedError:
        return failure(Kind::connectionClosed);
    case QAbstractSocket::SocketTimeoutError:
        return failure(Kind::timedOut);
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::TemporaryError:
        return failure(Kind::noNetwork);
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return failure(Kind::tls);
    default:
        return failure(Kind::failed);
    }
}

HttpFailure HttpExchange::failureOf(QLocalSocket::LocalSocketError error)
{
    switch (error) {
    case QLocalSocket::ConnectionRefusedError:
        return failure(Kind::connectionRefused);
    case QLocalSocket::ServerNotFoundError:
        return failure(Kind::connectionRefused, QStringLiteral("Die Socket-Datei fehlt."));
    case QLocalSocket::SocketAccessError:
        return failure(Kind::failed, QStringLiteral("Kein Zugriff auf die Socket-Datei."));
    case QLocalSocket::PeerClosedError:
        return failure(Kind::connectionClosed);
    case QLocalSocket::SocketTimeoutError:
        return failure(Kind::timedOut);
    default:
        return failure(Kind::failed);
    }
}

QString HttpExchange::certificateReason(QSslError::SslError error, const QString &host)
{
    switch (error) {
    case QSslError::HostNameMismatch:
        return QStringLiteral("Das Zertifikat des Servers gilt nicht für %1.").arg(host);
    case QSslError::CertificateExpired:
    case QSslError::CertificateNotYetValid:
        return QStringLiteral("Das Zertifikat des Servers ist abgelaufen oder noch nicht gültig.");
    case QSslError::CertificateRevoked:
        return QStringLiteral("Das Zertifikat des Servers ist widerrufen.");
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
        return QStringLiteral("Dem Zertifikat des Servers wird nicht vertraut.");
    default:
        return QStringLiteral("Das Zertifikat des Servers ist ungültig.");
    }
}

void HttpExchange::cancel()
{
    end(failure(Kind::cancelled));
}

void HttpExchange::release()
{
    disconnect(this, &HttpCall::finished, nullptr, nullptr);
    m_done = true;
    m_timer->stop();
    if (m_totalTimer)
        m_totalTimer->stop();
    dropSocket();
    deleteLater();
}

void HttpExchange::connectTo(const QUrl &url)
{
    m_current = url;
    m_buffer.clear();
    m_answer = {};
    m_phase = Phase::connecting;
    m_remaining = -1;
    m_taken = 0;
    m_sent = false;
    if (!m_request.socketPath.isEmpty()) {
        auto *socket = new QLocalSocket(this);
        m_socket = socket;
        socket->setReadBufferSize(readBufferBytes);
        connect(socket, &QLocalSocket::connected, this, &HttpExchange::send);
        connect(socket, &QLocalSocket::readyRead, this, &HttpExchange::received);
        connect(socket, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError error) {
            socketFailed(error == QLocalSocket::PeerClosedError ? std::nullopt : std::optional(failureOf(error)));
        });
        socket->connectToServer(m_request.socketPath);
        return;
    }
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        end(failure(Kind::refused, QStringLiteral("Die Adresse %1 ist keine HTTP-Adresse.").arg(url.toString())));
        return;
    }
    const bool secure = scheme == QLatin1String("https");
    QTcpSocket *socket = secure ? new QSslSocket(this) : new QTcpSocket(this);
    m_socket = socket;
    // Nothing of ours goes through a proxy: the model server must stay on this machine.
    socket->setProxy(QNetworkProxy::NoProxy);
    socket->setReadBufferSize(readBufferBytes);
    connect(socket, &QAbstractSocket::readyRead, this, &HttpExchange::received);
    connect(socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // A closing is the end of an answer that runs until the connection closes.
        if (error == QAbstractSocket::RemoteHostClosedError) {
            socketFailed(std::nullopt);
            return;
        }
        HttpFailure why = failureOf(error, m_current.host());
        if (why.kind == Kind::tls && !m_certificateProblem.isEmpty())
            why.reason = HttpFailure::text(Kind::tls).chopped(1) + QStringLiteral(": ") + m_certificateProblem;
        socketFailed(why);
    });
    if (secure) {
        auto *tls = static_cast<QSslSocket *>(socket);
        tls->setSslConfiguration(m_tls);
        connect(tls, &QSslSocket::encrypted, this, &HttpExchange::send);
        connect(tls, &QSslSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
            if (!errors.isEmpty())
                m_certificateProblem = certificateReason(errors.first().error(), m_current.host());
        });
        tls->connectToHostEncrypted(url.host(), quint16(url.port(443)));
    } else {
        connect(socket, &QAbstractSocket::connected, this, &HttpExchange::send);
        socket->connectToHost(url.host(), quint16(url.port(80)));
    }
}

void HttpExchange::send()
{
    if (m_done || m_sent)
        return;
    if (m_request.peerRefusal) {
        const qintptr descriptor = m_request.socketPath.isEmpty() ? static_cast<QAbstractSocket *>(m_socket)->socketDescriptor()
                                                                  : static_cast<QLocalSocket *>(m_socket)->socketDescriptor();
        if (const Problem refusal = m_request.peerRefusal(descriptor)) {
            end(failure(Kind::refused, refusal.reason()));
            return;
        }
    }
    m_sent = true;
    m_phase = Phase::head;
    QByteArray target = m_current.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty())
        target = "/";
    if (m_current.hasQuery())
        target += '?' + m_current.query(QUrl::FullyEncoded).toUtf8();
    QByteArray host = m_request.socketPath.isEmpty() ? m_current.host(QUrl::FullyEncoded).toUtf8() : QByteArray("localhost");
    if (host.contains(':'))
        host = '[' + host + ']';
    if (m_request.socketPath.isEmpty() && m_current.port() >= 0)
        host += ':' + QByteArray::number(m_current.port());
    QByteArray out = m_request.verb + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n";
    for (const auto &[name, value] : m_request.headers)
        out += name + ": " + value + "\r\n";
    if (!m_request.body.isEmpty() || m_request.verb == "POST")
        out += "Content-Length: " + QByteArray::number(m_request.body.size()) + "\r\n";
    out += "\r\n" + m_request.body;
    m_socket->write(out);
}

void HttpExchange::received()
{
    if (m_done)
        return;
    m_buffer += m_socket->readAll();
    if (m_request.timeoutRestartsOnData)
        m_timer->start(m_request.timeout);
    parse();
}

void HttpExchange::parse()
{
    while (!m_done) {
        switch (m_phase) {
        case Phase::connecting:
            return;
        case Phase::head: {
            const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
            if (headEnd < 0) {
                if (m_buffer.size() > maximumHeadBytes)
                    end(failure(Kind::malformed, QStringLiteral("Die Kopfzeilen der Antwort sind zu lang.")));
                return;
            }
            const QList<QByteArray> lines = m_buffer.left(headEnd).split('\n');
            m_buffer.remove(0, headEnd + 4);
            const QByteArray statusLine = lines.value(0).trimmed();
            const QList<QByteArray> words = statusLine.split(' ');
            bool numeric = false;
            const int status = words.value(1).toInt(&numeric);
            if (!statusLine.startsWith("HTTP/1.") || !numeric || status < 100 || status > 999) {
                end(failure(Kind::malformed, QStringLiteral("Die Antwort ist keine HTTP-Antwort.")));
                return;
            }
            HttpAnswer answer;
            answer.status = status;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    answer.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
            }
            // An interim answer (100 Continue): the real one follows.
            if (status < 200)
                continue;
            m_answer = std::move(answer);
            if (isRedirect(status) && m_request.maximumRedirects > 0) {
                if (const std::optional<QByteArray> location = m_answer.header("Location")) {
                    const QUrl target = m_current.resolved(QUrl::fromEncoded(*location));
                    if (m_redirects >= m_request.maximumRedirects) {
                        end(failure(Kind::refused, QStringLiteral("Zu viele Umleitungen.")));
                        return;
                    }
                    if (m_request.redirectRefusal)
                        if (const Problem refusal = m_request.redirectRefusal(target)) {
                            end(failure(Kind::refused, refusal.reason()));
                            return;
                        }
                    ++m_redirects;
                    if (status == 303 || ((status == 301 || status == 302) && m_request.verb == "POST")) {
                        m_request.verb = "GET";
                        m_request.body.clear();
                    }
                    dropSocket();
                    connectTo(target);
                    return;
                }
            }
            if (m_request.headRefusal)
                if (const Problem refusal = m_request.headRefusal(m_answer)) {
                    end(failure(Kind::refused, refusal.reason()));
                    return;
                }
            if (m_request.verb == "HEAD" || status == 204 || status == 304) {
                end(m_answer);
                return;
            }
            const QByteArray coding = m_answer.header("Transfer-Encoding").value_or(QByteArray()).toLower();
            if (coding.contains("chunked")) {
                m_phase = Phase::chunkSize;
                continue;
            }
            m_phase = Phase::body;
            if (const std::optional<QByteArray> length = m_answer.header("Content-Length")) {
                bool ok = false;
                m_remaining = length->toLongLong(&ok);
                if (!ok || m_remaining < 0) {
                    end(failure(Kind::malformed, QStringLiteral("Die Antwort nennt eine ungültige Länge.")));
                    return;
                }
                if (!fits(m_remaining))
                    return;
                if (m_remaining == 0) {
                    end(m_answer);
                    return;
                }
            }
            continue;
        }
        case Phase::body: {
            const qsizetype count = m_remaining < 0 ? m_buffer.size() : qsizetype(qMin<qint64>(m_remaining, m_buffer.size()));
            if (count == 0)
                return;
            if (!take(QByteArrayView(m_buffer).first(count)))
                return;
            m_buffer.remove(0, count);
            if (m_remaining >= 0) {
                m_remaining -= count;
                if (m_remaining == 0)
                    end(m_answer);
            }
            return;
        }
        case Phase::chunkSize: {
            const qsizetype lineEnd = m_buffer.indexOf("\r\n");
            if (lineEnd < 0) {
                if (m_buffer.size() > maximumChunkLine)
                    end(failure(Kind::malformed, kBrokenChunks));
                return;
            }
            QByteArray line = m_buffer.left(lineEnd);
            m_buffer.remove(0, lineEnd + 2);
            if (const qsizetype extension = line.indexOf(';'); extension >= 0)
                line.truncate(extension);
            bool ok = false;
            const qint64 size = line.trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0) {
                end(failure(Kind::malformed, kBrokenChunks));
                return;
            }
            if (size == 0) {
                // Trailers, if any, say nothing we read.
                end(m_answer);
                return;
            }
            // Compared without a sum: a size near 2^63 after a first chunk would overflow one.
            if (!fits(size))
                return;
            m_remaining = size;
            m_phase = Phase::chunkData;
            continue;
        }
        case Phase::chunkData: {
            if (m_remaining > 0) {
                const qsizetype count = qsizetype(qMin<qint64>(m_remaining, m_buffer.size()));
                if (count > 0) {
                    if (!take(QByteArrayView(m_buffer).first(count)))
                        return;
                    m_buffer.remove(0, count);
                    m_remaining -= count;
                }
                if (m_remaining > 0)
                    return;
            }
            if (m_buffer.size() < 2)
                return;
            if (!m_buffer.startsWith("\r\n")) {
                end(failure(Kind::malformed, kBrokenChunks));
                return;
            }
            m_buffer.remove(0, 2);
            m_phase = Phase::chunkSize;
            continue;
        }
        }
    }
}

bool HttpExchange::fits(qint64 more)
{
    // What was taken never exceeds the cap, so the difference cannot overflow.
    if (more <= m_request.maximumBodyBytes - m_taken)
        return true;
    end(failure(Kind::tooLarge, tooLargeReason(m_request.maximumBodyBytes)));
    return false;
}

bool HttpExchange::take(QByteArrayView piece)
{
    if (!fits(piece.size()))
        return false;
    m_taken += piece.size();
    if (!m_request.bodySink) {
        m_answer.body += piece;
        return true;
    }
    if (const Problem refusal = m_request.bodySink(piece)) {
        end(failure(Kind::refused, refusal.reason()));
        return false;
    }
    return !m_done;
}

void HttpExchange::socketFailed(std::optional<HttpFailure> why)
{
    if (m_done)
        return;
    // What came with the closing still counts.
    if (m_socket && m_socket->bytesAvailable() > 0) {
        m_buffer += m_socket->readAll();
        parse();
        if (m_done)
            return;
    }
    if (!why && m_phase == Phase::body && m_remaining < 0) {
        end(m_answer);
        return;
    }
    if (why && !m_sent)
        end(*why);
    else if (m_phase == Phase::head || !m_sent)
        end(failure(Kind::connectionClosed, QStringLiteral("Die Verbindung endete vor der Antwort.")));
    else
        end(failure(Kind::connectionClosed, QStringLiteral("Die Verbindung brach mitten in der Antwort ab.")));
}

void HttpExchange::end(HttpResult result)
{
    if (m_done)
        return;
    m_done = true;
    m_timer->stop();
    if (m_totalTimer)
        m_totalTimer->stop();
    dropSocket();
    // Queued: the receiver may end this exchange, and this may run inside a socket's signal.
    QMetaObject::invokeMethod(
        this, [this, result = std::move(result)] { emit finished(result); }, Qt::QueuedConnection);
}

void HttpExchange::dropSocket()
{
    if (!m_socket)
        return;
    QIODevice *socket = std::exchange(m_socket, nullptr);
    socket->disconnect(this);
    if (auto *tcp = qobject_cast<QAbstractSocket *>(socket))
        tcp->abort();
    else if (auto *local = qobject_cast<QLocalSocket *>(socket))
        local->abort();
    // Later: this may run inside one of the socket's own signals.
    socket->setParent(nullptr);
    socket->deleteLater();
}
