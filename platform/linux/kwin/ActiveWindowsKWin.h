#pragma once

#include "platform/core/Awaited.h"
#include "platform/core/Lifetime.h"
#include "platform/core/Problem.h"
#include "platform/linux/kwin/KWinActiveWindowScript.h"
#include "platform/linux/workspace/ActiveWindows.h"

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QHash>
#include <QTemporaryFile>

#include <memory>

// The active window on KWin (Plasma on Wayland), which tells no client: a KWin script of ours,
// loaded over org.kde.KWin /Scripting, reports each activated and each closed client to an object
// of ours on the session bus; a second script, run per request, activates a client. The scripts
// live in private temporary files of this process (`KWinScriptFiles`) and are unloaded when this
// ends. Windows are numbers we give KWin's client ids. Main thread only.
class ActiveWindowsKWin final : public ActiveWindows {
public:
    static inline const QString objectPath = QStringLiteral("/com/marrowgate/quillmar/ActiveWindow");
    // How long the reporting script may take to send its first report.
    static constexpr std::chrono::milliseconds startTimeout{2000};

    explicit ActiveWindowsKWin(QDBusConnection bus);
    ~ActiveWindowsKWin() override;
    ActiveWindowsKWin(const ActiveWindowsKWin &) = delete;
    ActiveWindowsKWin &operator=(const ActiveWindowsKWin &) = delete;

    // Loads the reporting script and awaits its first report, without blocking the thread; the
    // reason when KWin is not there or the script does not report. Removes the script files an
    // earlier run left behind first.
    QCoro::Task<Problem> open();

    bool isAvailable() const override { return m_open; }
    std::optional<WindowId> active() const override { return m_active; }
    std::optional<WindowId> lastOther() const override { return m_lastOther; }
    std::optional<WindowFacts> facts(WindowId window) const override;
    bool requestActivation(WindowId window) const override;
    // The reports arrive through the event loop.
    void drainEvents() const override {}
    // Our windows are X11 ones; KWin reads their hints there.
    void keepOnEveryDesktop(quintptr) const override {}
    bool hasCompositor() const override { return true; }

private:
    class Object;
    void noteActivated(const KWinActiveWindowScript::Client &client);
    void noteRemoved(const QString &clientId);
    // Loads and starts a script file under the plugin name; the reason when KWin refuses.
    static QCoro::Task<Problem> runScript(QDBusConnection bus, QString path, QString pluginName);
    void unloadScriptNow(const QString &pluginName) const;

    mutable QDBusConnection m_bus;
    std::unique_ptr<Object> m_object;
    bool m_registered = false;
    bool m_open = false;
    // The first report of the reporting script, which open() awaits.
    std::shared_ptr<Awaited<bool>> m_firstReport;
    QString m_reportPlugin, m_activationPlugin;
    std::unique_ptr<QTemporaryFile> m_reportFile;
    mutable std::unique_ptr<QTemporaryFile> m_activationFile;
    qint64 m_ownPid = 0;

    QHash<QString, WindowId> m_ids;
    QHash<WindowId, KWinActiveWindowScript::Client> m_clients;
    WindowId m_nextId = 1;
    std::optional<WindowId> m_active, m_lastOther;
    Lifetime m_lifetime;
};
