#include "platform/linux/http/HttpClientLinux.h"
#include "platform/linux/http/HttpExchange.h"

#include "legal/support/PortalServer.h"
#include "support/ModelServer.h"
#include "support/TestHttpListener.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QTimeZone>

namespace {

using namespace std::chrono_literals;
using Kind = HttpFailure::Kind;
using Response = PortalServer::Response;

// Long enough for the local servers; the time-out cases set their own.
constexpr auto patient = 5s;
constexpr auto impatient = 300ms;

// Answers every request with the same bytes, as written, then closes: answers no real server
// would give, and the forms of HTTP the stand-ins do not write.
class RawServer {
public:
    explicit RawServer(QByteArray answer, bool close = true)
        : m_listener(QHostAddress(QHostAddress::LocalHost), [this, close](QTcpSocket *socket, QByteArray &received) {
            if (!TestHttpListener::head(received))
                return;
            m_requests << received;
            received.clear();
            socket->write(m_answer);
            if (close)
                socket->disconnectFromHost();
        })
        , m_answer(std::move(answer))
    {
    }
    QUrl url(const QString &path = QStringLiteral("/")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_listener.port()).arg(path));
    }
    const QList<QByteArray> &requests() const { return m_requests; }
    int connections() const { return m_listener.connections(); }

private:
    QList<QByteArray> m_requests;
    TestHttpListener m_listener;
    QByteArray m_answer;
};

HttpRequest get(const QUrl &url, qint64 cap = 1024, std::chrono::milliseconds timeout = patient)
{
    HttpRequest request;
    request.url = url;
    request.maximumBodyBytes = cap;
    request.timeout = timeout;
    return request;
}

HttpClientLinux &client()
{
    static HttpClientLinux http;
    return http;
}

HttpResult exchange(HttpRequest request)
{
    return QCoro::waitFor(client().run(std::move(request)));
}

std::string describe(const HttpResult &result)
{
    if (const auto *failure = std::get_if<HttpFailure>(&result))
        return "failure(" + std::to_string(int(failure->kind)) + ", " + failure->reason.toStdString() + ")";
    const auto &answer = std::get<HttpAnswer>(result);
    return "answer(" + std::to_string(answer.status) + ", " + answer.body.left(80).toStdString() + ")";
}

} // namespace

TEST(HttpExchange, AnswersComeWithStatusHeadersAndBodyInEveryFramingOfHttp)
{
    const QByteArray dateless = "HTTP/1.1 200 OK\r\nLast-Modified: ,\r\nContent-Length: 4\r\n\r\nText";
    struct Case {
        const char *name;
        QByteArray raw;
        QByteArray verb;
        int status;
        QByteArray body;
        QByteArray lastModified;
    };
    const Case cases[] = {
        {"announced length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nHallo", "GET", 200, "Hallo", {}},
        {"an error status is an answer", "HTTP/1.1 500 Fehler\r\nContent-Length: 6\r\n\r\nKaputt", "GET", 500, "Kaputt",
         {}},
        {"until the connection closes", "HTTP/1.0 200 OK\r\n\r\nbis zum Ende", "GET", 200, "bis zum Ende", {}},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4;x=y\r\nHall\r\n1\r\no\r\n0\r\nX-T: 1\r\n\r\n",
         "GET", 200, "Hallo", {}},
        {"after an interim answer", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Angelegt\r\nContent-Length: 2\r\n\r\nok",
         "POST", 201, "ok", {}},
        {"a HEAD answer announces a body it does not carry",
         "HTTP/1.1 200 OK\r\nLast-Modified: Fri, 14 Mar 2025 08:00:00 GMT\r\nContent-Length: 999\r\n\r\n", "HEAD", 200,
         {}, "Fri, 14 Mar 2025 08:00:00 GMT"},
        // The header Qt 6.4.2 reads past the end of: here it is only a raw value.
        {"a Last-Modified that is no date", dateless, "GET", 200, "Text", ","},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", "GET", 204, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server(c.raw);
        HttpRequest request = get(server.url(QStringLiteral("/pfad?a=1")));
        request.verb = c.verb;
        const HttpResult result = exchange(request);
        const auto *answer = std::get_if<HttpAnswer>(&result);
        ASSERT_TRUE(answer) << describe(result);
        EXPECT_EQ(answer->status, c.status);
        EXPECT_EQ(answer->body, c.body);
        EXPECT_EQ(answer->header("last-modified").value_or(QByteArray()), c.lastModified);
        ASSERT_EQ(server.requests().size(), 1);
        EXPECT_TRUE(server.requests().first().startsWith(c.verb + " /pfad?a=1 HTTP/1.1\r\n"))
            << server.requests().first().toStdString();
    }
}

TEST(HttpExchange, ARequestCarriesItsHeadersAndBody)
{
    ModelServer server;
    server.serve("POST", "/v1/chat/completions", {200, "{}"});
    HttpRequest request = get(QUrl(server.endpoint() + QStringLiteral("/v1/chat/completions")));
    request.verb = "POST";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = R"({"model":"m"})";
    const HttpResult result = exchange(request);
    ASSERT_TRUE(std::holds_alternative<HttpAnswer>(result)) << describe(result);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().body, request.body);
    EXPECT_EQ(server.requests().first().json().value(QStringLiteral("model")).toString(), QStringLiteral("m"));
}

TEST(HttpExchange, FailuresOnTheWayHaveTheirKindAndAGermanReason)
{
    constexpr qint64 cap = 1024;
    const QByteArray pastCap(cap + 1, 'x');
    Response stall;
    stall.stall = true;
    Response midBody{200, {}, QByteArray(600, 'y'), false};
    midBody.stallMidBody = true;
    Response endless;
    endless.generated = qint64(64) << 20;
    // Nothing (a closed port), a portal's response, or raw bytes.
    using Serve = std::variant<std::monostate, Response, QByteArray>;
    struct Case {
        const char *name;
        Serve serve;
        Kind kind;
        QString reason;
        bool keepOpen = false;
    };
    const Case cases[] = {
        {"nothing listens", std::monostate(), Kind::connectionRefused, QStringLiteral("Verbindung abgelehnt.")},
        {"slower than the time-out", stall, Kind::timedOut, QStringLiteral("Keine Antwort innerhalb von 0,3 Sekunden.")},
        {"stalled after its headers", midBody, Kind::timedOut, QStringLiteral("Keine Antwort innerhalb von 0,3 Sekunden.")},
        {"an announced body past the cap", Response{200, {}, pastCap, false}, Kind::tooLarge,
         QStringLiteral("Die Antwort ist größer als 1 KB.")},
        {"an unannounced body past the cap", QByteArray("HTTP/1.1 200 OK\r\n\r\n" + pastCap), Kind::tooLarge,
         QStringLiteral("Die Antwort ist größer als 1 KB.")},
        {"a chunked body past the cap",
         QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n401\r\n" + pastCap + "\r\n0\r\n\r\n"),
         Kind::tooLarge, QStringLiteral("Die Antwort ist größer als 1 KB.")},
        // The sum of the body and this size overflowed: every later byte was taken.
        {"a chunk size near 2^63 after a first chunk",
         QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nHall\r\n7ffffffffffffffe\r\n")
             + QByteArray(64 * 1024, 'z'),
         Kind::tooLarge, QStringLiteral("Die Antwort ist größer als 1 KB."), true},
        {"a chunk size above the cap before any of its data",
         QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffff\r\n"), Kind::tooLarge,
         QStringLiteral("Die Antwort ist größer als 1 KB."), true},
        {"an endless answer", endless, Kind::tooLarge, QStringLiteral("Die Antwort ist größer als 1 KB.")},
        {"closed in the middle of the body", QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalb"),
         Kind::connectionClosed, QStringLiteral("Die Verbindung brach mitten in der Antwort ab.")},
        {"closed before an answer", QByteArray(""), Kind::connectionClosed,
         QStringLiteral("Die Verbindung endete vor der Antwort.")},
        {"not HTTP", QByteArray("SSH-2.0-OpenSSH\r\n\r\n"), Kind::malformed,
         QStringLiteral("Die Antwort ist keine HTTP-Antwort.")},
        {"headers without end", QByteArray(70 * 1024, 'h'), Kind::malformed,
         QStringLiteral("Die Kopfzeilen der Antwort sind zu lang."), true},
        {"a broken chunk", QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"), Kind::malformed,
         QStringLiteral("Die Antwort ist fehlerhaft gestückelt.")},
        {"a negative length", QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -4\r\n\r\n"), Kind::malformed,
         QStringLiteral("Die Antwort nennt eine ungültige Länge.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PortalServer server;
        std::optional<RawServer> rawServer;
        QUrl url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(PortalServer::closedPort()));
        if (const auto *response = std::get_if<Response>(&c.serve)) {
            server.serve("/datei", *response);
            url = QUrl(server.url(QStringLiteral("/datei")));
        } else if (const auto *bytes = std::get_if<QByteArray>(&c.serve)) {
            rawServer.emplace(*bytes, !c.keepOpen);
            url = rawServer->url();
        }
        const HttpResult result = exchange(get(url, cap, impatient));
        const auto *failure = std::get_if<HttpFailure>(&result);
        ASSERT_TRUE(failure) << describe(result);
        EXPECT_EQ(failure->kind, c.kind) << describe(result);
        EXPECT_EQ(failure->reason, c.reason);
        EXPECT_LT(server.generatedSent(), qint64(32) << 20) << "the endless answer was cut off";
    }
}

TEST(HttpExchange, ATimeoutThatRestartsOnDataLetsASteadyDownloadFinish)
{
    PortalServer server;
    Response large;
    large.generated = qint64(8) << 20;
    server.serve("/gross", large);
    HttpRequest request = get(QUrl(server.url(QStringLiteral("/gross"))), qint64(16) << 20, 2s);
    request.timeoutRestartsOnData = true;
    const HttpResult result = exchange(request);
    ASSERT_TRUE(std::holds_alternative<HttpAnswer>(result)) << describe(result);
    EXPECT_EQ(std::get<HttpAnswer>(result).body.size(), large.generated);
}

// A server that sends a byte now and then never lets a timeout that restarts on data run out;
// the total bound ends it all the same.
TEST(HttpExchange, ATotalBoundEndsATrickleThatKeepsTheIdleTimeoutAlive)
{
    constexpr auto trickle = 20ms;
    constexpr auto total = 300ms;
    TestHttpListener listener(QHostAddress(QHostAddress::LocalHost), [](QTcpSocket *socket, QByteArray &received) {
        if (!TestHttpListener::head(received))
            return;
        received.clear();
        socket->write("HTTP/1.1 200 OK\r\n\r\n");
        auto *drip = new QTimer(socket);
        QObject::connect(drip, &QTimer::timeout, socket, [socket] { socket->write("x"); });
        drip->start(trickle);
    });
    HttpRequest request = get(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(listener.port())), 1 << 20, patient);
    request.timeoutRestartsOnData = true;
    request.totalTimeout = total;
    const HttpResult result = exchange(request);
    const auto *failure = std::get_if<HttpFailure>(&result);
    ASSERT_TRUE(failure) << describe(result);
    EXPECT_EQ(failure->kind, Kind::timedOut);
    EXPECT_EQ(failure->reason, QStringLiteral("Die Antwort kam nicht innerhalb von 0,3 Sekunden vollständig an."));
}

TEST(HttpExchange, RedirectsAreFollowedOnlyWhenAllowedAndWithinTheirNumber)
{
    PortalServer server;
    const QByteArray target = server.url(QStringLiteral("/ziel")).toUtf8();
    server.serve("/ziel", {200, {}, "angekommen", false});
    server.serve("/eins", {302, {{"Location", "/zwei"}}, {}, false});
    server.serve("/zwei", {301, {{"Location", target}}, {}, false});
    server.serve("/weg", {307, {{"Location", "https://example.invalid/"}}, {}, false});
    server.serve("/kreis", {302, {{"Location", "/kreis"}}, {}, false});
    struct Case {
        const char *name;
        QString path;
        int maximumRedirects;
        std::variant<QByteArray, QString> outcome; // the body, or the failure's reason
    };
    const Case cases[] = {
        {"two hops", QStringLiteral("/eins"), 5, QByteArray("angekommen")},
        {"a redirect is the answer when none may be followed", QStringLiteral("/eins"), 0, QByteArray()},
        {"a refused target", QStringLiteral("/weg"), 5, QStringLiteral("nicht dorthin")},
        {"a circle", QStringLiteral("/kreis"), 3, QStringLiteral("Zu viele Umleitungen.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request = get(QUrl(server.url(c.path)));
        request.maximumRedirects = c.maximumRedirects;
        request.redirectRefusal = [](const QUrl &url) {
            if (url.host() == QLatin1String("127.0.0.1"))
                return Problem::none();
            return Problem::because(QStringLiteral("nicht dorthin"));
        };
        const HttpResult result = exchange(request);
        if (const auto *body = std::get_if<QByteArray>(&c.outcome)) {
            ASSERT_TRUE(std::holds_alternative<HttpAnswer>(result)) << describe(result);
            EXPECT_EQ(std::get<HttpAnswer>(result).body, *body);
        } else {
            ASSERT_TRUE(std::holds_alternative<HttpFailure>(result)) << describe(result);
            EXPECT_EQ(std::get<HttpFailure>(result).reason, std::get<QString>(c.outcome));
        }
    }
}

TEST(HttpExchange, ARefusedPeerReceivesNoRequest)
{
    ModelServer server;
    server.serve("GET", "/v1/models", {200, "{}"});
    HttpRequest request = get(QUrl(server.endpoint() + QStringLiteral("/v1/models")));
    qintptr asked = -1;
    request.peerRefusal = [&asked](qintptr descriptor) {
        asked = descriptor;
        return Problem::because(QStringLiteral("nicht dieser Server"));
    };
    const HttpResult result = exchange(request);
    ASSERT_TRUE(std::holds_alternative<HttpFailure>(result)) << describe(result);
    EXPECT_EQ(std::get<HttpFailure>(result).kind, Kind::refused);
    EXPECT_EQ(std::get<HttpFailure>(result).reason, QStringLiteral("nicht dieser Server"));
    EXPECT_GE(asked, 0) << "asked with the connected socket";
    EXPECT_EQ(server.connections(), 1);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(HttpExchange, AUnixSocketIsSpokenToLikeAPort)
{
    QTemporaryDir folder;
    QLocalServer server;
    const QString path = folder.filePath(QStringLiteral("modell.sock"));
    ASSERT_TRUE(server.listen(path));
    QByteArray received;
    QObject::connect(&server, &QLocalServer::newConnection, &server, [&] {
        QLocalSocket *socket = server.nextPendingConnection();
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, &received] {
            received += socket->readAll();
            if (received.contains("\r\n\r\n")) {
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nja");
                socket->disconnectFromServer();
            }
        });
    });
    HttpRequest request = get(QUrl(QStringLiteral("http://localhost/v1/models")));
    request.socketPath = path;
    const HttpResult result = exchange(request);
    ASSERT_TRUE(std::holds_alternative<HttpAnswer>(result)) << describe(result);
    EXPECT_EQ(std::get<HttpAnswer>(result).body, "ja");
    EXPECT_TRUE(received.startsWith("GET /v1/models HTTP/1.1\r\nHost: localhost\r\n")) << received.toStdString();

    request.socketPath = folder.filePath(QStringLiteral("fehlt.sock"));
    const HttpResult missing = exchange(request);
    ASSERT_TRUE(std::holds_alternative<HttpFailure>(missing)) << describe(missing);
    EXPECT_EQ(std::get<HttpFailure>(missing).reason, QStringLiteral("Die Socket-Datei fehlt."));
}

// A self-signed certificate for 127.0.0.1 (valid to 2126), made for this test alone.
const QByteArray testCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBkDCCATagAwIBAgIUaCrZSt4l/ov9TqY6H5MIMt10ccAwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxOTAxNTIwOVoYDzIxMjYxMTI1
MDE1MjA5WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAATr+qdgcmZohPPdQXmW6B3NDHiAlb9smkt05boC8fV3g0Q2KK2elqsx
CzuKZvsx9EMi5bkyUvEGY0J16pNShO3ro2QwYjAdBgNVHQ4EFgQUJQuMt35X5PzP
hA0/66CB6lK94towHwYDVR0jBBgwFoAUJQuMt35X5PzPhA0/66CB6lK94towDwYD
VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0gAMEUC
IQDKUsNIxEgfFtGNUXqLzLI91jDyte/XrZGP+QAXaSXHAwIgLpTfv+V3PyQ1cfoo
kFxJykc3Zw6qa/BhcbsNrzHHfOc=
-----END CERTIFICATE-----)";
const QByteArray testKey = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg8R1qe6mMdb8NdDbP
H/wyf1aIbmoxy9I2OpgaO7vGpjuhRANCAATr+qdgcmZohPPdQXmW6B3NDHiAlb9s
mkt05boC8fV3g0Q2KK2elqsxCzuKZvsx9EMi5bkyUvEGY0J16pNShO3r
-----END PRIVATE KEY-----)";

// The https path: a certificate the system does not trust is refused before a byte of the request
// goes out; one that it trusts carries the request.
TEST(HttpExchange, HttpsIsSpokenOnlyWithATrustedCertificate)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    const QSslCertificate certificate(testCertificate);
    QSslConfiguration serving = QSslConfiguration::defaultConfiguration();
    serving.setLocalCertificate(certificate);
    serving.setPrivateKey(QSslKey(testKey, QSsl::Ec));
    QSslServer server;
    server.setSslConfiguration(serving);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QByteArray received;
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&] {
        QTcpSocket *socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &received] {
            received += socket->readAll();
            if (received.contains("\r\n\r\n")) {
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsicher");
                socket->disconnectFromHost();
            }
        });
    });
    const QUrl url(QStringLiteral("https://127.0.0.1:%1/liste.xml").arg(server.serverPort()));

    const HttpResult untrusted = exchange(get(url));
    ASSERT_TRUE(std::holds_alternative<HttpFailure>(untrusted)) << describe(untrusted);
    EXPECT_EQ(std::get<HttpFailure>(untrusted).kind, Kind::tls);
    EXPECT_EQ(std::get<HttpFailure>(untrusted).reason,
              QStringLiteral("Die sichere Verbindung kam nicht zustande: Dem Zertifikat des Servers wird nicht vertraut."));
    EXPECT_TRUE(received.isEmpty());

    QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    trusting.addCaCertificate(certificate);
    HttpClientLinux trustingClient(trusting);
    const HttpResult trusted = QCoro::waitFor(trustingClient.run(get(url)));
    ASSERT_TRUE(std::holds_alternative<HttpAnswer>(trusted)) << describe(trusted);
    EXPECT_EQ(std::get<HttpAnswer>(trusted).body, "sicher");
    EXPECT_TRUE(received.startsWith("GET /liste.xml HTTP/1.1\r\n")) << received.toStdString();
}

// The receiver of `finished` may end everything from there; cancelling reaches a waiting request
// at once, without its time-out.
TEST(HttpExchange, CancellingEndsAWaitingRequestAtOnceAndOnlyOnce)
{
    PortalServer server;
    Response stall;
    stall.stall = true;
    server.serve("/wartet", stall);
    QObject owner;
    HttpRequest request = get(QUrl(server.url(QStringLiteral("/wartet"))), 1024, 60s);
    std::optional<HttpResult> result;
    int endings = 0;
    QCoro::connect(client().run(request, &owner), &owner, [&](HttpResult r) {
        result = std::move(r);
        ++endings;
        // From inside the ending: a second cancel changes nothing.
        HttpClient::cancelAll(&owner);
    });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return server.requests().size() == 1; }));
    HttpClient::cancelAll(&owner);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return result.has_value(); }, 2s));
    ASSERT_TRUE(std::holds_alternative<HttpFailure>(*result)) << describe(*result);
    EXPECT_EQ(std::get<HttpFailure>(*result).kind, Kind::cancelled);
    // A later turn shows no second ending and no exchange left behind.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return owner.findChildren<HttpCall *>().isEmpty(); }));
    EXPECT_EQ(endings, 1);
}

// Every reason a request can fail with comes from the one table of German texts: no text of the
// sockets' own (English) reaches a message the user reads.
TEST(HttpExchange, EveryFailureIsSaidInGermanNeverInTheSocketsOwnWords)
{
    const QString host = QStringLiteral("modelle.invalid");
    QStringList texts;
    for (const HttpFailure::Kind kind : HttpFailure::allKinds())
        texts << HttpFailure::text(kind);
    for (int error = QAbstractSocket::UnknownSocketError; error <= QAbstractSocket::TemporaryError; ++error) {
        texts << HttpExchange::failureOf(QAbstractSocket::SocketError(error), host).reason;
        texts << HttpExchange::failureOf(QLocalSocket::LocalSocketError(error)).reason;
    }
    for (int error = QSslError::NoError; error <= QSslError::OcspStatusUnknown; ++error)
        texts << HttpExchange::certificateReason(QSslError::SslError(error), host);
    texts << HttpExchange::timeoutReason(300ms) << HttpExchange::totalTimeoutReason(2min) << HttpAnswer::statusReason(404);
    // Pieces of Qt's own error texts ("Connection refused", "Host not found", "Remote host closed",
    // "Network operation timed out", "SSL handshake failed", "Unknown error", …).
    const QStringList english{QStringLiteral("rror"),      QStringLiteral("Host"),      QStringLiteral("onnection"),
                              QStringLiteral("efused"),    QStringLiteral("losed"),     QStringLiteral("imed out"),
                              QStringLiteral("nreachable"), QStringLiteral("nknown"),   QStringLiteral("ermission"),
                              QStringLiteral("denied"),    QStringLiteral("etwork"),    QStringLiteral("SSL"),
                              QStringLiteral("andshake"),  QStringLiteral("ertificate"), QStringLiteral("not found"),
                              QStringLiteral("ailed"),     QStringLiteral("peration"),  QStringLiteral("roxy")};
    for (const QString &text : std::as_const(texts)) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(text.isEmpty());
        for (const QString &word : english)
            EXPECT_FALSE(text.contains(word)) << word.toStdString();
    }

    // What the socket itself says of a refused connection is not what the exchange says.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, PortalServer::closedPort());
    ASSERT_TRUE(TestSupport::waitUntil([&socket] { return socket.error() != QAbstractSocket::UnknownSocketError; }));
    const HttpResult result = exchange(get(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(PortalServer::closedPort()))));
    ASSERT_TRUE(std::holds_alternative<HttpFailure>(result)) << describe(result);
    EXPECT_EQ(std::get<HttpFailure>(result).reason, QStringLiteral("Verbindung abgelehnt."));
    EXPECT_FALSE(std::get<HttpFailure>(result).reason.contains(socket.errorString()));
}
