#include "platform/linux/kwin/ActiveWindowsKWin.h"

#include "platform/linux/dbus/DBusWait.h"
#include "platform/linux/dbus/SameUserCalls.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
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

// A script file only we can read and write, removed when it ends.
std::unique_ptr<QTemporaryFile> scriptFile(const QString &text)
{
    auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/quillmar-kwin-XXXXXX.js"));
    if (!file->open())
        return nullptr;
    file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = text.toUtf8();
    if (file->write(bytes) != bytes.size() || !file->flush())
        return nullptr;
    return file;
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
    if (m_reportFile)
        unloadScript(m_reportPlugin);
    if (m_activationFile)
        unloadScript(m_activationPlugin);
    if (m_registered)
        m_bus.unregisterObject(objectPath);
}

Problem ActiveWindowsKWin::open()
{
    if (m_open)
        return Problem::none();
    if (!m_bus.isConnected())
        return Problem::because(QStringLiteral("Keine Verbindung zum Sitzungsbus"));
    if (!m_bus.interface()->isServiceRegistered(kKWinService).value())
        return Problem::because(QStringLiteral("kein KWin"));
    if (!m_registered && !m_bus.registerVirtualObject(objectPath, m_object.get()))
        return Problem::because(QStringLiteral("Der Sitzungsbus nahm das Fenster-Objekt nicht an"));
    m_registered = true;
    const std::optional<QString> script = KWinActiveWindowScript::reportScript(m_bus.baseService(), objectPath);
    if (!script)
        return Problem::because(QStringLiteral("Unerwarteter Name auf dem Sitzungsbus: ") + m_bus.baseService());
    m_reportFile = scriptFile(*script);
    if (!m_reportFile)
        return Problem::because(QStringLiteral("Das KWin-Skript ließ sich nicht anlegen"));
    if (const Problem problem = runScript(m_reportFile->fileName(), m_reportPlugin))
        return problem;
    if (!DBusWait::until([this] { return m_reported; }, startTimeout))
        return Problem::because(QStringLiteral("Das KWin-Skript meldete sich nicht"));
    m_open = true;
    return Problem::none();
}

Problem ActiveWindowsKWin::runScript(const QString &path, const QString &pluginName) const
{
    // A copy left by an earlier run under the same name would keep the old file.
    unloadScript(pluginName);
    const QDBusMessage load = DBusWait::call(
        m_bus,
        QDBusMessage::createMethodCall(kKWinService, kScriptingPath, kScriptingInterface, QStringLiteral("loadScript"))
            << path << pluginName,
        kCallTimeout);
    if (load.type() == QDBusMessage::ErrorMessage)
        return Problem::because(QStringLiteral("KWin lud das Skript nicht: ") + DBusWait::errorText(load));
    if (load.arguments().isEmpty() || load.arguments().first().toInt() < 0)
        return Problem::because(QStringLiteral("KWin lud das Skript nicht"));
    const QDBusMessage start = DBusWait::call(
        m_bus, QDBusMessage::createMethodCall(kKWinService, kScriptingPath, kScriptingInterface, QStringLiteral("start")),
        kCallTimeout);
    if (start.type() == QDBusMessage::ErrorMessage)
        return Problem::because(QStringLiteral("KWin startete das Skript nicht: ") + DBusWait::errorText(start));
    return Problem::none();
}

void ActiveWindowsKWin::unloadScript(const QString &pluginName) const
{
    (void)DBusWait::call(m_bus,
                         QDBusMessage::createMethodCall(kKWinService, kScriptingPath, kScriptingInterface,
                                                        QStringLiteral("unloadScript"))
                             << pluginName,
                         kCallTimeout);
}

void ActiveWindowsKWin::noteActivated(const KWinActiveWindowScript::Client &client)
{
    m_reported = true;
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
    m_activationFile = scriptFile(*script);
    if (!m_activationFile)
        return false;
    return !runScript(m_activationFile->fileName(), m_activationPlugin);
}
