#include "platform/linux/sway/ActiveWindowsSway.h"

#include "platform/linux/sway/SwayTree.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

ActiveWindowsSway::ActiveWindowsSway(SwaySession session, std::chrono::milliseconds answerTimeout)
    : m_session(std::move(session)),
      m_commands(std::make_unique<SwayIpcConnection>(m_session.socketPath(), answerTimeout)),
      m_events(std::make_unique<SwayIpcConnection>(m_session.socketPath(), answerTimeout)),
      m_ownPid(QCoreApplication::applicationPid())
{
    QObject::connect(m_events.get(), &SwayIpcConnection::event, m_events.get(),
                     [this](const SwayIpcMessage &message) { handleEvent(message); });
}

ActiveWindowsSway::~ActiveWindowsSway()
{
    m_lifetime.end();
}

QCoro::Task<Problem> ActiveWindowsSway::open()
{
    const LifetimeToken alive = m_lifetime.token();
    if (!m_session.isRunning())
        co_return Problem::because(QStringLiteral("kein sway"));
    Problem problem = co_await m_commands->open();
    if (!alive)
        co_return Problem::because(QStringLiteral("beendet"));
    if (!problem)
        problem = co_await m_events->open();
    if (!alive)
        co_return Problem::because(QStringLiteral("beendet"));
    if (problem)
        co_return Problem::because(QStringLiteral("nicht erreichbar"));
    // The subscription's answer is not waited for: a window event can only follow it.
    m_events->tell(SwayIpc::subscribe, QByteArrayLiteral("[\"window\"]"));
    // The window in front now is the first one the user worked in.
    QCoro::Task<SwayIpcConnection::Reply> asking = m_commands->ask(SwayIpc::getTree, {});
    const SwayIpcConnection::Reply tree = co_await asking;
    if (!alive)
        co_return Problem::because(QStringLiteral("beendet"));
    if (const QByteArray *payload = std::get_if<QByteArray>(&tree)) {
        if (const auto window = SwayTree::focused(*payload); window && window->pid != m_ownPid && !m_lastOther)
            m_lastOther = WindowId(window->id);
    } else {
        co_return Problem::because(QStringLiteral("nicht erreichbar"));
    }
    m_open = true;
    co_return Problem::none();
}

std::optional<QByteArray> ActiveWindowsSway::exchange(std::uint32_t type, const QByteArray &payload) const
{
    if (!m_open)
        return std::nullopt;
    const SwayIpcConnection::Reply reply = m_commands->askNow(type, payload);
    if (const QByteArray *answer = std::get_if<QByteArray>(&reply))
        return *answer;
    return std::nullopt;
}

std::optional<ActiveWindows::WindowId> ActiveWindowsSway::active() const
{
    const auto tree = exchange(SwayIpc::getTree, {});
    if (!tree)
        return std::nullopt;
    const auto window = SwayTree::focused(*tree);
    return window ? std::optional<WindowId>(WindowId(window->id)) : std::nullopt;
}

std::optional<ActiveWindows::WindowId> ActiveWindowsSway::lastOther() const
{
    drainEvents();
    return m_lastOther;
}

std::optional<ActiveWindows::WindowFacts> ActiveWindowsSway::facts(WindowId window) const
{
    const auto tree = exchange(SwayIpc::getTree, {});
    if (!tree)
        return std::nullopt;
    const auto found = SwayTree::find(*tree, qint64(window));
    if (!found)
        return std::nullopt;
    WindowFacts facts;
    facts.pid = found->pid;
    facts.appId = found->appId;
    facts.instance = found->instance;
    facts.className = found->className;
    return facts;
}

bool ActiveWindowsSway::requestActivation(WindowId window) const
{
    const auto answer = exchange(SwayIpc::runCommand, QStringLiteral("[con_id=%1] focus").arg(window).toUtf8());
    if (!answer)
        return false;
    const QJsonArray results = QJsonDocument::fromJson(*answer).array();
    return !results.isEmpty() && results.first().toObject().value(QLatin1String("success")).toBool();
}

void ActiveWindowsSway::drainEvents() const
{
    m_events->readWaiting();
}

void ActiveWindowsSway::handleEvent(const SwayIpcMessage &message) const
{
    if (message.type != SwayIpc::windowEvent)
        return;
    const SwayTree::WindowEvent event = SwayTree::windowEvent(message.payload);
    if (!event.container)
        return;
    const WindowId id = WindowId(event.container->id);
    if (event.change == QLatin1String("focus") && event.container->pid != m_ownPid)
        m_lastOther = id;
    else if (event.change == QLatin1String("close") && m_lastOther == id)
        m_lastOther.reset();
}
