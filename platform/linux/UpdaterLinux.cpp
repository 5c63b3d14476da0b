#include "platform/linux/UpdaterLinux.h"

#include "platform/linux/UpdateArchiveLibarchive.h"
#include "platform/linux/UpdateSignatureSodium.h"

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
#include <QTemporaryFile>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

const QString kProgram = QStringLiteral("quillmar");
const QString kPrevious = QStringLiteral(".previous");
const QString kNothingInstalled = QStringLiteral(" Es wurde nichts installiert.");

bool safeVersionName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Za-z][0-9A-Za-z._+-]{0,63}$"));
    return pattern.match(name).hasMatch();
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
    ++m_generation;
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
    for (const QString &stale : versions.entryList({QStringLiteral(".incoming-*")}, QDir::Dirs | QDir::Hidden))
        QDir(versions.filePath(stale)).removeRecursively();

    m_network = std::make_unique<QNetworkAccessManager>();
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    return std::nullopt;
}

std::function<void()> UpdaterLinux::cancelling()
{
    QPointer<UpdaterLinux> self(this);
    const quint64 generation = m_generation;
    return [self, generation] {
        if (!self || self->m_generation != generation)
            return;
        ++self->m_generation;
        self->stopWork();
        self->m_session = Session::none;
    };
}

void UpdaterLinux::stopWork()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    m_reply.clear();
    m_received.clear();
    m_staging.reset();
}

void UpdaterLinux::fail(const QString &message)
{
    ++m_generation;
    stopWork();
    QPointer<UpdaterLinux> self(this);
    m_driver.updaterFailed(message, [self] {
        if (self)
            self->m_session = Session::none;
    });
    m_session = Session::none;
}

void UpdaterLinux::check(bool userInitiated)
{
    if (!m_network || m_session != Session::none)
        return;
    ++m_generation;
    m_session = Session::checking;
    if (userInitiated)
        m_driver.userInitiatedCheckBegan(cancelling());
    QNetworkRequest request(m_setup.feed);
    request.setTransferTimeout(30000);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        m_received += m_reply->readAll();
        if (m_received.size() > UpdateFeed::maximumBytes)
            fail(QStringLiteral("Die Liste der Fassungen ist zu groß."));
    });
    connect(m_reply, &QNetworkReply::finished, this, &UpdaterLinux::feedArrived);
}

void UpdaterLinux::feedArrived()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    m_received += reply->readAll();
    const QByteArray body = std::exchange(m_received, {});
    const bool failed = reply->error() != QNetworkReply::NoError;
    const QString error = reply->errorString();
    reply->deleteLater();
    m_reply.clear();
    if (failed) {
        fail(QStringLiteral("Die Liste der Fassungen ist nicht erreichbar: ") + error);
        return;
    }
    auto parsed = UpdateFeed::parse(body);
    if (auto *reason = std::get_if<QString>(&parsed)) {
        fail(*reason);
        return;
    }
    std::optional<UpdateFeedItem> newest =
        UpdateFeed::newest(std::get<std::vector<UpdateFeedItem>>(parsed), m_setup.runningBuild);
    if (!newest) {
        QPointer<UpdaterLinux> self(this);
        m_driver.updateNotFound(QStringLiteral("Keine neuere Fassung."), [self] {
            if (self)
                self->m_session = Session::none;
        });
        m_session = Session::none;
        return;
    }
    m_session = Session::offered;
    m_item = newest;
    QPointer<UpdaterLinux> self(this);
    const quint64 generation = m_generation;
    m_driver.updateFound(newest->item, [self, generation](UpdateChoice choice) {
        if (!self || self->m_generation != generation || self->m_session != Session::offered)
            return;
        if (choice == UpdateChoice::install) {
            self->download(*self->m_item);
        } else {
            self->m_session = Session::none;
            self->m_driver.interactionEnded();
        }
    });
}

void UpdaterLinux::download(const UpdateFeedItem &item)
{
    if (!acceptable(item.archive)) {
        fail(QStringLiteral("Die Adresse der neuen Fassung ist unsicher; sie wird nicht geladen.") + kNothingInstalled);
        return;
    }
    if (item.length > maximumArchiveBytes) {
        fail(QStringLiteral("Die neue Fassung ist zu groß.") + kNothingInstalled);
        return;
    }
    if (item.signature.isEmpty()) {
        fail(QStringLiteral("Die neue Fassung ist nicht signiert.") + kNothingInstalled);
        return;
    }
    m_session = Session::downloading;
    m_received.clear();
    m_driver.downloadBegan(cancelling());
    m_driver.downloadLengthKnown(item.length);
    QNetworkRequest request(item.archive);
    request.setTransferTimeout(60000);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &UpdaterLinux::archiveData);
    connect(m_reply, &QNetworkReply::finished, this, &UpdaterLinux::archiveArrived);
}

void UpdaterLinux::archiveData()
{
    if (!m_reply || !m_item)
        return;
    const QByteArray chunk = m_reply->readAll();
    m_received += chunk;
    // Never more than the feed announced: a larger body is not the archive that was signed.
    if (quint64(m_received.size()) > m_item->length) {
        fail(QStringLiteral("Die neue Fassung ist größer als angekündigt.") + kNothingInstalled);
        return;
    }
    m_driver.downloadReceived(quint64(chunk.size()));
}

void UpdaterLinux::archiveArrived()
{
    QNetworkReply *reply = m_reply;
    if (!reply || !m_item)
        return;
    archiveData();
    if (!m_reply)
        return;
    const bool failed = reply->error() != QNetworkReply::NoError;
    const QString error = reply->errorString();
    reply->deleteLater();
    m_reply.clear();
    if (failed) {
        fail(QStringLiteral("Die neue Fassung ließ sich nicht laden: ") + error + QLatin1Char('.') + kNothingInstalled);
        return;
    }
    if (quint64(m_received.size()) != m_item->length) {
        fail(QStringLiteral("Die neue Fassung kam unvollständig an.") + kNothingInstalled);
        return;
    }
    // The signature before anything else: an unchecked archive is never opened.
    if (!UpdateSignatureSodium::verify(m_received, m_item->signature, m_setup.publicKey)) {
        fail(QStringLiteral("Die Signatur der neuen Fassung stimmt nicht.") + kNothingInstalled);
        return;
    }
    if (!safeVersionName(m_item->item.version)) {
        fail(QStringLiteral("Die neue Fassung hat einen ungültigen Namen.") + kNothingInstalled);
        return;
    }

    m_session = Session::unpacking;
    m_driver.extractionBegan();
    const QDir versions(m_installation->versionsFolder);
    m_staging = std::make_unique<QTemporaryDir>(versions.filePath(QStringLiteral(".incoming-XXXXXX")));
    QTemporaryFile archive(versions.filePath(QStringLiteral(".incoming-archive-XXXXXX")));
    if (!m_staging->isValid() || !archive.open() || archive.write(m_received) != m_received.size() || !archive.flush()) {
        fail(QStringLiteral("Die neue Fassung lässt sich nicht ablegen.") + kNothingInstalled);
        return;
    }
    m_received.clear();
    const std::optional<QString> unpacked = UpdateArchiveLibarchive::extract(
        archive.fileName(), m_staging->path(), [this](double fraction) { m_driver.extractionProgress(fraction); });
    if (unpacked) {
        fail(*unpacked + kNothingInstalled);
        return;
    }
    const QStringList top = QDir(m_staging->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    const QFileInfo program(m_staging->path() + QLatin1Char('/') + m_item->item.version + QStringLiteral("/bin/") + kProgram);
    if (top != QStringList{m_item->item.version} || !program.isFile() || program.isSymLink() || !program.isExecutable()) {
        fail(QStringLiteral("Das Archiv enthält keine Fassung ") + m_item->item.version + QStringLiteral(" des Programms.")
             + kNothingInstalled);
        return;
    }
    m_session = Session::ready;
    QPointer<UpdaterLinux> self(this);
    const quint64 generation = m_generation;
    m_driver.readyToInstall([self, generation](UpdateChoice choice) {
        if (!self || self->m_generation != generation || self->m_session != Session::ready)
            return;
        if (choice == UpdateChoice::install) {
            self->install();
        } else {
            self->stopWork();
            self->m_session = Session::none;
            self->m_driver.interactionEnded();
        }
    });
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
    if (!QDir().rename(m_staging->path() + QLatin1Char('/') + version, destination)) {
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
        QPointer<UpdaterLinux> self(this);
        m_driver.installing(false, [self] {
            if (self)
                QTimer::singleShot(self->m_setup.relaunchRetryMs, self.data(), [self] {
                    if (self)
                        self->terminate();
                });
        });
        return;
    }
    m_driver.installing(true, {});
    m_session = Session::none;
    m_driver.installedAndRelaunched([] {});
    m_relaunch.quitAndStart(m_installation->launcher);
}
