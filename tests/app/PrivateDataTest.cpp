#include "app/DictationHistory.h"
#include "app/DictationRescue.h"
#include "app/Notifier.h"
#include "app/PrivateData.h"
#include "audio/AudioRecorder.h"
#include "base/DiagnosticsLog.h"
#include "platform/core/Folders.h"
#include "platform/fakes/FakeAudioEngine.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/FakeInputDevices.h"
#include "platform/fakes/FakeNotifications.h"
#include "platform/linux/audio/AudioFilesSndfile.h"

#include "support/LogReader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <sys/stat.h>

namespace {

mode_t modeOf(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

// Every folder and file below `folder` (and the folder itself) that group or others may use.
QStringList openToOthers(const QString &folder)
{
    QStringList found;
    if ((modeOf(folder) & 077) != 0)
        found << folder;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const mode_t mode = modeOf(path);
        const mode_t wanted = S_ISDIR(mode) ? 0700 : 0600;
        if ((mode & 07777) != wanted)
            found << path + QStringLiteral(" (") + QString::number(mode & 07777, 8) + QLatin1Char(')');
    }
    return found;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// Clients' health and financial data: everything the program writes under the user's folders is
// the user's alone — folders 0700, files 0600 — whatever the umask, from the first byte.
TEST(PrivateDataTest, EveryFileTheProgramWritesIsTheUsersAlone)
{
    const QString data = Folders::programFolder();
    const QString state = Folders::stateHome() + QStringLiteral("/Quillmar");
    QDir(data).removeRecursively();
    QDir(state).removeRecursively();
    DiagnosticsLog::flush();
    QFile::remove(DiagnosticsLog::filePath());
    const mode_t previous = ::umask(0);

    FakeClock clock;
    FakeNotifications notifications;
    Notifier notifier{notifications};
    FakeInputDevices devices;
    devices.setDevices({FakeInputDevices::input(1, QStringLiteral("builtin"), QStringLiteral("Mikrofon"))});
    devices.setDefaultInputID(1);
    AudioFilesSndfile files;
    AudioRecorder recorder(devices, std::make_unique<FakeAudioEngine>(devices), files, clock);
    recorder.start(true);
    recorder.keepLiveText(QStringLiteral("Kontostand der Betreuten"));
    DiagnosticsLog::note(QStringLiteral("test"), QStringLiteral("Kontostand der Betreuten"));
    recorder.stop();
    const QString kept = *recorder.filePath();
    {
        DictationHistory history(&notifier);
        history.record(QStringLiteral("Kontostand der Betreuten"), QStringLiteral("Kate"), QStringLiteral("E"), kept);
        history.flush();
    }
    DictationRescue rescue(notifier, [](const QString &) {});
    rescue.rescue(QStringLiteral("Kontostand der Betreuten"), recorder.detachRecording(), QStringLiteral("Test"));
    DiagnosticsLog::flush();
    ::umask(previous);

    ASSERT_TRUE(QFileInfo::exists(data + QStringLiteral("/Verlauf.json")));
    ASSERT_FALSE(QDir(data + QStringLiteral("/Aufnahmen")).isEmpty());
    ASSERT_FALSE(QDir(data + QStringLiteral("/Gerettete Diktate")).isEmpty());
    EXPECT_EQ(openToOthers(data), QStringList{});
    EXPECT_EQ(openToOthers(state), QStringList{});
    EXPECT_EQ(modeOf(DiagnosticsLog::filePath()) & 07777, 0600u);
}

// What an earlier version left readable for everyone is narrowed at start, with one log line;
// the model files are left as they are.
TEST(PrivateDataTest, FilesAnEarlierVersionLeftOpenAreNarrowedAtStart)
{
    const QString data = TestSupport::homeFolder() + QStringLiteral("/alt/Quillmar");
    const QString log = TestSupport::homeFolder() + QStringLiteral("/alt/Quillmar.log");
    const QStringList open = {data + QStringLiteral("/Verlauf.json"), data + QStringLiteral("/Verlauf.json.defekt"),
                              data + QStringLiteral("/Aufnahmen/A.caf"),
                              data + QStringLiteral("/Gerettete Diktate/Diktat 2024-03-07 09-05-31.txt"), log};
    const QString model = data + QStringLiteral("/models/whisper/ggml-base.bin");
    for (const QString &file : open + QStringList{model}) {
        writeFile(file, "x");
        ::chmod(QFile::encodeName(file).constData(), 0644);
    }
    for (const QString &folder : {data, data + QStringLiteral("/Aufnahmen"), data + QStringLiteral("/Gerettete Diktate")})
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    LogReader::clear();

    EXPECT_EQ(PrivateData::narrowExisting(data, log), 8);
    for (const QString &file : open)
        EXPECT_EQ(modeOf(file) & 07777, 0600u) << file.toStdString();
    EXPECT_EQ(modeOf(data) & 07777, 0700u);
    EXPECT_EQ(modeOf(model) & 07777, 0644u);
    EXPECT_EQ(LogReader::messages(QStringLiteral("app")),
              QStringList{QStringLiteral("Zugriffsrechte auf den Besitzer beschränkt: 8 Dateien und Ordner waren für "
                                         "andere Benutzer lesbar.")});
    EXPECT_EQ(PrivateData::narrowExisting(data, log), 0) << "a second start finds nothing to do";
}
