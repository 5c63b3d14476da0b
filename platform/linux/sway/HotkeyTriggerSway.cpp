#include "platform/linux/sway/HotkeyTriggerSway.h"

#include "platform/linux/sway/SwayIpcConnection.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

Problem overtaken()
{
    return Problem::because(QStringLiteral("Durch einen neueren Start ersetzt"));
}

} // namespace

HotkeyTriggerSway::HotkeyTriggerSway(SwaySession session, QObject *parent)
    : HotkeyTrigger(parent), m_session(std::move(session)),
      m_word(QStringLiteral("quillmar-") + QString::number(QCoreApplication::applicationPid()))
{
}

HotkeyTriggerSway::~HotkeyTriggerSway()
{
    stop();
    m_lifetime.end();
}

QCoro::Task<Problem> HotkeyTriggerSway::start(TriggerHotkey hotkey)
{
    stop();
    const quint64 run = m_run;
    const LifetimeToken alive = m_lifetime.token();
    if (!m_session.isRunning())
        co_return Problem::because(QStringLiteral("Kein sway-IPC-Socket (SWAYSOCK ist nicht gesetzt)"));
    m_commands = std::make_unique<SwayIpcConnection>(m_session.socketPath());
    m_events = std::make_unique<SwayIpcConnection>(m_session.socketPath());
    const auto current = [&] { return alive && run == m_run; };

    Problem problem = co_await m_commands->open();
    if (!current())
        co_return overtaken();
    if (!problem)
        problem = co_await m_events->open();
    if (!current())
        co_return overtaken();
    if (!problem) {
        connect(m_events.get(), &SwayIpcConnection::event, this, &HotkeyTriggerSway::handleEvent);
        // Made outside the co_await: GCC 12 destroys temporaries of a co_await expression twice.
        QCoro::Task<SwayIpcConnection::Reply> subscribing =
            m_events->ask(SwayIpc::subscribe, QByteArrayLiteral("[\"binding\",\"workspace\"]"));
        const SwayIpcConnection::Reply reply = co_await subscribing;
        if (!current())
            co_return overtaken();
        if (const QString *reason = std::get_if<QString>(&reply))
            problem = Problem::because(*reason == SwayIpcConnection::noAnswer()
                                           ? QStringLiteral("sway beantwortete das Abonnement nicht")
                                           : *reason);
        else if (!QJsonDocument::fromJson(std::get<QByteArray>(reply)).object().value(QLatin1String("success")).toBool())
            problem = Problem::because(QStringLiteral("sway lehnte das Abonnement der Tastenereignisse ab"));
    }
    if (problem) {
        closeConnections();
        co_return problem;
    }
    // Held from the first command on, so that a stop() meanwhile removes what sway took.
    m_bindings = SwayHotkeyBindings(hotkey, m_word);
    QCoro::Task<Problem> binding = runCommands(m_bindings->bindCommands(), run);
    problem = co_await binding;
    if (!current())
        co_return overtaken();
    if (problem) {
        // The first of the two may have been taken.
        stop();
        co_return problem;
    }
    connect(m_events.get(), &SwayIpcConnection::ended, this,
            [this] { lose(QStringLiteral("Verbindung zu sway beendet")); });
    m_bound = true;
    co_return Problem::none();
}

void HotkeyTriggerSway::stop()
{
    ++m_run;
    // A binding sway no longer holds (a reload came first) is refused; either way it is gone.
    // Waited for (sway answers within microseconds, bounded by the answer timeout), so that the
    // next start's binding of the same key, on a connection of its own, cannot come first.
    if (m_bindings && m_commands && m_commands->isOpen()) {
        for (const QString &command : m_bindings->unbindCommands())
            (void)m_commands->askNow(SwayIpc::runCommand, command.toUtf8());
    }
    m_bindings.reset();
    m_bound = false;
    closeConnections();
}

QCoro::Task<Problem> HotkeyTriggerSway::runCommands(QStringList commands, quint64 run)
{
    const LifetimeToken alive = m_lifetime.token();
    for (const QString &command : commands) {
        if (!alive || run != m_run || !m_commands)
            co_return overtaken();
        QCoro::Task<SwayIpcConnection::Reply> asking = m_commands->ask(SwayIpc::runCommand, command.toUtf8());
        const SwayIpcConnection::Reply reply = co_await asking;
        if (const QString *reason = std::get_if<QString>(&reply))
            co_return Problem::because(*reason);
        if (const Problem problem = SwayHotkeyBindings::commandResult(std::get<QByteArray>(reply)))
            co_return problem;
    }
    co_return Problem::none();
}

void HotkeyTriggerSway::handleEvent(const SwayIpcMessage &message)
{
    if (!m_bound)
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
    if (message.type == SwayIpc::workspaceEvent && SwayHotkeyBindings::isReload(message.payload))
        bindAgain(m_run);
}

QCoro::Task<> HotkeyTriggerSway::bindAgain(quint64 run)
{
    const LifetimeToken alive = m_lifetime.token();
    QCoro::Task<Problem> binding = runCommands(m_bindings->bindCommands(), run);
    const Problem problem = co_await binding;
    if (!alive || run != m_run)
        co_return;
    if (problem)
        lose(QStringLiteral("Nach dem Neuladen von sway: ") + problem.reason());
}

void HotkeyTriggerSway::lose(const QString &reason)
{
    if (!m_bound)
        return;
    ++m_run;
    m_bindings.reset();
    m_bound = false;
    closeConnections();
    emit registrationLost(reason);
}

void HotkeyTriggerSway::closeConnections()
{
    // Often inside one of their own signals: they go in a later turn.
    if (m_events) {
        m_events->disconnect(this);
        m_events->close();
        m_events.release()->deleteLater();
    }
    if (m_commands) {
        m_commands->close();
        m_commands.release()->deleteLater();
    }
}
