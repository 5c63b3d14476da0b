#include "support/TestSupport.h"

#include "platform/linux/update/UpdateArchiveLibarchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// One entry of a generated archive: a folder, a file of `size` zero bytes, or a link to `target`.
struct Entry {
    enum class Kind { folder, file, link } kind;
    QByteArray path;
    QByteArray target = {};
    qint64 size = 0;
};

Entry folder(const char *path) { return {Entry::Kind::folder, path}; }
Entry file(const char *path, qint64 size = 16) { return {Entry::Kind::file, path, {}, size}; }
Entry link(const char *path, const char *target) { return {Entry::Kind::link, path, target}; }

struct WriterCloser {
    void operator()(archive *a) const { archive_write_free(a); }
};

// A .tar.xz of the entries, in their order, written by libarchive itself (tar refuses to pack some).
QString writeArchive(const QString &path, const std::vector<Entry> &entries)
{
    std::unique_ptr<archive, WriterCloser> writer(archive_write_new());
    archive_write_set_format_pax_restricted(writer.get());
    archive_write_add_filter_xz(writer.get());
    EXPECT_EQ(archive_write_open_filename(writer.get(), QFile::encodeName(path).constData()), ARCHIVE_OK);
    const QByteArray zeros(64 * 1024, '\0');
    for (const Entry &e : entries) {
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.constData());
        switch (e.kind) {
        case Entry::Kind::folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
            break;
        case Entry::Kind::file:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            archive_entry_set_size(entry, e.size);
            break;
        case Entry::Kind::link:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_perm(entry, 0777);
            archive_entry_set_symlink(entry, e.target.constData());
            break;
        }
        EXPECT_EQ(archive_write_header(writer.get(), entry), ARCHIVE_OK) << e.path.constData();
        for (qint64 left = e.kind == Entry::Kind::file ? e.size : 0; left > 0; left -= zeros.size())
            archive_write_data(writer.get(), zeros.constData(), size_t(std::min<qint64>(left, zeros.size())));
        archive_entry_free(entry);
    }
    archive_write_close(writer.get());
    return path;
}

// Everything below a folder, links not followed.
QStringList everythingBelow(const QString &root)
{
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next().mid(root.size() + 1);
    found.sort();
    return found;
}

const QString kDamaged = QStringLiteral("Das Archiv der neuen Fassung ist beschädigt oder unsicher: ");

TEST(UpdateArchive, NothingIsCreatedOutsideTheDestinationAndBombsAreRefused)
{
    constexpr UpdateArchiveLibarchive::Limits kSmall{1 << 20, 20};
    struct Case {
        const char *what;
        std::vector<Entry> entries;
        QString reason;
    };
    std::vector<Entry> many{folder("v/")};
    for (int i = 0; i < kSmall.entries; ++i)
        many.push_back(file(QByteArray("v/f") + QByteArray::number(i)));
    const std::vector<Case> cases{
        // Each link looks inside on its own; together they lead one level above the destination.
        {"a chain of links",
         {folder("v/"), folder("v/d/"), link("v/d/up", ".."), link("v/d/e", "up/../.."), file("v/d/e/escaped/deeper/file")},
         kDamaged + QStringLiteral("der Eintrag „v/d/e/escaped/deeper/file“ liegt hinter einem Link.")},
        {"a file below a link to a folder inside", {folder("v/"), folder("v/d/"), link("v/l", "d"), file("v/l/x")},
         kDamaged + QStringLiteral("der Eintrag „v/l/x“ liegt hinter einem Link.")},
        {"a file over a link", {folder("v/"), link("v/l", "x"), file("v/l")},
         kDamaged + QStringLiteral("der Eintrag „v/l“ kommt doppelt vor.")},
        {"more than the unpacked limit", {folder("v/"), file("v/a", 600 << 10), file("v/b", 600 << 10)},
         kDamaged + QStringLiteral("es ist entpackt größer als 1 MB.")},
        {"more entries than the limit", many, kDamaged + QStringLiteral("es hat mehr als 20 Einträge.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root;
        const QString destination = root.filePath(QStringLiteral("staging/unpacked"));
        QDir().mkpath(destination);
        const QString archive = writeArchive(root.filePath(QStringLiteral("a.tar.xz")), c.entries);

        EXPECT_EQ(UpdateArchiveLibarchive::extract(archive, destination, {}, kSmall).reason(), c.reason);
        EXPECT_EQ(everythingBelow(root.path()).filter(QStringLiteral("escaped")), QStringList());
        EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"a.tar.xz", "staging"}));
        EXPECT_EQ(QDir(root.filePath(QStringLiteral("staging"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{"unpacked"});
        qint64 written = 0;
        for (const QString &name : everythingBelow(destination))
            written += QFileInfo(destination + QLatin1Char('/') + name).isSymLink() ? 0 : QFileInfo(destination + QLatin1Char('/') + name).size();
        EXPECT_LE(quint64(written), kSmall.bytes) << "the limit holds while it is written";
    }
}

TEST(UpdateArchive, AVersionFolderWithLinksInsideUnpacksAndAStopEndsTheWork)
{
    QTemporaryDir root;
    const std::vector<Entry> entries{folder("v/"), folder("v/bin/"), file("v/bin/quillmar"), folder("v/lib/"),
                                     file("v/lib/libx.so.1"), link("v/lib/libx.so", "libx.so.1")};
    const QString archive = writeArchive(root.filePath(QStringLiteral("a.tar.xz")), entries);
    const QString destination = root.filePath(QStringLiteral("unpacked"));
    QDir().mkpath(destination);
    std::vector<double> progress;
    EXPECT_TRUE(UpdateArchiveLibarchive::extract(archive, destination, [&](double f) { progress.push_back(f); }).isNone());
    EXPECT_EQ(everythingBelow(destination),
              (QStringList{"v", "v/bin", "v/bin/quillmar", "v/lib", "v/lib/libx.so", "v/lib/libx.so.1"}));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1.0);

    const QString again = root.filePath(QStringLiteral("again"));
    QDir().mkpath(again);
    const std::atomic<bool> stop{true};
    EXPECT_EQ(UpdateArchiveLibarchive::extract(archive, again, {}, {}, &stop).reason(), QStringLiteral("Das Entpacken wurde abgebrochen."));
    EXPECT_TRUE(everythingBelow(again).isEmpty());
}

} // namespace
