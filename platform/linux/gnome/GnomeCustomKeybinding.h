#pragma once

#include "platform/core/Problem.h"
#include "platform/services/HotkeyTrigger.h"

#include <QString>
#include <QStringList>

// The program's own entry among GNOME's custom keyboard shortcuts (gnome-settings-daemon's media
// keys): written beside the user's entries, which stay as they are, and removed again. GNOME runs
// its command when the key goes down, and again while it is held; nothing at the release.
class GnomeCustomKeybinding {
public:
    static inline const QString listSchema = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
    static inline const QString entrySchema = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding");
    static inline const QString entryPath =
        QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/quillmar/");

    // "<Super><Shift>d", "0x6c" (AltGr alone): the shortcut in the accelerator syntax mutter reads.
    static QString accelerator(const TriggerHotkey &hotkey);
    // The program itself with the toggle argument, as GNOME's launcher reads a desktop entry's
    // Exec line: each "%" doubled (it starts a field code there), then quoted for GLib's
    // shell-like parsing (no shell runs it, but a quote in the path must not split it).
    static QString command(const QString &programPath, const QString &argument);
    // The entries' list with ours at the end, once; and without it.
    static QStringList withOurs(QStringList entries);
    static QStringList withoutOurs(QStringList entries);

    // Whether GNOME's media-keys schemas are installed here.
    static bool isAvailable();
    Problem install(const QString &name, const QString &accelerator, const QString &command);
    void remove();
    bool isInstalled() const { return m_installed; }

private:
    bool m_installed = false;
};
