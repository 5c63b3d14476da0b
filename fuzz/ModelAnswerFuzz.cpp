// The model server's answer to one dictation, as the network delivers it: the input is the whole
// HTTP answer (status line, headers, body) that a local stand-in for the server writes to the
// chat request, through the HTTP exchange, the backend's reading of the completion and the
// clean-up's checks to the text that would be inserted. Whatever the answer, the inserted text
// holds no control or bidirectional character and stays within the bound of the dictation.
#include "FuzzSupport.h"

#include "platform/linux/model/LanguageModelHttp.h"
#include "text/EnhancementCoordinator.h"
#include "text/LocalModelEnhancer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <QCoro/QCoroTask>

#include <cstdlib>

namespace {

const QString dictation = QStringLiteral("der termin ist am montag komma nicht am dienstag");

// Lists one model to the probe and writes the current answer to every other request.
class Server {
public:
    Server()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                auto request = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                    *request += socket->readAll();
                    const qsizetype end = request->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const qsizetype at = request->indexOf("Content-Length: ");
                    const qsizetype length = at < 0 ? 0 : request->mid(at + 16, request->indexOf('\r', at) - at - 16).toLongLong();
                    if (request->size() < end + 4 + length)
                        return;
                    if (request->startsWith("GET /v1/models"))
                        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 30\r\n\r\n{\"data\":[{\"id\":\"fuzz-model\"}]}");
                    else
                        socket->write(answer);
                    request->clear();
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString endpoint() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    QByteArray answer;

private:
    QTcpServer m_server;
};

Server *server = nullptr;
LanguageModelHttp *model = nullptr;

bool isForbidden(char32_t c)
{
    return (c < 0x20 && c != U'\n' && c != U'\t') || (c >= 0x7f && c <= 0x9f) || c == 0x061c || c == 0x200e
           || c == 0x200f || (c >= 0x2028 && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) || c == 0xfeff
           || (c >= 0xe0000 && c <= 0xe007f);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::setUp();
    server = new Server();
    LanguageModelHttp::Config config;
    config.endpoint = server->endpoint();
    config.requestTimeout = std::chrono::seconds(2);
    model = new LanguageModelHttp(config);
    bool probed = false;
    const Subscription heard = model->probed.subscribe([&probed] { probed = true; });
    model->refreshAvailability();
    while (!probed)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return model->isAvailable() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    server->answer = FuzzSupport::bytes(data, size);
    const EnhancementCoordinator coordinator({CleanupMode::local, WritingStyle::neutral, DictationLanguage::german}, *model);
    const EnhancementOutcome outcome = QCoro::waitFor(coordinator.run(dictation));
    if (outcome.engineName.startsWith(QStringLiteral("Lokal"))) {
        if (outcome.text.size() > LocalModelEnhancer::maximumAnswerLength(dictation.size()))
            std::abort();
        for (const char32_t c : outcome.text.toUcs4())
            if (isForbidden(c))
                std::abort();
    }
    return 0;
}
