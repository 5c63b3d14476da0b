#include "shell/UpdateController.h"

#include "base/Brand.h"
#include "base/DiagnosticsLog.h"

#include <QCoreApplication>

UpdateController::UpdateController(AppSettings &settings)
    : m_settings(settings), m_currentVersion(QCoreApplication::applicationVersion())
{
    if (m_currentVersion.isEmpty())
        m_currentVersion = Brand::version();
}

void UpdateController::start()
{
    DiagnosticsLog::note(QStringLiteral("update"),
                         QStringLiteral("Aktualisierung nicht startbar: Kein Aktualisierungsdienst vorhanden."));
}

void UpdateController::checkForUpdates()
{
    stage = Stage::failed(QStringLiteral("Die Aktualisierung ist auf diesem Rechner nicht verfügbar."));
    presentRequested.fire();
}
