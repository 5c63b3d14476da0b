#include "platform/linux/dbus/OwnBusMethod.h"

#include "platform/linux/dbus/SameUserCalls.h"

#include <QDBusMessage>
#include <QDBusVirtualObject>

class OwnBusMethod::Object final : public QDBusVirtualObject {
public:
    Object(Names names, QString introspection, std::function<QVariantList()> answer)
        : m_names(std::move(names)), m_introspection(std::move(introspection)), m_answer(std::move(answer))
    {
    }

    QString introspect(const QString &path) const override
    {
        return path == m_names.path ? m_introspection : QString();
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage || message.path() != m_names.path)
            return false;
        if (message.member() != m_names.method
            || (!message.interface().isEmpty() && message.interface() != m_names.interface)) {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("Unbekannte Methode")));
            return true;
        }
        if (!SameUserCalls::admit(message, connection))
            return true;
        connection.send(message.createReply(m_answer()));
        return true;
    }

private:
    Names m_names;
    QString m_introspection;
    std::function<QVariantList()> m_answer;
};

OwnBusMethod::OwnBusMethod(QDBusConnection bus, Names names, QString introspection, std::function<QVariantList()> answer)
    : m_bus(bus), m_path(names.path), m_name(std::move(bus), names.service),
      m_object(std::make_unique<Object>(std::move(names), std::move(introspection), std::move(answer)))
{
}

OwnBusMethod::~OwnBusMethod()
{
    unserve();
}

Problem OwnBusMethod::serve(const QString &refusal)
{
    if (m_serving)
        return Problem::none();
    if (!m_bus.isConnected())
        return Problem::because(QStringLiteral("Keine Verbindung zum Sitzungsbus"));
    if (!m_bus.registerVirtualObject(m_path, m_object.get()))
        return Problem::because(refusal);
    if (const Problem problem = m_name.take()) {
        m_bus.unregisterObject(m_path);
        return problem;
    }
    m_serving = true;
    return Problem::none();
}

void OwnBusMethod::unserve()
{
    if (!m_serving)
        return;
    m_name.release();
    m_bus.unregisterObject(m_path);
    m_serving = false;
}
