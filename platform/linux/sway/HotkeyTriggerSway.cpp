#include "platform/linux/sway/HotkeyTriggerSway.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>

namespace {

// sway answers a command within milliseconds; a compositor that does not within this is stuck.
constexpr int kAnswerTimeoutMs = 3000;

} // namespace

HotkeyTriggerSway::HotkeyTriggerSway(QString socketPath, QObject *parent)
    : HotkeyTrigger(parent), m_socketPath(std::move(socketPath)),
      m_word(QStringLiteral("quillmar-") + QString::number(QCoreApplication::applicationPid()))
{
}

HotkeyTriggerSway::~HotkeyTriggerSway()
{
    stop();
}

QString HotkeyTriggerSway::socketPathFromEnvironment()
{
    return qEnvironmentVariable("SWAYSOCK");
}

Problem HotkeyTriggerSway::start(const TriggerHotkey &hotkey)
{
    stop();
    if (m_socketPath.isEmpty())
        return Problem::because(QStringLiteral("Kein sway-IPC-Socket (SWAYSOCK ist nicht gesetzt)"));
    if (const Problem problem = connectSockets()) {
        closeSockets();
        return problem;
    }
    SwayHotkeyBindings bindings(hotkey, m_word);
    if (const Problem problem = runCommands(bindings.bindCommands())) {
        closeSockets();
        return problem;
    }
    m_bindings = std::move(bindings);
    return Problem::none();
}

void HotkeyTriggerSway::stop()
{
    // A binding sway no longer holds (a reload came first) is refused; either way it is gone.
    if (m_bindings && m_commands && m_commands->state() == QLocalSocket::ConnectedState)
        (void)runCommands(m_bindings->unbindCommands());
    m_bindings.reset();
    closeSockets();
}

Problem HotkeyTriggerSway::connectSockets()
{
    m_commandFrames = {};
    m_eventFrames = {};
    m_commands = std::make_unique<QLocalSocket>();
    m_commands->connectToServer(m_socketPath);
    if (!m_commands->waitForConnected(kAnswerTimeoutMs))
        return Problem::because(QStringLiteral("sway-IPC nicht erreichbar: ") + m_commands->errorString());

    m_events = std::make_unique<QLocalSocket>();
    m_events->connectToServer(m_socketPath);
    if (!m_events->waitForConnected(kAnswerTimeoutMs))
        return Problem::because(QStringLiteral("sway-IPC nicht erreichbar: ") + m_events->errorString());
    m_events->write(SwayIpcFrames::encode(SwayIpc::subscribe, QByteArrayLiteral("[\"binding\",\"workspace\"]")));
    const QDeadlineTimer deadline(kAnswerTimeoutMs);
    std::optional<SwayIpcMessage> reply;
    while (!(reply = m_eventFrames.next())) {
        if (!m_eventFrames.error().isEmpty())
            return Problem::because(m_eventFrames.error());
        if (deadline.hasExpired() || !m_events->waitForReadyRead(int(deadline.remainingTime())))
            return Problem::because(QStringLiteral("sway beantwortete das Abonnement nicht"));
        m_eventFrames.append(m_events->readAll());
    }
    if (reply->type != SwayIpc::subscribe
        || !QJsonDocument::fromJson(reply->payload).object().value(QLatin1String("success")).toBool())
        return Problem::because(QStringLiteral("sway lehnte das Abonnement der Tastenereignisse ab"));

    connect(m_events.get(), &QLocalSocket::readyRead, this, &HotkeyTriggerSway::readEvents);
    connect(m_events.get(), &QLocalSocket::disconnected, this,
            [this] { lose(QStringLiteral("Verbindung zu sway beendet")); });
    // Events that came with the answer.
    readEvents();
    return Problem::none();
}

std::variant<SwayIpcMessage, QString> HotkeyTriggerSway::exchange(std::uint32_t type, const QByteArray &payload)
{
    m_commands->write(SwayIpcFrames::encode(type, payload));
    const QDeadlineTimer deadline(kAnswerTimeoutMs);
    while (true) {
        if (auto message = m_commandFrames.next())
            return *message;
        if (!m_commandFrames.error().isEmpty())
            return m_commandFrames.error();
        if (deadline.hasExpired() || !m_commands->waitForReadyRead(int(deadline.remainingTime())))
            return QStringLiteral("sway antwortete nicht");
        m_commandFrames.append(m_commands->readAll());
    }
}

Problem HotkeyTriggerSway::runCommands(const QStringList &commands)
{
    for (const QString &command : commands) {
        const auto answer = exchange(SwayIpc::runCommand, command.toUtf8());
        if (const QString *reason = std::get_if<QString>(&answer))
            return Problem::because(*reason);
        if (const Problem problem = SwayHotkeyBindings::commandResult(std::get<SwayIpcMessage>(answer).payload))
            return problem;
    }
    return Problem::none();
}

void HotkeyTriggerSway::readEvents()
{
    if (!m_events)
        return;
    m_eventFrames.append(m_events->readAll());
    while (auto message = m_eventFrames.next()) {
        handleEvent(*message);
        if (!m_events)
            return;
    }
    if (!m_eventFrames.error().isEmpty())
        lose(m_eventFrames.error());
}

void HotkeyTriggerSway::handleEvent(const SwayIpcMessage &message)
{
    if (!m_bindings)
        return;
    if (message.type == SwayIpc::bindingEvent) {
        switch (m_bindings->edge(message.payload)) {
        case SwayHotkeyBindings::Edge::pressed:
            emit pressed();
            break;
        case SwayHotkeyBindings::Edge::released:
            emit released();
            break;
        case SwayHotkeyBindings::Edge::none:
            break;
        }
        return;
    }
    // A reload reads the configuration again and drops the bindings added over IPC.
    if (message.type == SwayIpc::workspaceEvent && SwayHotkeyBindings::isReload(message.payload)) {
        if (const Problem problem = runCommands(m_bindings->bindCommands()))
            lose(QStringLiteral("Nach dem Neuladen von sway: ") + problem.reason());
    }
}

void HotkeyTriggerSway::lose(const QString &reason)
{
    if (!m_bindings)
        return;
    m_bindings.reset();
    // Closing from inside the socket's own signal: let it finish first.
    if (m_events)
        m_events.release()->deleteLater();
    if (m_commands)
        m_commands.release()->deleteLater();
    emit registrationLost(reason);
}

void HotkeyTriggerSway::closeSockets()
{
    if (m_events) {
        m_events->disconnect(this);
        m_events->abort();
    }
    m_events.reset();
    if (m_commands)
        m_commands->abort();
    m_commands.reset();
}
