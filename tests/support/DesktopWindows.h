#pragma once

#include <QRect>
#include <QStringList>
#include <QtGlobal>

#include <vector>

// What the window manager of the harness's X server shows, as another program sees it.
namespace DesktopWindows {

// Whether the window manager names this X window the active one (_NET_ACTIVE_WINDOW).
bool activeWindowIs(quint64 window);
// Whether the active window (_NET_ACTIVE_WINDOW) is one of this process's (_NET_WM_PID).
bool activeWindowBelongsTo(qint64 pid);

// The mapped, viewable windows of a process, found by _NET_WM_PID, in root coordinates; none
// without an X server.
std::vector<QRect> viewableWindowsOf(qint64 pid);
// The titles (_NET_WM_NAME) of those windows.
QStringList viewableWindowTitlesOf(qint64 pid);

} // namespace DesktopWindows
