// Test entry point: a private temporary HOME with its own XDG folders, so no test touches the real
// user folders, and a Qt application object for event loops, timers and coroutines.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// QUILLMAR_TEST_SCREEN=WIDTHxHEIGHT@DPI gives the offscreen platform one screen of that size whose
// fonts are that large (as QT_FONT_DPI does on X11: 144 scales everything by 1.5).
QByteArray offscreenPlatform(const QString &home)
{
    const QString screen = qEnvironmentVariable("QUILLMAR_TEST_SCREEN");
    const QStringList parts = screen.split(QRegularExpression(QStringLiteral("[x@]")));
    if (parts.size() != 3)
        return "offscreen";
    const QString path = home + QStringLiteral("/offscreen-screen.json");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return "offscreen";
    file.write(QStringLiteral(R"({"screens":[{"name":"test","x":0,"y":0,"width":%1,"height":%2,"logicalDpi":%3,)"
                              R"("logicalBaseDpi":96,"dpr":1}]})")
                   .arg(parts[0].toInt())
                   .arg(parts[1].toInt())
                   .arg(parts[2].toInt())
                   .toUtf8());
    file.close();
    return "offscreen:configfile=" + QFile::encodeName(path);
}

void pointHomeAt(const QString &home)
{
    const auto set = [](const char *name, const QString &value) {
        qputenv(name, QFile::encodeName(value));
    };
    for (const char *sub : {".config", ".local/share", ".local/state", ".cache", "runtime", "tmp"})
        QDir().mkpath(home + QLatin1Char('/') + QLatin1String(sub));
    QFile::setPermissions(home + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    set("HOME", home);
    set("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    set("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    set("XDG_STATE_HOME", home + QStringLiteral("/.local/state"));
    set("XDG_CACHE_HOME", home + QStringLiteral("/.cache"));
    // Test programs run side by side: each gets a temporary folder of its own.
    set("TMPDIR", home + QStringLiteral("/tmp"));
#ifndef QUILLMAR_DESKTOP_TESTS
    // The desktop harness provides its own runtime folder (sound server, AT-SPI bus live there).
    set("XDG_RUNTIME_DIR", home + QStringLiteral("/runtime"));
#endif
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/quillmar-test-XXXXXX"));
    if (!home.isValid())
        return 2;
    pointHomeAt(home.path());

#ifdef QUILLMAR_DESKTOP_TESTS
    // Outside scripts/with-desktop a desktop test program must not reach the developer's own
    // desktop either: it starts like a unit test, and its tests skip.
    const bool isolated = !qEnvironmentVariableIsSet("QUILLMAR_DESKTOP");
#else
    const bool isolated = true;
#endif
    if (isolated) {
        // Unit tests never reach a desktop: no display, no session bus of the developer.
        qputenv("QT_QPA_PLATFORM", offscreenPlatform(home.path()));
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    }
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");

    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
