#pragma once

#include "platform/linux/workspace/ActiveWindows.h"

class AccessibilityAtspi;

// The active window as the accessibility bus names it (a window in state ACTIVE), for a Wayland
// desktop that tells no client which window is in front (GNOME). Only a process and its program
// name are known, and no window can be activated: windows are process ids. Programs that do not
// mark their active window (GTK 3 gedit on sway) stay unseen, and the last other program is the
// one seen at the last look, not followed. Main thread only.
class ActiveWindowsAtspi final : public ActiveWindows {
public:
    explicit ActiveWindowsAtspi(const AccessibilityAtspi &accessibility);

    bool isAvailable() const override;
    std::optional<WindowId> active() const override;
    std::optional<WindowId> lastOther() const override;
    std::optional<WindowFacts> facts(WindowId window) const override;
    bool requestActivation(WindowId) const override { return false; }
    void drainEvents() const override {}
    void keepOnEveryDesktop(quintptr) const override {}
    bool hasCompositor() const override { return true; }

private:
    const AccessibilityAtspi &m_accessibility;
    mutable std::optional<qint32> m_lastPid;
    mutable QString m_lastName;
};
