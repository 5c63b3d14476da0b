#include "base/DiagnosticsLog.h"

#include "platform/core/Folders.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <functional>

#include <sys/stat.h>

namespace {

QString readLog()
{
    DiagnosticsLog::flush();
    QFile file(DiagnosticsLog::filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

void removeLog()
{
    DiagnosticsLog::flush();
    QFile::remove(DiagnosticsLog::filePath());
}

class DiagnosticsLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        removeLog();
        DiagnosticsLog::setVerbose(true);
    }
    void TearDown() override { DiagnosticsLog::setVerbose(true); }
};

} // namespace

TEST_F(DiagnosticsLogTest, FileLivesInTheStateFolderUnderTheProductName)
{
    EXPECT_EQ(DiagnosticsLog::filePath(), Folders::stateHome() + QStringLiteral("/Quillmar.log"));
}

TEST_F(DiagnosticsLogTest, FirstEntryCreatesFolderAndWritesOneFormattedLine)
{
    QDir(Folders::stateHome()).removeRecursively();
    DiagnosticsLog::note(QStringLiteral("app"), QStringLiteral("Start – Grüße"));
    const QString log = readLog();
    static const QRegularExpression line(QStringLiteral("^\\d{2}:\\d{2}:\\d{2}\\.\\d{3}  \\[app\\] Start – Grüße\\n$"));
    EXPECT_TRUE(line.match(log).hasMatch()) << log.toStdString();
}

TEST_F(DiagnosticsLogTest, LineShapes)
{
    struct Case {
        const char *category;
        const char *message;
        const char *expectedTail; // everything after the time stamp
    };
    const Case cases[] = {
        {"", "ohne Kategorie", "  [] ohne Kategorie\n"},
        {"timing", "", "  [timing] \n"},
        {"controller", "erste\nzweite\ndritte", "  [controller] erste\nzweite\ndritte\n"},
    };
    for (const Case &c : cases) {
        removeLog();
        DiagnosticsLog::note(QString::fromUtf8(c.category), QString::fromUtf8(c.message));
        const QString log = readLog();
        ASSERT_GE(log.size(), 12);
        EXPECT_EQ(log.mid(12), QString::fromUtf8(c.expectedTail)) << c.message;
    }
}

TEST_F(DiagnosticsLogTest, TraceObeysVerboseAndNoteDoesNot)
{
    DiagnosticsLog::setVerbose(false);
    DiagnosticsLog::trace(QStringLiteral("t"), QStringLiteral("hidden"));
    DiagnosticsLog::note(QStringLiteral("n"), QStringLiteral("shown"));
    DiagnosticsLog::setVerbose(true);
    DiagnosticsLog::trace(QStringLiteral("t"), QStringLiteral("visible"));
    const QString log = readLog();
    EXPECT_FALSE(log.contains(QStringLiteral("hidden")));
    EXPECT_TRUE(log.contains(QStringLiteral("[n] shown")));
    EXPECT_TRUE(log.contains(QStringLiteral("[t] visible")));
}

TEST_F(DiagnosticsLogTest, FileIsEmptiedOnlyWhenAboveTwoMillionBytes)
{
    for (const qint64 size : {qint64(2'000'000), qint64(2'000'001)}) {
        removeLog();
        QDir().mkpath(Folders::stateHome());
        {
            QFile file(DiagnosticsLog::filePath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(size, 'x'));
        }
        DiagnosticsLog::note(QStringLiteral("size"), QStringLiteral("next"));
        const QString log = readLog();
        if (size == 2'000'000) {
            EXPECT_GT(log.size(), 2'000'000);
            EXPECT_TRUE(log.endsWith(QStringLiteral("[size] next\n")));
        } else {
            EXPECT_LT(log.size(), 40);
            EXPECT_TRUE(log.endsWith(QStringLiteral("  [size] next\n")));
            EXPECT_FALSE(log.contains(QStringLiteral("xx")));
        }
    }
}

TEST_F(DiagnosticsLogTest, EntriesFromSeveralThreadsStayWholeAndInOrderPerThread)
{
    constexpr int kThreads = 6;
    constexpr int kPerThread = 200;
    QList<QFuture<void>> futures;
    for (int t = 0; t < kThreads; ++t) {
        futures << QtConcurrent::run([t] {
            for (int i = 0; i < kPerThread; ++i)
                DiagnosticsLog::note(QStringLiteral("thread%1").arg(t), QStringLiteral("entry %1").arg(i));
        });
    }
    for (auto &f : futures)
        f.waitForFinished();
    const QStringList lines = readLog().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), kThreads * kPerThread);
    std::vector<int> next(kThreads, 0);
    static const QRegularExpression shape(QStringLiteral("^\\d{2}:\\d{2}:\\d{2}\\.\\d{3}  \\[thread(\\d)\\] entry (\\d+)$"));
    for (const QString &line : lines) {
        const auto m = shape.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        const int t = m.captured(1).toInt();
        EXPECT_EQ(m.captured(2).toInt(), next[t]++);
    }
}

TEST_F(DiagnosticsLogTest, ClearEmptiesTheFileAfterEarlierEntries)
{
    for (int i = 0; i < 50; ++i)
        DiagnosticsLog::note(QStringLiteral("x"), QStringLiteral("vorher"));
    DiagnosticsLog::clear();
    EXPECT_EQ(readLog(), QString());
    DiagnosticsLog::note(QStringLiteral("x"), QStringLiteral("nachher"));
    EXPECT_TRUE(readLog().endsWith(QStringLiteral("[x] nachher\n")));
}

TEST_F(DiagnosticsLogTest, DeletedFileIsRecreatedByTheNextEntry)
{
    DiagnosticsLog::note(QStringLiteral("a"), QStringLiteral("eins"));
    removeLog();
    DiagnosticsLog::note(QStringLiteral("a"), QStringLiteral("zwei"));
    const QString log = readLog();
    EXPECT_FALSE(log.contains(QStringLiteral("eins")));
    EXPECT_TRUE(log.contains(QStringLiteral("zwei")));
}

// The log path is opened without following a link and only as a plain file: a link planted there
// does not redirect the transcripts, a pipe does not hold the log up.
TEST_F(DiagnosticsLogTest, APlantedLinkOrPipeAtTheLogPathIsNotWritten)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString log = DiagnosticsLog::filePath();
    const QString target = elsewhere.filePath(QStringLiteral("fremd.txt"));
    const QString missingTarget = elsewhere.filePath(QStringLiteral("neu.txt"));
    struct Case {
        const char *what;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"a link to a file", [&] {
             QFile file(target);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("vorher\n");
             file.close();
             ASSERT_TRUE(QFile::link(target, log));
         }},
        {"a link to no file", [&] { ASSERT_TRUE(QFile::link(missingTarget, log)); }},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(log).constData(), 0600), 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        removeLog();
        QDir().mkpath(QFileInfo(log).absolutePath());
        c.plant();
        DiagnosticsLog::note(QStringLiteral("app"), QStringLiteral("Diktat: vertraulich"));
        DiagnosticsLog::clear();
        DiagnosticsLog::flush();
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("vorher\n"));
        EXPECT_FALSE(QFileInfo::exists(missingTarget));
    }
    removeLog();
    DiagnosticsLog::note(QStringLiteral("app"), QStringLiteral("wieder da"));
    EXPECT_TRUE(readLog().endsWith(QStringLiteral("[app] wieder da\n")));
}
