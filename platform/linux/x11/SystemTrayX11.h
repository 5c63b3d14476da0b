#pragma once

#include <memory>

class X11Display;

// Whether an XEmbed tray takes icons on this X screen now: a tray manager owns the screen's
// selection _NET_SYSTEM_TRAY_S<n>. Asked on a connection of its own, opened at the first question.
class SystemTrayX11 {
public:
    SystemTrayX11();
    ~SystemTrayX11();
    SystemTrayX11(const SystemTrayX11 &) = delete;
    SystemTrayX11 &operator=(const SystemTrayX11 &) = delete;

    // False without an X display.
    bool hasManager() const;

private:
    mutable std::unique_ptr<X11Display> m_display;
    mutable unsigned long m_selection = 0;
};
