#include "platform/linux/sway/ActiveWindowsSway.h"

#include "platform/linux/sway/SwayTree.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// sway answers within milliseconds; a compositor that does not within this is stuck.
constexpr int kAnswerTimeoutMs = 3000;

std::unique_ptr<QLocalSocket> connected(const QString &path)
{
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(path);
    if (!socket->waitForConnected(kAnswerTimeoutMs))
        return nullptr;
    return socket;
}

} // namespace

ActiveWindowsSway::ActiveWindowsSway(QString socketPath) : m_ownPid(QCoreApplication::applicationPid())
{
    if (socketPath.isEmpty())
        return;
    m_commands = connected(socketPath);
    if (!m_commands)
        return;
    m_events = connected(socketPath);
    if (m_events) {
        m_events->write(SwayIpcFrames::encode(SwayIpc::subscribe, QByteArrayLiteral("[\"window\"]")));
        QObject::connect(m_events.get(), &QLocalSocket::readyRead, m_events.get(), [this] { drainEvents(); });
    }
    // The window in front now is the first one the user worked in.
    if (const auto tree = exchange(SwayIpc::getTree, {}))
        if (const auto window = SwayTree::focused(*tree); window && window->pid != m_ownPid)
            m_lastOther = WindowId(window->id);
}

ActiveWindowsSway::~ActiveWindowsSway()
{
    if (m_events) {
        m_events->disconnect();
        m_events->abort();
    }
}

bool ActiveWindowsSway::isAvailable() const
{
    return m_commands && m_commands->state() == QLocalSocket::ConnectedState;
}

std::optional<QByteArray> ActiveWindowsSway::exchange(std::uint32_t type, const QByteArray &payload) const
{
    if (!isAvailable())
        return std::nullopt;
    m_commands->write(SwayIpcFrames::encode(type, payload));
    const QDeadlineTimer deadline(kAnswerTimeoutMs);
    for (;;) {
        if (auto message = m_commandFrames.next())
            return message->payload;
        if (!m_commandFrames.error().isEmpty()) {
            m_commands->abort();
            return std::nullopt;
        }
        if (deadline.hasExpired() || !m_commands->waitForReadyRead(int(deadline.remainingTime())))
            return std::nullopt;
        m_commandFrames.append(m_commands->readAll());
    }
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
    if (!m_events)
        return;
    m_eventFrames.append(m_events->readAll());
    while (auto message = m_eventFrames.next())
        handleEvent(*message);
    // A broken frame ends the stream: the last other window stays as last seen.
    if (!m_eventFrames.error().isEmpty() && m_events->state() != QLocalSocket::UnconnectedState)
        m_events->abort();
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
