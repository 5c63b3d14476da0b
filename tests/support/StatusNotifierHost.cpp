#include "StatusNotifierHost.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QMutex>
#include <QMutexLocker>

namespace {
const QString kConnection = QStringLiteral("status-notifier-host");
const QString kService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kPath = QStringLiteral("/StatusNotifierWatcher");
} // namespace

class StatusNotifierHost::Watcher final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_items;
    }

    // On the watcher's thread.
    bool start()
    {
        if (m_started)
            return true;
        m_bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnection));
        if (!m_bus->registerObject(kPath, this, QDBusConnection::ExportAllContents))
            return false;
        if (!m_bus->registerService(kService)) {
            m_bus->unregisterObject(kPath);
            return false;
        }
        m_started = true;
        emit StatusNotifierHostRegistered();
        return true;
    }
    void stop()
    {
        if (!m_started)
            return;
        m_bus->unregisterService(kService);
        m_bus->unregisterObject(kPath);
        m_started = false;
    }
    void end()
    {
        stop();
        m_bus.reset();
        QDBusConnection::disconnectFromBus(kConnection);
    }

public slots:
    void RegisterStatusNotifierItem(const QString &service)
    {
        {
            const QMutexLocker lock(&m_mutex);
            m_items << service;
        }
        emit StatusNotifierItemRegistered(service);
    }
    void RegisterStatusNotifierHost(const QString &) {}

signals:
    void StatusNotifierItemRegistered(const QString &service);
    void StatusNotifierItemUnregistered(const QString &service);
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();

private:
    std::unique_ptr<QDBusConnection> m_bus;
    bool m_started = false;
    mutable QMutex m_mutex;
    QStringList m_items;
};

StatusNotifierHost::StatusNotifierHost() : m_watcher(new Watcher)
{
    m_watcher->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_watcher, &QObject::deleteLater);
    m_thread.start();
}

StatusNotifierHost::~StatusNotifierHost()
{
    QMetaObject::invokeMethod(m_watcher, [watcher = m_watcher] { watcher->end(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

bool StatusNotifierHost::start()
{
    bool started = false;
    QMetaObject::invokeMethod(m_watcher, [&] { started = m_watcher->start(); }, Qt::BlockingQueuedConnection);
    return started;
}

void StatusNotifierHost::stop()
{
    QMetaObject::invokeMethod(m_watcher, [watcher = m_watcher] { watcher->stop(); }, Qt::BlockingQueuedConnection);
}

QStringList StatusNotifierHost::items() const
{
    return m_watcher->items();
}

#include "StatusNotifierHost.moc"
