#include "platform/linux/update/UpdaterLinux.h"

#include "platform/core/MainThread.h"
#include "platform/linux/update/UpdateArchiveLibarchive.h"
#include "platform/linux/update/UpdateSignatureSodium.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>
#include <unistd.h>

namespace {

const QString kProgram = QStringLiteral("quillmar");
const QString kPrevious = QStringLiteral(".previous");
const QString kNothingInstalled = QStringLiteral(" Es wurde nichts installiert.");
// A real address needs one or two (http to https, a mirror); a loop ends here.
constexpr int kMaximumRedirects = 5;
constexpr qsizetype kSha256Bytes = 32;
constexpr qint64 kHashBlockBytes = 1 << 20;

bool safeVersionName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Za-z][0-9A-Za-z._+-]{0,63}$"));
    return pattern.match(name).hasMatch();
}

// The archive file against its signed length and hash, block by block; a German reason when it
// differs.
std::optional<QString> fileMismatch(const QString &path, quint64 length, const QByteArray &expected,
                                    const std::atomic<bool> &stop)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Die neue Fassung ist nicht lesbar.");
    if (quint64(file.size()) != length)
        return QStringLiteral("Die neue Fassung kam unvollständig an.");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (!file.atEnd()) {
        if (stop.load())
            return QStringLiteral("Das Entpacken wurde abgebrochen.");
        const QByteArray block = file.read(kHashBlockBytes);
        if (block.isEmpty())
            return QStringLiteral("Die neue Fassung ist nicht lesbar.");
        hash.addData(block);
    }
    if (hash.result() != expected)
        return QStringLiteral("Die Signatur der neuen Fassung stimmt nicht.");
    return std::nullopt;
}

} // namespace

// Installation ----------------------------------------------------------------------------------

std::variant<UpdateInstallation, QString> UpdateInstallation::of(const QString &executable)
{
    const QString notInstalled = QStringLiteral("Diese Kopie läuft nicht aus einer Installation "
                                                "(make install) und kann sich nicht selbst aktualisieren.");
    const QFileInfo program(QFileInfo(executable).canonicalFilePath());
    const QDir bin = program.dir();
    QDir versionFolder = bin;
    if (bin.dirName() != QLatin1String("bin") || !versionFolder.cdUp())
        return notInstalled;
    QDir versions = versionFolder;
    if (!versions.cdUp() || versions.dirName() != kProgram)
        return notInstalled;
    QDir prefix = versions;
    if (!prefix.cdUp() || prefix.dirName() != QLatin1String("lib") || !prefix.cdUp())
        return notInstalled;
    UpdateInstallation installation{versions.absolutePath(), versionFolder.dirName(),
                                    prefix.absoluteFilePath(QStringLiteral("bin/") + kProgram)};
    const QFileInfo launcher(installation.launcher);
    if (!launcher.isSymLink() || QFileInfo(launcher.canonicalFilePath()) != program)
        return notInstalled;
    if (!QFileInfo(installation.versionsFolder).isWritable() || !QFileInfo(launcher.path()).isWritable())
        return QStringLiteral("Der Installationsordner ist nicht beschreibbar.");
    return installation;
}

QString UpdateInstallation::executableOf(const QString &versionName) const
{
    return versionsFolder + QLatin1Char('/') + versionName + QStringLiteral("/bin/") + kProgram;
}

QString UpdateInstallation::launcherTarget(const QString &versionName)
{
    return QStringLiteral("../lib/") + kProgram + QLatin1Char('/') + versionName + QStringLiteral("/bin/") + kProgram;
}

// Updater ---------------------------------------------------------------------------------------

void UpdateReplyDeleter::operator()(QNetworkReply *reply) const
{
    QObject::disconnect(reply, nullptr, owner, nullptr);
    reply->abort();
    reply->deleteLater();
}

UpdaterLinux::UpdaterLinux(UpdaterDriver &driver, Setup setup, UpdateRelaunch &relaunch)
    : m_driver(driver), m_setup(std::move(setup)), m_relaunch(relaunch), m_daily(new QTimer(this))
{
    m_daily->setInterval(std::chrono::hours(24));
    connect(m_daily, &QTimer::timeout, this, [this] { check(false); });
}

void UpdaterLinux::setAutomaticallyChecks(bool on)
{
    if (on)
        m_daily->start();
    else
        m_daily->stop();
}

UpdaterLinux::~UpdaterLinux()
{
    m_sessionLifetime.reset();
    stopWork();
}

bool UpdaterLinux::acceptable(const QUrl &url)
{
    if (!url.isValid())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback();
}

std::optional<QString> UpdaterLinux::start()
{
    auto installation = UpdateInstallation::of(m_setup.executable);
    if (auto *reason = std::get_if<QString>(&installation))
        return *reason;
    if (!UpdateSignatureSodium::available() || m_setup.publicKey.size() != 32)
        return QStringLiteral("Kein Schlüssel zur Prüfung neuer Fassungen eingebaut.");
    if (!acceptable(m_setup.feed))
        return QStringLiteral("Die Adresse der Liste der Fassungen ist ungültig.");
    m_installation = std::get<UpdateInstallation>(installation);

    // The new version has started once: the one before it may go now.
    const QDir versions(m_installation->versionsFolder);
    QFile previous(versions.filePath(kPrevious));
    if (previous.open(QIODevice::ReadOnly)) {
        const QString name = QString::fromUtf8(previous.readAll()).trimmed();
        previous.close();
        if (safeVersionName(name) && name != m_installation->version)
            QDir(versions.filePath(name)).removeRecursively();
        previous.remove();
    }
    // Left by an update that did not finish.
    for (const QFileInfo &stale :
         versions.entryInfoList({QStringLiteral(".incoming-*")}, QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System)) {
        if (stale.isDir() && !stale.isSymLink())
            QDir(stale.filePath()).removeRecursively();
        else
            QFile::remove(stale.filePath());
    }

    m_network = std::make_unique<QNetworkAccessManager>();
    // Each redirect is checked against the address rule before it is followed (guardRedirects).
    m_network->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    return std::nullopt;
}

void UpdaterLinux::renewSession()
{
    m_sessionLifetime = std::make_unique<Lifetime>();
}

std::function<void()> UpdaterLinux::cancelling()
{
    return m_sessionLifetime->token().guarded([this] {
        renewSession();
        stopWork();
        m_session = Session::none;
    });
}

void UpdaterLinux::stopWork()
{
    m_feedRequest.reset();
    m_reply.reset();
    m_received = 0;
    m_download.reset();
    // The worker sees the flag at its next block and ends; it holds the staging folder till then.
    if (m_stopUnpacking)
        m_stopUnpacking->store(true);
    m_stopUnpacking.reset();
    if (m_unpacking) {
        m_unpacking->disconnect(this);
        m_unpacking->deleteLater();
        m_unpacking = nullptr;
    }
    m_staging.reset();
}

void UpdaterLinux::fail(const QString &message)
{
    renewSession();
    stopWork();
    m_driver.updaterFailed(message, m_lifetime.token().guarded([this] { m_session = Session::none; }));
    m_session = Session::none;
}

void UpdaterLinux::guardRedirects(QNetworkReply *reply, const QString &refusal)
{
    connect(reply, &QNetworkReply::redirected, this, [this, reply, refusal](const QUrl &url) {
        if (acceptable(url))
            emit reply->redirectAllowed();
        else
            fail(refusal);
    });
}

void UpdaterLinux::check(bool userInitiated)
{
    if (!m_network || m_session != Session::none)
        return;
    renewSession();
    m_session = Session::checking;
    if (userInitiated)
        m_driver.userInitiatedCheckBegan(cancelling());
    HttpRequest request;
    request.url = m_setup.feed;
    request.timeout = std::chrono::seconds(30);
    request.timeoutRestartsOnData = true;
    request.maximumBodyBytes = UpdateFeed::maximumBytes;
    request.maximumRedirects = kMaximumRedirects;
    request.redirectRefusal = [](const QUrl &target) {
        if (acceptable(target))
            return Problem::none();
        return Problem::because(QStringLiteral("Die Liste der Fassungen wird an eine unsichere Adresse umgeleitet."));
    };
    m_feedRequest.reset(new HttpExchange(std::move(request), this));
    connect(m_feedRequest.get(), &HttpExchange::finished, this, &UpdaterLinux::feedArrived);
}

void UpdaterLinux::feedArrived(const HttpResult &result)
{
    m_feedRequest.reset();
    if (const auto *failure = std::get_if<HttpFailure>(&result)) {
        switch (failure->kind) {
        case HttpFailure::Kind::tooLarge:
            fail(QStringLiteral("Die Liste der Fassungen ist zu groß."));
            return;
        case HttpFailure::Kind::refused:
            fail(failure->reason);
            return;
        default:
            fail(QStringLiteral("Die Liste der Fassungen ist nicht erreichbar: ") + failure->reason);
            return;
        }
    }
    const HttpAnswer &answer = std::get<HttpAnswer>(result);
    if (answer.status < 200 || answer.status >= 300) {
        fail(QStringLiteral("Die Liste der Fassungen ist nicht erreichbar: HTTP %1.").arg(answer.status));
        return;
    }
    auto parsed = UpdateFeed::parse(answer.body);
    if (auto *reason = std::get_if<QString>(&parsed)) {
        fail(*reason);
        return;
    }
    std::optional<UpdateFeedItem> newest =
        UpdateFeed::newest(std::get<std::vector<UpdateFeedItem>>(parsed), m_setup.runningBuild);
    if (!newest) {
        m_driver.updateNotFound(QStringLiteral("Keine neuere Fassung."),
                                m_lifetime.token().guarded([this] { m_session = Session::none; }));
        m_session = Session::none;
        return;
    }
    // Before it is offered, and so before a byte of it is downloaded.
    if (const auto refusal = refusalOf(*newest)) {
        fail(*refusal + kNothingInstalled);
        return;
    }
    m_session = Session::offered;
    m_item = newest;
    m_driver.updateFound(newest->item, m_sessionLifetime->token().guarded([this](UpdateChoice choice) {
        if (m_session != Session::offered)
            return;
        if (choice == UpdateChoice::install) {
            download(*m_item);
        } else {
            m_session = Session::none;
            m_driver.interactionEnded();
        }
    }));
}

std::optional<QString> UpdaterLinux::refusalOf(const UpdateFeedItem &item) const
{
    if (item.signature.isEmpty())
        return QStringLiteral("Die neue Fassung ist nicht signiert.");
    // The signature names version, build, length and hash: a replayed or relabelled item fails here.
    if (item.sha256.size() != kSha256Bytes
        || !UpdateSignatureSodium::verify(UpdateFeed::signedStatement(item), item.signature, m_setup.publicKey))
        return QStringLiteral("Die Signatur der neuen Fassung stimmt nicht.");
    if (!safeVersionName(item.item.version))
        return QStringLiteral("Die neue Fassung hat einen ungültigen Namen.");
    if (!UpdateFeed::isNewer(item.item.version, m_installation->version))
        return QStringLiteral("Die angebotene Fassung ") + item.item.version + QStringLiteral(" ist nicht neuer als die laufende ")
            + m_installation->version + QLatin1Char('.');
    if (!acceptable(item.archive))
        return QStringLiteral("Die Adresse der neuen Fassung ist unsicher; sie wird nicht geladen.");
    if (item.length > maximumArchiveBytes)
        return QStringLiteral("Die neue Fassung ist zu groß.");
    return std::nullopt;
}

void UpdaterLinux::download(const UpdateFeedItem &item)
{
    const QDir versions(m_installation->versionsFolder);
    m_staging = std::make_shared<QTemporaryDir>(versions.filePath(QStringLiteral(".incoming-XXXXXX")));
    m_download = std::make_unique<QFile>(m_staging->filePath(downloadName));
    // Unbuffered: what was received is on disk, not in a buffer of the file.
    if (!m_staging->isValid() || !m_download->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        fail(QStringLiteral("Die neue Fassung lässt sich nicht ablegen.") + kNothingInstalled);
        return;
    }
    m_session = Session::downloading;
    m_received = 0;
    m_driver.downloadBegan(cancelling());
    m_driver.downloadLengthKnown(item.length);
    QNetworkRequest request(item.archive);
    request.setTransferTimeout(60000);
    request.setMaximumRedirectsAllowed(kMaximumRedirects);
    m_reply = Reply(m_network->get(request), UpdateReplyDeleter{this});
    // The network holds at most this much before it waits for the file: the memory stays small
    // however large the archive.
    m_reply->setReadBufferSize(downloadBufferBytes);
    guardRedirects(m_reply.get(), QStringLiteral("Die neue Fassung wird an eine unsichere Adresse umgeleitet; sie wird "
                                                 "nicht geladen.")
                                      + kNothingInstalled);
    connect(m_reply.get(), &QNetworkReply::readyRead, this, &UpdaterLinux::archiveData);
    connect(m_reply.get(), &QNetworkReply::finished, this, &UpdaterLinux::archiveArrived);
}

void UpdaterLinux::archiveData()
{
    while (m_reply && m_item && m_reply->bytesAvailable() > 0) {
        const QByteArray chunk = m_reply->read(downloadBufferBytes);
        m_received += quint64(chunk.size());
        // Never more than the feed announced: a larger body is not the archive that was signed.
        if (m_received > m_item->length) {
            fail(QStringLiteral("Die neue Fassung ist größer als angekündigt.") + kNothingInstalled);
            return;
        }
        if (m_download->write(chunk) != chunk.size()) {
            fail(QStringLiteral("Die neue Fassung lässt sich nicht ablegen.") + kNothingInstalled);
            return;
        }
        m_driver.downloadReceived(quint64(chunk.size()));
    }
}

void UpdaterLinux::archiveArrived()
{
    if (!m_reply || !m_item)
        return;
    archiveData();
    if (!m_reply)
        return;
    const Reply reply = std::move(m_reply);
    if (reply->error() != QNetworkReply::NoError) {
        fail(QStringLiteral("Die neue Fassung ließ sich nicht laden: ") + reply->errorString() + QLatin1Char('.')
             + kNothingInstalled);
        return;
    }
    if (m_received != m_item->length) {
        fail(QStringLiteral("Die neue Fassung kam unvollständig an.") + kNothingInstalled);
        return;
    }
    if (!m_download->flush()) {
        fail(QStringLiteral("Die neue Fassung lässt sich nicht ablegen.") + kNothingInstalled);
        return;
    }
    m_download.reset();

    m_session = Session::unpacking;
    m_driver.extractionBegan();
    const QString folder = m_staging->filePath(QStringLiteral("unpacked"));
    if (!QDir().mkdir(folder)) {
        fail(QStringLiteral("Die neue Fassung lässt sich nicht ablegen.") + kNothingInstalled);
        return;
    }
    // The length, the hash and the unpacking read the file, not memory, and on a worker: the main
    // loop stays free.
    m_stopUnpacking = std::make_shared<std::atomic<bool>>(false);
    const LifetimeToken session = m_sessionLifetime->token();
    const auto report = [this, session](double fraction) {
        MainThread::post(this, session.guarded([this, fraction] { m_driver.extractionProgress(fraction); }));
    };
    m_unpacking = new QFutureWatcher<std::optional<QString>>(this);
    connect(m_unpacking, &QFutureWatcherBase::finished, this, [this] { unpacked(m_unpacking->result()); });
    m_unpacking->setFuture(QtConcurrent::run(
        [staging = m_staging, stop = m_stopUnpacking, length = m_item->length, sha256 = m_item->sha256,
         limits = m_setup.unpackLimits, folder, report]() -> std::optional<QString> {
            const QString archive = staging->filePath(downloadName);
            if (const auto problem = fileMismatch(archive, length, sha256, *stop))
                return problem;
            return UpdateArchiveLibarchive::extract(archive, folder, report, limits, stop.get());
        }));
}

void UpdaterLinux::unpacked(const std::optional<QString> &problem)
{
    if (m_session != Session::unpacking)
        return;
    if (problem) {
        fail(*problem + kNothingInstalled);
        return;
    }
    QFile::remove(m_staging->filePath(downloadName));
    const QString folder = m_staging->filePath(QStringLiteral("unpacked"));
    const QStringList top = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    const QFileInfo program(folder + QLatin1Char('/') + m_item->item.version + QStringLiteral("/bin/") + kProgram);
    if (top != QStringList{m_item->item.version} || !program.isFile() || program.isSymLink() || !program.isExecutable()) {
        fail(QStringLiteral("Das Archiv enthält keine Fassung ") + m_item->item.version + QStringLiteral(" des Programms.")
             + kNothingInstalled);
        return;
    }
    m_session = Session::ready;
    m_driver.readyToInstall(m_sessionLifetime->token().guarded([this](UpdateChoice choice) {
        if (m_session != Session::ready)
            return;
        if (choice == UpdateChoice::install) {
            install();
        } else {
            stopWork();
            m_session = Session::none;
            m_driver.interactionEnded();
        }
    }));
}

void UpdaterLinux::install()
{
    const QString version = m_item->item.version;
    if (version == m_installation->version) {
        fail(QStringLiteral("Diese Fassung läuft bereits.") + kNothingInstalled);
        return;
    }
    const QDir versions(m_installation->versionsFolder);
    const QString destination = versions.filePath(version);
    // A folder of that name that is not running is a leftover: the checked archive replaces it.
    if (QFileInfo::exists(destination) && !QDir(destination).removeRecursively()) {
        fail(QStringLiteral("Der Ordner der neuen Fassung lässt sich nicht ersetzen.") + kNothingInstalled);
        return;
    }
    if (!QDir().rename(m_staging->filePath(QStringLiteral("unpacked/")) + version, destination)) {
        fail(QStringLiteral("Die neue Fassung lässt sich nicht einrichten.") + kNothingInstalled);
        return;
    }
    m_staging.reset();

    // The running version stays until the new one has started once.
    QSaveFile previous(versions.filePath(kPrevious));
    if (previous.open(QIODevice::WriteOnly)) {
        previous.write(m_installation->version.toUtf8());
        previous.commit();
    }
    // A new link beside the launcher, renamed over it: the launcher always names one whole version.
    const QString fresh = m_installation->launcher + QStringLiteral(".new-") + QString::number(::getpid());
    QFile::remove(fresh);
    const bool linked = ::symlink(QFile::encodeName(UpdateInstallation::launcherTarget(version)).constData(),
                                  QFile::encodeName(fresh).constData())
                        == 0;
    if (!linked || std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(m_installation->launcher).constData()) != 0) {
        QFile::remove(fresh);
        QDir(destination).removeRecursively();
        QFile::remove(versions.filePath(kPrevious));
        fail(QStringLiteral("Der Starter lässt sich nicht auf die neue Fassung umstellen.") + kNothingInstalled);
        return;
    }
    m_session = Session::installing;
    terminate();
}

void UpdaterLinux::terminate()
{
    if (m_session != Session::installing)
        return;
    if (!m_relaunch.mayQuitNow()) {
        m_driver.installing(false, m_lifetime.token().guarded([this] {
            QTimer::singleShot(m_setup.relaunchRetryMs, this, [this] { terminate(); });
        }));
        return;
    }
    m_driver.installing(true, {});
    m_session = Session::none;
    m_driver.installedAndRelaunched([] {});
    m_relaunch.quitAndStart(m_installation->launcher);
}
