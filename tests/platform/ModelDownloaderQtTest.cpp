#include "platform/linux/download/ModelDownloaderQt.h"
#include "support/TestHttpsServer.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

constexpr qint64 kFileBytes = 3 << 20;
const qint64 kReserve = ModelDownloaderQt::Settings{}.reserveBytes;

QByteArray randomBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

QByteArray sha1(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One downloader against the stand-in host, recording what it reports.
struct Download {
    // Untrusted: the machine's own certificate store, which does not know the stand-in.
    enum class Trust { standIn, machine };
    explicit Download(TestModelHost &host, ModelDownloaderQt::Settings settings = {}, Trust trust = Trust::standIn)
        : host(host), downloader([&] {
              if (trust == Trust::standIn)
                  settings.tls = host.server.clientTls();
              return settings;
          }())
    {
        subscriptions.push_back(downloader.progressed.subscribe([this](ModelDownloader::Progress p) { progress.push_back(p); }));
        subscriptions.push_back(downloader.finished.subscribe([this](Problem problem) { result = problem; }));
    }

    ModelDownloader::Request request(const QString &path, QByteArray hash) const
    {
        return {host.server.url(path), folder.path(), QStringLiteral("ggml-test.bin"), std::move(hash), host.body.size()};
    }
    QString target() const { return folder.filePath(QStringLiteral("ggml-test.bin")); }
    QString part() const { return folder.filePath(QStringLiteral("ggml-test.bin.part")); }
    bool waitForEnd() { return TestSupport::waitUntil([this] { return result.has_value(); }, std::chrono::seconds(30)); }

    TestModelHost &host;
    QTemporaryDir folder;
    ModelDownloaderQt downloader;
    std::vector<ModelDownloader::Progress> progress;
    std::optional<Problem> result;
    std::vector<Subscription> subscriptions;
};

class ModelDownloaderQtTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        identity = TestHttpsServer::makeIdentity();
        if (!identity)
            GTEST_SKIP() << "openssl could not make a certificate";
        host = std::make_unique<TestModelHost>(*identity, randomBytes(kFileBytes));
        ASSERT_TRUE(host->server.isListening());
    }

    std::optional<TestHttpsServer::Identity> identity;
    std::unique_ptr<TestModelHost> host;
};

TEST_F(ModelDownloaderQtTest, WholeFileArrivesWithProgressAndIsRenamedOnlyWhenChecked)
{
    Download d(*host);
    d.downloader.start(d.request(TestModelHost::filePath(), sha1(host->body)));
    ASSERT_TRUE(d.waitForEnd());
    EXPECT_EQ(*d.result, Problem::none()) << d.result->reason().toStdString();
    EXPECT_EQ(fileContents(d.target()), host->body);
    EXPECT_FALSE(QFileInfo::exists(d.part()));
    ASSERT_FALSE(d.progress.empty());
    EXPECT_EQ(d.progress.back().received, kFileBytes);
    EXPECT_EQ(d.progress.back().total, kFileBytes);
    EXPECT_EQ(QFileInfo(d.target()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

// Every way a download must end without a model in the folder, and what stays of it.
TEST_F(ModelDownloaderQtTest, RefusalsLeaveNoModel)
{
    constexpr qint64 kPartBytes = 1000;
    constexpr qint64 kExtraBytes = 1 << 20;
    struct Case {
        const char *name;
        QString path = TestModelHost::filePath();
        std::function<void(TestModelHost &)> serving = {};
        bool wrongHash = false;
        // Free bytes before the start, and once the server has answered (−1: the disk's own).
        qint64 freeBytes = -1;
        qint64 freeOnceAnswered = -1;
        bool diskFullOnWrite = false;
        // The size the request names, −1 for the file's own.
        qint64 expected = -1;
        // The file's first bytes left from an earlier try.
        qint64 partBytes = 0;
        QString reasonPart;
        // Requests the host saw: a refusal before the network makes none.
        int requests = 1;
        // What arrived stays for the next try.
        bool partKept = false;
    };
    const Case cases[] = {
        {.name = "wrong hash", .wrongHash = true, .reasonPart = QStringLiteral("Prüfsumme")},
        {.name = "disk too small before the start", .freeBytes = 1 << 20,
         .reasonPart = QStringLiteral("Zu wenig freier Speicher"), .requests = 0},
        {.name = "disk too small before the start, with a part left", .freeBytes = 1 << 20, .partBytes = kPartBytes,
         .reasonPart = QStringLiteral("Der angefangene Download wurde gelöscht"), .requests = 0},
        {.name = "disk too small once the server answers", .freeOnceAnswered = 1 << 20,
         .reasonPart = QStringLiteral("Zu wenig freier Speicher")},
        {.name = "disk full while writing", .diskFullOnWrite = true,
         .reasonPart = QStringLiteral("Der Datenträger ist voll. Der angefangene Download wurde gelöscht")},
        {.name = "redirect to plain http", .path = QStringLiteral("/to-http"),
         .reasonPart = QStringLiteral("unverschlüsselte Adresse")},
        {.name = "missing file", .path = QStringLiteral("/nothing-here"),
         .reasonPart = QStringLiteral("Der Server antwortet mit HTTP 404.")},
        {.name = "a stated length other than the pinned size", .expected = kFileBytes - 1,
         .reasonPart = QStringLiteral("Der Server nennt für das Modell 3.145.728 Byte statt der erwarteten 3.145.727 Byte")},
        {.name = "a partial answer naming another total",
         .serving = [](TestModelHost &host) { host.statedLength = kFileBytes + 10; }, .partBytes = kPartBytes,
         .reasonPart = QStringLiteral("statt der erwarteten")},
        // Without a length the size rule alone stops it: the disk filled to its last byte here.
        {.name = "no length and more than the file",
         .serving = [](TestModelHost &host) {
             host.unannounced = true;
             host.extraBytes = kExtraBytes;
         },
         .reasonPart = QStringLiteral("mehr Daten, als das Modell groß ist")},
        {.name = "a partial answer with an open range and more than the file",
         .serving = [](TestModelHost &host) {
             host.unannounced = true;
             host.extraBytes = kExtraBytes;
         },
         .partBytes = kPartBytes, .reasonPart = QStringLiteral("mehr Daten, als das Modell groß ist")},
        {.name = "no length and less than the file",
         .serving = [](TestModelHost &host) {
             host.unannounced = true;
             host.body.chop(kPartBytes);
         },
         .expected = kFileBytes, .reasonPart = QStringLiteral("Der Download ist unvollständig"), .partKept = true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestModelHost caseHost(*identity, host->body);
        if (c.serving)
            c.serving(caseHost);
        ModelDownloaderQt::Settings settings;
        auto asked = std::make_shared<int>(0);
        settings.freeBytes = [c, asked](const QString &folder) {
            const qint64 given = ++*asked == 1 ? c.freeBytes : c.freeOnceAnswered;
            return given >= 0 ? given : ModelDownloaderQt::availableBytes(folder);
        };
        Download d(caseHost, settings);
        if (c.diskFullOnWrite) {
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), d.part()));
        }
        if (c.partBytes > 0) {
            QFile part(d.part());
            ASSERT_TRUE(part.open(QIODevice::WriteOnly));
            part.write(host->body.left(c.partBytes));
        }
        ModelDownloader::Request request = d.request(c.path, c.wrongHash ? QByteArray(40, '0') : sha1(host->body));
        if (c.expected >= 0)
            request.expectedBytes = c.expected;
        d.downloader.start(request);
        ASSERT_TRUE(d.waitForEnd());
        ASSERT_TRUE(bool(*d.result));
        EXPECT_TRUE(d.result->reason().contains(c.reasonPart)) << d.result->reason().toStdString();
        EXPECT_FALSE(QFileInfo::exists(d.target()));
        EXPECT_EQ(caseHost.server.requests(), c.requests);
        EXPECT_EQ(QFileInfo::exists(d.part()), c.partKept);
        for (const ModelDownloader::Progress &p : d.progress)
            EXPECT_LE(p.received, kFileBytes + ModelDownloaderQt::sizeMarginBytes) << "never more than the file on the disk";
    }
}

// What the user reads for each way the network fails: German throughout, and "continues" only
// where a part is kept to continue from.
TEST_F(ModelDownloaderQtTest, NetworkFailuresAreSaidInGermanAndContinueOnlyFromAKeptPart)
{
    // The silence a server keeps is waited for this long; it counts from the start too, so it stays
    // far above what a handshake takes on a loaded machine.
    constexpr auto silence = std::chrono::seconds(5);
    const qint64 half = kFileBytes / 2;
    const QString nothingKept = QStringLiteral("Der Download konnte nicht beginnen: ");
    const auto kept = [](const QString &cause) {
        return QStringLiteral("Der Download ist unterbrochen: ") + cause
               + QStringLiteral(" Ein neuer Versuch setzt an dieser Stelle fort.");
    };
    struct Case {
        const char *name;
        // The address asked, "" for the host's file.
        QString url;
        std::function<void(TestModelHost &)> serving;
        bool untrusted;
        QString reason;
        qint64 partBytes;
        bool silent = false;
    };
    const Case cases[] = {
        {"nothing listens", QStringLiteral("https://127.0.0.1:%1/ggml-test.bin").arg(TestHttpListener::closedPort()), {},
         false, nothingKept + QStringLiteral("Verbindung abgelehnt."), -1},
        {"the name does not resolve", QStringLiteral("https://modelle.invalid/ggml-test.bin"), {}, false,
         nothingKept + QStringLiteral("Der Rechner modelle.invalid wurde nicht gefunden – besteht eine Netzverbindung?"),
         -1},
        {"a certificate nobody trusts", QString(), {}, true,
         nothingKept
             + QStringLiteral("Die sichere Verbindung kam nicht zustande: Dem Zertifikat des Servers wird nicht vertraut."),
         -1},
        {"silent after its headers", QString(), [](TestModelHost &h) { h.stallAfter = 0; }, false,
         nothingKept + QStringLiteral("Keine Antwort innerhalb von 5 Sekunden."), 0, true},
        {"closed in the middle", QString(),
         [half](TestModelHost &h) {
             h.stallAfter = half;
             h.closesAtStall = true;
         },
         false, kept(QStringLiteral("Die Verbindung brach mitten in der Antwort ab.")), half},
        {"silent in the middle", QString(), [half](TestModelHost &h) { h.stallAfter = half; }, false,
         kept(QStringLiteral("Keine Antwort innerhalb von 5 Sekunden.")), half, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestModelHost caseHost(*identity, host->body);
        if (c.serving)
            c.serving(caseHost);
        ModelDownloaderQt::Settings settings;
        settings.stallTimeout = c.silent ? std::chrono::milliseconds(silence) : std::chrono::milliseconds(60'000);
        Download d(caseHost, settings, c.untrusted ? Download::Trust::machine : Download::Trust::standIn);
        ModelDownloader::Request request = d.request(TestModelHost::filePath(), sha1(host->body));
        if (!c.url.isEmpty())
            request.url = QUrl(c.url);
        d.downloader.start(request);
        ASSERT_TRUE(d.waitForEnd());
        ASSERT_TRUE(bool(*d.result));
        EXPECT_EQ(d.result->reason(), c.reason);
        EXPECT_EQ(QFileInfo(d.part()).exists() ? QFileInfo(d.part()).size() : -1, c.partBytes);
    }
}

TEST_F(ModelDownloaderQtTest, HttpsRedirectIsFollowed)
{
    Download d(*host);
    d.downloader.start(d.request(QStringLiteral("/to-https"), sha1(host->body)));
    ASSERT_TRUE(d.waitForEnd());
    EXPECT_EQ(*d.result, Problem::none()) << d.result->reason().toStdString();
    EXPECT_EQ(fileContents(d.target()), host->body);
}

TEST_F(ModelDownloaderQtTest, PlainHttpAddressIsRefusedWithoutAConnection)
{
    Download d(*host);
    ModelDownloader::Request request = d.request(TestModelHost::filePath(), sha1(host->body));
    request.url.setScheme(QStringLiteral("http"));
    d.downloader.start(request);
    ASSERT_TRUE(d.waitForEnd());
    EXPECT_TRUE(d.result->reason().contains(QStringLiteral("https")));
    EXPECT_EQ(host->server.requests(), 0);
}

TEST_F(ModelDownloaderQtTest, CancelKeepsThePartAndTheNextStartResumesWithARange)
{
    const qint64 half = kFileBytes / 2;
    host->stallAfter = half;
    Download d(*host);
    const ModelDownloader::Request request = d.request(TestModelHost::filePath(), sha1(host->body));
    d.downloader.start(request);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !d.progress.empty() && d.progress.back().received == half; },
                                       std::chrono::seconds(30)));
    d.downloader.cancel();
    EXPECT_FALSE(d.downloader.isRunning());
    EXPECT_EQ(QFileInfo(d.part()).size(), half);
    EXPECT_FALSE(QFileInfo::exists(d.target()));

    host->stallAfter = -1;
    d.progress.clear();
    d.downloader.start(request);
    ASSERT_TRUE(d.waitForEnd());
    EXPECT_EQ(*d.result, Problem::none()) << d.result->reason().toStdString();
    EXPECT_EQ(host->ranges, (QList<QByteArray>{QByteArray(), "bytes=" + QByteArray::number(half) + '-'}));
    EXPECT_EQ(d.progress.front().received, half);
    EXPECT_EQ(fileContents(d.target()), host->body);
    EXPECT_FALSE(QFileInfo::exists(d.part()));
}

TEST_F(ModelDownloaderQtTest, ServerWithoutRangesStartsTheFileOver)
{
    host->ignoresRange = true;
    Download d(*host);
    QFile part(d.part());
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    part.write(QByteArray(1000, 'x'));
    part.close();
    d.downloader.start(d.request(TestModelHost::filePath(), sha1(host->body)));
    ASSERT_TRUE(d.waitForEnd());
    EXPECT_EQ(*d.result, Problem::none()) << d.result->reason().toStdString();
    EXPECT_EQ(fileContents(d.target()), host->body);
}

TEST_F(ModelDownloaderQtTest, WholePartIsCheckedWhenTheServerHasNothingMore)
{
    Download d(*host);
    QFile part(d.part());
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    part.write(host->body);
    part.close();
    d.downloader.start(d.request(TestModelHost::filePath(), sha1(host->body)));
    ASSERT_TRUE(d.waitForEnd());
    EXPECT_EQ(*d.result, Problem::none()) << d.result->reason().toStdString();
    EXPECT_EQ(fileContents(d.target()), host->body);
}

} // namespace
