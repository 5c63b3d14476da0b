#pragma once

#include "platform/core/Lifetime.h"
#include "platform/linux/gnome/DictationToggleDBus.h"
#include "platform/linux/gnome/GnomeCustomKeybinding.h"
#include "platform/linux/gnome/PressRepeatFilter.h"
#include "platform/services/HotkeyTrigger.h"

#include <QDBusConnection>
#include <QString>

// The hotkey on GNOME 43, which has no route for a key's press and release: a custom shortcut of
// the program's own whose command is the program itself asking the running copy, over the session
// bus, to toggle. Each press starts or ends the dictation. Only GNOME's shell grabs the keys of
// these shortcuts: without it on the bus nothing is written, since nothing would ever run it.
class HotkeyTriggerGnome final : public HotkeyTrigger {
    Q_OBJECT
public:
    // programPath: this program's executable, absolute (QCoreApplication::applicationFilePath()).
    HotkeyTriggerGnome(QDBusConnection bus, QString programPath, QObject *parent = nullptr);
    ~HotkeyTriggerGnome() override;

    QString backendName() const override { return QStringLiteral("GNOME-Tastenkürzel"); }
    Reports reports() const override { return Reports::pressOnly; }
    // The reason also when GNOME's shell (org.gnome.Shell) is not on the bus.
    QCoro::Task<Problem> start(TriggerHotkey hotkey) override;
    void stop() override;
    bool isActive() const override { return m_keybinding.isInstalled(); }

    // The command GNOME runs on the key.
    QString command() const;
    // GNOME's key repeat delay (org.gnome.desktop.peripherals.keyboard), 500 ms where unset.
    static std::chrono::milliseconds repeatDelay();

private:
    QDBusConnection m_bus;
    QString m_programPath;
    DictationToggleDBus m_toggle;
    GnomeCustomKeybinding m_keybinding;
    PressRepeatFilter m_repeats;
    quint64 m_run = 0;
    Lifetime m_lifetime;
};
