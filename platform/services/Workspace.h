#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

// A running application as the desktop knows it.
struct RunningApplication {
    qint32 processIdentifier = 0;
    // The application's name in the user's language; none when unknown.
    std::optional<QString> localizedName;
    // The application id: the desktop-entry id (reverse-DNS where the application has one, as
    // Flatpak applications do; otherwise the desktop file's base name); none when unknown.
    std::optional<QString> bundleIdentifier;
    // A terminal emulator (its desktop entry's category TerminalEmulator, or a well-known terminal
    // id): it pastes with Control+Shift+V.
    bool isTerminal = false;

    bool operator==(const RunningApplication &) const = default;
};

// The desktop workspace: which application is in front, which one the user worked in before one
// of our windows came forward, bringing that one back, and opening URLs and files.
// On Linux: the active window (X11's _NET_ACTIVE_WINDOW, sway's IPC, a KWin script, the
// accessibility bus on GNOME) → its process, its class or app id, the desktop entry.
class Workspace {
public:
    // How long activate() waits for the desktop to name the application active.
    static constexpr std::chrono::milliseconds activationTimeout{1000};

    virtual ~Workspace() = default;

    virtual bool isAvailable() const = 0;
    // The application of the active window; none without a window manager or active window.
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;
    // The application of the window that was active last and belongs to another process: the one
    // the user works in, even while one of our windows is in front. Followed from the moment the
    // workspace is made; none when no such window was active since or it has closed.
    virtual std::optional<RunningApplication> lastOtherApplication() const = 0;
    // Asks the desktop to make the window of lastOtherApplication() active again, if it is still
    // that application, and waits up to activationTimeout until the desktop names it active.
    // False when there is no such window, the request could not be made, or it did not come
    // forward in time.
    virtual QCoro::Task<bool> activate(RunningApplication application) = 0;
    // A running process by id; none when it has ended.
    virtual std::optional<RunningApplication> runningApplication(qint32 pid) const = 0;

    // Opens the URL with the user's default handler; false when nothing could open it. Awaited:
    // which program serves a type is asked of a helper of the desktop, which may take its time.
    virtual QCoro::Task<bool> openUrl(QUrl url) = 0;
    virtual QCoro::Task<bool> openFile(QString path) = 0;
    // Shows the file selected in the file manager (or its folder when no file manager can select).
    virtual QCoro::Task<bool> revealFile(QString path) = 0;

    // Asks the window manager to show the not yet shown window on every virtual desktop and to keep
    // it out of the task bar and the pager (a floating panel). Call before each show: the window
    // manager forgets it when the window is hidden.
    virtual void keepOnEveryDesktop(quintptr nativeWindow) = 0;
    // Whether a compositing manager runs: without one, a window's transparent pixels show black.
    virtual bool hasCompositor() const = 0;
};
