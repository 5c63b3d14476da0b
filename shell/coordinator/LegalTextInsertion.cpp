#include "shell/coordinator/LegalTextInsertion.h"

#include "app/Notifier.h"
#include "base/DiagnosticsLog.h"
#include "base/LogCategory.h"
#include "platform/services/Workspace.h"

namespace {

const QString kCategory = LogCategory::insert;

} // namespace

LegalTextInsertion::LegalTextInsertion(Workspace &workspace, InsertAtCursor insertAtCursor,
                                       PasteboardWriter placeInPasteboard, Notifier &notifier)
    : m_workspace(workspace), m_insertAtCursor(std::move(insertAtCursor)),
      m_placeInPasteboard(std::move(placeInPasteboard)),
      m_notifier(notifier)
{
}

void LegalTextInsertion::insert(const QString &text)
{
    run(text);
}

QCoro::Task<> LegalTextInsertion::run(QString text)
{
    const LifetimeToken alive = m_lifetime.token();
    const std::optional<RunningApplication> target = m_workspace.lastOtherApplication();
    if (!target) {
        keepOnClipboard(text, QStringLiteral("kein anderes Programm war zuletzt aktiv"));
        co_return;
    }
    const bool activated = co_await m_workspace.activate(*target);
    if (!alive)
        co_return;
    const QString name = target->localizedName.value_or(QString::number(target->processIdentifier));
    if (!activated) {
        keepOnClipboard(text, name + QStringLiteral(" kam nicht nach vorn"));
        co_return;
    }
    if (!m_insertAtCursor || !m_insertAtCursor(text))
        keepOnClipboard(text, QStringLiteral("die Diktatsteuerung ist beendet"));
}

void LegalTextInsertion::keepOnClipboard(const QString &text, const QString &why)
{
    if (m_placeInPasteboard)
        m_placeInPasteboard(text);
    DiagnosticsLog::note(kCategory, QStringLiteral("Gesetzestext in die Zwischenablage: ") + why);
    m_notifier.post(noTargetTitle, noTargetNotice);
}
