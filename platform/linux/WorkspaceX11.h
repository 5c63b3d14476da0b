#pragma once

#include "platform/services/Workspace.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

#include <chrono>
#include <memory>

// The workspace on X11: the active window (_NET_ACTIVE_WINDOW, needs a window manager) names the
// frontmost application through _NET_WM_PID and WM_CLASS; its identity comes from the desktop
// entries in the XDG data folders. Own Xlib connection, opened when the workspace is made: from
// then on it follows changes of _NET_ACTIVE_WINDOW on the root window to remember the last active
// window of another process, and activates it again with an EWMH request. Main thread only.
class WorkspaceX11 : public Workspace {
public:
    WorkspaceX11();
    ~WorkspaceX11() override;
    WorkspaceX11(const WorkspaceX11 &) = delete;
    WorkspaceX11 &operator=(const WorkspaceX11 &) = delete;

    bool isAvailable() const override;
    std::optional<RunningApplication> frontmostApplication() const override;
    std::optional<RunningApplication> lastOtherApplication() const override;
    QCoro::Task<bool> activate(RunningApplication application) override;
    std::optional<RunningApplication> runningApplication(qint32 pid) const override;

    bool openUrl(const QUrl &url) override;
    bool openFile(const QString &path) override;
    bool revealFile(const QString &path) override;
    void keepOnEveryDesktop(quintptr nativeWindow) override;
    bool hasCompositor() const override;

    // One desktop entry, as far as the workspace needs it.
    struct DesktopEntry {
        QString id;           // file base name without ".desktop"
        QString name;         // Name in the user's language
        QString startupWMClass;
        bool terminalEmulator = false; // Categories has TerminalEmulator
    };
    // Whether the desktop names a program for the MIME type (xdg-mime); true when it cannot be asked.
    static bool hasHandler(const QString &mimeType);
    static constexpr std::chrono::milliseconds handlerQueryTimeout{3000};

    // The entries of these folders (later folders lose to earlier ones with the same id).
    static QList<DesktopEntry> readDesktopEntries(const QStringList &folders, const QString &localeName);
    // The entry for a window's WM_CLASS instance and class: StartupWMClass first, then the file
    // name, both without regard to case.
    static std::optional<DesktopEntry> matchDesktopEntry(const QList<DesktopEntry> &entries, const QString &instance,
                                                         const QString &className);
    // Whether a window is a terminal emulator's: its entry says so, or, without an entry, one of
    // its names is a well-known terminal's.
    static bool isTerminal(const std::optional<DesktopEntry> &entry, const QStringList &names);

private:
    struct Connection;
    Connection *connection() const;
    // Handles the events that have arrived: a change of the active window is noted at once.
    void drainEvents() const;
    void drainSoon() const;
    void noteActiveWindow() const;
    std::optional<RunningApplication> applicationOfWindow(unsigned long window) const;
    const QList<DesktopEntry> &desktopEntries() const;

    mutable std::unique_ptr<Connection> m_connection;
    mutable bool m_connectionFailed = false;
    mutable QList<DesktopEntry> m_entries;
    mutable QHash<QString, QDateTime> m_entryFolderStamps;
    // Lets an activation that is still waiting see that the workspace is gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
