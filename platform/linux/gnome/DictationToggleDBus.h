#pragma once

#include "platform/core/Problem.h"
#include "platform/linux/dbus/BusNameClaim.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <memory>

// The running program's "start or end the dictation" on the session bus, for a desktop that can
// only run a command on a key (GNOME's custom shortcuts): the command is the program itself with
// `argument`, which calls Toggle here and ends.
class DictationToggleDBus final : public QObject {
    Q_OBJECT
public:
    static inline const QString serviceName = QStringLiteral("com.marrowgate.quillmar");
    static inline const QString objectPath = QStringLiteral("/com/marrowgate/quillmar/Dictation");
    static inline const QString interfaceName = QStringLiteral("com.marrowgate.quillmar.Dictation");
    static inline const QString methodName = QStringLiteral("Toggle");
    // The program's command-line argument that asks the running copy to toggle.
    static constexpr const char *argument = "--diktat-umschalten";

    explicit DictationToggleDBus(QDBusConnection bus, QObject *parent = nullptr);
    ~DictationToggleDBus() override;

    // Takes the name and offers Toggle; the reason when the bus refuses (another copy holds it).
    Problem serve();
    void unserve();
    bool isServing() const { return m_serving; }

    // The client side: asks the running program to toggle; the reason when none answers.
    static Problem requestToggle(QDBusConnection bus);

signals:
    // A call of Toggle from a process of this user.
    void toggleRequested();

private:
    class Object;
    QDBusConnection m_bus;
    // Shared with the answer to a second start, which holds the same name for the whole run.
    BusNameClaim m_name;
    std::unique_ptr<Object> m_object;
    bool m_serving = false;
};
