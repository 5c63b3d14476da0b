#include "platform/linux/update/UpdaterLinux.h"

#include "platform/core/MainThread.h"
#include "platform/linux/update/UpdateSignatureSodium.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString kNothingInstalled = QStringLiteral(" Es wurde nichts installiert.");
// A real address needs one or two (http to https, a mirror); a loop ends here.
constexpr int kMaximumRedirects = 5;
constexpr qsizetype kSha256Bytes = 32;

// The latest publication time of a feed read before; invalid when none was, or the file is
// unreadable (then the next feed read writes it anew).
QDateTime seenPublication(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return UpdateFeed::readPublication(QString::fromUtf8(file.read(64)).trimmed());
}

void rememberPublication(const QString &path, const QDateTime &time)
{
    if (path.isEmpty())
        return;
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(UpdateFeed::publicationText(time).toUtf8() + '\n');
        file.commit();
    }
}

} // namespace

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

Problem UpdaterLinux::start()
{
    auto installation = UpdateInstallation::of(m_setup.executable);
    if (auto *reason = std::get_if<QString>(&installation))
        return Problem::because(*reason);
    if (!UpdateSignatureSodium::available() || m_setup.publicKey.size() != 32)
        return Problem::because(QStringLiteral("Kein Schlüssel zur Prüfung neuer Fassungen eingebaut."));
    if (!acceptable(m_setup.feed))
        return Problem::because(QStringLiteral("Die Adresse der Liste der Fassungen ist ungültig."));
    m_installation = std::get<UpdateInstallation>(installation);
    m_installation->tidy();
    return Problem::none();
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
    m_archiveRequest.reset();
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

void UpdaterLinux::check(bool userInitiated)
{
    if (!m_installation || m_session != Session::none)
        return;
    renewSession();
    m_session = Session::checking;
    if (userInitiated)
        m_driver.userInitiatedCheckBegan(cancelling());
    HttpRequest request;
    request.url = m_setup.feed;
    request.timeout = std::chrono::seconds(30);
    request.timeoutRestartsOnData = true;
    // The feed is at most a megabyte: even a slow line has it long before this.
    request.totalTimeout = std::chrono::minutes(2);
    request.maximumBodyBytes = UpdateFeed::maximumBytes;
    request.maximumRedirects = kMaximumRedirects;
    request.redirectRefusal = [](const QUrl &target) {
        if (acceptable(target))
            return Problem::none();
        return Problem::because(QStringLiteral("Die Liste der Fassungen wird an eine unsichere Adresse umgeleitet."));
    };
    m_feedRequest.reset(new HttpExchange(std::move(request), this));
    connect(m_feedRequest.get(), &HttpCall::finished, this, &UpdaterLinux::feedArrived);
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
        fail(QStringLiteral("Die Liste der Fassungen ist nicht erreichbar: ") + HttpAnswer::statusReason(answer.status));
        return;
    }
    auto parsed = UpdateFeed::parse(answer.body);
    if (auto *reason = std::get_if<QString>(&parsed)) {
        fail(*reason);
        return;
    }
    const std::vector<UpdateFeedItem> &items = std::get<std::vector<UpdateFeedItem>>(parsed);
    const UpdateFeed::Accepted holds = [this](const UpdateFeedItem &item) { return signatureHolds(item); };
    // A signed feed replayed from the past would hide every version published since.
    const QDateTime latest = UpdateFeed::latestPublication(items, holds);
    const QDateTime seen = seenPublication(m_setup.seenFeedFile);
    if (const Problem stale = UpdateFeed::freshness(latest, seen)) {
        fail(stale.reason());
        return;
    }
    if (latest.isValid() && (!seen.isValid() || latest > seen))
        rememberPublication(m_setup.seenFeedFile, latest);
    // A forged item of a higher build must not hide the genuine one; when no signed item is newer,
    // the newest of the others says why nothing is offered.
    std::optional<UpdateFeedItem> newest = UpdateFeed::newest(items, m_setup.runningBuild, holds);
    if (!newest)
        newest = UpdateFeed::newest(items, m_setup.runningBuild);
    if (!newest) {
        m_driver.updateNotFound(QStringLiteral("Keine neuere Fassung."),
                                m_lifetime.token().guarded([this] { m_session = Session::none; }));
        m_session = Session::none;
        return;
    }
    // Before it is offered, and so before a byte of it is downloaded.
    if (const Problem refusal = refusalOf(*newest)) {
        fail(refusal.reason() + kNothingInstalled);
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

bool UpdaterLinux::signatureHolds(const UpdateFeedItem &item) const
{
    // The signature names version, build, length, hash and time: a replayed or relabelled item fails.
    return item.published.isValid() && item.sha256.size() == kSha256Bytes
           && UpdateSignatureSodium::verify(UpdateFeed::signedStatement(item), item.signature, m_setup.publicKey);
}

Problem UpdaterLinux::refusalOf(const UpdateFeedItem &item) const
{
    if (item.signature.isEmpty())
        return Problem::because(QStringLiteral("Die neue Fassung ist nicht signiert."));
    if (!item.published.isValid())
        return Problem::because(QStringLiteral("Die neue Fassung ist im früheren Format ohne Zeitpunkt der "
                                               "Veröffentlichung signiert."));
    if (!signatureHolds(item))
        return Problem::because(QStringLiteral("Die Signatur der neuen Fassung stimmt nicht."));
    if (!UpdateInstallation::safeVersionName(item.item.version))
        return Problem::because(QStringLiteral("Die neue Fassung hat einen ungültigen Namen."));
    if (!UpdateFeed::isNewer(item.item.version, m_installation->version))
        return Problem::because(QStringLiteral("Die angebotene Fassung ") + item.item.version
                                + QStringLiteral(" ist nicht neuer als die laufende ") + m_installation->version + QLatin1Char('.'));
    if (!acceptable(item.archive))
        return Problem::because(QStringLiteral("Die Adresse der neuen Fassung ist unsicher; sie wird nicht geladen."));
    if (item.length > maximumArchiveBytes)
        return Problem::because(QStringLiteral("Die neue Fassung ist zu groß."));
    return Problem::none();
}

void UpdaterLinux::download(const UpdateFeedItem &item)
{
    m_staging = m_installation->stage();
    if (m_staging)
        m_download = std::make_unique<QFile>(m_staging->filePath(UpdateInstallation::downloadName));
    // Unbuffered: what was received is on disk, not in a buffer of the file.
    if (!m_staging || !m_download->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        fail(QStringLiteral("Die neue Fassung lässt sich nicht ablegen.") + kNothingInstalled);
        return;
    }
    m_session = Session::downloading;
    m_received = 0;
    m_driver.downloadBegan(cancelling());
    m_driver.downloadLengthKnown(item.length);
    HttpRequest request;
    request.url = item.archive;
    // No total bound: the user watches the download and can cancel it; its size is bounded.
    request.timeout = std::chrono::seconds(60);
    request.timeoutRestartsOnData = true;
    // Never more than the feed announced: a larger body is not the archive that was signed.
    request.maximumBodyBytes = qint64(item.length);
    request.maximumRedirects = kMaximumRedirects;
    request.redirectRefusal = [](const QUrl &target) {
        if (acceptable(target))
            return Problem::none();
        return Problem::because(QStringLiteral("Die neue Fassung wird an eine unsichere Adresse umgeleitet; sie wird "
                                               "nicht geladen."));
    };
    request.headRefusal = [this](const HttpAnswer &head) { return archiveHead(head); };
    // Each piece goes to the file as it arrives: the memory stays small however large the archive.
    request.bodySink = [this](QByteArrayView piece) { return archiveData(piece); };
    m_archiveRequest.reset(new HttpExchange(std::move(request), this));
    connect(m_archiveRequest.get(), &HttpCall::finished, this, &UpdaterLinux::archiveArrived);
}

Problem UpdaterLinux::archiveHead(const HttpAnswer &head) const
{
    if (head.status != 200)
        return Problem::because(QStringLiteral("Die neue Fassung ließ sich nicht laden: ") + HttpAnswer::statusReason(head.status));
    // Refused before its first byte; a shorter one ends as incomplete.
    bool named = false;
    const qint64 length = head.header("Content-Length").value_or(QByteArray()).trimmed().toLongLong(&named);
    if (named && length > 0 && quint64(length) > m_item->length)
        return Problem::because(QStringLiteral("Die neue Fassung ist größer als angekündigt."));
    return Problem::none();
}

Problem UpdaterLinux::archiveData(QByteArrayView piece)
{
    if (m_download->write(piece.data(), piece.size()) != piece.size())
        return Problem::because(QStringLiteral("Die neue Fassung lässt sich nicht ablegen."));
    m_received += quint64(piece.size());
    m_driver.downloadReceived(quint64(piece.size()));
    return Problem::none();
}

void UpdaterLinux::archiveArrived(const HttpResult &result)
{
    if (!m_archiveRequest || !m_item)
        return;
    m_archiveRequest.reset();
    if (const auto *failure = std::get_if<HttpFailure>(&result)) {
        switch (failure->kind) {
        case HttpFailure::Kind::tooLarge:
            fail(QStringLiteral("Die neue Fassung ist größer als angekündigt.") + kNothingInstalled);
            return;
        case HttpFailure::Kind::refused:
            fail(failure->reason + kNothingInstalled);
            return;
        default:
            fail(QStringLiteral("Die neue Fassung ließ sich nicht laden: ") + failure->reason + kNothingInstalled);
            return;
        }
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
    // The length, the hash and the unpacking read the file, not memory, and on a worker: the main
    // loop stays free.
    m_stopUnpacking = std::make_shared<std::atomic<bool>>(false);
    const LifetimeToken session = m_sessionLifetime->token();
    const auto report = [this, session](double fraction) {
        MainThread::post(this, session.guarded([this, fraction] { m_driver.extractionProgress(fraction); }));
    };
    m_unpacking = new QFutureWatcher<Problem>(this);
    connect(m_unpacking, &QFutureWatcherBase::finished, this, [this] { unpacked(m_unpacking->result()); });
    m_unpacking->setFuture(QtConcurrent::run([staging = m_staging, stop = m_stopUnpacking, length = m_item->length,
                                              sha256 = m_item->sha256, limits = m_setup.unpackLimits, report] {
        return UpdateInstallation::unpack(staging->path(), length, sha256, limits, report, *stop);
    }));
}

void UpdaterLinux::unpacked(const Problem &problem)
{
    if (m_session != Session::unpacking)
        return;
    if (problem) {
        fail(problem.reason() + kNothingInstalled);
        return;
    }
    if (const Problem wrong = UpdateInstallation::checkUnpacked(m_staging->path(), m_item->item.version)) {
        fail(wrong.reason() + kNothingInstalled);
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
    if (const Problem problem = m_installation->swapIn(m_staging->path(), m_item->item.version)) {
        fail(problem.reason() + kNothingInstalled);
        return;
    }
    m_staging.reset();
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
