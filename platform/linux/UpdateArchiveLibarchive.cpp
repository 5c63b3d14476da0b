#include "platform/linux/UpdateArchiveLibarchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace UpdateArchiveLibarchive {

namespace {

QString damaged(const QString &why)
{
    return QStringLiteral("Das Archiv der neuen Fassung ist beschädigt oder unsicher: ") + why;
}

struct ArchiveCloser {
    void operator()(archive *a) const { archive_read_free(a); }
};

// A relative path without "." or ".." parts, cleaned.
std::optional<QString> safeRelative(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    QStringList parts;
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return std::nullopt;
        if (part != QLatin1String("."))
            parts << part;
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QLatin1Char('/'));
}

bool inside(const QString &root, const QString &path)
{
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

} // namespace

std::optional<QString> extract(const QString &archivePath, const QString &destination,
                               const std::function<void(double)> &progress)
{
    const QString root = QFileInfo(destination).canonicalFilePath();
    if (root.isEmpty())
        return damaged(QStringLiteral("der Zielordner fehlt."));
    const qint64 total = std::max<qint64>(1, QFileInfo(archivePath).size());

    std::unique_ptr<archive, ArchiveCloser> reader(archive_read_new());
    archive_read_support_format_tar(reader.get());
    archive_read_support_filter_xz(reader.get());
    archive_read_support_filter_gzip(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(), 64 * 1024) != ARCHIVE_OK)
        return damaged(QString::fromUtf8(archive_error_string(reader.get())));

    QStringList links;
    int entries = 0;
    for (;;) {
        archive_entry *entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK)
            return damaged(QString::fromUtf8(archive_error_string(reader.get())));
        ++entries;
        const QString name = QString::fromUtf8(archive_entry_pathname_utf8(entry) ? archive_entry_pathname_utf8(entry)
                                                                                   : archive_entry_pathname(entry));
        const std::optional<QString> relative = safeRelative(name);
        if (!relative)
            return damaged(QStringLiteral("der Eintrag „") + name + QStringLiteral("“ führt aus dem Ordner heraus."));
        if (archive_entry_hardlink(entry))
            return damaged(QStringLiteral("der Eintrag „") + name + QStringLiteral("“ ist ein harter Link."));
        const QString target = root + QLatin1Char('/') + *relative;
        // Never through a link: the parent must really lie inside.
        const QString parent = QFileInfo(target).path();
        if (!QDir().mkpath(parent) || !inside(root, QFileInfo(parent).canonicalFilePath()))
            return damaged(QStringLiteral("der Eintrag „") + name + QStringLiteral("“ führt aus dem Ordner heraus."));
        if (QFileInfo(target).isSymLink() || (QFileInfo::exists(target) && !QFileInfo(target).isDir()))
            return damaged(QStringLiteral("der Eintrag „") + name + QStringLiteral("“ kommt doppelt vor."));

        const mode_t type = archive_entry_filetype(entry);
        const mode_t mode = archive_entry_perm(entry) & 0755;
        if (type == AE_IFDIR) {
            if (!QDir().mkpath(target))
                return damaged(QStringLiteral("der Ordner „") + name + QStringLiteral("“ lässt sich nicht anlegen."));
        } else if (type == AE_IFREG) {
            QFile file(target);
            if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                return damaged(QStringLiteral("die Datei „") + name + QStringLiteral("“ lässt sich nicht schreiben."));
            const void *block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            for (;;) {
                const int read = archive_read_data_block(reader.get(), &block, &size, &offset);
                if (read == ARCHIVE_EOF)
                    break;
                if (read != ARCHIVE_OK)
                    return damaged(QString::fromUtf8(archive_error_string(reader.get())));
                if (!file.seek(offset) || file.write(static_cast<const char *>(block), qint64(size)) != qint64(size))
                    return damaged(QStringLiteral("die Datei „") + name + QStringLiteral("“ lässt sich nicht schreiben."));
            }
            file.close();
            ::chmod(QFile::encodeName(target).constData(), mode | S_IRUSR | S_IWUSR);
        } else if (type == AE_IFLNK) {
            const char *linkTarget = archive_entry_symlink(entry);
            const QString to = QString::fromUtf8(linkTarget ? linkTarget : "");
            // Lexically inside first; the real resolution is checked once all is written.
            const QString joined = QFileInfo(*relative).path() + QLatin1Char('/') + to;
            if (to.isEmpty() || to.startsWith(QLatin1Char('/')) || QDir::cleanPath(joined).startsWith(QLatin1String("..")))
                return damaged(QStringLiteral("der Link „") + name + QStringLiteral("“ führt aus dem Ordner heraus."));
            if (::symlink(QFile::encodeName(to).constData(), QFile::encodeName(target).constData()) != 0)
                return damaged(QStringLiteral("der Link „") + name + QStringLiteral("“ lässt sich nicht anlegen."));
            links << target;
        } else {
            return damaged(QStringLiteral("der Eintrag „") + name + QStringLiteral("“ ist weder Datei noch Ordner."));
        }
        if (progress)
            progress(std::min(1.0, double(archive_filter_bytes(reader.get(), -1)) / double(total)));
    }
    if (entries == 0)
        return damaged(QStringLiteral("es ist leer."));
    for (const QString &link : links) {
        const QString resolved = QFileInfo(link).canonicalFilePath();
        if (resolved.isEmpty() || !inside(root, resolved))
            return damaged(QStringLiteral("ein Link führt aus dem Ordner heraus."));
    }
    if (progress)
        progress(1.0);
    return std::nullopt;
}

} // namespace UpdateArchiveLibarchive
