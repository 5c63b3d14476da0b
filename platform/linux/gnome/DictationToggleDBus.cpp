#include "platform/linux/gnome/DictationToggleDBus.h"

#include "platform/linux/dbus/SameUserCalls.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>

namespace {

constexpr int kCallTimeoutMs = 2000;

const QString kIntrospection = QStringLiteral(R"(<interface name="com.marrowgate.quillmar.Dictation">
  <method name="Toggle"/>
</interface>
)");

} // namespace

class DictationToggleDBus::Object final : public QDBusVirtualObject {
public:
    explicit Object(DictationToggleDBus &owner) : m_owner(owner) {}

    QString introspect(const QString &path) const override
    {
        return path == objectPath ? kIntrospection : QString();
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage || message.path() != objectPath)
            return false;
        if (message.member() != methodName
            || (!message.interface().isEmpty() && message.interface() != interfaceName)) {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("Unbekannte Methode")));
            return true;
        }
        if (!SameUserCalls::admit(message, connection))
            return true;
        connection.send(message.createReply());
        emit m_owner.toggleRequested();
        return true;
    }

private:
    DictationToggleDBus &m_owner;
};

DictationToggleDBus::DictationToggleDBus(QDBusConnection bus, QObject *parent)
    : QObject(parent), m_bus(bus), m_name(std::move(bus), serviceName), m_object(std::make_unique<Object>(*this))
{
}

DictationToggleDBus::~DictationToggleDBus()
{
    unserve();
}

Problem DictationToggleDBus::serve()
{
    if (m_serving)
        return Problem::none();
    if (!m_bus.isConnected())
        return Problem::because(QStringLiteral("Keine Verbindung zum Sitzungsbus"));
    if (!m_bus.registerVirtualObject(objectPath, m_object.get()))
        return Problem::because(QStringLiteral("Der Sitzungsbus nahm das Umschalten nicht an"));
    if (const Problem problem = m_name.take()) {
        m_bus.unregisterObject(objectPath);
        return problem;
    }
    m_serving = true;
    return Problem::none();
}

void DictationToggleDBus::unserve()
{
    if (!m_serving)
        return;
    m_name.release();
    m_bus.unregisterObject(objectPath);
    m_serving = false;
}

Problem DictationToggleDBus::requestToggle(QDBusConnection bus)
{
    if (!bus.isConnected())
        return Problem::because(QStringLiteral("Keine Verbindung zum Sitzungsbus"));
    const QDBusMessage reply = bus.call(
        QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, methodName), QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return Problem::because(QStringLiteral("Quillmar läuft nicht oder antwortet nicht: ") + reply.errorMessage());
    return Problem::none();
}
