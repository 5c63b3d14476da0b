#pragma once

#include "platform/core/Problem.h"

#include <QDBusConnection>
#include <QString>

// One holder of a well-known name of ours on a bus. The bus knows one owner per name and a release
// frees it for everyone, while our objects under it come and go on their own (the answer to a
// second start for the whole run, the GNOME toggle while its shortcut is bound): the first claim
// in the process takes the name, the last one gone gives it back. Main thread only; neither copied
// nor moved.
class BusNameClaim {
public:
    BusNameClaim(QDBusConnection bus, QString name);
    ~BusNameClaim();
    BusNameClaim(const BusNameClaim &) = delete;
    BusNameClaim &operator=(const BusNameClaim &) = delete;

    // Holds the name; the reason when the bus refuses it (another process owns it).
    Problem take();
    void release();
    bool isHeld() const { return m_held; }

private:
    QDBusConnection m_bus;
    QString m_name;
    bool m_held = false;
};
