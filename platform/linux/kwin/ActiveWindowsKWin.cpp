#include "platform/linux/kwin/ActiveWindowsKWin.h"

#include "platform/linux/dbus/SameUserCalls.h"
#include "platform/linux/kwin/KWinScriptFiles.h"

#include <QCoreApplication>
#include <QCoro/QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <QDir>

namespace {

const QString kKWinService = QStringLiteral("org.kde.KWin");
const QString kScriptingPath = QStringLiteral("/Scripting");
const QString kScriptingInterface = QStringLiteral("org.kde.kwin.Scripting");
constexpr std::chrono::milliseconds kCallTimeout{3000};

const QString kIntrospection = QStringLiteral(R"(<interface name="com.marrowgate.quillmar.ActiveWindow">
  <method name="Activated"><arg type="s"/><arg type="s"/><arg type="s"/><arg type="s"/><arg type="i"/></method>
  <method name="Removed"><arg type="s"/></method>
</interface>
)");

QString errorText(const QDBusMessage &reply)
{
    return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
}

QDBusMessage scripting(const QString &method)
{
    return QDBusMessage::createMethodCall(kKWinService, kScriptingPath, kScriptingInterface, method);
}

} // namespace

class ActiveWindowsKWin::Object final : public QDBusVirtualObject {
public:
    explicit Object(ActiveWindowsKWin &owner) : m_owner(owner) {}

    QString introspect(const QString &path) const override
    {
        return path == objectPath ? kIntrospection : QString();
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage || message.path() != objectPath)
            return false;
        const bool known = message.member() == KWinActiveWindowScript::activatedMethod
                           || message.member() == KWinActiveWindowScript::removedMethod;
        if (!known || (!message.interface().isEmpty() && message.interface() != KWinActiveWindowScript::interfaceName)) {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("Unbekannte Methode")));
            return true;
        }
        if (!SameUserCalls::admit(message, connection))
            return true;
        connection.send(message.createReply());
        if (message.member() == KWinActiveWindowScript::activatedMethod)
            m_owner.noteActivated(KWinActiveWindowScript::activated(message.arguments()));
        else
            m_owner.noteRemoved(KWinActiveWindowScript::removed(message.arguments()));
        return true;
    }

private:
    ActiveWindowsKWin &m_owner;
};

ActiveWindowsKWin::ActiveWindowsKWin(QDBusConnection bus)
    : m_bus(std::move(bus)), m_object(std::make_unique<Object>(*this)),
      m_ownPid(QCoreApplication::applicationPid())
{
    const QString pid = QString::number(m_ownPid);
    m_reportPlugin = QStringLiteral("quillmar-active-window-") + pid;
    m_activationPlugin = QStringLiteral("quillmar-activate-") + pid;
}

ActiveWindowsKWin::~ActiveWindowsKWin()
{
    m_lifetime.end();
    if (m_reportFile)
        unloadScriptNow(m_reportPlugin);
    if (m_activationFile)
        unloadScriptNow(m_activationPlugin);
    if (m_registered)
        m_bus.unregisterObject(objectPath);
}

QCoro::Task<Problem> ActiveWindowsKWin::open()
{
    if (m_open)
        co_return Problem::none();
    const LifetimeToken alive = m_lifetime.token();
    const Problem gone = Problem::because(QStringLiteral("beendet"));
    if (!m_bus.isConnected())
        co_return Problem::because(QStringLiteral("Keine Verbindung zum Sitzungsbus"));
    const QDBusPendingCall asking = m_bus.asyncCall(
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"))
            << kKWinService,
        int(kCallTimeout.count()));
    const QDBusMessage owned = co_await asking;
    if (!alive)
        co_return gone;
    if (owned.type() != QDBusMessage::ReplyMessage || !owned.arguments().value(0).toBool())
        co_return Problem::because(QStringLiteral("kein KWin"));
    if (!m_registered && !m_bus.registerVirtualObject(objectPath, m_object.get()))
        co_return Problem::because(QStringLiteral("Der Sitzungsbus nahm das Fenster-Objekt nicht an"));
    m_registered = true;
    const std::optional<QString> script = KWinActiveWindowScript::reportScript(m_bus.baseService(), objectPath);
    if (!script)
        co_return Problem::because(QStringLiteral("Unerwarteter Name auf dem Sitzungsbus: ") + m_bus.baseService());
    KWinScriptFiles::removeStale(QDir::tempPath());
    m_reportFile = KWinScriptFiles::write(QDir::tempPath(), *script);
    if (!m_reportFile)
        co_return Problem::because(QStringLiteral("Das KWin-Skript ließ sich nicht anlegen"));
    m_firstReport = std::make_shared<Awaited<bool>>();
    const std::shared_ptr<Awaited<bool>> firstReport = m_firstReport;
    // Made outside the co_await: GCC 12 destroys temporaries of a co_await expression twice.
    QCoro::Task<Problem> running = runScript(m_bus, m_reportFile->fileName(), m_reportPlugin);
    const Problem problem = co_await running;
    if (!alive)
        co_return gone;
    if (problem)
        co_return problem;
    const std::optional<bool> reported = co_await firstReport->wait(startTimeout);
    if (!alive)
        co_return gone;
    if (!reported)
        co_return Problem::because(QStringLiteral("Das KWin-Skript meldete sich nicht"));
    m_open = true;
    co_return Problem::none();
}

QCoro::Task<Problem> ActiveWindowsKWin::runScript(QDBusConnection bus, QString path, QString pluginName)
{
    // A copy left by an earlier run under the same name would keep the old file.
    const QDBusPendingCall unloading =
        bus.asyncCall(scripting(QStringLiteral("unloadScript")) << pluginName, int(kCallTimeout.count()));
    co_await unloading;
    const QDBusPendingCall loading =
        bus.asyncCall(scripting(QStringLiteral("loadScript")) << path << pluginName, int(kCallTimeout.count()));
    const QDBusMessage load = co_await loading;
    if (load.type() == QDBusMessage::ErrorMessage)
        co_return Problem::because(QStringLiteral("KWin lud das Skript nicht: ") + errorText(load));
    if (load.arguments().isEmpty() || load.arguments().first().toInt() < 0)
        co_return Problem::because(QStringLiteral("KWin lud das Skript nicht"));
    const QDBusPendingCall starting = bus.asyncCall(scripting(QStringLiteral("start")), int(kCallTimeout.count()));
    const QDBusMessage start = co_await starting;
    if (start.type() == QDBusMessage::ErrorMessage)
        co_return Problem::because(QStringLiteral("KWin startete das Skript nicht: ") + errorText(start));
    co_return Problem::none();
}

void ActiveWindowsKWin::unloadScriptNow(const QString &pluginName) const
{
    // At the end: waited for (bounded, without an event loop), so that KWin drops the script
    // before its file goes.
    (void)m_bus.call(scripting(QStringLiteral("unloadScript")) << pluginName, QDBus::Block, int(kCallTimeout.count()));
}

void ActiveWindowsKWin::noteActivated(const KWinActiveWindowScript::Client &client)
{
    if (m_firstReport)
        m_firstReport->give(true);
    if (client.id.isEmpty()) {
        m_active.reset();
        return;
    }
    auto known = m_ids.constFind(client.id);
    const WindowId id = known != m_ids.cend() ? *known : m_nextId++;
    m_ids.insert(client.id, id);
    m_clients.insert(id, client);
    m_active = id;
    if (client.pid != m_ownPid)
        m_lastOther = id;
}

void ActiveWindowsKWin::noteRemoved(const QString &clientId)
{
    const auto known = m_ids.constFind(clientId);
    if (known == m_ids.cend())
        return;
    const WindowId id = *known;
    m_ids.erase(known);
    m_clients.remove(id);
    if (m_active == id)
        m_active.reset();
    if (m_lastOther == id)
        m_lastOther.reset();
}

std::optional<ActiveWindows::WindowFacts> ActiveWindowsKWin::facts(WindowId window) const
{
    const auto client = m_clients.constFind(window);
    if (client == m_clients.cend())
        return std::nullopt;
    WindowFacts facts;
    facts.pid = client->pid;
    facts.appId = client->desktopFileName;
    facts.instance = client->resourceName;
    facts.className = client->resourceClass;
    return facts;
}

bool ActiveWindowsKWin::requestActivation(WindowId window) const
{
    const auto client = m_clients.constFind(window);
    if (!m_open || client == m_clients.cend())
        return false;
    const std::optional<QString> script = KWinActiveWindowScript::activationScript(client->id);
    if (!script)
        return false;
    // The script of the previous request has run: its file and its name make room for this one.
    m_activationFile = KWinScriptFiles::write(QDir::tempPath(), *script);
    if (!m_activationFile)
        return false;
    // Not waited for: the workspace watches for the window to become active.
    runScript(m_bus, m_activationFile->fileName(), m_activationPlugin);
    return true;
}
