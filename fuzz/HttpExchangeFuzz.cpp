// Any server's answer, as the network delivers it, through the program's own HTTP exchange. The
// first byte chooses who asks; the rest is written to the connection as it is, and the connection
// closed:
//   0  a GET whose body is kept (the law portal, the feed, the model server),
//   1  a HEAD (the law check's version query),
//   2  a GET whose body streams to a receiver (the update archive),
//   3  the model download over TLS (bit 4 set: with a partial file of a previous try).
// Whatever the answer, a kept or streamed body never exceeds its cap, a failure always has a
// reason, and the model download never leaves more than its file (and the margin) on the disk.
#include "FuzzSupport.h"

#include "platform/linux/download/ModelDownloaderQt.h"
#include "platform/linux/http/HttpClientLinux.h"
#include "tests/support/TestHttpsServer.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdlib>
#include <optional>

using namespace std::chrono_literals;

namespace {

constexpr qint64 kCap = 4096;
constexpr qint64 kModelBytes = 2048;
constexpr qint64 kPartBytes = 100;
const QByteArray kModel(kModelBytes, 'm');

// Writes the current answer to every request it reads, then closes.
class RawServer {
public:
    RawServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                auto request = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                    *request += socket->readAll();
                    if (!request->contains("\r\n\r\n"))
                        return;
                    request->clear();
                    socket->write(answer);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/datei").arg(m_server.serverPort())); }
    QByteArray answer;

private:
    QTcpServer m_server;
};

RawServer *raw = nullptr;
TestHttpsServer *secure = nullptr;
QByteArray secureAnswer;
HttpClientLinux *client = nullptr;

void exchange(QByteArray verb, bool streamed)
{
    HttpRequest request;
    request.verb = std::move(verb);
    request.url = raw->url();
    request.maximumBodyBytes = kCap;
    request.timeout = 2s;
    request.maximumRedirects = 3;
    // The answers may name any address; only this machine's is followed.
    request.redirectRefusal = [](const QUrl &target) {
        return target.host() == QLatin1String("127.0.0.1") ? Problem::none() : Problem::because(QStringLiteral("fremd"));
    };
    qint64 streamedBytes = 0;
    if (streamed)
        request.bodySink = [&streamedBytes](QByteArrayView piece) {
            streamedBytes += piece.size();
            return Problem::none();
        };
    const HttpResult result = QCoro::waitFor(client->run(std::move(request)));
    if (streamedBytes > kCap)
        std::abort();
    if (const auto *answer = std::get_if<HttpAnswer>(&result)) {
        if (answer->body.size() > kCap || (streamed && !answer->body.isEmpty()))
            std::abort();
    } else if (std::get<HttpFailure>(result).reason.isEmpty()) {
        std::abort();
    }
}

void download(bool withPart)
{
    const QString folder = FuzzSupport::sandbox() + QStringLiteral("/models");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString target = folder + QStringLiteral("/ggml-fuzz.bin");
    const QString part = target + QStringLiteral(".part");
    if (withPart) {
        QFile file(part);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(kModel.left(kPartBytes));
    }
    ModelDownloaderQt::Settings settings;
    settings.tls = secure->clientTls();
    settings.stallTimeout = 2s;
    settings.freeBytes = [](const QString &) { return qint64(-1); };
    ModelDownloaderQt downloader(settings);
    std::optional<Problem> ended;
    qint64 mostReceived = 0;
    const Subscription progress = downloader.progressed.subscribe(
        [&mostReceived](ModelDownloader::Progress p) { mostReceived = std::max(mostReceived, p.received); });
    const Subscription finish = downloader.finished.subscribe([&ended](Problem problem) { ended = problem; });
    downloader.start({secure->url(QStringLiteral("/ggml-fuzz.bin")), folder, QStringLiteral("ggml-fuzz.bin"),
                      QCryptographicHash::hash(kModel, QCryptographicHash::Sha1).toHex(), kModelBytes});
    const QDeadlineTimer deadline(8s);
    while (!ended && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const qint64 most = kModelBytes + ModelDownloaderQt::sizeMarginBytes;
    if (mostReceived > most || QFileInfo(part).size() > most)
        std::abort();
    if (QFileInfo::exists(target) && (ended != Problem::none() || QFileInfo(target).size() != kModelBytes))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::setUp();
    raw = new RawServer();
    client = new HttpClientLinux();
    const std::optional<TestHttpsServer::Identity> identity = TestHttpsServer::makeIdentity();
    if (!identity)
        return 1;
    secure = new TestHttpsServer(*identity, [](QSslSocket *socket, const TestHttpListener::Head &) {
        socket->write(secureAnswer);
        socket->disconnectFromHost();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray answer = FuzzSupport::bytes(data + 1, size - 1);
    switch (data[0] & 0x0f) {
    case 0:
        raw->answer = answer;
        exchange("GET", false);
        break;
    case 1:
        raw->answer = answer;
        exchange("HEAD", false);
        break;
    case 2:
        raw->answer = answer;
        exchange("GET", true);
        break;
    case 3:
        // A redirect would lead the download to whatever address the input names; the exchange's
        // redirects are fuzzed above.
        secureAnswer = answer;
        for (qsizetype at = 0; (at = secureAnswer.toLower().indexOf("location:", at)) >= 0; ++at)
            secureAnswer[at] = 'x';
        download(data[0] & 0x10);
        break;
    default:
        break;
    }
    return 0;
}
