// An update archive as downloaded: unpacked or refused, and whatever it holds, nothing appears
// outside the destination folder, and no link inside it leads out.
#include "FuzzSupport.h"

#include "platform/linux/update/UpdateArchiveLibarchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

QUILLMAR_FUZZ_SETUP

namespace {

bool inside(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString root = FuzzSupport::sandbox() + QStringLiteral("/archive");
    QDir(root).removeRecursively();
    const QString destination = root + QStringLiteral("/ziel");
    if (!QDir().mkpath(destination))
        return 0;
    const QString archive = root + QStringLiteral("/update.tar.xz");
    {
        QFile file(archive);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(FuzzSupport::bytes(data, size));
    }
    Q_UNUSED(UpdateArchiveLibarchive::extract(archive, destination));

    // Beside the destination only the archive itself.
    const QStringList beside = QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (beside != QStringList({QStringLiteral("update.tar.xz"), QStringLiteral("ziel")}))
        std::abort();
    const QString canonicalDestination = QFileInfo(destination).canonicalFilePath();
    QDirIterator it(destination, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        if (!entry.isSymLink())
            continue;
        const QString target = entry.symLinkTarget();
        // A dangling link is harmless only while its target would stay inside too.
        if (!target.isEmpty() && !inside(QDir::cleanPath(target), canonicalDestination))
            std::abort();
    }
    return 0;
}
