#include "platform/linux/sway/ActiveWindowsSway.h"

#include <QCoreApplication>

ActiveWindowsSway::ActiveWindowsSway(SwaySession session, std::chrono::milliseconds answerTimeout)
    : m_session(std::move(session)),
      m_commands(std::make_unique<SwayIpcConnection>(m_session.socketPath(), answerTimeout)),
      m_events(std::make_unique<SwayIpcConnection>(m_session.socketPath(), answerTimeout)),
      m_ownPid(QCoreApplication::applicationPid())
{
    QObject::connect(m_events.get(), &SwayIpcConnection::event, m_events.get(),
                     [this](const SwayIpcMessage &message) { handleEvent(message); });
    // Without the events the window in front is not followed: sway is asked again when next needed.
    for (SwayIpcConnection *connection : {m_commands.get(), m_events.get()})
        QObject::connect(connection, &SwayIpcConnection::ended, connection, [this] { connectionEnded(); });
}

ActiveWindowsSway::~ActiveWindowsSway()
{
    m_lifetime.end();
}

QCoro::Task<Problem> ActiveWindowsSway::open()
{
    if (!m_session.isRunning())
        co_return Problem::because(QStringLiteral("kein sway"));
    bool late = false;
    QCoro::Task<Problem> connecting = connectAndRead(&late);
    const Problem problem = co_await connecting;
    // A sway busy at the start (a late reply) stays the route: what it answers later serves.
    co_return late ? Problem::none() : problem;
}

QCoro::Task<Problem> ActiveWindowsSway::connectAndRead(bool *late) const
{
    const LifetimeToken alive = m_lifetime.token();
    m_connecting = true;
    const auto ended = [this, &alive](QString why) {
        if (alive)
            m_connecting = false;
        return Problem::because(std::move(why));
    };
    Problem problem = co_await m_commands->open();
    if (!alive)
        co_return ended(QStringLiteral("beendet"));
    const bool subscribed = m_events->isOpen();
    if (!problem)
        problem = co_await m_events->open();
    if (!alive)
        co_return ended(QStringLiteral("beendet"));
    if (problem)
        co_return ended(QStringLiteral("nicht erreichbar"));
    // The subscription's answer is not waited for: an event can only follow it.
    if (!subscribed)
        m_events->tell(SwayIpc::subscribe, QByteArrayLiteral("[\"window\",\"workspace\"]"));
    QCoro::Task<SwayIpcConnection::Reply> asking = m_commands->ask(SwayIpc::getTree, {});
    const SwayIpcConnection::Reply tree = co_await asking;
    if (!alive)
        co_return ended(QStringLiteral("beendet"));
    const QByteArray *payload = std::get_if<QByteArray>(&tree);
    if (!payload) {
        *late = std::get<QString>(tree) == SwayIpcConnection::noAnswer();
        co_return ended(*late ? QStringLiteral("antwortet nicht rechtzeitig") : QStringLiteral("nicht erreichbar"));
    }
    take(*payload);
    // The window in front now is the first one the user worked in.
    if (m_focused && m_focused->pid != m_ownPid && !m_lastOther)
        m_lastOther = WindowId(m_focused->id);
    m_connecting = false;
    m_open = true;
    co_return Problem::none();
}

void ActiveWindowsSway::askAgain() const
{
    if (m_open || m_connecting || !m_session.isRunning())
        return;
    reconnect();
}

QCoro::Task<> ActiveWindowsSway::reconnect() const
{
    bool late = false;
    // The connections are the source's own; asking again changes nothing the caller sees at once.
    QCoro::Task<Problem> connecting = connectAndRead(&late);
    (void)co_await connecting;
}

void ActiveWindowsSway::connectionEnded() const
{
    m_open = false;
}

void ActiveWindowsSway::take(const QByteArray &tree) const
{
    m_tree = tree;
    // A tree read before the latest event is older than what the event said.
    if (!m_readOwed)
        m_focused = SwayTree::focused(tree);
}

void ActiveWindowsSway::readTreeSoon() const
{
    if (m_reading) {
        m_readOwed = true;
        return;
    }
    readTree();
}

QCoro::Task<> ActiveWindowsSway::readTree() const
{
    const LifetimeToken alive = m_lifetime.token();
    m_reading = true;
    do {
        m_readOwed = false;
        QCoro::Task<SwayIpcConnection::Reply> asking = m_commands->ask(SwayIpc::getTree, {});
        const SwayIpcConnection::Reply reply = co_await asking;
        if (!alive)
            co_return;
        if (const QByteArray *tree = std::get_if<QByteArray>(&reply))
            take(*tree);
    } while (m_readOwed && m_open);
    m_reading = false;
}

std::optional<ActiveWindows::WindowId> ActiveWindowsSway::active() const
{
    drainEvents();
    if (!m_open || !m_focused)
        return std::nullopt;
    return WindowId(m_focused->id);
}

std::optional<ActiveWindows::WindowId> ActiveWindowsSway::lastOther() const
{
    drainEvents();
    return m_lastOther;
}

std::optional<ActiveWindows::WindowFacts> ActiveWindowsSway::facts(WindowId window) const
{
    drainEvents();
    if (!m_open)
        return std::nullopt;
    std::optional<SwayWindow> found;
    if (const auto seen = m_seen.constFind(qint64(window)); seen != m_seen.cend())
        found = *seen;
    else
        found = SwayTree::find(m_tree, qint64(window));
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
    if (!m_open || !m_commands->isOpen())
        return false;
    m_commands->tell(SwayIpc::runCommand, QStringLiteral("[con_id=%1] focus").arg(window).toUtf8());
    return true;
}

void ActiveWindowsSway::drainEvents() const
{
    askAgain();
    m_events->readWaiting();
    m_commands->readWaiting();
}

void ActiveWindowsSway::handleEvent(const SwayIpcMessage &message) const
{
    if (message.type == SwayIpc::workspaceEvent) {
        // The focus may have gone to an empty workspace, which names no window.
        readTreeSoon();
        return;
    }
    if (message.type != SwayIpc::windowEvent)
        return;
    const SwayTree::WindowEvent event = SwayTree::windowEvent(message.payload);
    if (!event.container)
        return;
    const WindowId id = WindowId(event.container->id);
    if (event.change == QLatin1String("close")) {
        m_seen.remove(event.container->id);
        if (m_lastOther == id)
            m_lastOther.reset();
        if (m_focused && m_focused->id == event.container->id)
            m_focused.reset();
    } else {
        m_seen.insert(event.container->id, *event.container);
    }
    if (event.change == QLatin1String("focus")) {
        m_focused = event.container;
        if (event.container->pid != m_ownPid)
            m_lastOther = id;
    }
    if (event.change == QLatin1String("focus") || event.change == QLatin1String("close")
        || event.change == QLatin1String("move")) {
        if (m_reading)
            m_readOwed = true;
        else
            readTree();
    }
}
