#pragma once

#include "platform/services/DesktopReport.h"

// What each desktop reports today, as the program's routes fill it, for the shots of the
// Permissions tab and the set-up window.
namespace DesktopReports {

inline DesktopReport::Need fieldReading()
{
    return {DesktopReport::fieldReading, QStringLiteral("AT-SPI"), {}};
}

inline DesktopReport::Need tray(const QString &route)
{
    return {DesktopReport::tray, route, {}};
}

// No tray host: stock GNOME Shell, a sway without a tray bar.
inline DesktopReport::Need noTray()
{
    return {DesktopReport::tray, {},
            QStringLiteral("Keiner gefunden – Quillmar noch einmal starten (etwa aus dem Anwendungsmenü) öffnet die "
                           "Einstellungen")};
}

inline DesktopReport x11()
{
    return {QStringLiteral("X11"),
            {{DesktopReport::hotkey, QStringLiteral("XInput2 (X11)"), {}},
             {DesktopReport::paste, QStringLiteral("XTest (X11)"), {}},
             {DesktopReport::clipboard, QStringLiteral("X11"), {}},
             {DesktopReport::frontmost, QStringLiteral("_NET_ACTIVE_WINDOW (X11)"), {}},
             {DesktopReport::overlay, QStringLiteral("X11-Fenster"), {}},
             tray(QStringLiteral("XEmbed-Infobereich")),
             fieldReading()}};
}

inline DesktopReport wayland(const QString &desktop, std::vector<DesktopReport::Need> chosen)
{
    DesktopReport report{desktop, std::move(chosen)};
    report.needs.push_back(fieldReading());
    return report;
}

// With a bar that shows a tray (swaybar, waybar).
inline DesktopReport sway()
{
    return wayland(QStringLiteral("sway (Wayland)"),
                   {{DesktopReport::hotkey, QStringLiteral("sway-IPC"), {}},
                    {DesktopReport::paste, QStringLiteral("virtuelle Tastatur"), {}},
                    {DesktopReport::clipboard, QStringLiteral("wlr-data-control"), {}},
                    {DesktopReport::frontmost, QStringLiteral("sway-IPC"), {}},
                    {DesktopReport::overlay, QStringLiteral("wlr-layer-shell"), {}},
                    tray(QStringLiteral("StatusNotifier-Host"))});
}

inline DesktopReport swayWithoutTrayBar()
{
    DesktopReport report = sway();
    report.needs[5] = noTray();
    return report;
}

inline DesktopReport kdePlasma()
{
    return wayland(QStringLiteral("KDE Plasma (Wayland)"),
                   {{DesktopReport::hotkey, QStringLiteral("GlobalShortcuts-Portal"), {}},
                    {DesktopReport::paste, QStringLiteral("RemoteDesktop-Portal"), {}},
                    {DesktopReport::clipboard, QStringLiteral("wlr-data-control"), {}},
                    {DesktopReport::frontmost, QStringLiteral("KWin-Skript"), {}},
                    {DesktopReport::overlay, QStringLiteral("wlr-layer-shell"), {}},
                    tray(QStringLiteral("StatusNotifier-Host"))});
}

// KDE Plasma without the GlobalShortcuts portal (Plasma before 5.27): no route binds the hotkey.
inline DesktopReport kdePlasmaWithoutShortcuts()
{
    DesktopReport report = kdePlasma();
    report.needs[0] = {DesktopReport::hotkey, {},
                       QStringLiteral("Dieser Desktop bindet den Hotkey nicht; das Diktat über das Symbol im Infobereich "
                                      "starten und beenden")};
    return report;
}

// Stock GNOME Shell, without an AppIndicator extension.
inline DesktopReport gnome43()
{
    return wayland(QStringLiteral("GNOME (Wayland)"),
                   {{DesktopReport::hotkey, QStringLiteral("GNOME-Tastenkürzel"),
                     QStringLiteral("nur Umschalten; Halten über die Tastatur-Geräte (Einstellungen → Allgemein)")},
                    {DesktopReport::paste, QStringLiteral("Mutter-Fernsteuerung"), {}},
                    {DesktopReport::clipboard, QStringLiteral("X11 über Xwayland"), {}},
                    {DesktopReport::frontmost, QStringLiteral("Barrierefreiheit (AT-SPI)"),
                     QStringLiteral("nur für Programme, die ihr aktives Fenster melden; "
                                    "„An Cursorposition einfügen“ holt das Programm nicht nach vorn")},
                    {DesktopReport::overlay, QStringLiteral("X11-Fenster über Xwayland"), {}},
                    noTray()});
}

} // namespace DesktopReports
