#include "platform/linux/freedesktop/StatusNotifierWatch.h"

#include "platform/linux/dbus/DBusSignalRelay.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace {

// The watcher answers at once; this bounds one that hangs, also the first question, asked while
// the program starts.
constexpr int kAnswerTimeoutMs = 2000;
const QString kHostProperty = QStringLiteral("IsStatusNotifierHostRegistered");

QDBusMessage hostQuestion()
{
    QDBusMessage get = QDBusMessage::createMethodCall(StatusNotifierWatch::watcherService, StatusNotifierWatch::watcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << StatusNotifierWatch::watcherService << kHostProperty;
    // Qt starts no watcher for its tray either: an activatable one would come for a question only.
    get.setAutoStartService(false);
    return get;
}

bool saysHost(const QDBusMessage &answer)
{
    return answer.type() == QDBusMessage::ReplyMessage
        && qvariant_cast<QDBusVariant>(answer.arguments().value(0)).variant().toBool();
}

} // namespace

StatusNotifierWatch::StatusNotifierWatch(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    m_owner = new QDBusServiceWatcher(watcherService, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_owner, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                if (newOwner.isEmpty()) {
                    ++m_question;
                    set(false);
                } else {
                    ask();
                }
            });
    for (const char *name : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"}) {
        DBusSignalRelay::connect(m_bus, {watcherService, watcherPath, watcherService, QLatin1String(name), QString()}, this,
                                 [this](const QDBusMessage &) { ask(); });
    }
    m_hasHost = m_hadHostAtStart = saysHost(m_bus.call(hostQuestion(), QDBus::Block, kAnswerTimeoutMs));
}

StatusNotifierWatch::~StatusNotifierWatch() = default;

void StatusNotifierWatch::ask()
{
    const quint64 question = ++m_question;
    auto *answer = new QDBusPendingCallWatcher(m_bus.asyncCall(hostQuestion(), kAnswerTimeoutMs), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, question](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        if (question == m_question)
            set(saysHost(call->reply()));
    });
}

void StatusNotifierWatch::set(bool hasHost)
{
    if (hasHost == m_hasHost)
        return;
    m_hasHost = hasHost;
    emit changed();
}
