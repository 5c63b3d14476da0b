#include "platform/linux/update/UpdateArchiveLibarchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace UpdateArchiveLibarchive {

namespace {

Problem damaged(const QString &why)
{
    return Problem::because(QStringLiteral("Das Archiv der neuen Fassung ist beschädigt oder unsicher: ") + why);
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

enum class Parents { made, throughLink, notAFolder };

// Makes the folders above an entry one level at a time, never through a link: the destination is
// fresh, so every link in it is one the archive made, and following one could lead anywhere.
Parents makeParents(const QString &root, const QString &relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    QString path = root;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        path += QLatin1Char('/') + parts[i];
        const QByteArray name = QFile::encodeName(path);
        struct stat info {};
        if (::lstat(name.constData(), &info) != 0) {
            if (::mkdir(name.constData(), 0755) != 0)
                return Parents::notAFolder;
            continue;
        }
        if (S_ISLNK(info.st_mode))
            return Parents::throughLink;
        if (!S_ISDIR(info.st_mode))
            return Parents::notAFolder;
    }
    return Parents::made;
}

// What lies at a path itself, without following a link there.
std::optional<mode_t> typeAt(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info.st_mode & S_IFMT;
}

} // namespace

Problem extract(const QString &archivePath, const QString &destination,
                               const std::function<void(double)> &progress, Limits limits,
                               const std::atomic<bool> *stop)
{
    const auto stopped = [stop] { return stop && stop->load(); };
    const Problem cancelled = Problem::because(QStringLiteral("Das Entpacken wurde abgebrochen."));
    const Problem tooLarge = damaged(QStringLiteral("es ist entpackt größer als %1 MB.").arg(limits.bytes >> 20));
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
    quint64 unpacked = 0;
    for (;;) {
        if (stopped())
            return cancelled;
        archive_entry *entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK)
            return damaged(QString::fromUtf8(archive_error_string(reader.get())));
        if (++entries > limits.entries)
            return damaged(QStringLiteral("es hat mehr als %1 Einträge.").arg(limits.entries));
        const QString name = QString::fromUtf8(archive_entry_pathname_utf8(entry) ? archive_entry_pathname_utf8(entry)
                                                                                   : archive_entry_pathname(entry));
        const std::optional<QString> relative = safeRelative(name);
        if (!relative)
            return damaged(QStringLiteral("der Eintrag „") + name + QStringLiteral("“ führt aus dem Ordner heraus."));
        if (archive_entry_hardlink(entry))
            return damaged(QStringLiteral("der Eintrag „") + name + QStringLiteral("“ ist ein harter Link."));
        const QString target = root + QLatin1Char('/') + *relative;
        switch (makeParents(root, *relative)) {
        case Parents::made:
            break;
        case Parents::throughLink:
            return damaged(QStringLiteral("der Eintrag „") + name + QStringLiteral("“ liegt hinter einem Link."));
        case Parents::notAFolder:
            return damaged(QStringLiteral("der Eintrag „") + name + QStringLiteral("“ führt aus dem Ordner heraus."));
        }
        const std::optional<mode_t> existing = typeAt(target);
        const mode_t type = archive_entry_filetype(entry);
        // A folder may be named again (tar lists it before and after its contents); nothing else.
        if (existing && (*existing != S_IFDIR || type != AE_IFDIR))
            return damaged(QStringLiteral("der Eintrag „") + name + QStringLiteral("“ kommt doppelt vor."));

        const mode_t mode = archive_entry_perm(entry) & 0755;
        if (type == AE_IFDIR) {
            if (!existing && ::mkdir(QFile::encodeName(target).constData(), 0755) != 0)
                return damaged(QStringLiteral("der Ordner „") + name + QStringLiteral("“ lässt sich nicht anlegen."));
        } else if (type == AE_IFREG) {
            if (archive_entry_size_is_set(entry) && unpacked + quint64(std::max<la_int64_t>(0, archive_entry_size(entry))) > limits.bytes)
                return tooLarge;
            QFile file(target);
            if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                return damaged(QStringLiteral("die Datei „") + name + QStringLiteral("“ lässt sich nicht schreiben."));
            const void *block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            // A sparse entry counts with its whole length: the holes are written out too.
            quint64 length = 0;
            for (;;) {
                if (stopped())
                    return cancelled;
                const int read = archive_read_data_block(reader.get(), &block, &size, &offset);
                if (read == ARCHIVE_EOF)
                    break;
                if (read != ARCHIVE_OK)
                    return damaged(QString::fromUtf8(archive_error_string(reader.get())));
                length = std::max(length, quint64(offset) + quint64(size));
                if (offset < 0 || unpacked + length > limits.bytes)
                    return tooLarge;
                if (!file.seek(offset) || file.write(static_cast<const char *>(block), qint64(size)) != qint64(size))
                    return damaged(QStringLiteral("die Datei „") + name + QStringLiteral("“ lässt sich nicht schreiben."));
            }
            file.close();
            unpacked += length;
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
    return Problem::none();
}

} // namespace UpdateArchiveLibarchive
