#include "support/TestSupport.h"

#include "base/Brand.h"
#include "platform/linux/update/UpdaterLinux.h"
#include "shell/tray/TrayIcon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// `make install` into a fresh prefix gives the layout the updater takes for an installed copy.
TEST(InstallLayout, InstallsAVersionFolderALauncherLinkAndTheMenuEntry)
{
    QTemporaryDir root;
    const QString prefix = root.filePath(QStringLiteral("prefix"));
    QProcess install;
    install.start(QStringLiteral(QUILLMAR_CMAKE),
                  {QStringLiteral("--install"), QStringLiteral(QUILLMAR_BUILD_DIR), QStringLiteral("--prefix"), prefix});
    ASSERT_TRUE(install.waitForFinished(60000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

    const QString version = Brand::version();
    const QString program = prefix + QStringLiteral("/lib/quillmar/") + version + QStringLiteral("/bin/quillmar");
    const QString launcher = prefix + QStringLiteral("/bin/quillmar");
    EXPECT_TRUE(QFileInfo(program).isExecutable());
    EXPECT_EQ(QFile::symLinkTarget(launcher), program);
    EXPECT_EQ(QString::fromLocal8Bit(QFile::encodeName(QFileInfo(launcher).symLinkTarget())), program);

    const auto installation = UpdateInstallation::of(program);
    ASSERT_TRUE(std::holds_alternative<UpdateInstallation>(installation)) << std::get<QString>(installation).toStdString();
    EXPECT_EQ(std::get<UpdateInstallation>(installation).version, version);
    EXPECT_EQ(std::get<UpdateInstallation>(installation).launcher, launcher);

    QFile entry(prefix + QStringLiteral("/share/applications/com.marrowgate.quillmar.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"") + launcher + QStringLiteral("\"\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Icon=com.marrowgate.quillmar\n")));
    EXPECT_TRUE(QFileInfo::exists(prefix + QStringLiteral("/share/icons/hicolor/scalable/apps/com.marrowgate.quillmar.svg")));
    // The tray item's icons, where a StatusNotifierItem host looks them up by name.
    for (const TrayIcon::State state : {TrayIcon::State::idle, TrayIcon::State::recording, TrayIcon::State::busy,
                                        TrayIcon::State::error}) {
        const QString icon = prefix + QStringLiteral("/share/icons/hicolor/scalable/status/") + TrayIcon::themeName(state)
                             + QStringLiteral(".svg");
        EXPECT_TRUE(QFileInfo::exists(icon)) << icon.toStdString();
    }

    // The build folder's own program is no installation.
    EXPECT_TRUE(std::holds_alternative<QString>(UpdateInstallation::of(QStringLiteral(QUILLMAR_BUILD_DIR "/program/quillmar"))));
}

} // namespace
