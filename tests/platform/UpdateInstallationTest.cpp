#include "support/TestSupport.h"
#include "support/TestFiles.h"

#include "platform/linux/update/UpdateInstallation.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// An installed copy of version 1.0 in a temporary prefix, and a staging folder beside it.
struct Installed {
    Installed()
    {
        versions = root.filePath(QStringLiteral("prefix/lib/quillmar"));
        launcher = root.filePath(QStringLiteral("prefix/bin/quillmar"));
        TestFiles::write(versions + QStringLiteral("/1.0/bin/quillmar"), "#!/bin/sh\n", true);
        QDir().mkpath(QFileInfo(launcher).path());
        QFile::link(UpdateInstallation::launcherTarget(QStringLiteral("1.0")), launcher);
    }
    UpdateInstallation installation() const
    {
        const auto found = UpdateInstallation::of(versions + QStringLiteral("/1.0/bin/quillmar"));
        EXPECT_TRUE(std::holds_alternative<UpdateInstallation>(found));
        return std::get<UpdateInstallation>(found);
    }
    // The unpacked folder of a staging area holding these files (path below it → executable).
    QString staged(const std::vector<std::pair<QString, bool>> &files)
    {
        const QString staging = root.filePath(QStringLiteral("staging"));
        QDir(staging).removeRecursively();
        QDir().mkpath(staging + QLatin1Char('/') + UpdateInstallation::unpackedName);
        for (const auto &[path, executable] : files)
            TestFiles::write(staging + QLatin1Char('/') + UpdateInstallation::unpackedName + QLatin1Char('/') + path, "#!/bin/sh\n",
                      executable);
        return staging;
    }

    QTemporaryDir root;
    QString versions;
    QString launcher;
};

TEST(UpdateInstallation, IsFoundOnlyThroughTheLauncherOfAnInstalledCopy)
{
    Installed installed;
    const UpdateInstallation found = installed.installation();
    EXPECT_EQ(found.versionsFolder, QFileInfo(installed.versions).canonicalFilePath());
    EXPECT_EQ(found.version, QStringLiteral("1.0"));
    EXPECT_EQ(QFileInfo(found.launcher).canonicalFilePath(), QFileInfo(installed.launcher).canonicalFilePath());
    EXPECT_EQ(QFileInfo(found.executableOf(QStringLiteral("1.0"))).canonicalFilePath(),
              QFileInfo(installed.launcher).canonicalFilePath());

    const QString notInstalled = QStringLiteral("Diese Kopie läuft nicht aus einer Installation (make install) und kann "
                                                "sich nicht selbst aktualisieren.");
    struct Case {
        const char *what;
        std::function<QString(Installed &)> program;
    };
    const Case cases[] = {
        {"a build folder",
         [](Installed &i) {
             const QString loose = i.root.filePath(QStringLiteral("build/program/quillmar"));
             TestFiles::write(loose, "#!/bin/sh\n", true);
             return loose;
         }},
        {"a version the launcher does not name",
         [](Installed &i) {
             TestFiles::write(i.versions + QStringLiteral("/0.9/bin/quillmar"), "#!/bin/sh\n", true);
             return i.versions + QStringLiteral("/0.9/bin/quillmar");
         }},
        {"a launcher that is no link",
         [](Installed &i) {
             QFile::remove(i.launcher);
             TestFiles::write(i.launcher, "#!/bin/sh\n", true);
             return i.versions + QStringLiteral("/1.0/bin/quillmar");
         }},
    };
    for (const Case &c : cases) {
        Installed other;
        const auto refused = UpdateInstallation::of(c.program(other));
        ASSERT_TRUE(std::holds_alternative<QString>(refused)) << c.what;
        EXPECT_EQ(std::get<QString>(refused), notInstalled) << c.what;
    }
}

TEST(UpdateInstallation, TidyingRemovesTheReplacedVersionAndUnfinishedUpdatesButNeverTheRunningOne)
{
    struct Case {
        const char *what;
        QByteArray previous;
        QStringList left;
    };
    const Case cases[] = {
        {"the replaced version", "0.9\n", {QStringLiteral("1.0"), QStringLiteral("keep")}},
        {"the running version", "1.0", {QStringLiteral("0.9"), QStringLiteral("1.0"), QStringLiteral("keep")}},
        {"a name leading out", "../../elsewhere", {QStringLiteral("0.9"), QStringLiteral("1.0"), QStringLiteral("keep")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Installed installed;
        TestFiles::write(installed.versions + QStringLiteral("/0.9/bin/quillmar"), "#!/bin/sh\n", true);
        TestFiles::write(installed.versions + QStringLiteral("/keep/file"), "x");
        TestFiles::write(installed.versions + QStringLiteral("/.previous"), c.previous);
        TestFiles::write(installed.versions + QStringLiteral("/.incoming-ab12/unpacked/1.4/bin/quillmar"), "#!/bin/sh\n", true);
        TestFiles::write(installed.versions + QStringLiteral("/.incoming-cd34"), "a file left by a crash");
        TestFiles::write(installed.root.filePath(QStringLiteral("prefix/lib/elsewhere/file")), "x");
        installed.installation().tidy();
        EXPECT_EQ(entries(installed.versions), c.left);
        EXPECT_TRUE(QFileInfo::exists(installed.root.filePath(QStringLiteral("prefix/lib/elsewhere/file"))));
    }
}

TEST(UpdateInstallation, TheArchiveIsCheckedAgainstItsSignedLengthAndHashBeforeItIsUnpacked)
{
    Installed installed;
    const std::shared_ptr<QTemporaryDir> staging = installed.installation().stage();
    ASSERT_TRUE(staging);
    EXPECT_EQ(QFileInfo(staging->path()).dir().canonicalPath(), QFileInfo(installed.versions).canonicalFilePath())
        << "beside the versions, so that the version folder moves by a rename";

    const QString work = installed.root.filePath(QStringLiteral("work"));
    TestFiles::write(work + QStringLiteral("/1.4/bin/quillmar"), "#!/bin/sh\necho 1.4\n", true);
    const QString archive = staging->filePath(UpdateInstallation::downloadName);
    QProcess tar;
    tar.start(QStringLiteral("tar"), {QStringLiteral("-cJf"), archive, QStringLiteral("-C"), work, QStringLiteral("1.4")});
    ASSERT_TRUE(tar.waitForFinished(30000));
    ASSERT_EQ(tar.exitCode(), 0);
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    QByteArray otherHash = hash;
    otherHash[0] = char(otherHash[0] ^ 1);

    struct Case {
        const char *what;
        quint64 length;
        QByteArray sha256;
        bool stop;
        QString reason;
    };
    const Case refused[] = {
        {"shorter than signed", quint64(bytes.size()) + 1, hash, false, QStringLiteral("Die neue Fassung kam unvollständig an.")},
        {"another hash", quint64(bytes.size()), otherHash, false, QStringLiteral("Die Signatur der neuen Fassung stimmt nicht.")},
        {"stopped", quint64(bytes.size()), hash, true, QStringLiteral("Das Entpacken wurde abgebrochen.")},
    };
    for (const Case &c : refused) {
        const std::atomic<bool> stop = c.stop;
        EXPECT_EQ(UpdateInstallation::unpack(staging->path(), c.length, c.sha256, {}, {}, stop).reason(), c.reason) << c.what;
        EXPECT_EQ(entries(staging->path()), QStringList{UpdateInstallation::downloadName}) << c.what << ": nothing unpacked";
    }

    double last = -1;
    const std::atomic<bool> running = false;
    EXPECT_TRUE(UpdateInstallation::unpack(staging->path(), quint64(bytes.size()), hash, {}, [&](double f) { last = f; }, running)
                    .isNone());
    EXPECT_EQ(last, 1.0);
    EXPECT_EQ(entries(staging->path()), QStringList{UpdateInstallation::unpackedName}) << "the archive goes once unpacked";
    EXPECT_TRUE(UpdateInstallation::checkUnpacked(staging->path(), QStringLiteral("1.4")).isNone());
}

TEST(UpdateInstallation, OnlyAFolderOfTheOfferedVersionWithItsProgramIsAccepted)
{
    struct Case {
        const char *what;
        std::vector<std::pair<QString, bool>> files;
        bool accepted;
    };
    const std::vector<Case> cases{
        {"the version with its program", {{QStringLiteral("1.4/bin/quillmar"), true}}, true},
        {"another version", {{QStringLiteral("1.3/bin/quillmar"), true}}, false},
        {"something beside the version", {{QStringLiteral("1.4/bin/quillmar"), true}, {QStringLiteral(".hidden"), false}}, false},
        {"no program", {{QStringLiteral("1.4/share/readme"), false}}, false},
        {"a program that cannot run", {{QStringLiteral("1.4/bin/quillmar"), false}}, false},
    };
    for (const Case &c : cases) {
        Installed installed;
        const QString staging = installed.staged(c.files);
        const Problem problem = UpdateInstallation::checkUnpacked(staging, QStringLiteral("1.4"));
        EXPECT_EQ(problem.isNone(), c.accepted) << c.what;
        if (!c.accepted) {
            EXPECT_EQ(problem.reason(), QStringLiteral("Das Archiv enthält keine Fassung 1.4 des Programms.")) << c.what;
        }
    }

    Installed linked;
    const QString staging = linked.staged({{QStringLiteral("1.4/bin/real"), true}});
    QFile::link(QStringLiteral("real"), staging + QStringLiteral("/unpacked/1.4/bin/quillmar"));
    EXPECT_FALSE(UpdateInstallation::checkUnpacked(staging, QStringLiteral("1.4")).isNone()) << "a program that is a link";
}

TEST(UpdateInstallation, TheSwapMovesTheVersionInAndSwitchesTheLauncherOrLeavesAllAsItWas)
{
    Installed installed;
    const UpdateInstallation installation = installed.installation();
    EXPECT_EQ(installation.swapIn(installed.staged({{QStringLiteral("1.0/bin/quillmar"), true}}), QStringLiteral("1.0")).reason(),
              QStringLiteral("Diese Fassung läuft bereits."));

    // A leftover folder of the new version's name is replaced by the checked one.
    TestFiles::write(installed.versions + QStringLiteral("/1.4/stale"), "x");
    const QString staging = installed.staged({{QStringLiteral("1.4/bin/quillmar"), true}});
    ASSERT_TRUE(installation.swapIn(staging, QStringLiteral("1.4")).isNone());
    EXPECT_EQ(QFileInfo(installed.launcher).symLinkTarget(),
              QFileInfo(installed.versions).canonicalFilePath() + QStringLiteral("/1.4/bin/quillmar"));
    EXPECT_EQ(entries(installed.versions + QStringLiteral("/1.4")), QStringList{QStringLiteral("bin")});
    EXPECT_TRUE(QFileInfo::exists(installed.versions + QStringLiteral("/1.0/bin/quillmar"))) << "kept until the new one ran";
    QFile previous(installed.versions + QStringLiteral("/.previous"));
    ASSERT_TRUE(previous.open(QIODevice::ReadOnly));
    EXPECT_EQ(previous.readAll(), "1.0");
    EXPECT_EQ(entries(QFileInfo(installed.launcher).path()), QStringList{QStringLiteral("quillmar")}) << "no link left beside it";

    // The launcher cannot be replaced (a folder stands in its place): nothing of the new version stays.
    Installed blocked;
    const UpdateInstallation second = blocked.installation();
    QFile::remove(blocked.launcher);
    TestFiles::write(blocked.launcher + QStringLiteral("/in-the-way"), "x");
    EXPECT_EQ(second.swapIn(blocked.staged({{QStringLiteral("1.4/bin/quillmar"), true}}), QStringLiteral("1.4")).reason(),
              QStringLiteral("Der Starter lässt sich nicht auf die neue Fassung umstellen."));
    EXPECT_EQ(entries(blocked.versions), QStringList{QStringLiteral("1.0")});
    EXPECT_EQ(entries(QFileInfo(blocked.launcher).path()), QStringList{QStringLiteral("quillmar")});
}

} // namespace
