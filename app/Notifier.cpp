#include "app/Notifier.h"

#include "base/DiagnosticsLog.h"
#include "base/LogCategory.h"
#include "platform/services/Notifications.h"

namespace {

const QString kCategory = LogCategory::notify;

} // namespace

Notifier::Notifier(Notifications &service) : m_service(service) {}

void Notifier::requestAuthorizationIfNeeded()
{
    if (m_authorizationRequested || !m_service.isAvailable())
        return;
    m_authorizationRequested = true;
    // The handler may run after this object is gone: it only writes log lines.
    m_service.requestAuthorization([](bool granted, const QString &error) {
        if (!error.isEmpty()) {
            DiagnosticsLog::note(kCategory, QStringLiteral("Berechtigung fehlgeschlagen: ") + error);
            return;
        }
        DiagnosticsLog::trace(kCategory, QStringLiteral("Mitteilungen ")
                                             + (granted ? QStringLiteral("erlaubt") : QStringLiteral("abgelehnt")));
    });
}

void Notifier::post(const QString &title, const QString &body)
{
    if (!m_service.isAvailable())
        return;
    m_service.post(title, body, [](const QString &error) {
        DiagnosticsLog::note(kCategory, QStringLiteral("Meldung nicht zustellbar: ") + error);
    });
}
