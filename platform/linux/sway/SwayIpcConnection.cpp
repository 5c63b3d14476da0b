#include "platform/linux/sway/SwayIpcConnection.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

namespace {

bool isEvent(std::uint32_t type)
{
    return (type & 0x80000000u) != 0;
}

QString unreachable(const QLocalSocket &socket)
{
    return QStringLiteral("sway-IPC nicht erreichbar: ") + socket.errorString();
}

} // namespace

SwayIpcConnection::SwayIpcConnection(QString socketPath, std::chrono::milliseconds answerTimeout, QObject *parent)
    : QObject(parent), m_path(std::move(socketPath)), m_timeout(answerTimeout)
{
}

SwayIpcConnection::~SwayIpcConnection()
{
    m_lifetime.end();
    answerAll(noAnswer());
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        // It may be the socket whose signal is being handled right now.
        m_socket.release()->deleteLater();
    }
}

QString SwayIpcConnection::noAnswer()
{
    return QStringLiteral("sway antwortete nicht");
}

bool SwayIpcConnection::isOpen() const
{
    return m_socket && m_socket->state() == QLocalSocket::ConnectedState;
}

void SwayIpcConnection::connectSocket()
{
    m_frames = {};
    m_socket = std::make_unique<QLocalSocket>();
    connect(m_socket.get(), &QLocalSocket::readyRead, this, &SwayIpcConnection::readAvailable);
    connect(m_socket.get(), &QLocalSocket::disconnected, this,
            [this] { giveUp(QStringLiteral("Verbindung zu sway beendet"), true); });
    m_socket->connectToServer(m_path);
}

QCoro::Task<Problem> SwayIpcConnection::open()
{
    const LifetimeToken alive = m_lifetime.token();
    if (isOpen())
        co_return Problem::none();
    if (m_path.isEmpty())
        co_return Problem::because(QStringLiteral("Kein sway-IPC-Socket (SWAYSOCK ist nicht gesetzt)"));
    connectSocket();
    if (m_socket->state() == QLocalSocket::ConnectingState) {
        auto connected = std::make_shared<Awaited<bool>>();
        const std::weak_ptr<Awaited<bool>> waiting = connected;
        connect(m_socket.get(), &QLocalSocket::connected, m_socket.get(),
                [waiting] { giveIfAwaited(waiting, true); });
        connect(m_socket.get(), &QLocalSocket::errorOccurred, m_socket.get(),
                [waiting] { giveIfAwaited(waiting, false); });
        co_await connected->wait(m_timeout);
        if (!alive)
            co_return Problem::because(QStringLiteral("sway-IPC: Verbindung aufgegeben"));
    }
    if (!isOpen()) {
        const Problem problem = Problem::because(m_socket ? unreachable(*m_socket) : noAnswer());
        giveUp(problem.reason(), false);
        co_return problem;
    }
    m_wasOpened = true;
    co_return Problem::none();
}

QCoro::Task<SwayIpcConnection::Reply> SwayIpcConnection::ask(std::uint32_t type, QByteArray payload)
{
    if (!isOpen())
        co_return noAnswer();
    auto answer = std::make_shared<Awaited<Reply>>();
    m_pending.push_back({type, answer});
    m_socket->write(SwayIpcFrames::encode(type, payload));
    const std::optional<Reply> reply = co_await answer->wait(m_timeout);
    co_return reply ? *reply : Reply(noAnswer());
}

SwayIpcConnection::Reply SwayIpcConnection::askNow(std::uint32_t type, const QByteArray &payload)
{
    if (!isOpen() && m_wasOpened) {
        connectSocket();
        if (!m_socket->waitForConnected(int(m_timeout.count()))) {
            const QString reason = unreachable(*m_socket);
            giveUp(reason, false);
            return reason;
        }
    }
    if (!isOpen())
        return noAnswer();
    auto answer = std::make_shared<Awaited<Reply>>();
    m_pending.push_back({type, answer});
    m_socket->write(SwayIpcFrames::encode(type, payload));
    const LifetimeToken alive = m_lifetime.token();
    const QDeadlineTimer deadline(m_timeout);
    while (!answer->isGiven()) {
        if (!isOpen() || deadline.hasExpired() || !m_socket->waitForReadyRead(int(deadline.remainingTime())))
            break;
        readAvailable();
        if (!alive)
            return noAnswer();
    }
    return answer->value() ? *answer->value() : Reply(noAnswer());
}

void SwayIpcConnection::tell(std::uint32_t type, const QByteArray &payload)
{
    if (!isOpen())
        return;
    m_pending.push_back({type, {}});
    m_socket->write(SwayIpcFrames::encode(type, payload));
}

void SwayIpcConnection::close()
{
    answerAll(noAnswer());
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    if (m_socket->state() == QLocalSocket::ConnectedState) {
        // A few hundred bytes into an idle local socket: written at once, or bounded.
        m_socket->flush();
        if (m_socket->bytesToWrite() > 0)
            m_socket->waitForBytesWritten(int(m_timeout.count()));
    }
    m_socket->abort();
    m_socket.release()->deleteLater();
}

void SwayIpcConnection::readAvailable()
{
    if (!m_socket)
        return;
    const LifetimeToken alive = m_lifetime.token();
    m_frames.append(m_socket->readAll());
    while (auto message = m_frames.next()) {
        if (!handle(*message, alive))
            return;
    }
    if (!m_frames.error().isEmpty())
        giveUp(m_frames.error(), true);
}

bool SwayIpcConnection::handle(const SwayIpcMessage &message, const LifetimeToken &alive)
{
    if (isEvent(message.type)) {
        emit event(message);
        return alive && m_socket;
    }
    if (m_pending.empty()) {
        giveUp(QStringLiteral("sway-IPC: Antwort ohne Anfrage"), true);
        return false;
    }
    const Pending request = m_pending.front();
    m_pending.pop_front();
    if (request.type != message.type) {
        giveIfAwaited(request.answer, Reply(QStringLiteral("sway-IPC: Antwort auf eine andere Anfrage")));
        giveUp(QStringLiteral("sway-IPC: Antworten aus dem Takt geraten"), true);
        return false;
    }
    giveIfAwaited(request.answer, Reply(message.payload));
    return true;
}

void SwayIpcConnection::answerAll(const QString &reason)
{
    std::deque<Pending> pending;
    pending.swap(m_pending);
    for (const Pending &request : pending)
        giveIfAwaited(request.answer, Reply(reason));
}

void SwayIpcConnection::giveUp(const QString &reason, bool announce)
{
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    m_socket->abort();
    // Often inside one of the socket's own signals.
    m_socket.release()->deleteLater();
    m_frames = {};
    answerAll(reason);
    if (announce)
        emit ended(reason);
}
