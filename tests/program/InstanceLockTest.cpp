// One copy of the program per session: a second would record and paste every dictation twice.

#include "program/AppDelegate.h"
#include "program/InstanceLock.h"

#include "support/LogReader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/wait.h>
#include <unistd.h>

namespace {

QString lockPath()
{
    return TestSupport::homeFolder() + QStringLiteral("/runtime/Quillmar.lock");
}

// Whether a separate process can take the lock (flock locks belong to the open file, so one
// process can also hold two; a child shows what a second start sees).
bool freeForAnotherProcess(const QString &path)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(InstanceLock(path).state() == InstanceLock::State::held ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

TEST(InstanceLockTest, TheFirstCopyRunsASecondIsToldAndTheLockGoesWithTheFirst)
{
    LogReader::clear();
    EXPECT_EQ(InstanceLock::defaultPath(), lockPath()) << "in the session's runtime folder";
    {
        const InstanceLock first;
        ASSERT_EQ(first.state(), InstanceLock::State::held);
        EXPECT_TRUE(AppDelegate::mayRun(first));
        EXPECT_FALSE(freeForAnotherProcess(lockPath()));

        const InstanceLock second;
        EXPECT_EQ(second.state(), InstanceLock::State::heldElsewhere);
        EXPECT_FALSE(AppDelegate::mayRun(second));
        // The notification goes to the session bus; where none answers, the log says so as well.
        const QStringList lines = LogReader::messages(QStringLiteral("app"));
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.first(), QStringLiteral("Quillmar läuft bereits."));
        for (const QString &line : lines.mid(1))
            EXPECT_TRUE(line.startsWith(QStringLiteral("Mitteilung nicht gezeigt: "))) << line.toStdString();
    }
    EXPECT_TRUE(QFile::exists(lockPath())) << "the file stays; only the lock goes";
    EXPECT_TRUE(freeForAnotherProcess(lockPath()));
}

TEST(InstanceLockTest, ALockThatCannotBeMadeDoesNotKeepTheProgramFromStarting)
{
    LogReader::clear();
    const QString notAFolder = TestSupport::homeFolder() + QStringLiteral("/eine Datei");
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const InstanceLock lock(notAFolder + QStringLiteral("/Quillmar.lock"));
    EXPECT_EQ(lock.state(), InstanceLock::State::unavailable);
    EXPECT_TRUE(AppDelegate::mayRun(lock));
    const QStringList lines = LogReader::messages(QStringLiteral("app"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Sperre gegen eine zweite Programmkopie nicht möglich: ") + notAFolder))
        << lines[0].toStdString();
}
