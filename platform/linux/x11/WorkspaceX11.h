#pragma once

#include "platform/core/DesktopEntries.h"
#include "platform/core/Lifetime.h"
#include "platform/linux/x11/ActiveWindowX11.h"
#include "platform/services/Workspace.h"

#include <QDateTime>
#include <QHash>

#include <chrono>

// The workspace on X11: the active window names the frontmost application through _NET_WM_PID and
// WM_CLASS; its identity comes from the desktop entries in the XDG data folders. Files are opened
// with the default handler and shown through the file manager. Main thread only.
class WorkspaceX11 : public Workspace {
public:
    WorkspaceX11() = default;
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

    // Whether the desktop names a program for the MIME type (xdg-mime); true when it cannot be asked.
    static bool hasHandler(const QString &mimeType);
    static constexpr std::chrono::milliseconds handlerQueryTimeout{3000};

private:
    std::optional<RunningApplication> applicationOfWindow(unsigned long window) const;
    const QList<DesktopEntries::Entry> &desktopEntries() const;

    ActiveWindowX11 m_windows;
    mutable QList<DesktopEntries::Entry> m_entries;
    mutable QHash<QString, QDateTime> m_entryFolderStamps;
    // Lets an activation that is still waiting see that the workspace is gone.
    Lifetime m_lifetime;
};
