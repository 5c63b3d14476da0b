#include "platform/linux/update/UpdateInstallation.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace {

const QString kProgram = QStringLiteral("quillmar");
const QString kPrevious = QStringLiteral(".previous");
constexpr qint64 kHashBlockBytes = 1 << 20;

Problem archiveMismatch(const QString &path, quint64 length, const QByteArray &expected, const std::atomic<bool> &stop)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Problem::because(QStringLiteral("Die neue Fassung ist nicht lesbar."));
    if (quint64(file.size()) != length)
        return Problem::because(QStringLiteral("Die neue Fassung kam unvollständig an."));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (!file.atEnd()) {
        if (stop.load())
            return Problem::because(QStringLiteral("Das Entpacken wurde abgebrochen."));
        const QByteArray block = file.read(kHashBlockBytes);
        if (block.isEmpty())
            return Problem::because(QStringLiteral("Die neue Fassung ist nicht lesbar."));
        hash.addData(block);
    }
    if (hash.result() != expected)
        return Problem::because(QStringLiteral("Die Signatur der neuen Fassung stimmt nicht."));
    return Problem::none();
}

} // namespace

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

bool UpdateInstallation::safeVersionName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Za-z][0-9A-Za-z._+-]{0,63}$"));
    return pattern.match(name).hasMatch();
}

void UpdateInstallation::tidy() const
{
    const QDir versions(versionsFolder);
    QFile previous(versions.filePath(kPrevious));
    if (previous.open(QIODevice::ReadOnly)) {
        const QString name = QString::fromUtf8(previous.readAll()).trimmed();
        previous.close();
        if (safeVersionName(name) && name != version)
            QDir(versions.filePath(name)).removeRecursively();
        previous.remove();
    }
    for (const QFileInfo &stale :
         versions.entryInfoList({QStringLiteral(".incoming-*")}, QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System)) {
        if (stale.isDir() && !stale.isSymLink())
            QDir(stale.filePath()).removeRecursively();
        else
            QFile::remove(stale.filePath());
    }
}

std::shared_ptr<QTemporaryDir> UpdateInstallation::stage() const
{
    auto staging = std::make_shared<QTemporaryDir>(QDir(versionsFolder).filePath(QStringLiteral(".incoming-XXXXXX")));
    if (!staging->isValid())
        return nullptr;
    return staging;
}

Problem UpdateInstallation::unpack(const QString &staging, quint64 length, const QByteArray &sha256,
                                   UpdateArchiveLibarchive::Limits limits, const std::function<void(double)> &progress,
                                   const std::atomic<bool> &stop)
{
    const QString archive = staging + QLatin1Char('/') + downloadName;
    if (Problem mismatch = archiveMismatch(archive, length, sha256, stop))
        return mismatch;
    const QString folder = staging + QLatin1Char('/') + unpackedName;
    if (!QDir().mkdir(folder))
        return Problem::because(QStringLiteral("Die neue Fassung lässt sich nicht ablegen."));
    if (Problem problem = UpdateArchiveLibarchive::extract(archive, folder, progress, limits, &stop))
        return problem;
    // Unpacked, the archive is no longer needed: half the space goes back before the swap.
    QFile::remove(archive);
    return Problem::none();
}

Problem UpdateInstallation::checkUnpacked(const QString &staging, const QString &version)
{
    const QString folder = staging + QLatin1Char('/') + unpackedName;
    const QStringList top = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    const QFileInfo program(folder + QLatin1Char('/') + version + QStringLiteral("/bin/") + kProgram);
    if (top != QStringList{version} || !program.isFile() || program.isSymLink() || !program.isExecutable())
        return Problem::because(QStringLiteral("Das Archiv enthält keine Fassung ") + version + QStringLiteral(" des Programms."));
    return Problem::none();
}

Problem UpdateInstallation::swapIn(const QString &staging, const QString &newVersion) const
{
    if (newVersion == version)
        return Problem::because(QStringLiteral("Diese Fassung läuft bereits."));
    if (!safeVersionName(newVersion))
        return Problem::because(QStringLiteral("Die neue Fassung hat einen ungültigen Namen."));
    const QDir versions(versionsFolder);
    const QString destination = versions.filePath(newVersion);
    // A folder of that name that is not running is a leftover: the checked archive replaces it.
    if (QFileInfo::exists(destination) && !QDir(destination).removeRecursively())
        return Problem::because(QStringLiteral("Der Ordner der neuen Fassung lässt sich nicht ersetzen."));
    if (!QDir().rename(staging + QLatin1Char('/') + unpackedName + QLatin1Char('/') + newVersion, destination))
        return Problem::because(QStringLiteral("Die neue Fassung lässt sich nicht einrichten."));

    // The running version stays until the new one has started once.
    QSaveFile previous(versions.filePath(kPrevious));
    if (previous.open(QIODevice::WriteOnly)) {
        previous.write(version.toUtf8());
        previous.commit();
    }
    // A new link beside the launcher, renamed over it: the launcher always names one whole version.
    const QString fresh = launcher + QStringLiteral(".new-") + QString::number(::getpid());
    QFile::remove(fresh);
    const bool linked =
        ::symlink(QFile::encodeName(launcherTarget(newVersion)).constData(), QFile::encodeName(fresh).constData()) == 0;
    if (!linked || std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(launcher).constData()) != 0) {
        QFile::remove(fresh);
        QDir(destination).removeRecursively();
        QFile::remove(versions.filePath(kPrevious));
        return Problem::because(QStringLiteral("Der Starter lässt sich nicht auf die neue Fassung umstellen."));
    }
    return Problem::none();
}
