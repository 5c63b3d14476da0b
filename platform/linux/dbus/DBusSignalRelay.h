#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

#include <functional>

// Hands a D-Bus signal to a callable. QDBusConnection delivers bus signals only to a member named
// by its signature; the member here is the relay's own signal, named through its meta-method, so
// no signature is spelled by hand and the callable is an ordinary functor connection.
class DBusSignalRelay final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QDBusMessage &)>;

    // Which signal: sender, object, interface, name and the D-Bus signature of its arguments
    // (a signal with other arguments is not delivered).
    struct Match {
        QString service, path, interface, name, signature;
    };

    // The relay lives as long as `context`; the handler runs in its thread. False when the bus
    // refused the match.
    static bool connect(QDBusConnection bus, const Match &match, QObject *context, Handler handler);

signals:
    void received(const QDBusMessage &message);

private:
    explicit DBusSignalRelay(QObject *context) : QObject(context) {}
};
