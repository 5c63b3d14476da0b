#pragma once

#include "platform/core/Problem.h"
#include "platform/linux/dbus/BusNameClaim.h"

#include <QDBusConnection>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

// One method of the program's own on the session bus: an object at one path under one of our
// names, answering the method for the user's own processes only (SameUserCalls) and refusing
// anything else at the path. Main thread only.
class OwnBusMethod {
public:
    struct Names {
        QString service;
        QString path;
        QString interface;
        QString method;
    };
    // introspection: the interface's XML; answer: the reply's arguments, run for each admitted call.
    OwnBusMethod(QDBusConnection bus, Names names, QString introspection, std::function<QVariantList()> answer);
    ~OwnBusMethod();
    OwnBusMethod(const OwnBusMethod &) = delete;
    OwnBusMethod &operator=(const OwnBusMethod &) = delete;

    // Takes the name and offers the method; refusal is the reason said when the bus does not
    // take the object.
    Problem serve(const QString &refusal);
    void unserve();
    bool isServing() const { return m_serving; }

private:
    class Object;
    QDBusConnection m_bus;
    QString m_path;
    BusNameClaim m_name;
    std::unique_ptr<Object> m_object;
    bool m_serving = false;
};
