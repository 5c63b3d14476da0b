#pragma once

#include <QString>

#include <vector>

// What this desktop serves of each need, as the user is told it (the Permissions tab, the set-up
// window, the diagnostics): the desktop's name, and per need the route chosen at start or what
// is missing. A plain value; the program fills it from the routes it chose.
struct DesktopReport {
    struct Need {
        // German, as the user reads it: "Hotkey", "Einfügen", …
        QString name;
        // The route serving it, short ("sway-IPC", "virtuelle Tastatur"); empty when none does.
        QString route;
        // What is missing and what the user can do; may also qualify a route that serves only in
        // part ("nur Umschalten").
        QString missing;

        bool isServed() const { return !route.isEmpty(); }
        // "sway-IPC", "fehlt – …", or the route with its limit.
        QString summary() const;
        bool operator==(const Need &) const = default;
    };

    static inline const QString hotkey = QStringLiteral("Hotkey");
    static inline const QString paste = QStringLiteral("Einfügen");
    static inline const QString clipboard = QStringLiteral("Zwischenablage");
    static inline const QString frontmost = QStringLiteral("Vordergrund-Programm");
    static inline const QString overlay = QStringLiteral("Einblendung");
    static inline const QString tray = QStringLiteral("Infobereich");
    static inline const QString fieldReading = QStringLiteral("Eingabefeld lesen");

    // "KDE Plasma (Wayland)", "sway (Wayland)", "GNOME (Wayland)", "X11".
    QString desktop;
    std::vector<Need> needs;

    // The name from XDG_CURRENT_DESKTOP (a colon-separated list, "ubuntu:GNOME"), whether sway's
    // socket is named, and whether the session is Wayland.
    static QString desktopName(const QString &currentDesktop, bool swaySocket, bool wayland);
    // The needs no route serves, in their order.
    std::vector<Need> unserved() const;
    // The need of that name; an empty one when the report has none.
    Need need(const QString &name) const;
    bool operator==(const DesktopReport &) const = default;
};
