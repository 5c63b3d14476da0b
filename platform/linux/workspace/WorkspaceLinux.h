#pragma once

#include "platform/core/DesktopEntries.h"
#include "platform/core/Lifetime.h"
#include "platform/linux/workspace/ActiveWindows.h"
#include "platform/services/Workspace.h"

#include <QDateTime>
#include <QHash>

#include <chrono>
#include <memory>

// The workspace on Linux: the active window of one source (X11, sway, KWin, the accessibility bus)
// names the frontmost application through what the window says about its program; its identity
// comes from the desktop entries in the XDG data folders. Files are opened with the default
// handler (or the handler of a parent type) and shown through the file manager. Main thread only.
class WorkspaceLinux : public Workspace {
public:
    // ownWindows answers for our own windows (keepOnEveryDesktop, hasCompositor) where they are
    // not the source's, as our X11 windows through Xwayland on a Wayland desktop; without it the
    // source does.
    explicit WorkspaceLinux(std::unique_ptr<ActiveWindows> windows, std::unique_ptr<ActiveWindows> ownWindows = {});
    WorkspaceLinux(const WorkspaceLinux &) = delete;
    WorkspaceLinux &operator=(const WorkspaceLinux &) = delete;

    bool isAvailable() const override;
    std::optional<RunningApplication> frontmostApplication() const override;
    std::optional<RunningApplication> lastOtherApplication() const override;
    QCoro::Task<bool> activate(RunningApplication application) override;
    std::optional<RunningApplication> runningApplication(qint32 pid) const override;

    QCoro::Task<bool> openUrl(QUrl url) override;
    QCoro::Task<bool> openFile(QString path) override;
    QCoro::Task<bool> revealFile(QString path) override;
    void keepOnEveryDesktop(quintptr nativeWindow) override;
    bool hasCompositor() const override;

    // The desktop-file id the desktop names for the MIME type (xdg-mime, awaited within
    // handlerQueryTimeout), empty for none; none when it cannot be asked or does not answer.
    static QCoro::Task<std::optional<QString>> defaultHandler(QString mimeType);
    // Whether the desktop names a program for the MIME type; true when it cannot be asked.
    static QCoro::Task<bool> hasHandler(QString mimeType);
    static constexpr std::chrono::milliseconds handlerQueryTimeout{3000};

    // The application a window's facts name, among these desktop entries; flatpakId is the
    // sandbox's application id of the window's process, if any.
    static RunningApplication applicationOf(const ActiveWindows::WindowFacts &facts,
                                            const QList<DesktopEntries::Entry> &entries, const QString &flatpakId);

    // A process's name where no desktop entry names its program: the kernel's name of it, which is
    // cut to 15 bytes ("quillmar_deskto"), made whole from its program file or first argument.
    static QString processName(qint32 pid);
    // The same from what /proc tells: the kernel's name, the program file, the command line.
    static QString processName(const QString &kernelName, const QString &executable, const QByteArray &commandLine);

private:
    std::optional<RunningApplication> applicationOfWindow(ActiveWindows::WindowId window) const;
    const QList<DesktopEntries::Entry> &desktopEntries() const;

    std::unique_ptr<ActiveWindows> m_windows;
    std::unique_ptr<ActiveWindows> m_ownWindows;
    mutable QList<DesktopEntries::Entry> m_entries;
    mutable QHash<QString, QDateTime> m_entryFolderStamps;
    // Lets an activation that is still waiting see that the workspace is gone.
    Lifetime m_lifetime;
};
