#pragma once

#include "platform/core/NoteSink.h"
#include "platform/core/UniqueFd.h"
#include "platform/services/HotkeyTrigger.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <variant>

class QSocketNotifier;

// Holding the hotkey where the desktop reports no release (GNOME 43): the keyboards' event
// devices read directly, which needs an account that may read them (the group "input"). Listens
// only: no device is grabbed, every key still reaches the desktop. Follows keyboards plugged in
// and out while it runs.
class HotkeyTriggerEvdev final : public HotkeyTrigger {
    Q_OBJECT
public:
    // Why an entry of the device folder is not listened to.
    enum class Refusal { notAKeyboard, notReadable };
    using Opening = std::variant<UniqueFd, Refusal>;
    // Opens one entry ("event3") of the folder, relative to the folder's descriptor, as a
    // non-blocking keyboard to read.
    using DeviceOpener = std::function<Opening(int folderDescriptor, const QByteArray &entry)>;

    // The program's opener: a character device of the input subsystem, opened without following a
    // link, that has the letter keys.
    static Opening openKeyboard(int folderDescriptor, const QByteArray &entry);
    static QString defaultFolder() { return QStringLiteral("/dev/input"); }
    // Whether this account can read at least one keyboard in the folder now.
    static bool keyboardsReadable(const QString &folder = defaultFolder());

    explicit HotkeyTriggerEvdev(NoteSink notes, QString folder = defaultFolder(), DeviceOpener opener = &openKeyboard,
                                QObject *parent = nullptr);
    ~HotkeyTriggerEvdev() override;

    QString backendName() const override { return QStringLiteral("Tastatur-Geräte (evdev)"); }
    Reports reports() const override { return Reports::pressAndRelease; }
    // Opens every keyboard of the folder and watches it for new ones; the reason when none can
    // be read.
    QCoro::Task<Problem> start(TriggerHotkey hotkey) override;
    void stop() override;
    bool isActive() const override { return m_folder.isValid(); }

    // The keyboards listened to now.
    int deviceCount() const { return int(m_devices.size()); }

private:
    struct Device;
    enum class Scan { opened, noneReadable, noKeyboard };
    Scan scan();
    void readDevice(const QByteArray &entry);
    void folderChanged();
    void removeDevice(const QByteArray &entry, const QString &why);
    void addDevice(const QByteArray &entry, UniqueFd descriptor);
    void setDeviceDown(const QByteArray &entry, bool down);
    void deliver();

    NoteSink m_notes;
    QString m_folderPath;
    DeviceOpener m_opener;
    TriggerHotkey m_hotkey;
    UniqueFd m_folder;
    UniqueFd m_watch;
    std::unique_ptr<QSocketNotifier> m_watchNotifier;
    std::map<QByteArray, std::unique_ptr<Device>> m_devices;
    // Keyboards on which the hotkey is down: it is down while any one holds it.
    QSet<QByteArray> m_heldOn;
    enum class Signal { pressed, released, interrupted };
    QList<Signal> m_outbox;
    bool m_reportedDown = false;
    quint64 m_run = 0;
};
