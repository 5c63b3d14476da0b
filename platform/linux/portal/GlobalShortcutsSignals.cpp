#include "platform/linux/portal/GlobalShortcutsSignals.h"

#include <QDBusObjectPath>

namespace {

QString handleText(const QVariant &value)
{
    if (value.canConvert<QDBusObjectPath>() && value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

} // namespace

void GlobalShortcutsSignals::setSession(const QString &sessionHandle, const QString &shortcutId)
{
    m_session = sessionHandle;
    m_shortcutId = shortcutId;
    m_held = false;
}

bool GlobalShortcutsSignals::isOurs(const QDBusMessage &message) const
{
    // (o session_handle, s shortcut_id, t timestamp, a{sv} options)
    const QList<QVariant> arguments = message.arguments();
    if (m_session.isEmpty() || arguments.size() < 2)
        return false;
    return handleText(arguments.at(0)) == m_session && arguments.at(1).toString() == m_shortcutId;
}

void GlobalShortcutsSignals::activated(const QDBusMessage &message)
{
    if (!isOurs(message) || m_held)
        return;
    m_held = true;
    emit pressed();
}

void GlobalShortcutsSignals::deactivated(const QDBusMessage &message)
{
    if (!isOurs(message) || !m_held)
        return;
    m_held = false;
    emit released();
}
