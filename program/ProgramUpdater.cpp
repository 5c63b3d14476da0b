#include "program/ProgramUpdater.h"

#include "app/DictationController.h"
#include "base/Brand.h"
#include "base/DiagnosticsLog.h"
#include "base/LogCategory.h"
#include "platform/core/Folders.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#ifndef QUILLMAR_UPDATE_PUBLIC_KEY
#define QUILLMAR_UPDATE_PUBLIC_KEY ""
#endif
#ifndef QUILLMAR_BUILD_NUMBER
#define QUILLMAR_BUILD_NUMBER ""
#endif

bool ProgramRelaunch::mayQuitNow()
{
    return !m_controller.phase().isBusy();
}

void ProgramRelaunch::quitAndStart(const QString &launcher)
{
    // The launcher and the process number go in as arguments, never into the script's text.
    const QString script = QStringLiteral("while kill -0 \"$1\" 2>/dev/null; do sleep 0.2; done; exec \"$2\"");
    const bool started = QProcess::startDetached(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), script, QStringLiteral("sh"), QString::number(QCoreApplication::applicationPid()), launcher});
    DiagnosticsLog::note(LogCategory::update, started ? QStringLiteral("Neustart mit der neuen Fassung.")
                                                           : QStringLiteral("Neustart nicht möglich: bitte das Programm neu starten."));
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
}

UpdaterMaker programUpdaterMaker(UpdateRelaunch &relaunch)
{
    return [&relaunch](UpdaterDriver &driver) -> std::unique_ptr<Updater> {
        UpdaterLinux::Setup setup;
        setup.feed = Brand::updateFeedURL();
        setup.publicKey = QByteArray::fromBase64(QByteArrayLiteral(QUILLMAR_UPDATE_PUBLIC_KEY));
        setup.executable = QCoreApplication::applicationFilePath();
        setup.runningBuild = QStringLiteral(QUILLMAR_BUILD_NUMBER).toLongLong();
        // Beside the log, not in the installation: every version installed later reads it too.
        setup.seenFeedFile = Folders::stateHome() + QLatin1Char('/') + Brand::productName + QStringLiteral("/UpdateFeedSeen.txt");
        return std::make_unique<UpdaterLinux>(driver, std::move(setup), relaunch);
    };
}
