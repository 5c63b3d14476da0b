// The law portal's answers to a law check, as the network delivers them: the status, the
// "Last-Modified" of the law and the downloaded ZIP, through the update service to the sections
// of a renewed corpus. The first two bytes are the status, the next line the header's value, the
// rest the archive; a local stand-in for the portal answers both the HEAD and the GET with them.
#include "FuzzSupport.h"

#include "app/AppSettings.h"
#include "legal/LegalCorpus.h"
#include "legal/LegalCorpusFile.h"
#include "legal/LegalCorpusFormat.h"
#include "legal/LegalCorpusStore.h"
#include "legal/LegalManifest.h"
#include "legal/LegalUpdateService.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/MemorySettingsDomain.h"
#include "platform/linux/http/HttpClientLinux.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <chrono>

using namespace std::chrono_literals;

namespace {

struct Answer {
    int status = 200;
    QByteArray lastModified;
    QByteArray body;
};

// Answers every request on 127.0.0.1 with the current answer, the body only to a GET.
class Portal {
public:
    Portal()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(*socket); });
            }
        });
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1/bgb.zip").arg(m_server.serverPort()); }
    Answer current;

private:
    void answer(QTcpSocket &socket)
    {
        m_request += socket.readAll();
        if (!m_request.contains("\r\n\r\n"))
            return;
        const bool get = m_request.startsWith("GET");
        m_request.clear();
        const QByteArray body = get ? current.body : QByteArray();
        socket.write("HTTP/1.1 " + QByteArray::number(current.status) + " Antwort\r\nLast-Modified: " + current.lastModified
                     + "\r\nContent-Length: " + QByteArray::number(get ? body.size() : current.body.size())
                     + "\r\nConnection: close\r\n\r\n" + body);
        socket.disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_request;
};

Portal *portal = nullptr;
HttpClientLinux *http = nullptr;
QByteArray startingCorpus;
QByteArray startingManifest;

LegalSection section(const QString &id)
{
    LegalSection s;
    s.id = id;
    s.number = id.toLongLong();
    s.label = QStringLiteral("§ ") + id;
    s.text = QStringLiteral("Alt");
    return s;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::setUp();
    portal = new Portal();
    http = new HttpClientLinux();
    LegalLaw bgb;
    bgb.abbr = QStringLiteral("BGB");
    bgb.name = QStringLiteral("Bürgerliches Gesetzbuch");
    bgb.source = portal->url();
    bgb.sections = {section(QStringLiteral("1"))};
    startingCorpus = LegalCorpusFormat::deflate(LegalCorpusFile{QStringLiteral("g"), {bgb}}.encode()).value();
    LegalManifestEntry entry;
    entry.abbr = bgb.abbr;
    entry.slug = QStringLiteral("bgb");
    entry.source = bgb.source;
    entry.tier = 1;
    entry.priorityRanges = {{1, 100}};
    entry.lastModified = QStringLiteral("alt");
    entry.sectionCount = 1;
    LegalManifest manifest;
    manifest.generated = QStringLiteral("g");
    manifest.laws = {entry};
    startingManifest = manifest.encode();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const QByteArray input = FuzzSupport::bytes(data, size);
    const qsizetype lineEnd = input.indexOf('\n', 2);
    portal->current.status = 100 + (data[0] << 8 | data[1]) % 500;
    // A line break would end the header; what follows it is the archive.
    portal->current.lastModified = input.mid(2, lineEnd < 0 ? -1 : lineEnd - 2).replace('\r', ' ');
    portal->current.body = lineEnd < 0 ? QByteArray() : input.mid(lineEnd + 1);

    LegalCorpusStore::prepareDirectory();
    for (const auto &[path, bytes] : {std::pair(LegalCorpusStore::updatedCorpusPath(), startingCorpus),
                                      std::pair(LegalCorpusStore::updatedManifestPath(), startingManifest)}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }
    MemorySettingsDomain domain;
    AppSettings settings(domain);
    FakeClock clock(QDateTime(QDate(2026, 3, 5), QTime(9, 7), Qt::UTC));
    LegalCorpus corpus(LegalCorpus::standardLocations());
    LegalUpdateService service(settings, *http, clock, corpus, {2s, 2s});
    service.checkNow();
    const QDeadlineTimer deadline(10s);
    while (service.isRunning() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    Q_UNUSED(corpus.laws());
    return 0;
}
