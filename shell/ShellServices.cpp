#include "shell/ShellServices.h"

#include "app/DiagnosticsLog.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>

namespace {

std::function<void()> logOnly(const QString &what)
{
    return [what] { DiagnosticsLog::note(QStringLiteral("menu"), what + QStringLiteral(" ist hier nicht verfügbar.")); };
}

} // namespace

ShellServices withDefaults(ShellServices services)
{
    if (!services.requestAccessibility)
        services.requestAccessibility = logOnly(QStringLiteral("Die Abfrage der Bedienungshilfen"));
    if (!services.openAccessibilitySettings)
        services.openAccessibilitySettings = logOnly(QStringLiteral("Die Einstellung der Bedienungshilfen"));
    if (!services.checkLawsNow)
        services.checkLawsNow = logOnly(QStringLiteral("Die Aktualisierung der Gesetzesstände"));
    if (!services.openFile)
        services.openFile = [](const QString &path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    if (!services.revealFile) {
        // Without a file manager service, the folder that holds the file.
        services.revealFile = [](const QString &path) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
        };
    }
    if (!services.openUrl)
        services.openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    if (!services.quit)
        services.quit = [] { QCoreApplication::quit(); };
    return services;
}
