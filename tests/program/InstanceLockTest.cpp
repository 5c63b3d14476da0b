// One copy of the program per session: a second would record and paste every dictation twice.

#include "program/AppDelegate.h"
#include "program/InstanceLock.h"
#include "audio/RecordingsFolder.h"

#include "support/LogReader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/wait.h>
#include <unistd.h>

namespace {

QString lockPath()
{
    return TestSupport::homeFolder() + QStringLiteral("/runtime/Quillmar.lock");
}

QString stateLockPath()
{
    static_cast<void>(RecordingsFolder::prepare()); // the folder the program's own start makes
    return TestSupport::homeFolder() + QStringLiteral("/.local/state/Quillmar/Quillmar.lock");
}

// Whether a separate process can take the lock (flock locks belong to the open file, so one
// process can also hold two; a child shows what a second start sees).
bool freeForAnotherProcess(const QString &path)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(InstanceLock({path}).state() == InstanceLock::State::held ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

TEST(InstanceLockTest, TheFirstCopyRunsASecondIsToldAndTheLockGoesWithTheFirst)
{
    LogReader::clear();
    EXPECT_EQ(InstanceLock::defaultPaths(), (QStringList{lockPath(), stateLockPath()}))
        << "in the session's runtime folder and beside the recordings";
    {
        const InstanceLock first;
        ASSERT_EQ(first.state(), InstanceLock::State::held);
        EXPECT_TRUE(AppDelegate::mayRun(first));
        EXPECT_FALSE(freeForAnotherProcess(lockPath()));
        EXPECT_FALSE(freeForAnotherProcess(stateLockPath()));

        const InstanceLock second;
        EXPECT_EQ(second.state(), InstanceLock::State::heldElsewhere);
        EXPECT_FALSE(AppDelegate::mayRun(second));
        // The running copy is asked over the session bus, and the notification goes there; where
        // none answers, the log says so as well.
        const QStringList lines = LogReader::messages(QStringLiteral("app"));
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[0], QStringLiteral("Quillmar läuft bereits."));
        EXPECT_EQ(lines[1], QStringLiteral("Das laufende Quillmar antwortet nicht über den Sitzungsbus: Keine Verbindung "
                                           "zum Sitzungsbus"));
        for (const QString &line : lines.mid(2))
            EXPECT_TRUE(line.startsWith(QStringLiteral("Mitteilung nicht gezeigt: "))) << line.toStdString();
    }
    EXPECT_TRUE(QFile::exists(lockPath())) << "the file stays; only the lock goes";
    EXPECT_TRUE(freeForAnotherProcess(lockPath()));
    EXPECT_TRUE(freeForAnotherProcess(stateLockPath()));
}

// Two copies started with different runtime folders would both dictate and take each other's
// recordings: the lock beside the recordings is shared by both.
TEST(InstanceLockTest, ACopyWithAnotherRuntimeFolderIsStillTheSecond)
{
    const QString otherRuntime = TestSupport::homeFolder() + QStringLiteral("/other-runtime");
    QDir().mkpath(otherRuntime);
    const InstanceLock first;
    ASSERT_EQ(first.state(), InstanceLock::State::held);
    const InstanceLock second({otherRuntime + QStringLiteral("/Quillmar.lock"), stateLockPath()});
    EXPECT_EQ(second.state(), InstanceLock::State::heldElsewhere);
    EXPECT_FALSE(AppDelegate::mayRun(second));
    EXPECT_TRUE(freeForAnotherProcess(otherRuntime + QStringLiteral("/Quillmar.lock")))
        << "a refused start keeps none of its locks";
}

// Without its lock a copy could not tell a second one: the start ends and says why.
TEST(InstanceLockTest, ALockThatCannotBeTakenEndsTheStartWithItsReason)
{
    const QString home = TestSupport::homeFolder();
    const QString aFile = home + QStringLiteral("/eine Datei");
    QFile file(aFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString aFolder = home + QStringLiteral("/ein Ordner");
    QDir().mkpath(aFolder);
    const QString readOnly = home + QStringLiteral("/schreibgeschützt");
    QDir().mkpath(readOnly);
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    struct Case {
        const char *what;
        QString path;
        bool ignoredByRoot = false;
    };
    const Case cases[] = {
        {"the runtime folder is missing", home + QStringLiteral("/fehlt/Quillmar.lock")},
        {"the runtime folder is a file", aFile + QStringLiteral("/Quillmar.lock")},
        {"the lock path is a folder", aFolder},
        {"the runtime folder is read-only", readOnly + QStringLiteral("/Quillmar.lock"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.ignoredByRoot && ::geteuid() == 0)
            continue; // root writes into a read-only folder
        LogReader::clear();
        const InstanceLock lock({stateLockPath(), c.path});
        EXPECT_EQ(lock.state(), InstanceLock::State::unavailable);
        EXPECT_FALSE(AppDelegate::mayRun(lock));
        const QStringList lines = LogReader::messages(QStringLiteral("app"));
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Sperre gegen eine zweite Programmkopie nicht möglich: ") + c.path + QStringLiteral(": ")))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" – Quillmar startet nicht."))) << lines[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/fehlt"))) << "the session's folder is not made here";
        EXPECT_TRUE(freeForAnotherProcess(stateLockPath())) << "a refused start keeps none of its locks";
    }
}
