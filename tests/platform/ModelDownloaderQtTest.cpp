#include "platform/linux/download/ModelDownloaderQt.h"
#include "support/TestHttpsServer.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

// Every way a download must end without a model in the folder.
TEST_F(ModelDownloaderQtTest, RefusalsLeaveNoModel)
{
    struct Case {
        const char *name;
        QString path;
        bool wrongHash = false;
        qint64 freeBytes = -1;
        bool diskFullOnWrite = false;
        bool untrusted = false;
        // The size the request announces, −1 for the file's own: a smaller one passes the first
        // disk check, and the server's length must catch it.
        qint64 announced = -1;
        QString reasonPart;
        // Requests the host saw: a refusal before the network makes none.
        int requests;
    };
    const Case cases[] = {
        {"wrong hash", TestModelHost::filePath(), true, -1, false, false, -1, QStringLiteral("Prüfsumme"), 1},
        {"disk too small before the start", TestModelHost::filePath(), false, 1 << 20, false, false, -1,
         QStringLiteral("Zu wenig freier Speicher"), 0},
        {"disk too small for the length the server names", TestModelHost::filePath(), false, kReserve + (1 << 20), false,
         false, 0, QStringLiteral("Zu wenig freier Speicher"), 1},
        {"disk full while writing", TestModelHost::filePath(), false, -1, true, false, -1,
         QStringLiteral("Der Datenträger ist voll."), 1},
        {"redirect to plain http", QStringLiteral("/to-http"), false, -1, false, false, -1,
         QStringLiteral("unverschlüsselte Adresse"), 1},
        {"certificate not trusted", TestModelHost::filePath(), false, -1, false, true, -1, QStringLiteral("unterbrochen"), 0},
        {"missing file", QStringLiteral("/nothing-here"), false, -1, false, false, -1, QStringLiteral("HTTP 404"), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestModelHost caseHost(*identity, host->body);
        ModelDownloaderQt::Settings settings;
        const qint64 free = c.freeBytes;
        settings.freeBytes = [free](const QString &folder) { return free >= 0 ? free : ModelDownloaderQt::availableBytes(folder); };
        Download d(caseHost, settings, c.untrusted ? Download::Trust::machine : Download::Trust::standIn);
        if (c.diskFullOnWrite) {
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), d.part()));
        }
        ModelDownloader::Request request = d.request(c.path, c.wrongHash ? QByteArray(40, '0') : sha1(host->body));
        if (c.announced >= 0)
            request.expectedBytes = c.announced;
        d.downloader.start(request);
        ASSERT_TRUE(d.waitForEnd());
        ASSERT_TRUE(bool(*d.result));
        EXPECT_TRUE(d.result->reason().contains(c.reasonPart)) << d.result->reason().toStdString();
        EXPECT_FALSE(QFileInfo::exists(d.target()));
        EXPECT_EQ(caseHost.server.requests(), c.requests);
        if (c.wrongHash) {
            EXPECT_FALSE(QFileInfo::exists(d.part())) << "a wrong file is not resumed";
        }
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
