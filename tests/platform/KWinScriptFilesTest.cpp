#include "platform/linux/kwin/KWinScriptFiles.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <sys/wait.h>
#include <unistd.h>

// The program ended with the compositor: its script file stayed. The next start removes such
// files, and only those.
TEST(KWinScriptFiles, TheNextStartRemovesOnlyOurFilesOfProcessesThatEnded)
{
    QTemporaryDir folder(TestSupport::homeFolder() + QStringLiteral("/tmp/kwin-XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    // A process number that ran and runs no more: a child that ended and was reaped.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const QString ours = QString::number(child);
    const QString own = QString::number(QCoreApplication::applicationPid());

    struct Case {
        const char *what;
        QString name;
        bool removed;
    };
    const Case cases[] = {
        {"ours, its process ended", QStringLiteral("quillmar-kwin-%1-aB3xYz.js").arg(ours), true},
        {"ours, this process runs", QStringLiteral("quillmar-kwin-%1-Qw9Er7.js").arg(own), false},
        {"another program's", QStringLiteral("other-kwin-%1-aB3xYz.js").arg(ours), false},
        {"named like ours, but not our pattern", QStringLiteral("quillmar-kwin-%1.js").arg(ours), false},
    };
    for (const Case &c : cases)
        ASSERT_TRUE(TestSupport::writeFile(folder.path() + QLatin1Char('/') + c.name, "workspace;")) << c.what;
    // A link named like ours points at a file of the user's elsewhere: neither goes.
    const QString target = folder.path() + QStringLiteral("/precious.txt");
    ASSERT_TRUE(TestSupport::writeFile(target, "keep"));
    const QString link = folder.path() + QStringLiteral("/quillmar-kwin-%1-Lnk123.js").arg(ours);
    ASSERT_TRUE(QFile::link(target, link));
    // A folder named like ours is no script file.
    const QString subfolder = folder.path() + QStringLiteral("/quillmar-kwin-%1-Dir123.js").arg(ours);
    ASSERT_TRUE(QDir().mkpath(subfolder));
    // Another user's file, where the test may give one away.
    const QString foreign = folder.path() + QStringLiteral("/quillmar-kwin-%1-Frgn12.js").arg(ours);
    ASSERT_TRUE(TestSupport::writeFile(foreign, "theirs"));
    const bool gaveAway = ::getuid() == 0 && ::chown(QFile::encodeName(foreign).constData(), 65534, 65534) == 0;

    EXPECT_EQ(KWinScriptFiles::removeStale(folder.path()), 1);
    for (const Case &c : cases)
        EXPECT_EQ(QFileInfo::exists(folder.path() + QLatin1Char('/') + c.name), !c.removed) << c.what;
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link stays";
    EXPECT_EQ(TestSupport::readFile(target), QByteArray("keep")) << "what it points at stays";
    EXPECT_TRUE(QFileInfo(subfolder).isDir());
    if (gaveAway) {
        EXPECT_TRUE(QFileInfo::exists(foreign)) << "another user's file stays";
    }
}

TEST(KWinScriptFiles, AScriptFileIsThisProcesssAndTheUsersAlone)
{
    QTemporaryDir folder(TestSupport::homeFolder() + QStringLiteral("/tmp/kwin-XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    const auto file = KWinScriptFiles::write(folder.path(), QStringLiteral("workspace.activeClient;"));
    ASSERT_NE(file, nullptr);
    const QFileInfo info(file->fileName());
    EXPECT_TRUE(info.fileName().startsWith(QStringLiteral("quillmar-kwin-%1-").arg(QCoreApplication::applicationPid())))
        << info.fileName().toStdString();
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_EQ(KWinScriptFiles::removeStale(folder.path()), 0) << "a running process's file stays";
    EXPECT_TRUE(info.exists());
}
