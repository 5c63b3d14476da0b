#include "platform/linux/dbus/BusNameClaim.h"

#include <map>
#include <utility>

namespace {

// How many claims of this process hold each name on each connection.
std::map<std::pair<QString, QString>, int> &claims()
{
    static std::map<std::pair<QString, QString>, int> counts;
    return counts;
}

} // namespace

BusNameClaim::BusNameClaim(QDBusConnection bus, QString name) : m_bus(std::move(bus)), m_name(std::move(name)) {}

BusNameClaim::~BusNameClaim()
{
    release();
}

Problem BusNameClaim::take()
{
    if (m_held)
        return Problem::none();
    if (!m_bus.isConnected())
        return Problem::because(QStringLiteral("Keine Verbindung zum Sitzungsbus"));
    const std::pair<QString, QString> key{m_bus.name(), m_name};
    if (claims()[key] == 0 && !m_bus.registerService(m_name)) {
        claims().erase(key);
        return Problem::because(QStringLiteral("Der Name ") + m_name + QStringLiteral(" ist schon vergeben"));
    }
    ++claims()[key];
    m_held = true;
    return Problem::none();
}

void BusNameClaim::release()
{
    if (!m_held)
        return;
    m_held = false;
    const auto it = claims().find({m_bus.name(), m_name});
    if (it == claims().end() || --it->second > 0)
        return;
    claims().erase(it);
    m_bus.unregisterService(m_name);
}
