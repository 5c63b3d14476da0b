#include "platform/core/PrivateFiles.h"

#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

namespace {


mode_t modeOf(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

TEST(PrivateFiles, FoldersAndFilesAreMadeForTheOwnerAloneWhateverTheUmask)
{
    QTemporaryDir dir;
    const mode_t previous = ::umask(0);
    const QString folder = dir.path() + QStringLiteral("/eins/zwei");
    const Problem made = PrivateFiles::makeFolder(folder);
    const Problem written = PrivateFiles::writeAtomically(folder + QStringLiteral("/Verlauf.json"), "[]\n");
    const Problem copied = PrivateFiles::copyFile(folder + QStringLiteral("/Verlauf.json"), folder + QStringLiteral("/Kopie"));
    ::umask(previous);
    EXPECT_FALSE(made) << made.reason().toStdString();
    EXPECT_FALSE(written) << written.reason().toStdString();
    EXPECT_FALSE(copied) << copied.reason().toStdString();
    EXPECT_EQ(modeOf(dir.path() + QStringLiteral("/eins")), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder + QStringLiteral("/Verlauf.json")), 0600u);
    EXPECT_EQ(modeOf(folder + QStringLiteral("/Kopie")), 0600u);
    EXPECT_EQ(TestSupport::readFile(folder + QStringLiteral("/Kopie")), "[]\n");
    EXPECT_TRUE(PrivateFiles::copyFile(folder + QStringLiteral("/Verlauf.json"), folder + QStringLiteral("/Kopie")))
        << "never replaces a file";
}

// A file is replaced whole or not at all: on a full disk the old content stays, no temporary is
// left, and a link laid where the temporary goes is not followed.
TEST(PrivateFiles, AReplaceIsWholeOrNotAtAll)
{
    SmallDisk disk(64 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason();
    const QString path = disk.path() + QStringLiteral("/Verlauf.json");
    ASSERT_FALSE(PrivateFiles::writeAtomically(path, "alt"));
    const QString elsewhere = disk.path() + QStringLiteral("/fremd");
    ASSERT_TRUE(QFile::link(elsewhere, path + QStringLiteral(".neu")));
    ASSERT_FALSE(PrivateFiles::writeAtomically(path, "neu"));
    EXPECT_EQ(TestSupport::readFile(path), "neu");
    EXPECT_FALSE(QFile::exists(elsewhere));

    disk.fill();
    const Problem full = PrivateFiles::writeAtomically(path, QByteArray(32 * 1024, 'x'));
    ASSERT_TRUE(full);
    EXPECT_TRUE(full.reason().contains(QStringLiteral("der Datenträger ist voll"))) << full.reason().toStdString();
    EXPECT_EQ(TestSupport::readFile(path), "neu");
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".neu")));
    disk.release();
}

TEST(PrivateFiles, OnlyWiderRightsOfTheOwnersOwnFilesAreNarrowed)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/Diktat.txt");
    QFile(file).open(QIODevice::WriteOnly);
    ::chmod(QFile::encodeName(file).constData(), 0644);
    const QString link = dir.path() + QStringLiteral("/Verweis");
    QFile::link(file, link);
    EXPECT_FALSE(PrivateFiles::narrow(link)) << "a link is left alone";
    EXPECT_TRUE(PrivateFiles::narrow(file));
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_FALSE(PrivateFiles::narrow(file)) << "nothing left to narrow";
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    EXPECT_TRUE(PrivateFiles::narrow(dir.path()));
    EXPECT_EQ(modeOf(dir.path()), 0700u);
}
