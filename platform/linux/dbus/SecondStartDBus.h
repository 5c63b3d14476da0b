#pragma once

#include "platform/core/Problem.h"
#include "platform/linux/dbus/BusNameClaim.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <variant>

// The running program's answer to a second start, on the session bus: the second copy finds the
// running one by its name (as its lock finds it on disk), asks Reopen and ends. Where no tray
// serves, the running copy opens its settings, the user's only way in; elsewhere the tray's menu
// is that way, and the second copy says where it runs. Only the user's own processes are answered.
class SecondStartDBus final : public QObject {
    Q_OBJECT
public:
    static inline const QString serviceName = QStringLiteral("com.marrowgate.quillmar");
    static inline const QString objectPath = QStringLiteral("/com/marrowgate/quillmar/Program");
    static inline const QString interfaceName = QStringLiteral("com.marrowgate.quillmar.Program");
    static inline const QString methodName = QStringLiteral("Reopen");

    // showsSettings: whether this copy opens its settings for a second start now (no tray serves);
    // asked as each call comes, before the answer.
    SecondStartDBus(QDBusConnection bus, std::function<bool()> showsSettings, QObject *parent = nullptr);
    ~SecondStartDBus() override;

    // Takes the name and offers Reopen; the reason when the bus refuses.
    Problem serve();
    bool isServing() const { return m_serving; }

    // The second copy's side: true when the running copy opens its settings, false when its tray
    // serves, and why when none answered (no bus, no running copy on it, no answer in time).
    static std::variant<bool, QString> askRunningCopy(QDBusConnection bus);

signals:
    // After the answer to a call that said yes: the caller need not wait for the window.
    void settingsRequested();

private:
    class Object;
    QDBusConnection m_bus;
    BusNameClaim m_name;
    std::function<bool()> m_showsSettings;
    std::unique_ptr<Object> m_object;
    bool m_serving = false;
};
