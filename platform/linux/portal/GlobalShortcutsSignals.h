#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QString>

// The press and release of one shortcut of one GlobalShortcuts portal session, from the portal's
// signals: Activated is the press, Deactivated the release. A held combination repeats Activated
// (KWin every 40 ms): only the first of a hold counts, as only a release after a press does.
class GlobalShortcutsSignals final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Only this session's signals of this shortcut count; a new session begins with it up.
    void setSession(const QString &sessionHandle, const QString &shortcutId);
    bool isHeld() const { return m_held; }

    void activated(const QDBusMessage &message);
    void deactivated(const QDBusMessage &message);

signals:
    void pressed();
    void released();

private:
    bool isOurs(const QDBusMessage &message) const;

    QString m_shortcutId;
    QString m_session;
    bool m_held = false;
};
