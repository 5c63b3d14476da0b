#include "platform/linux/workspace/WorkspaceLinux.h"

#include "platform/core/Clock.h"
#include "platform/linux/freedesktop/DesktopEntryLaunch.h"
#include "platform/linux/freedesktop/FileRevealDBus.h"

#include <QCoreApplication>
#include <QCoro/QCoroProcess>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

namespace {

// A Flatpak sandbox names its application in /.flatpak-info.
QString flatpakId(qint32 pid)
{
    QFile info(QStringLiteral("/proc/%1/root/.flatpak-info").arg(pid));
    if (!info.open(QIODevice::ReadOnly))
        return {};
    bool inApplication = false;
    while (!info.atEnd()) {
        const QString line = QString::fromUtf8(info.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inApplication = line == QLatin1String("[Application]");
        else if (inApplication && line.startsWith(QLatin1String("name=")))
            return line.mid(5).trimmed();
    }
    return {};
}

// The kernel keeps a process's name in 16 bytes with its NUL (TASK_COMM_LEN).
constexpr qsizetype kKernelNameBytes = 15;
// A command line read to find its first argument; a path longer than this names no program.
constexpr qint64 kCommandLineBytes = 4096;

std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

WorkspaceLinux::WorkspaceLinux(std::unique_ptr<ActiveWindows> windows, std::unique_ptr<ActiveWindows> ownWindows)
    : m_windows(std::move(windows)), m_ownWindows(std::move(ownWindows))
{
}

bool WorkspaceLinux::isAvailable() const
{
    return m_windows->isAvailable();
}

std::optional<RunningApplication> WorkspaceLinux::frontmostApplication() const
{
    const std::optional<ActiveWindows::WindowId> active = m_windows->active();
    return active ? applicationOfWindow(*active) : std::nullopt;
}

std::optional<RunningApplication> WorkspaceLinux::lastOtherApplication() const
{
    const std::optional<ActiveWindows::WindowId> other = m_windows->lastOther();
    return other ? applicationOfWindow(*other) : std::nullopt;
}

QCoro::Task<bool> WorkspaceLinux::activate(RunningApplication application)
{
    const std::optional<ActiveWindows::WindowId> target = m_windows->lastOther();
    if (!target)
        co_return false;
    const std::optional<RunningApplication> remembered = applicationOfWindow(*target);
    if (!remembered || *remembered != application || !m_windows->requestActivation(*target))
        co_return false;

    // The request is only a wish: done once the window manager names the window active.
    Clock &clock = Clock::system();
    const qint64 deadline = clock.monotonicMs() + activationTimeout.count();
    const LifetimeToken alive = m_lifetime.token();
    for (;;) {
        if (m_windows->active() == target)
            co_return true;
        if (clock.monotonicMs() >= deadline)
            co_return false;
        co_await clock.sleep(std::chrono::milliseconds(20));
        if (!alive)
            co_return false;
        m_windows->drainEvents();
    }
}

std::optional<RunningApplication> WorkspaceLinux::applicationOfWindow(ActiveWindows::WindowId window) const
{
    const std::optional<ActiveWindows::WindowFacts> facts = m_windows->facts(window);
    if (!facts)
        return std::nullopt;
    RunningApplication app = applicationOf(*facts, desktopEntries(), facts->pid > 0 ? flatpakId(facts->pid) : QString());
    if (!app.localizedName && app.processIdentifier > 0)
        app.localizedName = nonEmpty(processName(app.processIdentifier));
    return app;
}

QString WorkspaceLinux::processName(qint32 pid)
{
    const QString folder = QStringLiteral("/proc/%1/").arg(pid);
    QFile comm(folder + QStringLiteral("comm"));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    const QString kernelName = QString::fromUtf8(comm.readAll()).trimmed();
    // Another user's program file is not shown to us; its command line is.
    const QString executable = QFile::symLinkTarget(folder + QStringLiteral("exe"));
    QFile cmdline(folder + QStringLiteral("cmdline"));
    const QByteArray commandLine = cmdline.open(QIODevice::ReadOnly) ? cmdline.read(kCommandLineBytes) : QByteArray();
    return processName(kernelName, executable, commandLine);
}

QString WorkspaceLinux::processName(const QString &kernelName, const QString &executable, const QByteArray &commandLine)
{
    if (kernelName.toUtf8().size() < kKernelNameBytes)
        return kernelName;
    QString file = executable;
    // A program file replaced while it runs (an update) is named so.
    const QString deleted = QStringLiteral(" (deleted)");
    if (file.endsWith(deleted))
        file.chop(deleted.size());
    const QString firstArgument = QString::fromUtf8(commandLine.left(commandLine.indexOf('\0')));
    // A script's kernel name is its own, its program file the interpreter's: the name that begins
    // as the kernel's is the one.
    for (const QString &candidate : {QFileInfo(file).fileName(), QFileInfo(firstArgument).fileName()}) {
        if (candidate.size() > kernelName.size() && candidate.startsWith(kernelName))
            return candidate;
    }
    return kernelName;
}

RunningApplication WorkspaceLinux::applicationOf(const ActiveWindows::WindowFacts &facts,
                                                 const QList<DesktopEntries::Entry> &entries, const QString &flatpakId)
{
    RunningApplication app;
    app.processIdentifier = facts.pid;

    std::optional<DesktopEntries::Entry> entry = DesktopEntries::match(entries, facts.instance, facts.className);
    if (!entry && !facts.appId.isEmpty())
        entry = DesktopEntries::match(entries, facts.appId, facts.appId);
    QString id = flatpakId;
    if (id.isEmpty())
        id = facts.gtkApplicationId;
    if (id.isEmpty()) {
        id = facts.kdeDesktopFile;
        if (id.endsWith(QLatin1String(".desktop")))
            id.chop(8);
    }
    if (id.isEmpty() && entry)
        id = entry->id;
    // An app id no entry matched is still the program's own name for itself.
    if (id.isEmpty())
        id = facts.appId;
    app.bundleIdentifier = nonEmpty(id);

    QString name = entry ? entry->name : QString();
    if (name.isEmpty() && !id.isEmpty()) {
        for (const DesktopEntries::Entry &candidate : entries)
            if (candidate.id == id)
                name = candidate.name;
    }
    if (name.isEmpty())
        name = facts.className;
    app.localizedName = nonEmpty(name);
    app.isTerminal = DesktopEntries::isTerminal(entry, {id, facts.instance, facts.className, facts.appId});
    return app;
}

std::optional<RunningApplication> WorkspaceLinux::runningApplication(qint32 pid) const
{
    if (pid <= 0 || !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)))
        return std::nullopt;
    if (auto front = frontmostApplication(); front && front->processIdentifier == pid)
        return front;
    RunningApplication app;
    app.processIdentifier = pid;
    app.bundleIdentifier = nonEmpty(flatpakId(pid));
    app.localizedName = nonEmpty(processName(pid));
    return app;
}

QCoro::Task<std::optional<QString>> WorkspaceLinux::defaultHandler(QString mimeType)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty())
        co_return std::nullopt;
    // Owned by the frame: the helper ends with it, however the wait ends.
    auto query = std::make_unique<QProcess>();
    query->start(tool, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    auto process = qCoro(*query);
    QCoro::Task<bool> finishing = process.waitForFinished(handlerQueryTimeout);
    const bool finished = co_await finishing;
    if (!finished || query->exitStatus() != QProcess::NormalExit)
        co_return std::nullopt;
    co_return QString::fromLocal8Bit(query->readAllStandardOutput().trimmed());
}

QCoro::Task<bool> WorkspaceLinux::hasHandler(QString mimeType)
{
    QCoro::Task<std::optional<QString>> asking = defaultHandler(std::move(mimeType));
    const std::optional<QString> handler = co_await asking;
    co_return !handler || !handler->isEmpty();
}

// xdg-open starts at once even when no program handles the type, and then fails unseen: ask first.
QCoro::Task<bool> WorkspaceLinux::openUrl(QUrl url)
{
    if (!url.isValid())
        co_return false;
    if (url.isLocalFile()) {
        QCoro::Task<bool> opening = openFile(url.toLocalFile());
        co_return co_await opening;
    }
    QCoro::Task<bool> asking = hasHandler(QStringLiteral("x-scheme-handler/") + url.scheme());
    co_return co_await asking && QDesktopServices::openUrl(url);
}

QCoro::Task<bool> WorkspaceLinux::openFile(QString path)
{
    const QFileInfo info(path);
    if (!info.exists())
        co_return false;
    if (info.isDir()) {
        QCoro::Task<bool> asking = hasHandler(QStringLiteral("inode/directory"));
        co_return co_await asking && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
    // The file's own type, then the types it belongs to (the log's text/x-log is text/plain), as
    // GNOME and KDE choose a program for it; many desktops name one for text/plain only.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    const QStringList types = QStringList{type.name()} + type.allAncestors();
    for (const QString &candidate : types) {
        QCoro::Task<std::optional<QString>> asking = defaultHandler(candidate);
        const std::optional<QString> handler = co_await asking;
        if (!handler)
            co_return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        if (handler->isEmpty())
            continue;
        if (candidate == type.name())
            co_return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        // xdg-open itself looks at the file's own type alone on most desktops: start the program
        // named for the parent type ourselves.
        co_return DesktopEntryLaunch::launch(handler->section(u';', 0, 0), info.absoluteFilePath());
    }
    co_return false;
}

QCoro::Task<bool> WorkspaceLinux::revealFile(QString path)
{
    // A file manager on the bus shows the file; without one, the folder opens with the program
    // named for folders, and without either there is nothing to show it with. The bus is asked
    // only when no program is named for folders.
    if (QFileInfo::exists(path)) {
        QCoro::Task<bool> asking = hasHandler(QStringLiteral("inode/directory"));
        if (!co_await asking && !FileRevealDBus::hasFileManager())
            co_return false;
    }
    co_return FileRevealDBus::reveal(path);
}

bool WorkspaceLinux::hasCompositor() const
{
    return (m_ownWindows ? *m_ownWindows : *m_windows).hasCompositor();
}

void WorkspaceLinux::keepOnEveryDesktop(quintptr nativeWindow)
{
    (m_ownWindows ? *m_ownWindows : *m_windows).keepOnEveryDesktop(nativeWindow);
}

const QList<DesktopEntries::Entry> &WorkspaceLinux::desktopEntries() const
{
    // Read again only when a folder changed, so a capture costs a few stat calls.
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    QHash<QString, QDateTime> stamps;
    for (const QString &folder : folders)
        stamps.insert(folder, QFileInfo(folder).lastModified());
    if (stamps != m_entryFolderStamps) {
        m_entries = DesktopEntries::readFolders(folders, QLocale().name());
        m_entryFolderStamps = stamps;
    }
    return m_entries;
}
