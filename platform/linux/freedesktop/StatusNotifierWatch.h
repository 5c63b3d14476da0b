#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusServiceWatcher;

// Whether a StatusNotifier host takes tray items now: the watcher (org.kde.StatusNotifierWatcher)
// is on the session bus and says a host is registered. Read once when the watch is made, waiting
// for the answer, as Qt reads it when it makes its first tray icon; then followed without waiting:
// the watcher's owner, its host signals, the property asked again after each. Main thread only.
class StatusNotifierWatch final : public QObject {
    Q_OBJECT
public:
    static inline const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
    static inline const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

    explicit StatusNotifierWatch(QDBusConnection bus, QObject *parent = nullptr);
    ~StatusNotifierWatch() override;

    // Whether a host was registered when the watch was made.
    bool hadHostAtStart() const { return m_hadHostAtStart; }
    bool hasHost() const { return m_hasHost; }
    bool hasBus() const { return m_bus.isConnected(); }

signals:
    // hasHost() changed.
    void changed();

private:
    void ask();
    void set(bool hasHost);

    QDBusConnection m_bus;
    QDBusServiceWatcher *m_owner = nullptr;
    bool m_hadHostAtStart = false;
    bool m_hasHost = false;
    // An answer to an earlier question is dropped.
    quint64 m_question = 0;
};
